#!/usr/bin/env bash
# Runs every fuzz target for a set time: run.sh <folder of fuzz_* programs> <seconds>.
# Each target starts from its seed corpus and its kept regression inputs and
# grows a working corpus beside the programs; any crash, leak, hang or
# sanitizer report leaves its input in <folder>/artifacts/<target>/ and makes
# the script fail.
set -euo pipefail

programs="$1"
seconds="${2:-60}"
source_dir="$(cd "$(dirname "$0")" && pwd)"
targets=(parameter_file command_line trail load_tree tree_text checkpoint checkpoint_constants)

failed=()
for target in "${targets[@]}"; do
  corpus="$programs/corpus/$target"
  artifacts="$programs/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  cp -n "$source_dir/corpus/$target/"* "$corpus/" 2>/dev/null || true
  [ -d "$source_dir/regressions/$target" ] && cp -n "$source_dir/regressions/$target/"* "$corpus/" 2>/dev/null || true
  echo "fuzzing $target for ${seconds}s"
  # The readers write their messages and the load reader its trace lines;
  # the fuzzer's own reports still reach the console.
  if ! "$programs/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus"; then
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $programs/artifacts/)"
  exit 1
fi
echo "fuzzing: no faults in ${#targets[@]} targets"
