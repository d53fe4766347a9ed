#!/usr/bin/env bash
# Settings that once made a small run hang, crash or write without end, or
# end it with a fatal error in the middle of its set-up: each must now end
# the run with status 1 and a "FATAL ERROR: " line, and soon (and, in the
# sanitizer build, with nothing left behind).
#
# usage: bad_settings.sh <vorlo> <source folder>
set -uo pipefail

vorlo="$1"
source_dir="$2"
. "$(dirname "$0")/run_helpers.sh"
make_work_folder bad_settings
cd "$work"
cp "$source_dir/examples/ant/santafe.trl" .
run_params 10 1 1 > run.params

settings=(
  "output.digits=99999999999"     # every fitness field printed with 2^31 decimals
  "multiple.subpops=2147483647"   # populations made until the system killed the run
  "max_nodes=1"                   # no tree fits: the initial population is given up half made
)

failures=0
for setting in "${settings[@]}"; do expect_fatal -f run.params -p "$setting"; done

[ "$failures" -eq 0 ] && echo "every bad setting ended the run with a fatal error"
[ "$failures" -eq 0 ]
