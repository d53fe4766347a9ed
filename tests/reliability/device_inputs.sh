#!/usr/bin/env bash
# Devices and folders named where a file is read (parameter file, checkpoint,
# trail, file of trees): each run ends at once with status 1 and a
# "FATAL ERROR: " line; none reads forever.
#
# usage: device_inputs.sh <vorlo> <source folder>
set -uo pipefail

vorlo="$1"
source_dir="$2"
. "$(dirname "$0")/run_helpers.sh"
make_work_folder device_inputs
cd "$work"
cp "$source_dir/examples/ant/santafe.trl" .
run_params 20 1 1 > run.params

failures=0
for source in /dev/zero /dev/urandom /dev/null "$work"; do
  for option in "-f $source" "-c $source" "-f run.params -p app.trail=$source" \
      "-f run.params -p init.method=load -p tree-replace[0]=$source"; do
    # shellcheck disable=SC2086
    expect_fatal $option
  done
done

[ "$failures" -eq 0 ] && echo "every device and folder was refused"
[ "$failures" -eq 0 ]
