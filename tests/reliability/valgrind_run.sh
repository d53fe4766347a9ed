#!/usr/bin/env bash
# A small run, its resumption from a checkpoint and a run that ends with a
# fatal error, each under valgrind memcheck: no invalid access, no use of
# uninitialised memory, no leak (a fatal error ends the run without its
# tear-down, so that run may leave reachable memory behind, nothing lost).
#
# usage: valgrind_run.sh <vorlo> <source folder>
set -uo pipefail

vorlo="$1"
source_dir="$2"
command -v valgrind >/dev/null || { echo "valgrind not found; skipped"; exit 0; }

. "$(dirname "$0")/run_helpers.sh"
make_work_folder valgrind
cd "$work"
cp "$source_dir/examples/ant/santafe.trl" .
run_params 30 3 9 "output.bestn = 3" "output.detail = 90" "breed_phases = 3" \
  "breed[1].operator = crossover, select=(tournament, size=3)" "breed[1].rate = 0.8" \
  "breed[2].operator = mutation, select=fitness" "breed[3].operator = reproduction, select=fitness" \
  "breed[3].rate = 0.1" > run.params
printf 'pop_size = 30\nbroken line\n' > broken.params

failures=0
# memcheck <name> <expected status> <arguments...>
memcheck() {
  local name="$1" expected="$2"
  shift 2
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
    --errors-for-leak-kinds=definite,indirect --track-origins=yes -q "$vorlo" "$@" \
    >"$name.out" 2>"$name.err"
  local status=$?
  echo "$name: status $status"
  if [ "$status" -ne "$expected" ] || grep -q '^==[0-9]*== ' "$name.err"; then
    cat "$name.err"
    failures=$((failures + 1))
  fi
}

memcheck fresh 0 -f run.params
memcheck resumed 0 -c gp000001.ckp -p output.basename=resumed
memcheck fatal 1 -f broken.params

[ "$failures" -eq 0 ] && echo "memcheck found nothing"
[ "$failures" -eq 0 ]
