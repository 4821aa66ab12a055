#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer + UndefinedBehaviorSanitizer, runs every
# test, then runs each fuzz target for a short bounded time on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

scripts/install-deps.sh

source scripts/ccache-env.sh
BUILD="${GLINT_BUILD_DIR:-$ROOT/build/asan}"
JOBS="${GLINT_JOBS:-$(nproc)}"

cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DGLINT_SANITIZE=ON -DGLINT_WERROR=ON -DGLINT_FUZZ=ON -DGLINT_BENCH=ON
cmake --build "$BUILD" -j "$JOBS"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Twice as many test programs as cores: the X server tests and the child runs spend much of their
# time waiting, and a test's result never hangs on how fast it runs.
TEST_JOBS="${GLINT_TEST_JOBS:-$((JOBS * 2))}"
ctest --test-dir "$BUILD" -j "$TEST_JOBS" --output-on-failure --timeout 600

# The ThreadSanitizer tree takes too long to build here; configuring it catches a stale source list.
GLINT_TSAN_BUILD_DIR="$BUILD-tsan" scripts/tsan.sh --configure-only

# Fuzzing: each target runs briefly on a scratch copy of its seeds, so the repository stays clean.
FUZZ_SECONDS="${GLINT_FUZZ_SECONDS:-15}"
# A fixed seed and run count make the stage repeatable: a slower machine runs a prefix of the same
# inputs. Deeper fuzzing: GLINT_FUZZ_SEED=0 (random) and more seconds and runs.
FUZZ_SEED="${GLINT_FUZZ_SEED:-1}"
FUZZ_RUNS="${GLINT_FUZZ_RUNS:-20000}"
shopt -s nullglob
targets=("$BUILD"/fuzz/fuzz_*)
if ((${#targets[@]})); then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  failed=0
  run_one() {
    local bin=$1 name=${1##*/fuzz_}
    local corpus="$scratch/$name"
    mkdir -p "$corpus"
    if [[ -d "$ROOT/fuzz/corpus/$name" ]]; then cp -r "$ROOT/fuzz/corpus/$name/." "$corpus/"; fi
    if "$bin" -seed="$FUZZ_SEED" -runs="$FUZZ_RUNS" -max_total_time="$FUZZ_SECONDS" -timeout=60 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
         -print_final_stats=0 -artifact_prefix="$scratch/$name-" "$corpus" >"$scratch/$name.log" 2>&1; then
      echo "fuzz $name: ok"
    else
      echo "fuzz $name: FAILED"; tail -50 "$scratch/$name.log"
      # Keep the input that failed: the scratch folder goes when the script ends.
      mkdir -p "$BUILD/fuzz-artifacts" && cp "$scratch/$name-"* "$BUILD/fuzz-artifacts/" 2>/dev/null &&
        echo "failing input kept in $BUILD/fuzz-artifacts"
      return 1
    fi
  }
  export -f run_one; export scratch ROOT BUILD FUZZ_SECONDS FUZZ_SEED FUZZ_RUNS
  printf '%s\n' "${targets[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one "$@"' _ {} || failed=1
  if ((failed)); then echo "fuzzing found a fault"; exit 1; fi
  echo "fuzz: ${#targets[@]} passed, 0 failed"
fi
