#!/usr/bin/env bash
# How fast a menu appears and how long its slide takes, beside jgmenu in the
# same X session: the time from the click on the strip (through the X test
# extension) to the panel's window being mapped, and from the map to the
# panel's rest (its last move). Menu 3 of 15 rows, Speed=50; jgmenu holds the
# same 15 rows and is shown as a panel shows it, by SIGUSR1 to the resident
# `jgmenu --hide-on-startup`. Runs on an X server of its own (Xvfb
# 1024x768 under openbox).
#
# Usage: bench/slide.sh [--runs N] [BINARY]
#   BINARY  the program to measure (default build/quorel)
#   --runs  showings of each menu (default 15)
set -euo pipefail
set -m

runs=15
binary=build/quorel
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) binary=$1; shift ;;
  esac
done
[ -x "$binary" ] || { echo "slide.sh: no program at $binary" >&2; exit 2; }
binary=$(readlink -f "$binary")
here=$(cd "$(dirname "$0")" && pwd)

source "$here/session.sh"
start_session quorel-slide
cc -O2 -o "$work/slide_probe" "$here/tools/slide_probe.c" -lxcb
sleep 1  # openbox names itself before its event loop runs

rows="A B C D E F G H I J K L M N O"
home=$work/quorel-home
mkdir -p "$home/.config/quorel"
chmod 700 "$home/.config/quorel"
{
  printf '[OPTIONS]\r\nAbout=0\r\nSpeed=50\r\n[MENU3]\r\n'
  for r in $rows; do printf '%s=true\r\n' "$r"; done
} >"$home/.config/quorel/QUOREL.INI"
HOME=$home XDG_CONFIG_HOME=$home/.config "$binary" >"$work/quorel.log" 2>&1 &
quorel=$!
started+=($quorel)
poll 10 xdotool search --all --onlyvisible --pid "$quorel" --name '^Quorel$' ||
  { echo "no strip within 10 s" >&2; cat "$work/quorel.log" >&2; exit 1; }
panel_hidden() { ! xdotool search --all --onlyvisible --pid "$quorel" --name '^Quorel menu$'; }

jhome=$work/jgmenu-home
mkdir -p "$jhome"
for r in $rows; do printf '%s,true\n' "$r"; done >"$jhome/menu.csv"
jgmenu=""
if command -v jgmenu >/dev/null; then
  HOME=$jhome XDG_CONFIG_HOME=$jhome/.config \
    jgmenu --hide-on-startup --csv-file="$jhome/menu.csv" >"$work/jgmenu.log" 2>&1 &
  jgmenu=$!
  started+=($jgmenu)
  poll 10 xdotool search --class '^jgmenu$' || { echo "jgmenu made no window; left out" >&2; jgmenu=""; }
fi

: >"$work/quorel.times"
: >"$work/jgmenu.times"
for _ in $(seq "$runs"); do
  "$work/slide_probe" 30 0 3 300 >>"$work/quorel.times"
  xdotool key Escape
  poll 10 panel_hidden || { echo "the panel did not hide on Esc" >&2; exit 1; }
  if [ -n "$jgmenu" ]; then
    "$work/slide_probe" --signal "$jgmenu" 300 >>"$work/jgmenu.times"
    xdotool key Escape
    sleep 0.3  # jgmenu names no window to wait for while it hides
  fi
done

# median, min and max of a column
stats() {
  awk -v col="$2" '{ print $col }' "$1" | sort -g | awk '
    { v[NR] = $1 } END { if (NR == 0) { print "-"; exit }
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.1f (%.1f-%.1f)", m, v[1], v[NR] }'
}
rest_after_map() { awk '{ printf "%.1f %d\n", $2 - $1, $3 }' "$1" >"$1.slide"; }
rest_after_map "$work/quorel.times"
[ -s "$work/jgmenu.times" ] && rest_after_map "$work/jgmenu.times"
echo "showing a 15-row menu, $runs times each, on $DISPLAY (Xvfb 1024x768, openbox); ms, median (min-max)"
printf '%-26s %-24s %-24s\n' "" quorel jgmenu
printf '%-26s %-24s %-24s\n' "trigger to window mapped" "$(stats "$work/quorel.times" 1)" \
  "$( [ -s "$work/jgmenu.times" ] && stats "$work/jgmenu.times" 1 || echo -)"
printf '%-26s %-24s %-24s\n' "map to rest" "$(stats "$work/quorel.times.slide" 1)" \
  "$( [ -s "$work/jgmenu.times" ] && stats "$work/jgmenu.times.slide" 1 || echo -)"
printf '%-26s %-24s %-24s\n' "moves after the map" "$(stats "$work/quorel.times.slide" 2)" \
  "$( [ -s "$work/jgmenu.times" ] && stats "$work/jgmenu.times.slide" 2 || echo -)"
echo "quorel's trigger is a click on the strip; jgmenu's is SIGUSR1 (it has no strip)"
echo "program: $binary"
