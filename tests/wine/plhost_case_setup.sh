# SPDX-License-Identifier: MIT
# Sourced by the shell cases of plhost (plhost_files_test.sh,
# plhost_check_interrupted.sh, plhost_collection_test.sh): the Wine runner as the array emulator (from
# EMULATOR, its words joined with '|'), SCRATCH made afresh and the working
# folder, and fail, which tells a failure and counts it in failures.
IFS='|' read -r -a emulator <<<"$EMULATOR"
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"
cd "$SCRATCH" || exit 2

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
