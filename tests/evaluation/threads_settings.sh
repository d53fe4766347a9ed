#!/bin/bash
# threads_settings.sh VORLO VORLO_CONSTANTS SOURCE_DIR
#
# "eval.threads": every bad value ends the run at start-up with status 1 and
# a fatal error naming the parameter; 0 (one thread per hardware thread) is
# accepted. vorlo_constants, whose application counts its evaluations in
# shared state and so does not keep the evaluation contract, asked for 4
# threads evaluates on one, says so once in the run log, and writes what its
# serial run writes.
set -u
vorlo=$(readlink -f "$1")
constants=$(readlink -f "$2")
source_dir=$(readlink -f "$3")
work=$(mktemp -d /tmp/vorlo_threads_settings_XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" && cp "$source_dir/examples/ant/santafe.trl" .
failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}
small=(-f "$source_dir/examples/ant/santafe.params" -p app.trail=santafe.trl -p pop_size=50 -p max_generations=2)

for value in -1 x 2.5 4x 1025 99999999999; do
  timeout 60 "$vorlo" "${small[@]}" -p "eval.threads=$value" >out.txt 2>err.txt
  status=$?
  [ $status -eq 1 ] || fail "eval.threads=\"$value\": status $status"
  grep -q '^FATAL ERROR: "eval.threads" must be 0 ' out.txt || fail "eval.threads=\"$value\": $(head -c 300 out.txt)"
  grep -q 'starting evolution' out.txt && fail "eval.threads=\"$value\": the run started"
done

timeout 60 "$vorlo" "${small[@]}" -p "eval.threads=0" >out.txt 2>&1 || fail "eval.threads=0: status $?"
timeout 60 "$vorlo" "${small[@]}" -p "eval.threads= 2 " >out.txt 2>&1 || fail "eval.threads=\" 2 \": status $?"

constants_run() {  # folder, settings...
  local folder=$1
  shift
  mkdir -p "$folder"
  (cd "$folder" && timeout 60 "$constants" -p pop_size=40 -p max_generations=4 -p random_seed=3 \
    -p init.depth=2-4 -p max_depth=8 -p breed_phases=2 -p "breed[1].operator=crossover, select=fitness" \
    -p "breed[1].rate=0.9" -p "breed[2].operator=mutation, select=(tournament, size=3)" -p "breed[2].rate=0.1" \
    -p output.detail=90 "$@" >stdout.txt 2>&1) || fail "vorlo_constants $*: status $?"
}
constants_run serial
constants_run asked_for_4 -p eval.threads=4
notices=$(grep -c '^the application does not keep the evaluation contract: evaluating on one thread, not 4\.$' \
  asked_for_4/vorlo.sys)
[ "$notices" = 1 ] || fail "the contract notice appears $notices times in the run log"
grep -q 'does not keep' serial/vorlo.sys && fail "the serial run mentions the contract"
for report in vorlo.stt vorlo.his vorlo.bst vorlo.gen vorlo.prg; do
  cmp -s "serial/$report" "asked_for_4/$report" || fail "$report differs from the serial run's"
done

[ $failures -eq 0 ] && echo "eval.threads values checked"
exit $((failures > 0))
