#!/usr/bin/env bash
# Failures in a run on several ranks: each ends the whole job, with a
# message on rank 0 that names what failed, and leaves every checkpoint
# written so far as the run alone writes it, to be resumed alone or under
# mpirun.
#   - a rank that cannot read the trail (it runs in a folder without it);
#   - fatal errors on rank 0 before and after the ranks are set up;
#   - an evaluation rank killed (SIGKILL) in the middle of a run;
# and a stop request to rank 0 alone, which ends the run with its checkpoint
# as the run alone would.
#
# usage: rank_failures.sh <vorlo> <vorlo-mpi> <source folder>
set -uo pipefail
vorlo=$1 vorlo_mpi=$2 source_dir=$3
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
work=$(mktemp -d /tmp/vorlo_rank_failures_XXXXXX)
trap 'rm -rf "$work"' EXIT
examples=$source_dir/examples/ant
failures=0
fail() {
  echo "$*"
  failures=$((failures + 1))
}
params=(-f "$examples/santafe.params" -p app.trail=santafe.trl)

# The rank processes of the job started as <pid> (timeout, mpirun, ranks);
# rank 0 is the one with the run log open.
ranks_of() { pgrep -P "$(pgrep -P "$1" | head -n 1)"; }
is_rank_0() { ls -l "/proc/$1/fd" 2>/dev/null | grep -q 'vorlo\.sys$'; }

# expect_failure <what> <message> <mpirun arguments...>: the job must end
# within a minute, not with status 0, and rank 0's log on standard output
# must hold the fatal error <message> (or one that begins so).
expect_failure() {
  local what=$1 message=$2
  shift 2
  timeout 60 mpirun --oversubscribe "$@" </dev/null >"$work/out.txt" 2>"$work/err.txt"
  local status=$?
  if [ "$status" -eq 0 ] || [ "$status" -eq 124 ] ||
    ! grep -qF "FATAL ERROR: $message" "$work/out.txt"; then
    fail "$what: status $status, log: $(grep 'FATAL' "$work/out.txt")"
  fi
}

mkdir -p "$work/with_trail" "$work/without_trail"
cp "$examples/santafe.trl" "$work/with_trail/"
expect_failure "trail missing on rank 1" \
  'evaluation rank 1 failed: can'"'"'t open "santafe.trl"' \
  -np 1 --wdir "$work/with_trail" "$vorlo_mpi" "${params[@]}" : \
  -np 1 --wdir "$work/without_trail" "$vorlo_mpi" "${params[@]}"
[ -z "$(ls -A "$work/without_trail")" ] || fail "an evaluation rank wrote files"

expect_failure "rank 0 fails after the set-up" '"max_generations" must be greater than zero.' \
  -np 3 --wdir "$work/with_trail" "$vorlo_mpi" "${params[@]}" -p max_generations=0
expect_failure "rank 0 fails before the set-up" 'can'"'"'t open parameter file "missing.params".' \
  -np 3 --wdir "$work/with_trail" "$vorlo_mpi" -f missing.params

# Killed mid-run: the run alone first, then the same run on three ranks, one
# evaluation rank killed once the third checkpoint is there.
run=("${params[@]}" -p pop_size=3000 -p max_generations=20 -p checkpoint.interval=1)
mkdir -p "$work/alone" "$work/killed"
cp "$examples/santafe.trl" "$work/alone/"
cp "$examples/santafe.trl" "$work/killed/"
(cd "$work/alone" && "$vorlo" -q "${run[@]}" >/dev/null) || fail "the run alone failed"
(cd "$work/killed" && exec timeout 120 mpirun --oversubscribe -np 3 "$vorlo_mpi" -q "${run[@]}" \
  </dev/null >out.txt 2>err.txt) &
job=$!
for _ in $(seq 600); do [ -e "$work/killed/gp000003.ckp" ] && break; sleep 0.05; done
victim=
for pid in $(ranks_of "$job"); do
  is_rank_0 "$pid" || { victim=$pid; break; }
done
[ -n "$victim" ] && kill -KILL "$victim"
wait "$job"
status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "killed rank: status $status"
grep -qE "^FATAL ERROR: evaluation rank [12] \(process $victim\) has ended; the run cannot go on\.$" \
  "$work/killed/vorlo.sys" || fail "killed rank $victim: log ends $(tail -n 1 "$work/killed/vorlo.sys")"

# Every checkpoint left is the run alone's, and the newest resumes alone and
# under mpirun to the same end.
newest=
for ckp in "$work/killed"/gp*.ckp; do
  name=$(basename "$ckp")
  cmp -s <(grep -v '^checkpoint-written:' "$ckp") <(grep -v '^checkpoint-written:' "$work/alone/$name") ||
    fail "$name of the killed run is not the run alone's"
  newest=$name
done
for how in alone ranks; do
  dir=$work/resumed_$how
  mkdir -p "$dir" && cp "$work/killed/$newest" "$examples/santafe.trl" "$dir/"
  command=("$vorlo")
  [ $how = ranks ] && command=(mpirun --oversubscribe -np 2 "$vorlo_mpi")
  (cd "$dir" && timeout 120 "${command[@]}" -q -c "$newest" </dev/null >/dev/null 2>&1) ||
    fail "resuming $newest $how failed"
done
for f in vorlo.stt vorlo.his vorlo.bst gp000020.ckp; do
  cmp -s <(grep -v '^checkpoint-written:' "$work/resumed_alone/$f") \
    <(grep -v '^checkpoint-written:' "$work/resumed_ranks/$f") || fail "resumed runs: $f differs"
done

# A stop request to rank 0 alone while a long generation is evaluated: the
# ranks go on, the generation is finished and the run stops with its
# checkpoint, which resumes on ranks.
long=("${params[@]}" -p pop_size=3000 -p app.maxtime=50000 -p max_generations=2)
stopped=$work/stopped
mkdir -p "$stopped" && cp "$examples/santafe.trl" "$stopped/"
(cd "$stopped" && exec timeout 120 mpirun --oversubscribe -np 3 "$vorlo_mpi" "${long[@]}" \
  </dev/null >out.txt 2>err.txt) &
job=$!
leader=
for _ in $(seq 600); do
  for pid in $(ranks_of "$job"); do is_rank_0 "$pid" && leader=$pid; done
  [ -n "$leader" ] && grep -q '^=== generation 0\.$' "$stopped/out.txt" 2>/dev/null && break
  sleep 0.05
done
sleep 0.3
[ -n "$leader" ] && kill -TERM "$leader"
wait "$job"
status=$?
ckp=$(cd "$stopped" && ls gp*.ckp 2>/dev/null | head -n 1)
if [ "$status" -ne 0 ] || [ -z "$ckp" ] || ! grep -q '^run stopped on request' "$stopped/out.txt"; then
  fail "stop request to rank 0: status $status, checkpoint ${ckp:-none}, log ends $(tail -n 1 "$stopped/out.txt")"
else
  (cd "$stopped" && timeout 120 mpirun --oversubscribe -np 2 "$vorlo_mpi" -q -c "$ckp" </dev/null \
    >/dev/null 2>&1) || fail "resuming the stopped run on ranks failed"
fi

[ "$failures" -eq 0 ] && echo "failures on ranks end the job, named; checkpoints kept ($newest resumed)"
exit $((failures > 0))
