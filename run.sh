#!/usr/bin/env bash
# Installs what is missing, builds a release tree with g++ and starts Glintmark with the files
# given: ./run.sh [FILE...]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)

"$ROOT/scripts/install-deps.sh"

export CCACHE_BASEDIR="$ROOT"
# Debug info would otherwise tie each cached object to the folder it was built in, so that a
# second clone or worktree on the same machine could never reuse it.
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/glintmark-ccache}"
BUILD="${GLINT_RUN_BUILD_DIR:-$ROOT/build/release}"
JOBS="${GLINT_JOBS:-$(nproc)}"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DGLINT_TESTS=OFF -DGLINT_BENCH=OFF -DGLINT_FUZZ=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS"

# Relative file names count from where the user stands.
exec "$BUILD/glintmark" "$@"
