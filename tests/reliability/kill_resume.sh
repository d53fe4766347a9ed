#!/usr/bin/env bash
# Kill and resume in place: runs that checkpoint every generation are killed
# with SIGKILL at random moments (half of them the moment a checkpoint is
# being written), then resumed where they ran from their newest checkpoint.
# Every checkpoint a killed run left must be the uninterrupted run's, and the
# resumed run must end with the uninterrupted run's report files, byte for
# byte, its run log (without its times) from the resumed generation on, and
# its final checkpoint; that checkpoint must resume once more.
#
# usage: kill_resume.sh <vorlo> <source folder> [trials] [seed]
set -uo pipefail

vorlo="$1"
source_dir="$2"
trials="${3:-20}"
RANDOM="${4:-12345}"

. "$(dirname "$0")/run_helpers.sh"
make_work_folder kill_resume

generations=12
run_params 600 "$generations" 11 "max_depth = 10" "output.bestn = 3" "output.detail = 90" \
  "breed[1].operator = crossover, select=(tournament, size=4)" > "$work/run.params"

failures=0
fail() {
  echo "trial $trial: $*"
  failures=$((failures + 1))
}

new_folder() { new_run_folder "$1" "$work/run.params"; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# A checkpoint without its time stamp, its parameter entries sorted: a
# resumed run enters the same parameters in another order.
normalized_checkpoint() {
  sed -n '/^section: parameter$/,/^section: erc$/p' "$1" | sort
  sed '3d; /^section: parameter$/,/^section: erc$/d' "$1"
}

# The uninterrupted run.
reference="$work/reference"
new_folder "$reference"
start=$(now_ms)
(cd "$reference" && "$vorlo" -q -f run.params >/dev/null 2>&1) || {
  echo "the uninterrupted run failed"
  exit 1
}
duration=$(($(now_ms) - start))
[ "$duration" -ge 1 ] || duration=1
final=$(printf 'gp%06d.ckp' "$generations")

# The last log in a run log file (a resumed run appends its own to the
# killed run's), from the generations after k on, without the times it
# measured.
sys_after() {
  awk '/^\[ vorlo Genetic Programming System\.$/ { text = "" } { text = text $0 "\n" }
       END { printf "%s", text }' "$1" |
    awk -v k="$2" 'BEGIN { g = -2 } /^=== generation [0-9]+\.$/ { g = $3 + 0 }
                   /^SYSTEM STATISTICS$/ { exit } g > k' | sed 's/([0-9]*s wall)//'
}
logs() { grep -c '^\[ vorlo Genetic Programming System\.$' "$1"; }

for trial in $(seq 1 "$trials"); do
  run="$work/trial$trial"
  new_folder "$run"
  (cd "$run" && exec "$vorlo" -q -f run.params >/dev/null 2>&1) &
  pid=$!
  if [ $((trial % 2)) -eq 0 ]; then
    # While the checkpoint of a random generation is being written, or just
    # after, if the poll misses the moment.
    target="$run/$(printf 'gp%06d.ckp' $((1 + RANDOM % generations)))"
    while kill -0 "$pid" 2>/dev/null && ! compgen -G "$target*" >/dev/null; do :; done
  else
    delay=$((RANDOM % duration))
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  fi
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  moment=""
  for partial in "$run"/*.tmp.*; do
    [ -e "$partial" ] && moment=" (killed while writing ${partial##*/})"
  done

  # Whatever the killed run left under a checkpoint's name is complete.
  newest=""
  for checkpoint in "$run"/gp*.ckp; do
    [ -e "$checkpoint" ] || continue
    name=$(basename "$checkpoint")
    if ! cmp -s <(sed 3d "$checkpoint") <(sed 3d "$reference/$name"); then
      fail "$name differs from the uninterrupted run's"
    fi
    newest="$name"
  done

  if [ -z "$newest" ]; then
    k=-1
    (cd "$run" && "$vorlo" -q -f run.params >/dev/null 2>&1) || fail "the fresh rerun failed"
  else
    k=$((10#${newest:2:6}))
    (cd "$run" && "$vorlo" -q -c "$newest" >/dev/null 2>&1) || fail "resuming from $newest failed"
  fi

  for extension in stt his gen prg bst; do
    cmp -s "$reference/vorlo.$extension" "$run/vorlo.$extension" ||
      fail "vorlo.$extension differs after resuming from $k"
  done
  kept=$(cd "$run" && ls | grep -E '^vorlo\.[a-z]+\.[0-9]+$')
  [ -z "$kept" ] || fail "report files were kept under new names: $kept"
  cmp -s <(sys_after "$reference/vorlo.sys" "$k") <(sys_after "$run/vorlo.sys" "$k") ||
    fail "vorlo.sys differs after resuming from $k"
  [ "$k" -lt 0 ] || [ "$(logs "$run/vorlo.sys")" -eq 2 ] ||
    fail "vorlo.sys does not hold the killed run's log and the resumed run's"
  cmp -s <(normalized_checkpoint "$reference/$final") <(normalized_checkpoint "$run/$final") ||
    fail "$final differs after resuming from $k"
  again="$run/again"
  new_folder "$again"
  (cd "$again" && "$vorlo" -q -c "../$final" >/dev/null 2>&1) || fail "$final does not resume"
  echo "trial $trial: resumed from generation $k$moment"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures faults in $trials trials"
  exit 1
fi
echo "$trials trials: every resumed run ended as the uninterrupted run"
