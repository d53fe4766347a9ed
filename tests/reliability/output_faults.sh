#!/usr/bin/env bash
# Output faults: report files and checkpoints that cannot be created (a
# missing folder, a folder in the way) or written (a full disk, through links
# to /dev/full). Each gives its error and the run goes on to the end, which
# says how many writes failed and to which files, with exit status 1; every
# checkpoint written before or after a failed one is complete.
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

# run_in_case <status> <arguments...>: runs the program in the case's
# folder; it must finish with that status. The console output is left in
# out.txt and err.txt.
run_in_case() {
  local expected="$1"
  shift
  (cd "$folder" && "$vorlo" "$@" >out.txt 2>err.txt)
  local status=$?
  [ "$status" -eq "$expected" ] || fail "status $status"
}

expect_line() {
  grep -qxF "$1" "$folder/${2:-out.txt}" || fail "no line \"$1\" in ${2:-out.txt}"
}

# expect_failed_writes <files...>: the run ended by counting its failed
# writes, naming exactly these files (each with its count), on the console
# and, unless it is one of them, in the run log.
expect_failed_writes() {
  local pattern="^ERROR: [0-9]+ write\(s\) failed, to "
  local sep=""
  for file in "$@"; do
    pattern+="$sep${file//./\\.} \([0-9]+\)"
    sep=", "
  done
  pattern+="; the run's output is incomplete\.$"
  tail -n 1 "$folder/out.txt" | grep -qE "$pattern" || fail "no final count of failed writes: $(tail -n 1 "$folder/out.txt")"
}

# The checkpoint can be read back: a run resumed from it finishes.
expect_checkpoint() {
  [ -f "$folder/$1" ] || { fail "no $1"; return; }
  (cd "$folder" && "$vorlo" -q -c "$1" -p output.basename=resumed >/dev/null 2>&1) ||
    fail "$1 cannot be resumed"
}

extensions=(sys gen prg stt bst his)

prepare_case missing_report_folder
run_in_case 1 -f run.params -p output.basename=nowhere/run
for extension in "${extensions[@]}"; do
  expect_line "ERROR: can't open output file \"nowhere/run.$extension\"."
done
expect_failed_writes nowhere/run.{sys,gen,prg,stt,bst,his} nowhere/run.par
expect_checkpoint gp000004.ckp

prepare_case full_reports
for extension in "${extensions[@]}"; do ln -s /dev/full "$folder/full.$extension"; done
run_in_case 1 -f run.params -p output.basename=full -p output.detail=90
for extension in "${extensions[@]}"; do
  expect_line "ERROR: couldn't write output file \"full.$extension\"."
done
expect_failed_writes full.{sys,gen,prg,stt,bst,his}
for g in 1 2 3 4; do expect_checkpoint "$(printf 'gp%06d.ckp' "$g")"; done

# A folder where the .stt file should be; quiet, so the count reaches the
# console only on standard error.
prepare_case folder_in_the_way
mkdir "$folder/vorlo.stt"
run_in_case 1 -q -f run.params
expect_line "ERROR: can't open output file \"vorlo.stt\"." vorlo.sys
cp "$folder/err.txt" "$folder/out.txt"
expect_failed_writes vorlo.stt
[ "$(tail -n 1 "$folder/vorlo.sys")" = "$(tail -n 1 "$folder/err.txt")" ] ||
  fail "the run log does not end with the count of failed writes"

prepare_case missing_checkpoint_folder
run_in_case 1 -f run.params -p checkpoint.filename=nowhere/ck%d
for g in 1 2 3 4; do expect_line "ERROR: couldn't write checkpoint \"nowhere/ck$g\"; skipping."; done
expect_line "ERROR: 4 write(s) failed, to nowhere/ck1 ... nowhere/ck4 (4); the run's output is incomplete."

# Generation 2 is checkpointed through a link to a full disk: the write
# fails, the link stays what it is, the others are complete.
prepare_case full_checkpoint
ln -s /dev/full "$folder/gp000002.ckp"
run_in_case 1 -f run.params
expect_line "ERROR: couldn't write checkpoint \"gp000002.ckp\"; skipping."
expect_line "ERROR: 1 write(s) failed, to gp000002.ckp (1); the run's output is incomplete."
[ "$(readlink "$folder/gp000002.ckp")" = /dev/full ] || fail "the link gp000002.ckp was replaced"
rm "$folder/gp000002.ckp"  # resuming from generation 1 writes it again
for g in 1 3 4; do expect_checkpoint "$(printf 'gp%06d.ckp' "$g")"; done

# One checkpoint name for every generation: a write that fails (the file
# size limit stands in for a full disk) keeps the last good file under that
# name.
prepare_case full_rewrite
run_in_case 0 -q -f run.params -p max_generations=1 -p checkpoint.filename=last.ckp
cp "$folder/last.ckp" "$folder/generation1.ckp"
limit_kb=$(($(stat -c %s "$folder/last.ckp") / 2048))
(cd "$folder" && trap '' XFSZ && ulimit -f "$limit_kb" &&
  exec "$vorlo" -c last.ckp -p max_generations=2 -p output.basename=resumed >out.txt 2>err.txt)
status=$?
[ "$status" -eq 1 ] || fail "status $status, not 1"
expect_line "ERROR: couldn't write checkpoint \"last.ckp\"; skipping."
cmp -s "$folder/last.ckp" "$folder/generation1.ckp" || fail "last.ckp was changed by a failed write"

if [ "$failures" -gt 0 ]; then
  echo "$failures faults"
  exit 1
fi
echo "every output fault was reported, the runs went on and their ends counted the failed writes"
