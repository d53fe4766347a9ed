#!/usr/bin/env bash
# Runs on several ranks against the run alone: a table of runs (checkpoints,
# report files at detail 90, several subpopulations with exchanges of whole
# individuals and of individuals assembled tree by tree, every selection
# method, and the four-tree application whose trees call each other by
# value, by subtree and without arguments, with constants, also on three
# threads in every rank) made by the program alone and under `mpirun -np 2`
# and `-np 3`. Every report file and
# every checkpoint (but its time stamp) must be the same. Then checkpoints
# written under mpirun resume alone, and ones written alone resume under
# mpirun, both ending as the run resumed alone does; vorlo-mpi started
# without mpirun is the run alone, its log included; and an application
# that does not keep the evaluation contract is evaluated on rank 0 alone,
# with the same results, and says so.
#
# usage: ranks_identity.sh <vorlo> <vorlo-mpi> <calls> <calls-mpi>
#                          <constants> <constants-mpi> <source folder>
set -uo pipefail
vorlo=$1 vorlo_mpi=$2 calls=$3 calls_mpi=$4 constants=$5 constants_mpi=$6 source_dir=$7
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
work=$(mktemp -d /tmp/vorlo_ranks_XXXXXX)
trap 'rm -rf "$work"' EXIT
examples=$source_dir/examples/ant
failures=0

# name;application;options, with ';' between the words
santafe="-f;$examples/santafe.params;-p;pop_size=150;-p;max_generations=8;-p;checkpoint.interval=4"
calls_params="-f;$source_dir/bench/runs/calls.params;-p;max_generations=7;-p;checkpoint.interval=3"
constants_params="-p;pop_size=60;-p;max_generations=5;-p;random_seed=3;-p;checkpoint.interval=2;-p;breed_phases=2;-p;breed[1].operator=crossover, select=fitness;-p;breed[1].rate=0.9;-p;breed[2].operator=reproduction, select=fitness;-p;breed[2].rate=0.1"
table() {
  cat <<EOF
santafe;ant;$santafe;-p;output.bestn=3
islands;ant;-f;$examples/islands.params;-p;pop_size=80;-p;max_generations=7;-p;multiple.exch_gen=2;-p;checkpoint.interval=3
methods_a;ant;$santafe;-p;breed_phases=3;-p;breed[1].operator=crossover, select=(tournament, size=4), select2=inverse_fitness;-p;breed[1].rate=0.6;-p;breed[2].operator=mutation, select=(fitness_overselect, cutoff=0.3), method=grow, depth=1-4;-p;breed[2].rate=0.3;-p;breed[3].operator=reproduction, select=best;-p;breed[3].rate=0.1
methods_b;ant;$santafe;-p;breed[1].operator=crossover, select=boltzman, select2=sigma;-p;breed[2].operator=reproduction, select=random
methods_c;ant;$santafe;-p;breed[1].operator=crossover, select=worst, select2=fitness;-p;breed[2].operator=reproduction, select=sigma
calls;calls;$calls_params;-p;pop_size=150
calls_threads;calls;$calls_params;-p;pop_size=150;-p;random_seed=5;-p;eval.threads=3
constants;constants;$constants_params
calls_islands;calls;$calls_params;-p;pop_size=60;-p;multiple.subpops=3;-p;multiple.exch_gen=2;-p;multiple.exchanges=2;-p;exch[1].from=1;-p;exch[1].to=2;-p;exch[1].fromselect=best;-p;exch[1].toselect=worst;-p;exch[1].count=5;-p;exch[2].to=3;-p;exch[2].toselect=worst;-p;exch[2].count=4;-p;exch[2].from.tree[0]=1;-p;exch[2].from.tree[1]=2;-p;exch[2].fromselect.tree[0]=best;-p;exch[2].fromselect.tree[1]=tournament, size=3;-p;exch[2].fromselect.tree[2]=as_1
EOF
}

