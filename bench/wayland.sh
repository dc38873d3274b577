#!/usr/bin/env bash
# Quorel native on Wayland beside two launchers of the same kind: the
# milliseconds from a request to the layer surface of the answer, under one
# headless sway of its own (two outputs, run as nobody when the script runs
# as root, since sway refuses root), the programs taking turns round after
# round so that a busy machine slows all of them alike:
#   click    a click on Quorel's strip (a virtual pointer) -> the panel's surface
#   --menu   `quorel --menu 1` started -> the panel's surface
#   fuzzel   fuzzel started -> its surface ("launcher")
#   wofi     wofi --show drun started -> its surface ("wofi")
# A surface counts as made when sway logs it (sway -d). The starts are timed
# by bench/time-to-surface from its fork of the program, so the wrapper that
# gives the program the session's environment and user is on no program's
# clock; the click is timed by this script from the pointer's first request.
# The medians are printed, and --menu's ratio to fuzzel's start (the goal: at
# most 0.5).
#
# Usage: bench/wayland.sh [--rounds N] [BUILD_DIRECTORY]
#   BUILD_DIRECTORY  where quorel, bench/time-to-surface and
#                    tests/wayland_virtual_pointer are (default build)
#   --rounds         rounds (default 10)
set -euo pipefail
set -m

source "$(dirname "$0")/common.sh"
read_arguments 10 "$@"
require_programs "$build/quorel" "$build/bench/time-to-surface" "$build/tests/wayland_virtual_pointer"
for program in sway fuzzel wofi; do
  command -v "$program" >/dev/null || { echo "wayland.sh: $program is not installed" >&2; exit 2; }
done

started=()
work=$(mktemp -d /tmp/quorel-wayland-bench-XXXXXX)
chmod 755 "$work"
end() {
  set +m
  local pid
  for pid in "${started[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  sleep 0.2
  for pid in "${started[@]}"; do kill -KILL -- "-$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap end EXIT

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
mkdir -p "$work/run" "$work/home/.config/quorel"
chmod 700 "$work/run"
# The program is its front, with its resident part and its modules below.
cp "$build/quorel" "$build/bench/time-to-surface" "$build/tests/wayland_virtual_pointer" "$work/"
cp -r "$build/quorel-modules" "$work/"
printf '[OPTIONS]\r\nAbout=0\r\nSpeed=50\r\n[MENU1]\r\nOne=true\r\nTwo=true\r\n' \
  > "$work/home/.config/quorel/QUOREL.INI"
printf 'xwayland disable\ndefault_border none\nfocus_follows_mouse no\n%s\n%s\n' \
  'output HEADLESS-1 mode 1024x768 position 0 0' \
  'output HEADLESS-2 mode 1024x768 position 1024 0' > "$work/sway.conf"
mkfifo "$work/pointer.in" "$work/pointer.out"
[ ${#as_user[@]} -eq 0 ] || chown -R 65534:65534 "$work/run" "$work/home" "$work/pointer.in" "$work/pointer.out"

log=$work/sway.log
env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=2 \
  "${as_user[@]}" sway -d -c "$work/sway.conf" > "$log" 2>&1 &
started+=($!)
for _ in $(seq 500); do [ -S "$work/run/wayland-1" ] && break; sleep 0.01; done
client() {
  env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=wayland-1 \
    "${as_user[@]}" "$@"
}
surfaces() { grep -c "new layer surface: namespace $1 " "$log" || true; }
# Waits until sway has logged more than `count` surfaces of the namespace.
wait_surface() {
  local name=$1 count=$2 deadline=$(( $(now_ms) + 10000 ))
  while [ "$(surfaces "$name")" -le "$count" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || { echo "wayland.sh: no $name surface" >&2; exit 1; }
    sleep 0.002
  done
}
client wtype -s 86400000 & started+=($!)
client "$work/wayland_virtual_pointer" "$work/pointer.in" "$work/pointer.out" 2048 768 &
started+=($!)
exec 7>"$work/pointer.in" 8<"$work/pointer.out"
pointer() { echo "$*" >&7; read -r -u 8 _; }

(cd "$work/home" && client "$work/quorel") > "$work/quorel.log" 2>&1 & started+=($!)
wait_surface quorel-strip 1

measure() {  # name, then the command that makes the surface
  local name=$1; shift
  local namespace=$1; shift
  local before t0
  before=$(surfaces "$namespace")
  t0=$(now_ms)
  "$@"
  wait_surface "$namespace" "$before"
  echo "$(( $(now_ms) - t0 ))" >>"$work/$name.ms"
}
click_strip() { pointer move 1500 0; pointer press left; pointer release left; }
close_panel() { client wtype -k Escape; sleep 0.3; }
# A program's start to its surface, on the program's own clock; the program
# is ended once its surface is there (the front of --menu has ended by then).
time_start() {  # name, namespace, the program's command line
  local name=$1; shift
  client "$work/time-to-surface" "$log" "$@" >>"$work/$name.ms" \
    || { echo "wayland.sh: $name made no surface" >&2; exit 1; }
}

for _ in $(seq "$rounds"); do
  pointer move 1500 0
  measure click quorel-menu click_strip; close_panel
  time_start menu quorel-menu "$work/quorel" --menu 1; close_panel
  time_start fuzzel launcher fuzzel; sleep 0.3
  time_start wofi wofi wofi --show drun; sleep 0.3
done

printf '%-8s %8s   (%s rounds, milliseconds to the layer surface)\n' what median "$rounds"
for name in click menu fuzzel wofi; do
  printf '%-8s %8s   %s\n' "$name" "$(median "$work/$name.ms")" "$(tr '\n' ' ' <"$work/$name.ms")"
done
awk -v m="$(median "$work/menu.ms")" -v f="$(median "$work/fuzzel.ms")" \
  'BEGIN { printf "--menu / fuzzel: %.2f (goal: at most 0.50)\n", m / f }'
