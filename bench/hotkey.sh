#!/usr/bin/env bash
# The key binding's answer: the milliseconds from the exec of
# `quorel --menu 1` to the panel mapped, beside a resident jgmenu's
# `jgmenu_run` (the same road: a client asks a running menu to show) and,
# where installed, the starts of rofi (-show run) and dmenu, which have no
# resident part. The programs take turns, round after round, on one X server
# of their own (Xvfb 1024x768 under openbox); each menu is closed with Esc
# before the next turn. The medians are printed with their ratios to
# jgmenu_run; the goal for Quorel is at most 0.4. Beside them runs the floor
# of this road on this machine: a static client of a few lines asking a
# resident program of a few lines, which maps a window made beforehand
# (bench/hotkey/floor_*.cpp).
#
# Usage: bench/hotkey.sh [--rounds N] [BUILD_DIRECTORY]
#   BUILD_DIRECTORY  where quorel and bench/time-to-map, floor-client and
#                    floor-server are (default build)
#   --rounds         rounds (default 15, at least 8)
# rofi and dmenu: apt-get install rofi suckless-tools (scripts/setup-debian
# installs them); jgmenu comes with the test tools.
set -euo pipefail
set -m  # every background job in a process group of its own, stopped as a group

source "$(dirname "$0")/common.sh"
read_arguments 15 "$@"
[ "$rounds" -ge 8 ] || { echo "hotkey.sh: at least 8 rounds" >&2; exit 2; }
quorel=$build/quorel
timer=$build/bench/time-to-map
floor_client=$build/bench/floor-client
floor_server=$build/bench/floor-server
require_programs "$quorel" "$timer" "$floor_client" "$floor_server"
command -v jgmenu_run >/dev/null || { echo "hotkey.sh: jgmenu is not installed" >&2; exit 2; }

source "$(dirname "$0")/session.sh"
start_session quorel-hotkey

visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
hidden() { ! visible "$1"; }

# --- the resident programs, each in a home of its own ----------------------
home=$work/quorel-home
mkdir -p "$home/.config/quorel" "$work/run"
chmod 700 "$home/.config/quorel" "$work/run"
printf '[OPTIONS]\r\nAbout=0\r\nAutoLoad=0\r\nSpeed=50\r\n\r\n[MENU1]\r\nTerminal=x-terminal-emulator\r\nFiles=xdg-open .\r\n' \
  >"$home/.config/quorel/QUOREL.INI"
in_quorel_home() { HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$work/run "$@"; }
in_quorel_home "$quorel" >"$work/quorel.log" 2>&1 &
started+=($!)
poll 20 visible '^Quorel$' || { echo "Quorel showed no strip" >&2; cat "$work/quorel.log" >&2; exit 1; }

jhome=$work/jgmenu-home
mkdir -p "$jhome"
printf 'Terminal,x-terminal-emulator\nFiles,xdg-open .\n' >"$jhome/menu.csv"
HOME=$jhome jgmenu --hide-on-startup --csv-file="$jhome/menu.csv" >"$work/jgmenu.log" 2>&1 &
started+=($!)
# Its lockfile comes before it listens for jgmenu_run's signal (which ends a
# jgmenu still starting); its hidden window comes after.
poll 20 test -e "$jhome/.jgmenu-lockfile" || { echo "jgmenu did not start" >&2; exit 1; }
poll 20 xdotool search --class '^jgmenu$' || { echo "jgmenu made no window" >&2; exit 1; }
jgmenu_pid=${started[-1]}

"$floor_server" "$work/floor.socket" >"$work/floor.log" 2>&1 &
started+=($!)
poll 20 test -S "$work/floor.socket" || { echo "the floor's server did not listen" >&2; exit 1; }

run_quorel() { in_quorel_home "$timer" "$quorel" --menu 1; }
close_quorel() { xdotool key Escape; poll 5 hidden '^Quorel menu$'; }
run_jgmenu() { HOME=$jhome "$timer" jgmenu_run; }
close_jgmenu() { xdotool key Escape; poll 5 hidden '^jgmenu$'; }
run_floor() { "$timer" "$floor_client" "$work/floor.socket"; }
close_floor() { poll 5 hidden '^floor$'; }
names=(quorel jgmenu floor)
if command -v rofi >/dev/null; then
  run_rofi() { HOME=$work/rofi-home "$timer" rofi -show run; }
  close_rofi() { poll 5 hidden '^rofi'; }
  names+=(rofi)
fi
if command -v dmenu >/dev/null; then
  run_dmenu() { HOME=$work/dmenu-home "$timer" dmenu </dev/null; }
  close_dmenu() { poll 5 hidden '^dmenu$'; }
  names+=(dmenu)
fi

# One turn of each first, unmeasured, so that every program's files are in
# the page cache.
for name in "${names[@]}"; do
  "run_$name" >/dev/null || { echo "warm-up: $name mapped no window" >&2; exit 1; }
  "close_$name" || { echo "warm-up: $name did not close" >&2; exit 1; }
done
kill -0 "$jgmenu_pid" 2>/dev/null || { echo "the resident jgmenu has ended" >&2; exit 1; }

for round in $(seq "$rounds"); do
  for name in "${names[@]}"; do
    "run_$name" >>"$work/$name.ms" || { echo "round $round: $name mapped no window" >&2; exit 1; }
    "close_$name" || { echo "round $round: $name did not close" >&2; exit 1; }
  done
done
# jgmenu_run starts a jgmenu of its own when the resident one is gone.
kill -0 "$jgmenu_pid" 2>/dev/null || { echo "the resident jgmenu ended during the rounds" >&2; exit 1; }

# --- report -----------------------------------------------------------------
declare -A middle
for name in "${names[@]}"; do middle[$name]=$(median "$work/$name.ms"); done
echo "exec to menu mapped, $rounds interleaved rounds on $DISPLAY (Xvfb 1024x768, openbox)"
printf '%-40s %10s %15s\n' "" "median ms" "to jgmenu_run"
label() {
  case $1 in
    quorel) echo "quorel --menu 1 (resident Quorel)" ;;
    jgmenu) echo "jgmenu_run (resident jgmenu)" ;;
    floor) echo "floor (a static client, a window mapped)" ;;
    rofi) echo "rofi -show run (a start)" ;;
    dmenu) echo "dmenu (a start)" ;;
  esac
}
for name in "${names[@]}"; do
  printf '%-40s %10.1f %15.3f\n' "$(label "$name")" "${middle[$name]}" \
    "$(awk -v a="${middle[$name]}" -v b="${middle[jgmenu]}" 'BEGIN { print a / b }')"
done
for name in rofi dmenu; do
  [[ " ${names[*]} " == *" $name "* ]] || echo "$name: not installed (apt-get install rofi suckless-tools)"
done
echo "program: $quorel"
