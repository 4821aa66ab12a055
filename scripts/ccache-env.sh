# Sourced by the build scripts after setting ROOT: the compiler cache that every clone and
# worktree on the machine shares.
export CCACHE_BASEDIR="$ROOT"
# Debug info would otherwise tie each cached object to the folder it was built in, so that a
# second clone or worktree on the same machine could never reuse it.
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/glintmark-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
