# SPDX-License-Identifier: MIT
# Sourced by the shell cases of plhost (plhost_files_test.sh,
# plhost_check_interrupted.sh, plhost_collection_test.sh): the Wine runner as
# the array emulator (from EMULATOR, its words joined with '|'), SCRATCH made
# afresh and the working folder, plhost run under it, the playlists the cases
# share, and fail, which tells a failure and counts it in failures, with the
# checks built on it.
# The repository: SOURCE, or the one this file lies in (found before the
# working folder changes).
SOURCE=${SOURCE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
IFS='|' read -r -a emulator <<<"$EMULATOR"
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"
cd "$SCRATCH" || exit 2

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
plhost() { "${emulator[@]}" "$PLHOST" "$@"; }

golden=$SOURCE/tests/wine/golden
mixtape=$SOURCE/examples/mixtape.m3u
# The mixtape as the plug-in writes it: it converts losing nothing, so that
# convert replaces an existing OUT with it (the mixtape's comment line would
# keep OUT as it was).
lossless=$golden/mixtape.converted.m3u
# A playlist of another player, and what adapt makes of it.
adapted=$SOURCE/tests/wine/adapt/players/mopidy-two-ext.m3u
adapted_expected=$SOURCE/tests/wine/adapt/expected/mopidy-two-ext.m3u.m3u

# expect_status WANT GOT WHAT
expect_status() { [ "$2" = "$1" ] || fail "$3: exit status $2, expected $1"; }
# expect_same FILE EXPECTED WHAT
expect_same() { cmp -s "$1" "$2" || fail "$3: $1 differs from $2"; }
