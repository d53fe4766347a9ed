#!/usr/bin/env bash
# Out of memory: a run under a falling address-space limit must either finish
# or end with status 1 and "FATAL ERROR: out of memory", whichever
# allocation the limit happens to refuse; never a crash.
#
# usage: out_of_memory.sh <vorlo> <source folder>
set -uo pipefail

vorlo="$1"
source_dir="$2"
command -v prlimit >/dev/null || { echo "prlimit not found; skipped"; exit 0; }

. "$(dirname "$0")/run_helpers.sh"
make_work_folder memory
cd "$work"
run_params 3000 2 3 "output.bestn = 5" "breed[2].operator = mutation, select=fitness" > run.params
cp "$source_dir/examples/ant/santafe.trl" .

# The smallest limit under which the program starts at all.
floor_kb=2000
until prlimit --as=$((floor_kb * 1024)) "$vorlo" --version >/dev/null 2>&1; do
  floor_kb=$((floor_kb + 500))
  [ "$floor_kb" -lt 100000 ] || { echo "the program does not start under any limit"; exit 1; }
done

failures=0
refused=0
for kb in $(seq "$floor_kb" 100 40000); do
  prlimit --as=$((kb * 1024)) "$vorlo" -f run.params >out.txt 2>err.txt
  status=$?
  if [ "$status" -eq 0 ]; then
    echo "finishes under $kb KB"
    break
  fi
  if [ "$status" -eq 1 ] && grep -q '^FATAL ERROR: out of memory' out.txt; then
    refused=$((refused + 1))
    continue
  fi
  echo "under $kb KB: status $status"
  tail -n 3 out.txt err.txt
  failures=$((failures + 1))
done

echo "$refused limits ended with the out-of-memory error"
[ "$refused" -gt 0 ] || { echo "no limit was tight enough"; exit 1; }
[ "$failures" -eq 0 ]
