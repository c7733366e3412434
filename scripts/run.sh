#!/usr/bin/env bash
# Builds the programs and plays:
#   scripts/run.sh [-- GAME OPTIONS]               the player's imported game, else
#                                                  the project's synthetic game
#   scripts/run.sh --package FILE [-- GAME OPTIONS] imports the player's own package first
# Options after -- go to the game program. Installs missing Debian packages
# first (as root). It builds in scripts/test.sh's normal tree with its compile
# cache, so a build of either serves the other; TB_BUILD_DIR names another
# tree, TB_JOBS caps the compile jobs. The launcher is built with the identity
# of the player's game when TB_TITLE_ID, TB_PACKAGE_PREFIX and
# TB_EXPECTED_XEX_DIGEST are set (the tree keeps them for later runs).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'EOF'
Usage: scripts/run.sh [--package FILE] [-- GAME OPTIONS]

Builds the programs and starts the game: the game you imported, or, before you
import one, the project's synthetic game (a small stand-in the tests play).
  --package FILE   import your own game's console package first (the launcher is
                   built with your game's identity: set TB_TITLE_ID,
                   TB_PACKAGE_PREFIX and TB_EXPECTED_XEX_DIGEST, see the README)
  -- OPTIONS       everything after -- goes to the game program (--name=value settings)
EOF
}

given=("$@")
package=""
game_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --package)
      if [ $# -lt 2 ] || [ -z "$2" ] || [ "$2" = -- ]; then
        echo "scripts/run.sh: --package needs the file name of your game's package (--package FILE)" >&2
        usage >&2
        exit 2
      fi
      package=$2
      shift 2
      ;;
    --)
      shift
      game_args=("$@")
      break
      ;;
    -h | --help)
      usage
      exit 0
      ;;
    *)
      echo "scripts/run.sh: unknown argument $1" >&2
      usage >&2
      exit 2
      ;;
  esac
done
if [ -n "$package" ]; then
  if [ ! -f "$package" ]; then
    echo "scripts/run.sh: there is no package file $package" >&2
    exit 2
  fi
  package=$(realpath -- "$package")
fi
# The game opens a window; say how to get one before the build, not after it.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display to show the game on. On a machine without one, run it under a virtual display:" >&2
  echo "  xvfb-run -a -s '-screen 0 1280x800x24' scripts/run.sh${given[*]:+ ${given[*]@Q}}" >&2
  exit 1
fi

source scripts/build_settings.sh
tb_compile_cache "$(pwd -P)"
source scripts/deps.sh
tb_install_deps
tb_jobs
build=${TB_BUILD_DIR:-build/release}
identity=()
for name in TB_TITLE_ID TB_PACKAGE_PREFIX TB_EXPECTED_XEX_DIGEST; do
  if [ -n "${!name:-}" ]; then identity+=("-D$name=${!name}"); fi
done
cmake -S . -B "$build" -G Ninja "${tb_normal_tree[@]}" "${identity[@]}" >/dev/null

# The build's own installation: the launcher at its top, the game program
# and its shader compiler in resources/runtime.
players=$build/bin
if [ -n "$package" ] || [ -f "$players/resources/assets/.tb-import-ok" ]; then
  cmake --build "$build" -j "$jobs" --target tb-launcher tb-game tb_dxcompiler
  if [ -n "$package" ]; then
    "$players/Tamberlyn Q88" --unattended --package "$package"
  fi
  exec "$players/Tamberlyn Q88" -- "${game_args[@]}"
fi

# No game of the player's: the synthetic game, packed as a console package
# and imported into an installation of its own by the launcher built with
# its identity, through the import a player's package goes through.
cmake --build "$build" -j "$jobs" --target tb-synthetic-launcher tb-synth-game tb-game tb_dxcompiler
synthetic=$build/synthetic_game
installation=$synthetic/installation
mkdir -p "$installation/resources/runtime"
place() {  # place <built file> <installed file>: copied when it changed
  cmp -s "$1" "$2" || cp -f "$1" "$2"
}
place "$build/tests/e2e/tb-synthetic-launcher" "$installation/Tamberlyn Q88"
place "$players/resources/runtime/Tamberlyn Q88" "$installation/resources/runtime/Tamberlyn Q88"
place "$players/resources/runtime/libdxcompiler.so" "$installation/resources/runtime/libdxcompiler.so"
rm -rf "$synthetic/game"
"$build/tools/synth_game/tb-synth-game" "$synthetic/game" --package "$synthetic/synthetic_game.pkg"
# Imported again whenever the package changed (a rebuilt tool).
digest=$(sha256sum "$synthetic/synthetic_game.pkg" | cut -d' ' -f1)
if [ ! -f "$installation/resources/assets/.tb-import-ok" ] ||
  [ "$(cat "$synthetic/imported.sha256" 2>/dev/null)" != "$digest" ]; then
  "$installation/Tamberlyn Q88" --unattended --package "$synthetic/synthetic_game.pkg"
  echo "$digest" >"$synthetic/imported.sha256"
fi
echo "This is the project's synthetic game (tools/synth_game/), a small stand-in for Tamberlyn Q88." \
  "To play your own copy, import its package: scripts/run.sh --package FILE (README, \"Importing your game\")."
exec "$installation/Tamberlyn Q88" -- "${game_args[@]}"
