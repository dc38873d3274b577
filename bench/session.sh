# The X session each benchmark runs in, sourced by bench/*.sh: a work folder,
# an X server of its own (Xvfb 1024x768) under openbox, and the clean-up at
# exit that stops every job started in it.
#
#   set -m                      # every background job in a process group of its own
#   source "$(dirname "$0")/session.sh"   # brings bench/common.sh too
#   start_session NAME          # $work is /tmp/NAME-XXXXXX; DISPLAY names the session
#   some-program & started+=($!)   # stopped, with its children, at exit

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

started=()
work=

# Each job's group is asked to end, then killed after two seconds.
end_session() {
  local pid
  set +m
  for pid in "${started[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
    kill -KILL -- "-$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  [ -z "$work" ] || rm -rf "$work"
}

start_session() {
  work=$(mktemp -d "/tmp/$1-XXXXXX")
  trap end_session EXIT
  Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset \
    >"$work/display" 2>"$work/xvfb.log" &
  started+=($!)
  poll 10 grep -q . "$work/display" ||
    { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=:$(head -1 "$work/display")
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM XAUTHORITY
  mkdir -p "$work/wm"
  HOME=$work/wm XDG_CONFIG_HOME=$work/wm/.config openbox --sm-disable >"$work/openbox.log" 2>&1 &
  started+=($!)
  poll 10 sh -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id # 0x'" ||
    { echo "openbox did not start" >&2; exit 1; }
}
