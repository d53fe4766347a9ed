#!/usr/bin/env bash
# Output faults: report files and checkpoints that cannot be created (a
# missing folder) or written (a full disk, through links to /dev/full). Each
# gives its error and the run goes on to the end; every checkpoint written
# before or after a failed one is complete.
#
# usage: output_faults.sh <vorlo> <source folder>
set -uo pipefail

vorlo="$1"
source_dir="$2"
. "$(dirname "$0")/run_helpers.sh"
make_work_folder output_faults
run_params 40 4 5 > "$work/run.params"

failures=0
fail() {
  echo "$case_name: $*"
  failures=$((failures + 1))
}

# A fresh folder for the case, which the case may prepare before running.
prepare_case() {
  case_name="$1"
  folder="$work/$case_name"
  new_run_folder "$folder" "$work/run.params"
}

# Runs the program in the case's folder; it must finish. The console output
# is left in out.txt.
run_in_case() {
  (cd "$folder" && "$vorlo" "$@" >out.txt 2>err.txt)
  local status=$?
  [ "$status" -eq 0 ] || fail "status $status"
}

expect_line() {
  grep -qxF "$1" "$folder/out.txt" || fail "no line \"$1\""
}

# The checkpoint can be read back: a run resumed from it finishes.
expect_checkpoint() {
  [ -f "$folder/$1" ] || { fail "no $1"; return; }
  (cd "$folder" && "$vorlo" -q -c "$1" -p output.basename=resumed >/dev/null 2>&1) ||
    fail "$1 cannot be resumed"
}

extensions=(sys gen prg stt bst his)

prepare_case missing_report_folder
run_in_case -f run.params -p output.basename=nowhere/run
for extension in "${extensions[@]}"; do
  expect_line "ERROR: can't open output file \"nowhere/run.$extension\"."
done
expect_checkpoint gp000004.ckp

prepare_case full_reports
for extension in "${extensions[@]}"; do ln -s /dev/full "$folder/full.$extension"; done
run_in_case -f run.params -p output.basename=full -p output.detail=90
for extension in "${extensions[@]}"; do
  expect_line "ERROR: couldn't write output file \"full.$extension\"."
done
for g in 1 2 3 4; do expect_checkpoint "$(printf 'gp%06d.ckp' "$g")"; done

prepare_case missing_checkpoint_folder
run_in_case -f run.params -p checkpoint.filename=nowhere/ck%d
for g in 1 2 3 4; do expect_line "ERROR: couldn't write checkpoint \"nowhere/ck$g\"; skipping."; done

# A full disk while generation 2 is checkpointed: its file is not made, the
# others are complete.
prepare_case full_checkpoint
ln -s /dev/full "$folder/gp000002.ckp.tmp"
run_in_case -f run.params
expect_line "ERROR: couldn't write checkpoint \"gp000002.ckp\"; skipping."
[ ! -e "$folder/gp000002.ckp" ] || fail "a checkpoint was left under the name gp000002.ckp"
for g in 1 3 4; do expect_checkpoint "$(printf 'gp%06d.ckp' "$g")"; done

# One checkpoint name for every generation: a write that fails keeps the
# last good file under that name.
prepare_case full_rewrite
run_in_case -q -f run.params -p max_generations=1 -p checkpoint.filename=last.ckp
cp "$folder/last.ckp" "$folder/generation1.ckp"
ln -s /dev/full "$folder/last.ckp.tmp"
run_in_case -c last.ckp -p max_generations=2 -p output.basename=resumed
expect_line "ERROR: couldn't write checkpoint \"last.ckp\"; skipping."
cmp -s "$folder/last.ckp" "$folder/generation1.ckp" || fail "last.ckp was changed by a failed write"

if [ "$failures" -gt 0 ]; then
  echo "$failures faults"
  exit 1
fi
echo "every output fault was reported and the runs went on"
