#!/usr/bin/env bash
# Writes the golden images of the tests that FILTER (a gtest filter) selects, in every test program
# of the sanitizer build, instead of comparing with them. Tests never write goldens on their own:
# a missing one fails. Look at every written picture before committing it.
#   scripts/update-goldens.sh '*PrintPicture*:*ImageButtonWidget*'
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
if (($# != 1)); then
  echo "usage: scripts/update-goldens.sh FILTER" >&2
  exit 2
fi
BUILD="${GLINT_BUILD_DIR:-$ROOT/build/asan}"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export GLINT_UPDATE_GOLDEN=1
failed=0
for program in "$BUILD"/tests/test_*; do
  [[ -f "$program" && -x "$program" ]] || continue
  # A program none of whose tests the filter selects runs nothing.
  "$program" --glint_shard=0/1 --gtest_filter="$1" || failed=1
done
git status --short -- tests/data
exit $failed
