# Sourced by scripts/test.sh and scripts/run.sh: the compile cache, the job
# count and the normal tree's settings they share.

# Compiles are cached across runs and clones: paths below the clone's root are
# hashed relative to it and the working folder is left out of the hash, so a
# clone in another folder hits the same entries. The cache folder outlives the
# clone (CCACHE_DIR or TB_CCACHE_DIR moves it).
tb_compile_cache() {  # tb_compile_cache <clone root>
  export CCACHE_BASEDIR="$1"
  export CCACHE_NOHASHDIR=1
  export CCACHE_DIR="${TB_CCACHE_DIR:-${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}}"
  mkdir -p "$CCACHE_DIR"
}

# TB_JOBS caps the compile and test jobs (default: every core); sets `jobs`.
tb_jobs() {
  jobs=${TB_JOBS:-$(nproc)}
  if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "TB_JOBS must be a positive whole number, not '$jobs'" >&2
    exit 2
  fi
}

# The normal tree (build/release). It carries line tables only (-g1): enough
# for every stack trace to name files and lines, at a fraction of the compile
# time and disk of full debug info.
tb_normal_tree=(-DTB_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTB_BUILD_BENCH=ON
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
