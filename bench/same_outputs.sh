#!/bin/bash
# same_outputs.sh OLD_VORLO NEW_VORLO [OLD_CALLS NEW_CALLS] [FOLDER]
#
# Runs two builds of the program on the same table of runs and compares every
# file they write, byte for byte. OLD_VORLO and NEW_VORLO are two builds of
# build/vorlo (the artificial ant); OLD_CALLS and NEW_CALLS, when given, two
# builds of build/tests/programs/vorlo_calls (four trees that call each other,
# with constants, tests/programs/calls_app.cpp), which add the runs of that
# application. An old vorlo_calls comes from the same tree as the old vorlo,
# or from a tree whose kernel is the same (the application was added to the
# tree after the kernel it is meant to compare).
#
# The table below touches every selection method with its options, every
# operator option of crossover, mutation and reproduction, per-tree weights
# and limits, subpopulations with their own breeding and with exchanges
# (whole individuals and tree by tree), constants, several report settings,
# and checkpoints with the runs resumed from them. MORE_RUNS may hold more
# lines of the table, for two builds that both know what they ask for (the
# Koza primitives, say, which the oldest builds lack); "EXAMPLES" in them
# stands for examples/ant.
#
# Left out of the comparison, and only these: the clock (the "s wall" times
# and the checkpoint time stamps), and the lines of the "memory" and
# "generation spaces" sections of the closing system statistics, which
# describe the build's own allocations rather than the run. Every new run
# that completes must still report "not freed" 0. A parameter record (.par)
# that only the new build writes is accepted; any other extra file is not.
#
# JOBS (default 6) runs are made at a time. Exit status 0 when everything is
# the same.
set -u
if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_VORLO NEW_VORLO [OLD_CALLS NEW_CALLS] [FOLDER]" >&2
  exit 2
