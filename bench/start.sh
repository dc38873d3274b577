#!/usr/bin/env bash
# The launcher's start beside its floor: the milliseconds from a program's
# start to its first window on the screen, for Quorel (its strip, with the
# start-up entry already in place from an earlier start), a bare Qt window of
# the strip's shape (bare-window) and, where installed, jgmenu --simple.
# The programs take turns, round after round, on one X server of their own
# (Xvfb 1024x768 under openbox), so a busy machine slows all of them alike;
# the medians are printed with their ratios to the bare window.
#
# Usage: bench/start.sh [--rounds N] [BUILD_DIRECTORY]
#   BUILD_DIRECTORY  where quorel, bench/bare-window and bench/time-to-map are (default build)
#   --rounds         rounds of the three starts (default 15)
set -euo pipefail
set -m  # every background job in a process group of its own, stopped as a group

source "$(dirname "$0")/common.sh"
read_arguments 15 "$@"
quorel=$build/quorel
bare=$build/bench/bare-window
timer=$build/bench/time-to-map
require_programs "$quorel" "$bare" "$timer"

source "$(dirname "$0")/session.sh"
start_session quorel-start

# --- the programs, each in a home of its own ------------------------------
home=$work/quorel-home
mkdir -p "$home/.config/quorel"
chmod 700 "$home/.config/quorel"
printf '[OPTIONS]\r\nAbout=0\r\nSpeed=50\r\n\r\n[MENU1]\r\nTerminal=x-terminal-emulator\r\n' \
  >"$home/.config/quorel/QUOREL.INI"
run_quorel() { HOME=$home XDG_CONFIG_HOME=$home/.config "$timer" "$quorel"; }
run_bare() { HOME=$work/bare-home XDG_CONFIG_HOME=$work/bare-home/.config "$timer" "$bare"; }
names=(quorel bare)
if command -v jgmenu >/dev/null; then
  jhome=$work/jgmenu-home
  mkdir -p "$jhome"
  printf 'Terminal,x-terminal-emulator\nEditor,xdg-open QUOREL.INI\n' >"$jhome/menu.csv"
  run_jgmenu() {
    HOME=$jhome XDG_CONFIG_HOME=$jhome/.config "$timer" jgmenu --simple --csv-file="$jhome/menu.csv"
  }
  names+=(jgmenu)
fi

# One start of each first, unmeasured, so that every program's files are in
# the page cache; Quorel's runs until it has written its start-up entry.
for name in bare jgmenu; do [[ " ${names[*]} " != *" $name "* ]] || "run_$name" >/dev/null; done
HOME=$home XDG_CONFIG_HOME=$home/.config "$quorel" >"$work/quorel.log" 2>&1 &
first=$!
entry_written() { [ -s "$home/.config/quorel/WIN.INI" ] && [ -s "$home/.config/autostart/quorel.desktop" ]; }
poll 20 entry_written || { echo "the first start wrote no start-up entry" >&2; cat "$work/quorel.log" >&2; exit 1; }
kill -TERM -- "-$first" 2>/dev/null || true
wait "$first" 2>/dev/null || true

for round in $(seq "$rounds"); do
  for name in "${names[@]}"; do
    "run_$name" >>"$work/$name.ms" || { echo "round $round: $name mapped no window" >&2; exit 1; }
  done
done

# --- report -----------------------------------------------------------------
declare -A middle
for name in "${names[@]}"; do middle[$name]=$(median "$work/$name.ms"); done
echo "start to first window mapped, $rounds interleaved rounds on $DISPLAY (Xvfb 1024x768, openbox)"
printf '%-34s %10s %14s\n' "" "median ms" "to bare window"
label() {
  case $1 in
    quorel) echo "quorel (the strip)" ;;
    bare) echo "bare Qt window" ;;
    jgmenu) echo "jgmenu --simple" ;;
  esac
}
for name in "${names[@]}"; do
  printf '%-34s %10.1f %14.3f\n' "$(label "$name")" "${middle[$name]}" \
    "$(awk -v a="${middle[$name]}" -v b="${middle[bare]}" 'BEGIN { print a / b }')"
done
echo "program: $quorel"
