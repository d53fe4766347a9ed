#!/usr/bin/env bash
# Checkpoint names that are not plain files: a symbolic link has its target
# replaced and stays a link; a FIFO with a reader and a character device are
# written straight through and stay what they are; a FIFO without a reader
# and a folder are refused with an error, the run goes on and nothing hangs.
# A user's NAME.tmp beside a checkpoint is never touched, and a new
# checkpoint gets the permissions of any new file.
#
# usage: checkpoint_targets.sh <vorlo> <source folder>
set -uo pipefail

vorlo="$1"
source_dir="$2"
. "$(dirname "$0")/run_helpers.sh"
make_work_folder checkpoint_targets
cd "$work"
cp "$source_dir/examples/ant/santafe.trl" .
run_params 20 1 1 "checkpoint.interval = 0" > run.params

failures=0
fail() {
  echo "$*"
  failures=$((failures + 1))
}

# run <checkpoint name>: one generation and its checkpoint, within a minute.
run() {
  timeout 60 "$vorlo" -q -f run.params -p "checkpoint.filename=$1" >out.txt 2>err.txt
  status=$?
  [ "$status" -ne 124 ] || fail "$1: the run hung"
}

is_checkpoint() { [ "$(head -c 9 "$1")" = "vorlo1.0" ]; }

# A link, relative and through a folder, to a plain file.
mkdir -p kept
echo "old" > kept/target.ckp
ln -s kept/target.ckp link.ckp
run link.ckp
[ -L link.ckp ] && [ "$(readlink link.ckp)" = kept/target.ckp ] || fail "the link was replaced"
is_checkpoint kept/target.ckp || fail "the link's target does not hold the checkpoint"
ls kept | grep -v '^target.ckp$' && fail "a temporary file was left beside the target"

# A link to a device.
ln -s /dev/null null.ckp
run null.ckp
[ -L null.ckp ] && [ -c /dev/null ] || fail "the link to /dev/null or the device was replaced"

# A device of its own, where the machine lets us make one.
if mknod mynull c 1 3 2>/dev/null; then
  run mynull
  [ -c mynull ] || fail "the device was replaced by a $(stat -c %F mynull)"
  [ "$status" -eq 0 ] || fail "writing to a device failed: $(tail -n 3 vorlo.sys)"
fi

# A FIFO with a reader gets the checkpoint. The reader has its end open
# before the run starts: the script holds the FIFO open for reading and
# writing (which does not wait for a partner) while the reader's end is
# opened, and lets go of it after the run, so that the reader then sees the
# end of the checkpoint.
mkfifo pipe.ckp
exec 3<>pipe.ckp 4<pipe.ckp
timeout 60 cat <&4 >piped.txt 3>&- 4<&- &
reader=$!
exec 4<&-
run pipe.ckp
exec 3>&-
wait "$reader"
[ -p pipe.ckp ] || fail "the FIFO was replaced"
is_checkpoint piped.txt || fail "the FIFO's reader got no checkpoint"

# Without a reader: an error, no hang.
run pipe.ckp
[ -p pipe.ckp ] || fail "the FIFO without a reader was replaced"
grep -q "couldn't write checkpoint \"pipe.ckp\"; skipping." vorlo.sys ||
  fail "no error for the FIFO without a reader: $(tail -n 3 vorlo.sys)"

# A folder.
mkdir folder.ckp
run folder.ckp
[ -d folder.ckp ] && [ -z "$(ls folder.ckp)" ] || fail "the folder was changed"
grep -q "couldn't write checkpoint \"folder.ckp\"; skipping." vorlo.sys ||
  fail "no error for the folder: $(tail -n 3 vorlo.sys)"

# The user's NAME.tmp, and the permissions of a new checkpoint.
echo "mine" > plain.ckp.tmp
(umask 022 && run plain.ckp)
[ "$(cat plain.ckp.tmp)" = mine ] || fail "the user's plain.ckp.tmp was touched"
is_checkpoint plain.ckp || fail "plain.ckp holds no checkpoint"
[ "$(stat -c %a plain.ckp)" = 644 ] || fail "plain.ckp has mode $(stat -c %a plain.ckp), not 644"
ls | grep 'plain.ckp.tmp.' >/dev/null && fail "a temporary file was left"

[ "$failures" -eq 0 ] && echo "every checkpoint name kept what it names"
[ "$failures" -eq 0 ]
