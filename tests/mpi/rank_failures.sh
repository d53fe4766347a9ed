#!/usr/bin/env bash
# Failures in a run on several ranks: each ends the whole job, with a
# message on rank 0 that names what failed, and leaves every checkpoint
# written so far as the run alone writes it, to be resumed alone or under
# mpirun.
#   - a rank that cannot read the trail (it runs in a folder without it);
#   - fatal errors on rank 0 before and after the ranks are set up;
#   - an evaluation rank killed (SIGKILL) in the middle of a run, while
#     rank 0 waits for its work;
# and a stop request to rank 0 alone, which ends the run with its checkpoint
# as the run alone would.
# Every kill and stop waits for the state it needs (a checkpoint, a log line,
# a process stopped) instead of a fixed time, so that a slow machine only
# makes the test slower.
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
is_rank_0() {
  local fd
  for fd in "/proc/$1/fd"/*; do
    [[ "$(readlink "$fd")" == */vorlo.sys ]] && return 0
  done
  return 1
}
is_stopped() { [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = T ]; }

# wait_for <job> <command...>: polls the command until it succeeds (status
# 0) or the job has ended (status 1); the job's own timeout bounds the wait.
wait_for() {
  local job=$1
  shift
  until "$@"; do
    kill -0 "$job" 2>/dev/null || { "$@"; return; }
    sleep 0.02
  done
}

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
# evaluation rank killed while rank 0 waits for its work. That moment is made
# certain: after the third checkpoint both evaluation ranks are stopped
# (SIGSTOP), and the kill waits until rank 0 is seen watching the ranks'
# processes (it reads their /proc entries each tenth of a second that it
# waits for work): it is then held in an evaluation whose work only the
# stopped ranks can send back, with nothing left in transfer, and names the
# killed rank at its next look.
run=("${params[@]}" -p pop_size=3000 -p max_generations=20 -p checkpoint.interval=1)
mkdir -p "$work/alone" "$work/killed"
cp "$examples/santafe.trl" "$work/alone/"
cp "$examples/santafe.trl" "$work/killed/"
(cd "$work/alone" && "$vorlo" -q "${run[@]}" >/dev/null) || fail "the run alone failed"
(cd "$work/killed" && exec timeout 120 mpirun --oversubscribe -np 3 "$vorlo_mpi" -q "${run[@]}" \
  </dev/null >out.txt 2>err.txt) &
job=$!
reads_of() { awk '$1 == "syscr:" {print $2}' "/proc/$1/io" 2>/dev/null; }
watching() { [ "$(reads_of "$leader")" -ge $((reads + 4)) ] 2>/dev/null; }
leader=
evaluators=()
if wait_for "$job" test -e "$work/killed/gp000003.ckp"; then
  for pid in $(ranks_of "$job"); do
    if is_rank_0 "$pid"; then leader=$pid; else evaluators+=("$pid"); fi
  done
fi
victim=${evaluators[0]:-}
if [ -n "$leader" ] && [ ${#evaluators[@]} -eq 2 ] && kill -STOP "${evaluators[@]}" &&
  wait_for "$job" is_stopped "${evaluators[0]}" && wait_for "$job" is_stopped "${evaluators[1]}" &&
  reads=$(reads_of "$leader") && wait_for "$job" watching; then
  kill -KILL "$victim"
else
  fail "killed rank: ranks not found or rank 0 not waiting (rank 0 ${leader:-none}, others ${evaluators[*]})"
  [ ${#evaluators[@]} -eq 0 ] || kill -CONT "${evaluators[@]}"
fi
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
# checkpoint, which resumes on ranks for one more generation. The request
# comes once rank 0 has begun the first generation (its handlers are set);
# the run has more generations than it can reach, so it cannot end first.
long=("${params[@]}" -p pop_size=3000 -p app.maxtime=50000 -p max_generations=1000)
stopped=$work/stopped
mkdir -p "$stopped" && cp "$examples/santafe.trl" "$stopped/"
(cd "$stopped" && exec timeout 120 mpirun --oversubscribe -np 3 "$vorlo_mpi" "${long[@]}" \
  </dev/null >out.txt 2>err.txt) &
job=$!
leader=
find_leader() {
  for pid in $(ranks_of "$job"); do is_rank_0 "$pid" && leader=$pid; done
  [ -n "$leader" ]
}
begun() { grep -q '^=== generation 0\.$' "$stopped/out.txt"; }
wait_for "$job" find_leader && wait_for "$job" begun && kill -TERM "$leader"
wait "$job"
status=$?
ckp=$(cd "$stopped" && ls gp*.ckp 2>/dev/null | head -n 1)
if [ "$status" -ne 0 ] || [ -z "$ckp" ] || ! grep -q '^run stopped on request' "$stopped/out.txt"; then
  fail "stop request to rank 0: status $status, checkpoint ${ckp:-none}, log ends $(tail -n 1 "$stopped/out.txt")"
else
  next=$((10#${ckp//[^0-9]/} + 1))
  (cd "$stopped" && timeout 120 mpirun --oversubscribe -np 2 "$vorlo_mpi" -q -c "$ckp" \
    -p max_generations=$next </dev/null >/dev/null 2>&1) || fail "resuming the stopped run on ranks failed"
fi

[ "$failures" -eq 0 ] && echo "failures on ranks end the job, named; checkpoints kept ($newest resumed)"
exit $((failures > 0))
