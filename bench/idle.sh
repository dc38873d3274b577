#!/usr/bin/env bash
# The launcher's cost while it waits: resident memory (total and anonymous),
# the time from its start to its strip being mapped, and how often it wakes
# up (context switches of all its threads) over an idle stretch with the
# panel hidden: once after the start, once after menu 1 was shown and hidden.
# Runs on an X server of its own (Xvfb 1024x768 under openbox) with a fresh
# config directory (About box off). Where jgmenu is installed,
# `jgmenu --hide-on-startup` is measured beside it in the same session.
#
# Usage: bench/idle.sh [--idle SECONDS] [--settle SECONDS] [BINARY]
#   BINARY    the program to measure (default build/quorel)
#   --idle    length of the idle stretch (default 30)
#   --settle  pause after the start and after the menu, before each stretch (default 5)
set -euo pipefail
set -m  # every background job in a process group of its own, stopped as a group

idle=30
settle=5
binary=build/quorel
while [ $# -gt 0 ]; do
  case $1 in
    --idle) idle=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) binary=$1; shift ;;
  esac
done
[ -x "$binary" ] || { echo "idle.sh: no program at $binary" >&2; exit 2; }
binary=$(readlink -f "$binary")

source "$(dirname "$0")/session.sh"
start_session quorel-idle

# --- figures of one process -----------------------------------------------
status_kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }
# Voluntary and involuntary context switches of all the process's threads.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n + 0 }'
}
threads() { ls /proc/"$1"/task | wc -l; }
# One line per thread: "tid name switches".
per_thread() {
  local task
  for task in /proc/"$1"/task/*; do
    printf '%s %s %s\n' "${task##*/}" "$(tr ' ' '_' <"$task/comm")" \
      "$(awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n + 0 }' "$task/status")"
  done 2>/dev/null
}

