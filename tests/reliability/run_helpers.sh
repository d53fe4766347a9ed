# Sourced by the reliability scripts (which set $source_dir first): a
# scratch folder that goes when the script ends, and small ant runs that
# checkpoint every generation.

# Sets $work to a new folder below /tmp, removed when the script exits.
make_work_folder() {
  work="$(mktemp -d "/tmp/vorlo_$1_XXXXXX")"
  trap 'rm -rf "$work"' EXIT
}

# run_params <pop_size> <max_generations> <random_seed> [line...]: the
# parameter file of a run on the Santa Fe trail (santafe.trl beside it);
# the extra lines come last, so they may replace any setting.
run_params() {
  printf '%s\n' "pop_size = $1" "max_generations = $2" "random_seed = $3" \
    "breed_phases = 2" "breed[1].operator = crossover, select=fitness" "breed[1].rate = 0.9" \
    "breed[2].operator = reproduction, select=fitness" "breed[2].rate = 0.1" \
    "app.trail = santafe.trl" "checkpoint.interval = 1"
  shift 3
  [ $# -eq 0 ] || printf '%s\n' "$@"
}

# new_run_folder <folder> <parameter file>: the folder, emptied, holding the
# parameter file and the trail.
new_run_folder() {
  rm -rf "$1" && mkdir -p "$1" && cp "$2" "$source_dir/examples/ant/santafe.trl" "$1/"
}

# expect_fatal <arguments...>: $vorlo with these arguments must end within a
# minute, with status 1 after a "FATAL ERROR: " line; otherwise it is shown
# and counted in $failures.
expect_fatal() {
  timeout 60 "$vorlo" "$@" >out.txt 2>err.txt
  local status=$?
  if [ "$status" -ne 1 ] || ! grep -q '^FATAL ERROR: ' out.txt; then
    echo "vorlo $*: status $status"
    tail -n 3 out.txt err.txt
    failures=$((failures + 1))
  fi
}
