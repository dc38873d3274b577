# What every benchmark script shares, sourced by bench/*.sh: its command
# line, the checks of what it runs, a clock, a wait and a median.
#
#   source "$(dirname "$0")/common.sh"
#   read_arguments 15 "$@"      # [--rounds N] [BUILD_DIRECTORY]: sets $rounds and $build
#   require_programs "$build/quorel" ...   # each must be an executable file
#   poll SECONDS COMMAND...     # until the command succeeds, for at most SECONDS
#   median FILE                 # of the numbers in FILE, one a line

# -h or --help prints the script's opening comment.
read_arguments() {
  rounds=$1; shift
  build=build
  while [ $# -gt 0 ]; do
    case $1 in
      --rounds) rounds=$2; shift 2 ;;
      -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
      *) build=$1; shift ;;
    esac
  done
  [[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "$(basename "$0"): --rounds takes a number" >&2; exit 2; }
  build=$(readlink -f "$build")
}

require_programs() {
  local program
  for program in "$@"; do
    [ -x "$program" ] || { echo "$(basename "$0"): no program at $program" >&2; exit 2; }
  done
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

poll() {
  local bound=$1; shift
  local deadline=$(( $(now_ms) + bound * 1000 ))
  until "$@" >/dev/null 2>&1; do
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    sleep 0.005
  done
}

median() {
  sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
