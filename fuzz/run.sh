#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a time or a number of inputs.
#   fuzz/run.sh <build-dir> seconds <n>   each target for n seconds
#   fuzz/run.sh <build-dir> runs <n>      each target on n inputs (the CI smoke)
# Corpora grow in <build-dir>/corpus/<target>. A crash or a broken invariant stops with a non-zero status
# and keeps its input in tests/fuzz_crashes/<target>-crash-<hash>: replay it with
# `<build-dir>/fuzz/<target> <file>` and turn it into a regression test in tests/robustness/.
set -euo pipefail
build=$1
mode=$2
amount=$3
root="$(cd "$(dirname "$0")/.." && pwd)"
crashes="$root/tests/fuzz_crashes"
case "$mode" in
  seconds) limit="-max_total_time=$amount" ;;
  runs) limit="-runs=$amount" ;;
  *) echo "run.sh: mode must be seconds or runs" >&2; exit 2 ;;
esac
status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  mkdir -p "$build/corpus/$name" "$crashes"
  start=$(date +%s)
  # -close_fd_mask=1 silences the routines' own messages on standard output.
  if "$target" "$limit" -timeout=30 -rss_limit_mb=4096 -close_fd_mask=1 -print_final_stats=1 \
      -artifact_prefix="$crashes/$name-" "$build/corpus/$name" > "$build/$name.log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$name.log" | grep -o '[0-9]*$' || true)
    echo "$name: ${runs:-?} inputs in $(( $(date +%s) - start )) s, no crash"
  else
    echo "$name: FAILED, see $build/$name.log; input kept in $crashes" >&2
    grep -E 'invariant broken|ERROR|SUMMARY' "$build/$name.log" | head -3 >&2 || true
    status=1
  fi
done
exit $status
