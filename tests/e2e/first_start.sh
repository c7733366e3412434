#!/usr/bin/env bash
# A newcomer's first command: scripts/run.sh, with no game of the player's,
# from a clean build folder (the compile cache is the tree's, so it builds
# from cache), on a virtual display of its own, until the synthetic game's
# title screen is in its window: the title's two rows have ink in a
# screenshot of the window. The process run.sh started must then be the
# game program of the installation it made (the launcher became the game).
# The time limit, LIMIT seconds on an idle machine, grows with the machine's
# load per core.
#   first_start.sh <source> <work folder> <build folder> <tb-frame-check> <LIMIT> <MIN_INK>
set -uo pipefail
source=$1 work=$2 build=$3 check=$4 limit=$5 min_ink=$6

rm -rf "$work" "$build"
mkdir -p "$work"
xvfb_pid=""
run_pid=""
finish() {
  local status=$?
  [ -n "$run_pid" ] && kill -- "-$run_pid" 2>/dev/null && wait "$run_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  # The game's own logs are kept; the build folder's gigabyte is not.
  cp -r "$build/synthetic_game/installation/resources/runtime/logs" "$work/game_logs" 2>/dev/null
  rm -rf "$build"
  exit $status
}
trap finish EXIT
fail() {
  echo "first start: $* (run.sh's output: $work/run.log; its last lines below)" >&2
  tail -n 25 "$work/run.log" | sed 's/^/  | /' >&2
  exit 1
}

cores=$(nproc)
load=$(cut -d' ' -f1 /proc/loadavg)
factor=$(awk -v l="$load" -v c="$cores" 'BEGIN { f = l / c; f = f < 1 ? 1 : f; printf "%d", f + 0.999 }')
limit=$((limit * factor))

# Xvfb picks the display and writes its number once it takes clients; the
# wait is for that or for its end, however long a loaded machine takes.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
while kill -0 "$xvfb_pid" 2>/dev/null && ! grep -q '^[0-9]' "$work/display" 2>/dev/null; do
  sleep 0.1
done
number=$(head -1 "$work/display")
[ -n "$number" ] || fail "Xvfb did not start ($work/xvfb.log)"

started=$SECONDS
# A process group of its own, so that a run cut off mid-build ends with its compilers.
set -m
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$number" SDL_AUDIODRIVER=dummy TB_BUILD_DIR="$build" \
  TB_JOBS=4 "$source/scripts/run.sh" >"$work/run.log" 2>&1 &
run_pid=$!
set +m

# The screen the game logged last; the title screen is screen 1, four
# seconds long, after which the title chain goes on to screen 2.
current_screen() {
  grep -Eo 'TBPROGRESS stage -?[0-9]+ screen -?[0-9]+$' "$work/run.log" | tail -1 | grep -Eo -- '-?[0-9]+$'
}
shown=0
seen_title=0
while kill -0 "$run_pid" 2>/dev/null && [ $((SECONDS - started)) -lt "$limit" ]; do
  sleep 0.5
  screen=$(current_screen)
  if [ "$screen" != 1 ]; then
    [ "$seen_title" = 1 ] && [ -n "$screen" ] && [ "$screen" -gt 1 ] && break
    continue
  fi
  seen_title=1
  # The game's window as the screen shows it (the display has no window
  # manager): its place from the window system, its pixels from the screen.
  place=""
  for window in $(DISPLAY=":$number" xdotool search --onlyvisible --name '^Tamberlyn Q88$' 2>/dev/null); do
    eval "$(DISPLAY=":$number" xdotool getwindowgeometry --shell "$window")"
    if [ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 720 ]; then
      place="$X $Y"
      break
    fi
  done
  [ -n "$place" ] || continue
  read -r x y <<<"$place"
  DISPLAY=":$number" import -window root "$work/screen.png" 2>/dev/null || continue
  # The title's name and prompt rows have ink, the band between them none
  # (the title screen run's rectangles, moved to the window's place).
  read -r name prompt between < <("$check" "$work/screen.png" $((320 + x)) $((190 + y)) 640 60 \
    $((320 + x)) $((490 + y)) 640 60 $((0 + x)) $((300 + y)) 1280 160 | tr '\n' ' ')
  if [ "${name:-0}" -ge "$min_ink" ] && [ "${prompt:-0}" -ge "$min_ink" ] && [ "${between:-1}" = 0 ]; then
    shown=1
    break
  fi
done
took=$((SECONDS - started))
if ! kill -0 "$run_pid" 2>/dev/null; then
  wait "$run_pid"
  ended=$?
  run_pid=""
  fail "run.sh ended (exit status $ended) ${took} s after it started, before the title screen was in the window"
fi
if [ "$shown" != 1 ]; then
  [ "$seen_title" = 1 ] && fail "the title screen went by without its picture in the window ($work/screen.png)"
  fail "no title screen in the window within ${limit} s (load $load on $cores cores)"
fi

game="$build/synthetic_game/installation/resources/runtime/Tamberlyn Q88"
exe=$(readlink "/proc/$run_pid/exe")
[ "$exe" = "$(realpath "$game")" ] || fail "the process run.sh started is $exe, not the game program $game"
grep -q "This is the project's synthetic game" "$work/run.log" || fail "run.sh did not say that this is the synthetic game"
echo "first start: the title screen in the window ${took} s after scripts/run.sh started (limit ${limit} s);" \
  "its process is the game's ($exe); the screen: $work/screen.png"