fi
old=$(readlink -f "$1")
new=$(readlink -f "$2")
shift 2
old_calls= new_calls=
if [ $# -ge 2 ] && [ -x "$1" ] && [ -x "$2" ] && [ ! -d "$1" ]; then
  old_calls=$(readlink -f "$1")
  new_calls=$(readlink -f "$2")
  shift 2
fi
folder=${1:-$(mktemp -d /tmp/vorlo_same_XXXXXX)}
jobs=${JOBS:-6}
here=$(cd "$(dirname "$0")" && pwd)
examples=$(cd "$here/../examples/ant" && pwd)
santafe="-f;$examples/santafe.params;-p;pop_size=200;-p;max_generations=10"
calls="-f;$here/runs/calls.params"

# name ; application (ant or calls) ; base options ; options ...
# The name of a resumed run is that of the run that wrote the checkpoint, a
# slash and the checkpoint's file name.
runs() {
  cat <<EOF
santafe_1;ant;-f;$examples/santafe.params;-p;random_seed=1
santafe_2;ant;-f;$examples/santafe.params;-p;random_seed=2
santafe_3;ant;-f;$examples/santafe.params;-p;random_seed=3
six_classic;ant;-f;$examples/santafe.params;-p;app.use_food-behind=0;-p;app.use_food-left=0;-p;app.use_food-right=0;-p;app.use_and=0;-p;app.use_or=0;-p;app.use_not=0
progn4_limits;ant;$santafe;-p;random_seed=8;-p;max_nodes=40;-p;max_depth=8;-p;app.use_progn4=yes;-p;init.method=full;-p;init.depth=3-5;-p;breed[1].operator=crossover, select=fitness, num_times=3, keep_trying=on
tree_limits;ant;$santafe;-p;tree[0].max_nodes=60;-p;tree[0].max_depth=9;-p;init.ignore_limits=yes
init_grow;ant;$santafe;-p;init.method=grow;-p;init.depth=1-8;-p;init.random_attempts=40
init_full;ant;$santafe;-p;init.method=full;-p;init.depth=4
maxtime_100;ant;$santafe;-p;app.maxtime=100;-p;random_seed=11
reports;ant;$santafe;-p;output.bestn=7;-p;output.digits=7;-p;output.stt_interval=3;-p;random_seed=12
reports_quiet;ant;$santafe;-p;output.detail=10;-p;output.basename=quiet;-p;random_seed=13
sel_fitness_select2;ant;$santafe;-p;breed[1].operator=crossover, select=fitness, select2=inverse_fitness
sel_overselect;ant;$santafe;-p;pop_size=300;-p;breed[1].operator=crossover, select=fitness_overselect
sel_overselect_options;ant;$santafe;-p;breed[1].operator=crossover, select=(fitness_overselect, cutoff=0.2, proportion=0.6), select2=random
sel_tournament_2;ant;$santafe;-p;breed[1].operator=crossover, select=(tournament, size=2)
sel_tournament_7;ant;$santafe;-p;breed[1].operator=crossover, select=(tournament, size=7), select2=(tournament, size=3)
sel_inverse;ant;$santafe;-p;breed[1].operator=crossover, select=inverse_fitness;-p;breed[2].operator=reproduction, select=inverse_fitness
sel_best_worst;ant;$santafe;-p;breed[1].operator=crossover, select=best, select2=worst;-p;breed[2].operator=reproduction, select=best
sel_worst;ant;$santafe;-p;breed[1].operator=crossover, select=worst;-p;breed[2].operator=reproduction, select=worst
sel_random;ant;$santafe;-p;breed[1].operator=crossover, select=random;-p;breed[2].operator=reproduction, select=random
sel_boltzman;ant;$santafe;-p;breed[1].operator=crossover, select=boltzman, select2=sigma
sel_boltzman_options;ant;$santafe;-p;boltzman_hi=30;-p;boltzman_low=2;-p;boltzman_step=2.5;-p;breed[1].operator=crossover, select=boltzman;-p;breed[2].operator=reproduction, select=boltzman
sel_sigma;ant;$santafe;-p;breed[1].operator=crossover, select=sigma;-p;breed[2].operator=reproduction, select=sigma
xo_internal;ant;$santafe;-p;breed[1].operator=crossover, select=fitness, internal=0.5
xo_external;ant;$santafe;-p;breed[1].operator=crossover, select=fitness, external=0.7
xo_both_weights;ant;$santafe;-p;breed[1].operator=crossover, select=fitness, internal=2, external=1
xo_keep_trying;ant;$santafe;-p;max_depth=7;-p;breed[1].operator=crossover, select=fitness, keep_trying=on
xo_num_times;ant;$santafe;-p;max_nodes=50;-p;breed[1].operator=crossover, select=(tournament, size=4), keep_trying=on, num_times=2
xo_retry_off;ant;$santafe;-p;max_nodes=30;-p;breed[1].operator=crossover, select=fitness, keep_trying=off, num_times=5
mut_grow;ant;$santafe;-p;breed_phases=3;-p;breed[1].rate=0.6;-p;breed[3].operator=mutation, select=fitness, method=grow, depth=1-5;-p;breed[3].rate=0.3
mut_full;ant;$santafe;-p;breed_phases=3;-p;breed[1].rate=0.6;-p;breed[3].operator=mutation, select=(tournament, size=3), method=full, depth=2;-p;breed[3].rate=0.3
mut_half;ant;$santafe;-p;breed_phases=3;-p;breed[3].operator=mutation, select=random, method=half_and_half, depth=0-3;-p;breed[3].rate=0.2
mut_options;ant;$santafe;-p;max_depth=9;-p;breed_phases=3;-p;breed[3].operator=mutation, select=worst, method=grow, depth=2-6, keep_trying=on, num_times=4, internal=0.3, external=0.7;-p;breed[3].rate=0.2
mut_only;ant;$santafe;-p;breed_phases=1;-p;breed[1].operator=mutation, select=(fitness_overselect, cutoff=0.5), depth=1-4;-p;breed[1].rate=1
mut_tournament;ant;$santafe;-p;random_seed=4;-p;breed_phases=3;-p;breed[1].operator=crossover, select=(tournament, size=7), keep_trying=on;-p;breed[1].rate=0.7;-p;breed[2].operator=mutation, select=(tournament, size=3), method=grow, depth=1-5;-p;breed[2].rate=0.2;-p;breed[3].operator=reproduction, select=best;-p;breed[3].rate=0.1
deterministic;ant;$santafe;-p;random_seed=5;-p;pop_size=300;-p;probabilistic_operators=off;-p;breed[1].operator=crossover, select=fitness_overselect, select2=inverse_fitness, internal=0.7;-p;breed[2].operator=mutation, select=random, method=full, depth=2;-p;breed[2].rate=0.1
deterministic_rates;ant;$santafe;-p;probabilistic_operators=off;-p;breed_phases=3;-p;breed[1].rate=0.55;-p;breed[2].rate=0.25;-p;breed[3].operator=mutation, select=sigma;-p;breed[3].rate=0.2
boltzman_sigma;ant;$santafe;-p;random_seed=6;-p;pop_size=300;-p;output.bestn=5;-p;breed[1].operator=crossover, select=boltzman, select2=sigma;-p;breed[2].operator=mutation, select=worst, method=half_and_half
reproduction_only;ant;$santafe;-p;breed_phases=1;-p;breed[1].operator=reproduction, select=(tournament, size=5);-p;breed[1].rate=1
islands;ant;-f;$examples/islands.params;-p;max_generations=12;-p;pop_size=200
islands_own_breeding;ant;-f;$examples/islands.params;-p;max_generations=10;-p;pop_size=150;-p;subpop[2].breed_phases=2;-p;subpop[2].breed[1].operator=crossover, select=(tournament, size=4);-p;subpop[2].breed[1].rate=0.8;-p;subpop[2].breed[2].operator=mutation, select=random, depth=2-4;-p;subpop[2].breed[2].rate=0.2;-p;subpop[4].breed_phases=1;-p;subpop[4].breed[1].operator=crossover, select=best, select2=random;-p;subpop[4].breed[1].rate=1
islands_selections;ant;-f;$examples/islands.params;-p;max_generations=10;-p;pop_size=150;-p;multiple.exch_gen=3;-p;exch[1].fromselect=tournament, size=3;-p;exch[2].fromselect=random;-p;exch[2].toselect=tournament, size=2;-p;exch[3].toselect=random;-p;exch[4].count=12;-p;exch[4].toselect=inverse_fitness
islands_two;ant;$santafe;-p;multiple.subpops=2;-p;multiple.exch_gen=2;-p;multiple.exchanges=2;-p;exch[1].from=1;-p;exch[1].to=2;-p;exch[1].fromselect=best;-p;exch[1].toselect=worst;-p;exch[1].count=10;-p;exch[2].from=2;-p;exch[2].to=1;-p;exch[2].fromselect=fitness;-p;exch[2].toselect=random;-p;exch[2].count=3
checkpoints;ant;-f;$examples/santafe.params;-p;random_seed=7;-p;max_generations=12;-p;checkpoint.interval=4
checkpoints/gp000008.ckp;ant
checkpoints/gp000004.ckp;ant
islands_checkpoints;ant;-f;$examples/islands.params;-p;max_generations=9;-p;pop_size=100;-p;checkpoint.interval=3;-p;checkpoint.filename=isl%03d.ckp
islands_checkpoints/isl006.ckp;ant
EOF
  [ -z "${MORE_RUNS:-}" ] || printf '%s\n' "${MORE_RUNS//EXAMPLES/$examples}"
  [ -n "$old_calls" ] || return 0
  cat <<EOF
calls;calls;$calls
calls_seed_2;calls;$calls;-p;random_seed=2
calls_seed_3;calls;$calls;-p;random_seed=3;-p;pop_size=500
calls_tree_weights;calls;$calls;-p;breed[1].operator=crossover, select=fitness, tree0=1, tree2=5;-p;breed[2].operator=mutation, select=random, tree=(1, 0, 2, 1), tree3=3, depth=1-3
calls_tree_limits;calls;$calls;-p;tree[0].max_nodes=25;-p;tree[2].max_depth=4;-p;max_nodes=70;-p;breed[1].operator=crossover, select=fitness, keep_trying=on
calls_mutation;calls;$calls;-p;breed[2].operator=mutation, select=best, method=full, depth=1-3, internal=0.2, external=0.8, keep_trying=on, num_times=3
calls_overselect;calls;$calls;-p;breed[1].operator=crossover, select=(fitness_overselect, cutoff=0.1, proportion=0.9), select2=(tournament, size=6), internal=0.6
calls_boltzman_sigma;calls;$calls;-p;breed[1].operator=crossover, select=boltzman, select2=sigma;-p;breed[3].operator=reproduction, select=inverse_fitness
calls_deterministic;calls;$calls;-p;probabilistic_operators=off;-p;breed[2].operator=mutation, select=worst, method=grow, depth=2
calls_reports;calls;$calls;-p;output.bestn=4;-p;output.digits=6;-p;output.stt_interval=2
calls_islands;calls;$calls;-p;pop_size=120;-p;multiple.subpops=3;-p;multiple.exch_gen=2;-p;multiple.exchanges=3;-p;exch[1].from=1;-p;exch[1].to=2;-p;exch[1].fromselect=best;-p;exch[1].toselect=worst;-p;exch[1].count=6;-p;exch[2].to=3;-p;exch[2].toselect=worst;-p;exch[2].count=4;-p;exch[2].from.tree[0]=1;-p;exch[2].from.tree[1]=2;-p;exch[2].fromselect.tree[0]=best;-p;exch[2].fromselect.tree[1]=tournament, size=3;-p;exch[2].fromselect.tree[2]=as_1;-p;exch[3].from=3;-p;exch[3].to=1;-p;exch[3].fromselect=random;-p;exch[3].toselect=random;-p;exch[3].count=2
calls_checkpoints;calls;$calls;-p;random_seed=9;-p;checkpoint.interval=5
calls_checkpoints/gp000005.ckp;calls
calls_checkpoints/gp000010.ckp;calls
EOF
}

# Runs one line of the table with the program given for each application, in
# a folder of its own below `out`.
run_one() {  # line, ant program, calls program, out
  local line=$1 out=$4 fields program trail=()
  IFS=';' read -r -a fields <<<"$line"
  local name=${fields[0]}
  if [ "${fields[1]}" = calls ]; then program=$3; else program=$2 trail=(-p app.trail=santafe.trl); fi
  local dir=$out/${name//\//_}
  mkdir -p "$dir" && cp "$examples/santafe.trl" "$dir/"
  if [[ $name == */* ]]; then  # resumes the run named before the slash
    local file=${name#*/}
    cp "$out/${name%%/*}/$file" "$dir/"
    (cd "$dir" && "$program" -c "$file" >stdout.txt 2>stderr.txt
      echo "status $?" >>stderr.txt; rm -f "$file")
  else
    (cd "$dir" && "$program" "${fields[@]:2}" "${trail[@]}" -p output.detail=90 \
      >stdout.txt 2>stderr.txt
      echo "status $?" >>stderr.txt)
  fi
}

# The fresh runs first, JOBS at a time, then the resumed ones.
run_all() {  # ant program, calls program, out
  local out=$3 line
  rm -rf "$out" && mkdir -p "$out"
  for wave in fresh resumed; do
    while IFS= read -r line; do
      local kind=fresh
      [[ ${line%%;*} == */* ]] && kind=resumed
      [ $kind = $wave ] || continue
      while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
      run_one "$line" "$1" "$2" "$out" &
    done < <(runs)
    wait
  done
}

# What is compared of a file: everything but the clock and the allocation
# figures of the system statistics.
comparable() {
  case "$1" in
    *.sys | */stdout.txt)
      awk '/^------- (memory|generation spaces) -------$/ { skip = 1; next }
           skip && /^$/ { skip = 0 }
           !skip' "$1" | grep -v -E 's wall|checkpoint timestamp:' ;;
    *.ckp) grep -v -E '^checkpoint-written:' "$1" ;;
    *) cat "$1" ;;
  esac
}

run_all "$old" "$old_calls" "$folder/old"
run_all "$new" "$new_calls" "$folder/new"
status=0
for f in $(cd "$folder/old" && find . -type f | sort); do
  if [ ! -f "$folder/new/$f" ]; then echo "missing: $f"; status=1; continue; fi
  cmp -s <(comparable "$folder/old/$f") <(comparable "$folder/new/$f") || { echo "differs: $f"; status=1; }
done
# A file that only the new build writes is a difference too, except a run's
# parameter record (.par): builds from before it existed do not write one.
for f in $(cd "$folder/new" && find . -type f | sort); do
  [ -f "$folder/old/$f" ] || [[ $f == *.par ]] || { echo "extra: $f"; status=1; }
done
old_count=$(cd "$folder/old" && find . -type f | wc -l)
for f in $(cd "$folder/new" && grep -l -s 'SYSTEM STATISTICS' -- */*.sys); do
  grep -q -E '^ +not freed: +0$' "$folder/new/$f" || { echo "memory not freed: $f"; status=1; }
done
run_count=$(runs | wc -l)
[ $status = 0 ] && echo "same outputs ($run_count runs, $old_count files, in $folder)"
exit $status
