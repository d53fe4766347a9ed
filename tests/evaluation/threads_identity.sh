#!/bin/bash
# threads_identity.sh VORLO VORLO_CALLS SOURCE_DIR
#
# Runs a table of configurations with "eval.threads" 1, 2, 3 and 8 and holds
# every report file (.stt .his .bst .gen .prg) and every checkpoint (apart
# from its time stamp) of the threaded runs to the serial run's, byte for
# byte. The table: the ant with every selection method, the ant on islands
# with exchanges of whole individuals, and vorlo_calls (four trees that call
# each other by value, by subtree and without arguments, constants in every
# tree) with exchanges that assemble individuals tree by tree. Then a run
# checkpointed with 8 threads is resumed serially and must end exactly as
# the serial run does.
set -u
vorlo=$(readlink -f "$1")
calls=$(readlink -f "$2")
source_dir=$(readlink -f "$3")
examples=$source_dir/examples/ant
work=$(mktemp -d /tmp/vorlo_threads_XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

small_ant="-f;$examples/santafe.params;-p;pop_size=200;-p;max_generations=8;-p;checkpoint.interval=4"
calls_base="-f;$source_dir/bench/runs/calls.params;-p;pop_size=150;-p;max_generations=8;-p;checkpoint.interval=4"

# name ; program (ant or calls) ; options
configurations() {
  cat <<END
ant_selections;ant;$small_ant;-p;breed_phases=3;-p;breed[1].operator=crossover, select=(tournament, size=3), select2=boltzman;-p;breed[1].rate=0.7;-p;breed[2].operator=mutation, select=sigma, method=grow, depth=1-4;-p;breed[2].rate=0.2;-p;breed[3].operator=reproduction, select=fitness_overselect;-p;breed[3].rate=0.1
ant_more_selections;ant;$small_ant;-p;random_seed=5;-p;breed_phases=3;-p;breed[1].operator=crossover, select=inverse_fitness, select2=random;-p;breed[1].rate=0.6;-p;breed[2].operator=mutation, select=worst, method=full, depth=2;-p;breed[2].rate=0.2;-p;breed[3].operator=reproduction, select=best;-p;breed[3].rate=0.2
ant_islands;ant;-f;$examples/islands.params;-p;pop_size=150;-p;max_generations=9;-p;checkpoint.interval=3
calls_islands;calls;$calls_base;-p;multiple.subpops=3;-p;multiple.exch_gen=2;-p;multiple.exchanges=3;-p;exch[1].from=1;-p;exch[1].to=2;-p;exch[1].fromselect=best;-p;exch[1].toselect=worst;-p;exch[1].count=6;-p;exch[2].to=3;-p;exch[2].toselect=worst;-p;exch[2].count=4;-p;exch[2].from.tree[0]=1;-p;exch[2].from.tree[1]=2;-p;exch[2].fromselect.tree[0]=best;-p;exch[2].fromselect.tree[1]=tournament, size=3;-p;exch[2].fromselect.tree[2]=as_1;-p;exch[3].from=3;-p;exch[3].to=1;-p;exch[3].fromselect=random;-p;exch[3].toselect=random;-p;exch[3].count=2
END
}

program_of() { if [ "$1" = calls ]; then echo "$calls"; else echo "$vorlo"; fi; }

# run <folder> <program> <options...>: one run in a fresh folder.
run() {
  local folder=$1 program=$2
  shift 2
  rm -rf "$folder" && mkdir -p "$folder" && cp "$examples/santafe.trl" "$folder/"
  (cd "$folder" && "$program" "$@" -p app.trail=santafe.trl -p output.detail=90 >stdout.txt 2>&1)
  local status=$?
  if [ $status -ne 0 ]; then
    echo "$folder: status $status"
    tail -n 3 "$folder/stdout.txt"
    failures=$((failures + 1))
  fi
}

without_stamp() { grep -v '^checkpoint-written:' "$1"; }

# same <reference folder> <folder>: every report and checkpoint of the
# reference is in the folder with the same contents.
same() {
  local file name
  for file in "$1"/*.stt "$1"/*.his "$1"/*.bst "$1"/*.gen "$1"/*.prg "$1"/*.ckp; do
    name=$(basename "$file")
    if ! cmp -s <(without_stamp "$file") <(without_stamp "$2/$name" 2>/dev/null); then
      echo "differs from the serial run: $2/$name"
      failures=$((failures + 1))
    fi
  done
}

while IFS=';' read -r -a fields; do
  name=${fields[0]}
  program=$(program_of "${fields[1]}")
  for threads in 1 2 3 8; do
    run "$work/$name/$threads" "$program" "${fields[@]:2}" -p eval.threads=$threads
  done
  ls "$work/$name/1"/*.ckp >/dev/null 2>&1 || { echo "$name wrote no checkpoint"; failures=$((failures + 1)); }
  for threads in 2 3 8; do same "$work/$name/1" "$work/$name/$threads"; done
done < <(configurations)

# Checkpointed with 8 threads at generation 4 and resumed on one thread, the
# run ends exactly as the serial run resumed from its own checkpoint, and
# reports the generations after the checkpoint as the uninterrupted serial
# run did.
resume() {  # threads of the run that wrote the checkpoint
  local folder=$work/resumed_from_$1
  rm -rf "$folder" && mkdir -p "$folder" && cp "$examples/santafe.trl" "$work/calls_islands/$1/gp000004.ckp" "$folder/"
  (cd "$folder" && "$calls" -c gp000004.ckp >stdout.txt 2>&1) || { echo "resuming $folder failed"; failures=$((failures + 1)); }
  rm -f "$folder/gp000004.ckp"
}
resume 1
resume 8
same "$work/resumed_from_1" "$work/resumed_from_8"
for report in vorlo.stt vorlo.his vorlo.gen; do
  lines=$(wc -l <"$work/resumed_from_8/$report")
  cmp -s <(tail -n "$lines" "$work/calls_islands/1/$report") "$work/resumed_from_8/$report" ||
    { echo "the resumed run's $report differs from the end of the serial run's"; failures=$((failures + 1)); }
done

[ $failures -eq 0 ] && echo "threaded runs identical to serial"
exit $((failures > 0))
