#!/usr/bin/env bash
# Builds the libraries and the tests of the units that run threads (the module read-ahead, reads of
# a module while another thread cuts it, the mapped bytes and their SIGBUS handler, the archive
# unpacking thread, ordered work, batch exports, folder scans) with ThreadSanitizer in
# build/tsan, and runs them; a data race fails the run.
#   GLINT_TSAN_REPEAT=N   runs the module, mapped-bytes and archive tests N more times, each in a process of its
#                         own (a race shows in some runs only)
#   GLINT_TSAN_FILTER=... runs only these tests (a gtest filter)
#   --configure-only      only configures the tree (./test.sh does this, so that a stale source
#                         path fails there)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

source scripts/ccache-env.sh
BUILD="${GLINT_TSAN_BUILD_DIR:-$ROOT/build/tsan}"
JOBS="${GLINT_JOBS:-$(nproc)}"

cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DGLINT_TSAN=ON -DGLINT_WERROR=ON -DGLINT_FUZZ=OFF -DGLINT_BENCH=OFF >/dev/null
if [[ "${1:-}" == --configure-only ]]; then
  echo "tsan: $BUILD configured"
  exit 0
fi
cmake --build "$BUILD" -j "$JOBS" --target test_threads

export QT_QPA_PLATFORM=offscreen
# halt_on_error: the first race fails the test program, with its report.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

run() {
  "$BUILD/tests/test_threads" --gtest_brief=1 "$@"
}
run --gtest_filter="${GLINT_TSAN_FILTER:-*}"
REPEAT="${GLINT_TSAN_REPEAT:-0}"
if ((REPEAT > 0)); then
  for ((i = 1; i <= REPEAT; ++i)); do
    log="$BUILD/tsan-run.log"
    run --gtest_filter='ModulePieces*:MappedBytes*:ArchiveExtraction*' >"$log" 2>&1 || {
      tail -100 "$log"
      echo "run $i of the module, mapped-bytes and archive tests failed (whole output: $log)"
      exit 1
    }
  done
  echo "tsan: the module, mapped-bytes and archive tests passed $REPEAT times more"
fi
