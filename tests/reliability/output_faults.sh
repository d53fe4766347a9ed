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
work="$(mktemp -d /tmp/vorlo_output_faults_XXXXXX)"
trap 'rm -rf "$work"' EXIT

cat > "$work/run.params" <<EOF
pop_size = 40
max_generations = 4
random_seed = 5
breed_phases = 2
breed[1].operator = crossover, select=fitness
breed[1].rate = 0.9
breed[2].operator = reproduction, select=fitness
breed[2].rate = 0.1
app.trail = santafe.trl
checkpoint.interval = 1
EOF

failures=0
fail() {
  echo "$case_name: $*"
  failures=$((failures + 1))
}

# Runs the program in a fresh folder prepared by the case; the console
# output is left in out.txt.
run_case() {
  case_name="$1"
  shift
  folder="$work/$case_name"
  mkdir -p "$folder"
  cp "$work/run.params" "$source_dir/examples/ant/santafe.trl" "$folder/"
  (cd "$folder" && "$vorlo" -f run.params "$@" >out.txt 2>err.txt)
  status=$?
  [ "$status" -eq 0 ] || fail "status $status"
}

expect_line() {
  grep -qxF "$1" "$folder/out.txt" || fail "no line \"$1\""
}

# The checkpoint can be read back: a resumed run from it finishes.
expect_checkpoint() {
  [ -f "$folder/$1" ] || { fail "no $1"; return; }
  (cd "$folder" && "$vorlo" -q -c "$1" -p output.basename=resumed >/dev/null 2>&1) ||
    fail "$1 cannot be resumed"
}

run_case missing_report_folder -p output.basename=nowhere/run
for extension in sys gen prg stt bst his; do
  expect_line "ERROR: can't open output file \"nowhere/run.$extension\"."
done
expect_checkpoint gp000004.ckp

# Every report file on a full disk.
case_name=full_reports
folder="$work/$case_name"
mkdir -p "$folder"
cp "$work/run.params" "$source_dir/examples/ant/santafe.trl" "$folder/"
for extension in sys gen prg stt bst his; do ln -s /dev/full "$folder/full.$extension"; done
(cd "$folder" && "$vorlo" -f run.params -p output.basename=full -p output.detail=90 >out.txt 2>err.txt)
status=$?
[ "$status" -eq 0 ] || fail "status $status"
for extension in sys gen prg stt bst his; do
  expect_line "ERROR: couldn't write output file \"full.$extension\"."
done
for g in 1 2 3 4; do expect_checkpoint "$(printf 'gp%06d.ckp' "$g")"; done

run_case missing_checkpoint_folder -p checkpoint.filename=nowhere/ck%d
for g in 1 2 3 4; do expect_line "ERROR: couldn't write checkpoint \"nowhere/ck$g\"; skipping."; done

# A full disk while generation 2 is checkpointed: its file is not made, the
# others are complete.
case_name=full_checkpoint
folder="$work/$case_name"
mkdir -p "$folder"
cp "$work/run.params" "$source_dir/examples/ant/santafe.trl" "$folder/"
ln -s /dev/full "$folder/gp000002.ckp.tmp"
(cd "$folder" && "$vorlo" -f run.params >out.txt 2>err.txt)
status=$?
[ "$status" -eq 0 ] || fail "status $status"
expect_line "ERROR: couldn't write checkpoint \"gp000002.ckp\"; skipping."
[ ! -e "$folder/gp000002.ckp" ] || fail "a checkpoint was left under the name gp000002.ckp"
for g in 1 3 4; do expect_checkpoint "$(printf 'gp%06d.ckp' "$g")"; done

# One checkpoint name for every generation: a write that fails keeps the
# last good file under that name.
case_name=full_rewrite
folder="$work/$case_name"
mkdir -p "$folder"
cp "$work/run.params" "$source_dir/examples/ant/santafe.trl" "$folder/"
(cd "$folder" && "$vorlo" -q -f run.params -p max_generations=1 -p checkpoint.filename=last.ckp >/dev/null 2>&1)
cp "$folder/last.ckp" "$folder/generation1.ckp"
ln -s /dev/full "$folder/last.ckp.tmp"
(cd "$folder" && "$vorlo" -c last.ckp -p max_generations=2 -p output.basename=resumed >out.txt 2>err.txt) ||
  fail "the run with a full disk failed"
expect_line "ERROR: couldn't write checkpoint \"last.ckp\"; skipping."
cmp -s "$folder/last.ckp" "$folder/generation1.ckp" || fail "last.ckp was changed by a failed write"

if [ "$failures" -gt 0 ]; then
  echo "$failures faults"
  exit 1
fi
echo "every output fault was reported and the runs went on"
