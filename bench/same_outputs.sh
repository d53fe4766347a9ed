#!/bin/bash
# same_outputs.sh OLD_VORLO NEW_VORLO [FOLDER]
#
# Runs two builds of vorlo on the same set of runs and compares every file
# they write, byte for byte: the Santa Fe example with seeds 1 to 3, the
# islands example for 12 generations, a run with checkpoints and its resume,
# and runs with mutation, tournament, best, worst, random, overselection,
# inverse fitness, Boltzmann and sigma selection, size and depth limits and
# progn4. Only the lines that hold the clock (the "s wall" times of the run
# log and the checkpoint time stamps) are left out of the comparison.
# Exit status 0 when everything is the same.
set -u
old=$(readlink -f "$1")
new=$(readlink -f "$2")
folder=${3:-$(mktemp -d /tmp/vorlo_same_XXXXXX)}
examples=$(cd "$(dirname "$0")/../examples/ant" && pwd)

run_all() {  # vorlo, output folder
  local vorlo=$1 out=$2
  rm -rf "$out" && mkdir -p "$out"
  run() {  # name, options...
    local name=$1; shift
    mkdir -p "$out/$name"
    (cd "$out/$name" && cp "$examples/santafe.trl" . &&
      "$vorlo" "$@" -p app.trail=santafe.trl -p output.detail=90 >stdout.txt 2>stderr.txt
      echo "status $?" >>stderr.txt)
  }
  for seed in 1 2 3; do run "santafe_$seed" -f "$examples/santafe.params" -p random_seed=$seed; done
  run islands -f "$examples/islands.params" -p max_generations=12 -p pop_size=200
  run checkpoints -f "$examples/santafe.params" -p random_seed=7 -p max_generations=12 \
    -p checkpoint.interval=4
  mkdir -p "$out/resume" && cp "$out/checkpoints/gp000008.ckp" "$out/resume/"
  (cd "$out/resume" && cp "$examples/santafe.trl" . && "$vorlo" -c gp000008.ckp >stdout.txt 2>stderr.txt
    echo "status $?" >>stderr.txt; rm -f gp000008.ckp)
  run mutation_tournament -f "$examples/santafe.params" -p random_seed=4 -p max_generations=15 \
    -p breed_phases=3 \
    -p 'breed[1].operator=crossover, select=(tournament, size=7), keep_trying=on' -p 'breed[1].rate=0.7' \
    -p 'breed[2].operator=mutation, select=(tournament, size=3), method=grow, depth=1-5' \
    -p 'breed[2].rate=0.2' -p 'breed[3].operator=reproduction, select=best' -p 'breed[3].rate=0.1'
  run overselect -f "$examples/santafe.params" -p random_seed=5 -p max_generations=12 -p pop_size=300 \
    -p probabilistic_operators=off \
    -p 'breed[1].operator=crossover, select=fitness_overselect, select2=inverse_fitness, internal=0.7' \
    -p 'breed[2].operator=mutation, select=random, method=full, depth=2' -p 'breed[2].rate=0.1'
  run boltzman_sigma -f "$examples/santafe.params" -p random_seed=6 -p max_generations=10 -p pop_size=300 \
    -p output.bestn=5 -p 'breed[1].operator=crossover, select=boltzman, select2=sigma' \
    -p 'breed[2].operator=mutation, select=worst, method=half_and_half'
  run limits -f "$examples/santafe.params" -p random_seed=8 -p max_generations=10 -p max_nodes=40 \
    -p max_depth=8 -p app.use_progn4=yes -p init.method=full -p init.depth=3-5 \
    -p 'breed[1].operator=crossover, select=fitness, num_times=3, keep_trying=on'
}

without_clock() {
  case "$1" in
    *.sys | */stdout.txt) grep -v -E 's wall|checkpoint timestamp:' "$1" ;;
    *.ckp) grep -v -E '^checkpoint-written:' "$1" ;;
    *) cat "$1" ;;
  esac
}

run_all "$old" "$folder/old"
run_all "$new" "$folder/new"
status=0
for f in $(cd "$folder/old" && find . -type f | sort); do
  if [ ! -f "$folder/new/$f" ]; then echo "missing: $f"; status=1; continue; fi
  cmp -s <(without_clock "$folder/old/$f") <(without_clock "$folder/new/$f") || { echo "differs: $f"; status=1; }
done
old_count=$(cd "$folder/old" && find . -type f | wc -l)
new_count=$(cd "$folder/new" && find . -type f | wc -l)
[ "$old_count" = "$new_count" ] || { echo "file counts differ: $old_count, $new_count"; status=1; }
[ $status = 0 ] && echo "same outputs ($old_count files, in $folder)"
exit $status
