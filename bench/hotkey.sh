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
# With --rows N both menus have N rows (bench/menus.sh: 10,000 and 100,000),
# Quorel's menu file last changed an hour before, as a menu file usually is.
#
# jgmenu_run signals every process named jgmenu that it may signal; the
# script runs in a PID namespace of its own (unshare), where that is the
# resident jgmenu alone. Where no namespace can be made, jgmenu_run is given
# a killall that signals the resident one alone.
#
# Usage: bench/hotkey.sh [--rounds N] [--rows N] [BUILD_DIRECTORY]
#   BUILD_DIRECTORY  where quorel and bench/time-to-map, floor-client and
#                    floor-server are (default build)
#   --rounds         rounds (default 15, at least 8)
#   --rows           rows of each menu (default 2)
# rofi and dmenu: apt-get install rofi suckless-tools (scripts/setup-debian
# installs them); jgmenu comes with the test tools.
set -euo pipefail
set -m  # every background job in a process group of its own, stopped as a group

if [ -z "${QUOREL_BENCH_PID_NAMESPACE-}" ] &&
  unshare --pid --fork --mount-proc --map-root-user true 2>/dev/null; then
  QUOREL_BENCH_PID_NAMESPACE=1 exec unshare --pid --fork --mount-proc --map-root-user "$0" "$@"
fi

rows=2
arguments=()
while [ $# -gt 0 ]; do
  case $1 in
    --rows) rows=$2; shift 2 ;;
    *) arguments+=("$1"); shift ;;
  esac
done
set -- "${arguments[@]}"
source "$(dirname "$0")/common.sh"
read_arguments 15 "$@"
[[ $rows =~ ^[1-9][0-9]*$ ]] || { echo "hotkey.sh: --rows takes a number" >&2; exit 2; }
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
{
  printf '[OPTIONS]\r\nAbout=0\r\nAutoLoad=0\r\nSpeed=50\r\n\r\n[MENU1]\r\nTerminal=x-terminal-emulator\r\nFiles=xdg-open .\r\n'
  awk -v n="$rows" 'BEGIN { for (i = 3; i <= n; i++) printf "Program %d=program%d --flag\r\n", i, i }'
} >"$home/.config/quorel/QUOREL.INI"
touch -d '1 hour ago' "$home/.config/quorel/QUOREL.INI"
in_quorel_home() { HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$work/run "$@"; }
in_quorel_home "$quorel" >"$work/quorel.log" 2>&1 &
started+=($!)
poll 20 visible '^Quorel$' || { echo "Quorel showed no strip" >&2; cat "$work/quorel.log" >&2; exit 1; }

jhome=$work/jgmenu-home
mkdir -p "$jhome"
{
  printf 'Terminal,x-terminal-emulator\nFiles,xdg-open .\n'
  awk -v n="$rows" 'BEGIN { for (i = 3; i <= n; i++) printf "Program %d,program%d --flag\n", i, i }'
} >"$jhome/menu.csv"
HOME=$jhome jgmenu --hide-on-startup --csv-file="$jhome/menu.csv" >"$work/jgmenu.log" 2>&1 &
started+=($!)
# Its lockfile comes before it listens for jgmenu_run's signal (which ends a
# jgmenu still starting); its hidden window comes after.
poll 20 test -e "$jhome/.jgmenu-lockfile" || { echo "jgmenu did not start" >&2; exit 1; }
jgmenu_pid=${started[-1]}
names=(quorel jgmenu floor)
reference=jgmenu
if ! poll 60 xdotool search --class '^jgmenu$'; then
  # jgmenu 4.4 makes no window within minutes from 100,000 lines here.
  [ "$rows" -gt 2 ] || { echo "jgmenu made no window" >&2; exit 1; }
  echo "jgmenu made no window within 60 s from $rows lines: left out, the ratios are to the floor"
  kill -TERM -- "-$jgmenu_pid" 2>/dev/null || true
  names=(quorel floor)
  reference=floor
fi
if [ -z "${QUOREL_BENCH_PID_NAMESPACE-}" ]; then
  echo "hotkey.sh: no PID namespace here; jgmenu_run signals the resident jgmenu alone" >&2
  mkdir -p "$work/jgmenu-bin"
  printf '#!/bin/sh\nexec kill -USR1 %s\n' "$jgmenu_pid" >"$work/jgmenu-bin/killall"
  chmod +x "$work/jgmenu-bin/killall"
  jgmenu_path=$work/jgmenu-bin:$PATH
else
  jgmenu_path=$PATH
fi

"$floor_server" "$work/floor.socket" >"$work/floor.log" 2>&1 &
started+=($!)
poll 20 test -S "$work/floor.socket" || { echo "the floor's server did not listen" >&2; exit 1; }

run_quorel() { in_quorel_home "$timer" "$quorel" --menu 1; }
# A big menu may map before it has taken the keyboard: Esc until it goes.
close_quorel() {
  local attempt
  for attempt in 1 2 3 4 5; do
    xdotool key Escape
    poll 2 hidden '^Quorel menu$' && return
  done
  return 1
}
run_jgmenu() { HOME=$jhome PATH=$jgmenu_path "$timer" jgmenu_run; }
close_jgmenu() { xdotool key Escape; poll 5 hidden '^jgmenu$'; }
run_floor() { "$timer" "$floor_client" "$work/floor.socket"; }
close_floor() { poll 5 hidden '^floor$'; }
# rofi and dmenu show other menus than these: with --rows they sit out.
if [ "$rows" -eq 2 ] && command -v rofi >/dev/null; then
  run_rofi() { HOME=$work/rofi-home "$timer" rofi -show run; }
  close_rofi() { poll 5 hidden '^rofi'; }
  names+=(rofi)
fi
if [ "$rows" -eq 2 ] && command -v dmenu >/dev/null; then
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
[ "$reference" != jgmenu ] || kill -0 "$jgmenu_pid" 2>/dev/null ||
  { echo "the resident jgmenu has ended" >&2; exit 1; }

for round in $(seq "$rounds"); do
  for name in "${names[@]}"; do
    "run_$name" >>"$work/$name.ms" || { echo "round $round: $name mapped no window" >&2; exit 1; }
    "close_$name" || { echo "round $round: $name did not close" >&2; exit 1; }
  done
done
# jgmenu_run starts a jgmenu of its own when the resident one is gone.
[ "$reference" != jgmenu ] || kill -0 "$jgmenu_pid" 2>/dev/null ||
  { echo "the resident jgmenu ended during the rounds" >&2; exit 1; }

# --- report -----------------------------------------------------------------
declare -A middle
for name in "${names[@]}"; do middle[$name]=$(median "$work/$name.ms"); done
echo "exec to menu mapped, menus of $rows rows, $rounds interleaved rounds on $DISPLAY (Xvfb 1024x768, openbox; load $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-40s %10s %15s\n' "" "median ms" "to $([ "$reference" = jgmenu ] && echo jgmenu_run || echo floor)"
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
    "$(awk -v a="${middle[$name]}" -v b="${middle[$reference]}" 'BEGIN { print a / b }')"
done
for name in rofi dmenu; do
  [ "$rows" -ne 2 ] || [[ " ${names[*]} " == *" $name "* ]] || echo "$name: not installed (apt-get install rofi suckless-tools)"
done
echo "program: $quorel"
