#!/usr/bin/env bash
# Builds the release package (scripts/package.sh), unpacks it and proves the
# unpacked folder is what it says, so that the package cannot rot:
#   - every file matches SHA256SUMS;
#   - the DLL carries no debug information, only the link to its debug file;
#   - plhost.exe declares Windows 6.0 in its header (read by the project's PE
#     reader, host/check/pe_file.h);
#   - the C and the C++ host library build a host from include/ and lib/ alone
#     (tests/c_host/c_host_test.c, and a small C++ host), which runs under Wine;
#   - the interface check passes on the package's DLL under Wine, and fails in
#     export-table on a copy with an export renamed.
#
# package-check.sh [--checker PROGRAM]
#   PROGRAM (a Windows program taking the plug-in's path as its one argument,
#   such as tests/check's jek_run_check.exe) runs the check in place of the
#   package's `plhost.exe check --plugin`.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
prefix=i686-w64-mingw32
checker=()
if [ "${1:-}" = "--checker" ]; then
  checker=("$(realpath "$2")")
fi

zip=$(scripts/package.sh | tail -n 1)
work=$root/build/package-check
rm -rf "$work/unpacked" "$work/hosts"
mkdir -p "$work/unpacked" "$work/hosts"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
  "$zip" "$work/unpacked"
folders=("$work"/unpacked/*)
[ ${#folders[@]} -eq 1 ] || { echo "package-check: the zip has ${#folders[@]} top entries" >&2; exit 1; }
package=${folders[0]}
echo "=== package $(basename "$zip")"

(cd "$package" && sha256sum --quiet -c SHA256SUMS)
listed=$(wc -l < "$package/SHA256SUMS")
present=$(cd "$package" && find . -type f ! -name SHA256SUMS | wc -l)
[ "$listed" -eq "$present" ] || { echo "package-check: SHA256SUMS lists $listed of $present files" >&2; exit 1; }

sections=$("$prefix-objdump" -h "$package/JEK_PL_M3U.dll")
if grep -q ' \.debug_' <<<"$sections"; then
  echo "package-check: JEK_PL_M3U.dll still holds debug sections" >&2
  exit 1
fi
grep -q ' \.gnu_debuglink ' <<<"$sections" ||
  { echo "package-check: JEK_PL_M3U.dll has no .gnu_debuglink" >&2; exit 1; }
grep -q ' \.debug_info ' < <("$prefix-objdump" -h "$package/JEK_PL_M3U.dll.debug") ||
  { echo "package-check: JEK_PL_M3U.dll.debug holds no debug information" >&2; exit 1; }

# Hosts built from the package alone, beside its DLL.
hosts=$work/hosts
cp "$package/JEK_PL_M3U.dll" "$hosts/"
"$prefix-gcc-posix" -std=c11 -Wall -Wextra -Werror -I"$package/include" \
  -c tests/c_host/c_host_test.c -o "$hosts/c_host.o"
"$prefix-g++-posix" -static -o "$hosts/c_host.exe" "$hosts/c_host.o" \
  -L"$package/lib" -ljek_host_c -ljek_host -lversion
cat > "$hosts/cxx_host.cpp" <<'CPP'
#include <cstdio>
#include <string>

#include "host/host_text.h"
#include "host/plugin.h"
#include "host/published_manager.h"

int main() {
  using namespace jek::host;
  auto manager = PublishedManager::Publish(ProcessHeapMemory());
  Plugin plugin("JEK_PL_M3U.dll", manager);
  HostText info(plugin.Memory());
  plugin.Call(&PluginExports::DllInfo, info.Var());
  std::printf("%s\n", std::string(info.View()).c_str());
  return info.View() == "Velmora PlayList {Winamp M3U ver. 1.0}" ? 0 : 1;
}
CPP
"$prefix-g++-posix" -std=c++20 -Wall -Wextra -Werror -static -I"$package/include" \
  -o "$hosts/cxx_host.exe" "$hosts/cxx_host.cpp" -L"$package/lib" -ljek_host -lversion

. scripts/wine-env.sh
jek_wine_env "$work/wineprefix"
trap jek_wine_stop EXIT
jek_wine_start

# plhost.exe says which Windows it needs, as the DLL does (the DLL's header is
# the check's windows-version, below).
"$prefix-g++-posix" -std=c++20 -Wall -Wextra -Werror -static -I"$root" -o "$hosts/windows_version.exe" \
  tests/boundary/windows_version_main.cpp host/check/pe_file.cpp
echo "=== plhost.exe's header"
(cd "$package" && wine "$hosts/windows_version.exe" plhost.exe 6.0) ||
  { echo "package-check: plhost.exe does not declare Windows 6.0" >&2; exit 1; }

echo "=== C host and C++ host on the package's library"
(cd "$hosts" && wine c_host.exe JEK_PL_M3U.dll && wine cxx_host.exe)

# The check, from the unpacked folder.
check() {
  if [ ${#checker[@]} -ne 0 ]; then
    wine "${checker[@]}" "$1"
  else
    wine ./plhost.exe check --plugin "$1"
  fi
}

echo "=== the check on the package's DLL"
if ! (cd "$package" && check JEK_PL_M3U.dll); then
  echo "package-check: the check did not pass on the package's DLL" >&2
  exit 1
fi

echo "=== the check on a copy with an export renamed"
python3 - "$package/JEK_PL_M3U.dll" "$hosts/renamed.dll" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
assert data.count(b"JEK_PL_Time\0") == 1, "JEK_PL_Time is not named once"
open(sys.argv[2], "wb").write(data.replace(b"JEK_PL_Time\0", b"JEK_PL_Timf\0"))
PY
set +e
report=$(cd "$package" && check "$hosts/renamed.dll")
status=$?
set -e
echo "$report"
if [ $status -ne 1 ] || ! grep -q '^FAIL export-table: an export that does not belong: "JEK_PL_Timf"' <<<"$report"; then
  echo "package-check: the check did not fail in export-table on the renamed export" >&2
  exit 1
fi
echo "=== package-check: $(basename "$zip") passed"
