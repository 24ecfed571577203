#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Replays corpora through the real DLL under Wine and through the portable
# reader natively, and compares the two readings: every file of each folder
# is read line by line with each setting of the two flags and written back,
# and the entries, the raised lines and the written texts must be the same
# byte for byte.
#
#   scripts/corpus-replay.sh [FOLDER...]
#
# Without folders: the seed playlists (tests/fuzz/corpus) and what the long
# fuzzing runs kept (<fuzz build>/fuzz-work/*/, JEK_FUZZ_BUILD_DIR picks
# another fuzz build than build/native-fuzz); fuzz.sh --short passes its own
# fresh folders instead. Builds the two replay programs in the
# native-debug and win32 presets first. Prints the size of the replay; on a
# difference prints its first lines and exits 1.
set -euo pipefail
cd "$(dirname "$0")/.."

native_build=build/native-debug
win32_build=build/win32
fuzz_build=${JEK_FUZZ_BUILD_DIR:-build/native-fuzz}
jobs=${JEK_JOBS:-4}

if [ "$#" -gt 0 ]; then
  folders=("$@")
else
  folders=(tests/fuzz/corpus)
  for found in "$fuzz_build"/fuzz-work/*/; do
    [ -d "$found" ] && folders+=("${found%/}")
  done
fi

cmake --preset native-debug >/dev/null
cmake --build "$native_build" -j "$jobs" --target jek_corpus_replay_native >/dev/null
cmake --preset win32 >/dev/null
cmake --build "$win32_build" -j "$jobs" --target jek_corpus_replay_windows JEK_PL_M3U >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "${folders[@]}" -type f | LC_ALL=C sort >"$work/files"
if [ ! -s "$work/files" ]; then
  echo "corpus replay: no files in ${folders[*]}" >&2
  exit 1
fi

"$native_build/tests/corpus_replay/jek_corpus_replay_native" "$work/files" "$work/native" \
  2>"$work/native.err" || { cat "$work/native.err" >&2; exit 1; }
# The DLL by a path relative to the working folder, in Windows form.
dll=$(realpath --relative-to=. "$win32_build/plugin/boundary/JEK_PL_M3U.dll" | tr / '\\')
scripts/wine-run.sh "$PWD/$win32_build/wineprefix" \
  "$win32_build/tests/corpus_replay/jek_corpus_replay_windows.exe" "$dll" "$work/files" \
  "$work/windows" 2>"$work/windows.err" || { cat "$work/windows.err" >&2; exit 1; }

if ! cmp -s "$work/native" "$work/windows"; then
  echo "corpus replay: the DLL under Wine reads differently from the native reader:"
  diff "$work/native" "$work/windows" | head -n 20 || true
  exit 1
fi
echo "corpus replay: $(tail -n 1 "$work/native"), the same through the DLL under Wine"
