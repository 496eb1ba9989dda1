#!/usr/bin/env bash
# One fuzz target in the test command: every regression case once, then a short run from the
# seeds with a fixed random seed (the same inputs each time). New inputs go to a scratch
# folder, never into the repository.
set -euo pipefail
binary=$1 folder=$2 runs=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velkor-fuzz-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
options=(-timeout=25 -rss_limit_mb=2048 -artifact_prefix="$scratch/")
[ -f "$folder/dictionary" ] && options+=(-dict="$folder/dictionary")

shopt -s nullglob
cases=("$folder"/regressions/*)
if [ ${#cases[@]} -gt 0 ]; then
  "$binary" "${options[@]}" "${cases[@]}" 2>"$scratch/regressions.log" || {
    cat "$scratch/regressions.log"
    echo "fuzz: a regression case of $(basename "$folder") fails again"
    exit 1
  }
fi
mkdir "$scratch/corpus"
"$binary" "${options[@]}" -seed=1 -runs="$runs" -print_final_stats=1 "$scratch/corpus" "$folder/seeds" \
  2>"$scratch/run.log" || {
  cat "$scratch/run.log"
  exit 1
}
grep -E '^stat::number_of_executed_units|^Done' "$scratch/run.log" || true
echo "fuzz: $(basename "$folder"): ${#cases[@]} regression cases, $runs runs, no finding"