declare -A figure
sample_before() {
  figure[$1.switches0]=$(switches "$2")
  per_thread "$2" >"$work/$1.threads0"
}
sample_after() {
  local name=$1 pid=$2
  figure[$name.switches1]=$(switches "$pid")
  figure[$name.rss]=$(status_kb "$pid" VmRSS)
  figure[$name.anon]=$(status_kb "$pid" RssAnon)
  figure[$name.threads]=$(threads "$pid")
  figure[$name.wakeups]=$(( figure[$name.switches1] - figure[$name.switches0] ))
  # Which threads woke: "name:count" for each thread that did.
  figure[$name.woken]=$(per_thread "$pid" | awk -v before="$work/$name.threads0" '
    BEGIN { while ((getline line < before) > 0) { split(line, f, " "); seen[f[1]] = f[3] } }
    { n = $3 - seen[$1]; if (n > 0) { printf "%s%s:%d", sep, $2, n; sep = "," } }')
}

# --- Quorel -----------------------------------------------------------------
home=$work/quorel-home
mkdir -p "$home/.config/quorel"
chmod 700 "$home/.config/quorel"
printf '[OPTIONS]\r\nAbout=0\r\nSpeed=50\r\n\r\n[MENU1]\r\nTerminal=x-terminal-emulator\r\n' \
  >"$home/.config/quorel/QUOREL.INI"
t0=$(now_ms)
HOME=$home XDG_CONFIG_HOME=$home/.config "$binary" >"$work/quorel.log" 2>&1 &
quorel=$!
started+=($quorel)
strip_mapped() { xdotool search --all --onlyvisible --pid "$quorel" --name '^Quorel$'; }
poll 10 strip_mapped || { echo "the strip was not mapped within 10 s" >&2; cat "$work/quorel.log" >&2; exit 1; }
figure[quorel.start]=$(( $(now_ms) - t0 ))
names=(quorel)
pids=($quorel)

# --- jgmenu, where installed --------------------------------------------------
if command -v jgmenu >/dev/null; then
  jhome=$work/jgmenu-home
  mkdir -p "$jhome"
  printf 'Terminal,x-terminal-emulator\nEditor,xdg-open QUOREL.INI\n' >"$jhome/menu.csv"
  t0=$(now_ms)
  HOME=$jhome XDG_CONFIG_HOME=$jhome/.config \
    jgmenu --hide-on-startup --csv-file="$jhome/menu.csv" >"$work/jgmenu.log" 2>&1 &
  jgmenu=$!
  started+=($jgmenu)
  # Hidden at start, it maps nothing: the figure is the time to its window's creation.
  # It names no pid on its window; it is the only jgmenu on this display.
  menu_created() { xdotool search --class '^jgmenu$'; }
  if poll 10 menu_created; then
    figure[jgmenu.start]="$(( $(now_ms) - t0 ))*"
    names+=(jgmenu)
    pids+=($jgmenu)
  else
    echo "jgmenu made no window within 10 s; left out" >&2
  fi
fi

sleep "$settle"  # let the start-up steps finish before the idle stretch begins
idle_stretch() {  # idle_stretch SUFFIX NAME...: one stretch, sampled for the named processes
  local suffix=$1 i; shift
  for i in "${!names[@]}"; do
    if [[ " $* " == *" ${names[$i]} "* ]]; then sample_before "${names[$i]}" "${pids[$i]}"; fi
  done
  sleep "$idle"  # the idle stretch itself
  for i in "${!names[@]}"; do
    [[ " $* " == *" ${names[$i]} "* ]] || continue
    kill -0 "${pids[$i]}" 2>/dev/null || { echo "${names[$i]} ended during the idle stretch" >&2; exit 1; }
    sample_after "${names[$i]}" "${pids[$i]}"
    figure[${names[$i]}.wakeups$suffix]=${figure[${names[$i]}.wakeups]}
    figure[${names[$i]}.anon${suffix:-.start}]=${figure[${names[$i]}.anon]}
    figure[${names[$i]}.before$suffix]=${figure[${names[$i]}.switches0]}
    if [ -n "${figure[${names[$i]}.woken]}" ]; then
      echo "${names[$i]}, stretch ${suffix:-after start}: woken threads ${figure[${names[$i]}.woken]}" >>"$work/woken"
    fi
  done
}
idle_stretch "" "${names[@]}"

# Once more after the menu has been shown and hidden again: a motion timer
# left running would show here.
panel_shown() { xdotool search --all --onlyvisible --pid "$quorel" --name '^Quorel menu$'; }
panel_hidden() { ! panel_shown; }
xdotool mousemove 500 0 click 1
poll 10 panel_shown || { echo "the menu did not show on a click on the strip" >&2; exit 1; }
xdotool key Escape
poll 10 panel_hidden || { echo "the menu did not hide on Esc" >&2; exit 1; }
sleep "$settle"
idle_stretch ".menu" "${names[@]}"

# --- report -------------------------------------------------------------------
row() {
  local label=$1 key=$2 name
  printf '%-34s' "$label"
  for name in "${names[@]}"; do printf '%14s' "${figure[$name.$key]:--}"; done
  printf '\n'
}
echo "idle figures on $DISPLAY (Xvfb 1024x768, openbox), idle stretch ${idle} s after ${settle} s"
printf '%-34s' ""; for name in "${names[@]}"; do printf '%14s' "$name"; done; printf '\n'
row "resident memory, total (kB) [end]" rss
row "resident memory, anonymous (kB)" anon.start
row "  after showing and hiding menu 1" anon.menu
row "start to strip mapped (ms)" start
row "threads" threads
row "ctx switches before the stretch" before
row "wake-ups in ${idle} s (ctx switches)" wakeups
row "  after showing and hiding menu 1" wakeups.menu
[ -z "${figure[jgmenu.start]:-}" ] || echo "* jgmenu --hide-on-startup maps nothing: time to its window's creation"
if [ -s "$work/woken" ]; then cat "$work/woken"; fi
echo "program: $binary"
