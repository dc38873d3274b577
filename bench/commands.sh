#!/usr/bin/env bash
# The list under "Command:" with many installed applications: for 2,000 and
# 20,000 generated desktop entries, the milliseconds of the program's one
# read of them once it has started (on its worker thread, GIO's search index
# built with it), of the first key of the run's first dialog after it, of
# the first key of a later dialog (the kept index), and of a dialog that
# reads every entry itself at its first key, as the program did before it
# kept them. Each round is a fresh process (GLib keeps its search index for
# a run), the sizes taking turns; the medians are printed with the ratio of
# the first key of a later dialog to that of the run's first.
# The goals: the first key within 1,000 ms at 20,000 and 100 ms at 2,000,
# a later dialog's within 300 ms.
#
# Usage: bench/commands.sh [--rounds N] [BUILD_DIRECTORY]
#   BUILD_DIRECTORY  where bench/quorel-bench is (default build, configured
#                    with -DQUOREL_BENCH=ON)
#   --rounds         rounds (default 5)
set -euo pipefail

source "$(dirname "$0")/common.sh"
read_arguments 5 "$@"
bench=$build/bench/quorel-bench
require_programs "$bench"
work=$(mktemp -d /tmp/quorel-commands-XXXXXX)
trap 'rm -rf "$work"' EXIT

sizes=(2000 20000)
kept='^(BM_ReadKeptIndex|BM_FirstKeyOfTheRun|BM_LaterDialogKey)'
# The real time of each benchmark in the console report (milliseconds), by name.
times() { awk '/^BM_/ { name = $1; sub(/\/.*/, "", name); print name, $2 }'; }
for round in $(seq "$rounds"); do
  for n in "${sizes[@]}"; do
    QUOREL_BENCH_APPLICATIONS=$n "$bench" --benchmark_filter="$kept" --benchmark_color=false \
      2>/dev/null | times >>"$work/kept-$n"
    QUOREL_BENCH_APPLICATIONS=$n "$bench" --benchmark_filter='^BM_FirstKeyOnWorker' \
      --benchmark_color=false 2>/dev/null | times >>"$work/kept-$n"
  done
done

of() { awk -v name="$1" '$1 == name { print $2 }' "$2" >"$work/one"; median "$work/one"; }
echo "milliseconds, medians of $rounds rounds, sizes taking turns (load: $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-13s %12s %10s %13s %15s %16s\n' applications "read once" "first key" "later dialog" "later / first" "dialog reading"
for n in "${sizes[@]}"; do
  read_once=$(of BM_ReadKeptIndex "$work/kept-$n")
  first=$(of BM_FirstKeyOfTheRun "$work/kept-$n")
  later=$(of BM_LaterDialogKey "$work/kept-$n")
  reading=$(of BM_FirstKeyOnWorker "$work/kept-$n")
  printf '%-13s %12.1f %10.1f %13.1f %15.3f %16.1f\n' "$n" "$read_once" "$first" "$later" \
    "$(awk -v a="$later" -v b="$first" 'BEGIN { print a / b }')" "$reading"
done
echo "program: $bench"
