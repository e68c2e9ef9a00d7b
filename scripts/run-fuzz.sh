#!/bin/sh
# Runs every fuzz target in BIN_DIR for SECONDS each, starting from its seed corpus in fuzz/corpus/.
# New inputs go to a scratch corpus under the build tree, so the committed seeds stay as they are.
set -eu
bin_dir=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for target in "$bin_dir"/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target" _fuzz)
    seeds="$root/fuzz/corpus/$name"
    work="$bin_dir/../corpus/$name"
    mkdir -p "$work"
    [ -d "$seeds" ] || { echo "fuzz: no seed corpus $seeds" >&2; status=1; continue; }
    echo "== $name (${seconds}s)"
    if ! "$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
            "$work" "$seeds" 2>"$work.log"; then
        tail -n 40 "$work.log" >&2
        status=1
    else
        grep -E '^stat::number_of_executed_units' "$work.log" || true
    fi
done
exit $status