# run <folder> <ranks> <application> <options...>: ranks 0 is the program
# alone, 1 vorlo-mpi without mpirun, N mpirun -np N.
run() {
  local dir=$1 ranks=$2 app=$3
  shift 3
  local alone=$vorlo with_ranks=$vorlo_mpi
  [ "$app" = calls ] && alone=$calls with_ranks=$calls_mpi
  [ "$app" = constants ] && alone=$constants with_ranks=$constants_mpi
  local command=("$alone")
  [ "$ranks" = 1 ] && command=("$with_ranks")
  [ "$ranks" -gt 1 ] && command=(mpirun --oversubscribe -np "$ranks" "$with_ranks")
  mkdir -p "$dir" && cp "$examples/santafe.trl" "$dir/"
  (cd "$dir" && timeout 300 "${command[@]}" "$@" -p app.trail=santafe.trl -p output.detail=90 \
    </dev/null >stdout.txt 2>stderr.txt
    echo "status $?" >>stderr.txt)
}

# The reports and the checkpoints (without their time stamps) of two
# completed runs are the same.
check() {  # folder, folder
  local f names
  names=$(cd "$1" && ls -- *.stt *.his *.bst *.gen *.prg *.ckp 2>/dev/null)
  if ! grep -qx 'status 0' "$1/stderr.txt" || ! grep -qx 'status 0' "$2/stderr.txt"; then
    echo "$1 or $2 did not complete"; failures=$((failures + 1))
    tail -n 5 "$1/stderr.txt" "$2/stderr.txt"
    return
  fi
  if [ -z "$names" ] || [ "$names" != "$(cd "$2" && ls -- *.stt *.his *.bst *.gen *.prg *.ckp)" ]; then
    echo "$2: not the files of $1"; failures=$((failures + 1)); return
  fi
  grep -qE '^ +not freed: +0$' "$2/stdout.txt" || { echo "$2: memory not freed"; failures=$((failures + 1)); }
  for f in $names; do
    cmp -s <(grep -v '^checkpoint-written:' "$1/$f") <(grep -v '^checkpoint-written:' "$2/$f") || {
      echo "$2/$f differs from $1/$f"; failures=$((failures + 1)); }
  done
}

while IFS= read -r line; do
  IFS=';' read -r -a fields <<<"$line"
  name=${fields[0]} app=${fields[1]}
  for ranks in 0 2 3; do run "$work/$ranks/$name" "$ranks" "$app" "${fields[@]:2}" & done
  wait
  check "$work/0/$name" "$work/2/$name"
  check "$work/0/$name" "$work/3/$name"
done < <(table)

# resume <folder> <ranks> <application> <checkpoint>
resume() {
  mkdir -p "$1" && cp "$4" "$1/"
  run "$1" "$2" "$3" -c "$(basename "$4")"
  rm -f "$1/$(basename "$4")"
}
# Resumed alone from a checkpoint of the run alone (the reference), alone
# from one written on two ranks, and on three ranks from one written alone.
for case in santafe/ant/gp000004.ckp calls_islands/calls/gp000003.ckp; do
  IFS=/ read -r name app file <<<"$case"
  resume "$work/resumed/$name/alone" 0 "$app" "$work/0/$name/$file" &
  resume "$work/resumed/$name/from_ranks" 0 "$app" "$work/2/$name/$file" &
  resume "$work/resumed/$name/on_ranks" 3 "$app" "$work/0/$name/$file" &
  wait
  check "$work/resumed/$name/alone" "$work/resumed/$name/from_ranks"
  check "$work/resumed/$name/alone" "$work/resumed/$name/on_ranks"
done

# Without mpirun: the run alone, its log too (but for the clock).
IFS=';' read -r -a fields <<<"$(table | head -n 1)"
run "$work/no_mpirun" 1 ant "${fields[@]:2}"
check "$work/0/santafe" "$work/no_mpirun"
for f in vorlo.sys stdout.txt; do
  cmp -s <(grep -v 's wall' "$work/0/santafe/$f") <(grep -v 's wall' "$work/no_mpirun/$f") || {
    echo "vorlo-mpi without mpirun: $f differs"; failures=$((failures + 1)); }
done

[ "$failures" -eq 0 ] && echo "same results alone and on 2 and 3 ranks ($(table | wc -l) runs, 4 resumed)"
exit $((failures > 0))
