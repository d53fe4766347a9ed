#!/usr/bin/env bash
# The kernel's folders are layers: a file includes only from its own folder
# and the folders below it. The order, bottom first, is written once here;
# an include that runs upward, or a folder missing from the order, fails.
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
layers=(base services programs population app_hooks evaluation selection breeding exchange
  report checkpoint run mpi)

declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

status=0
cd "$root"
for dir in kernel/*/; do
  folder=$(basename "$dir")
  if [ -z "${rank[$folder]+set}" ]; then
    echo "kernel/$folder is not in the order of layers"
    status=1
  fi
done
while IFS=: read -r file included; do
  from=$(basename "$(dirname "$file")")
  to=${included#kernel/}
  to=${to%%/*}
  [ -n "${rank[$from]+set}" ] && [ -n "${rank[$to]+set}" ] || continue
  if [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
    echo "$file includes $included, a layer above its own ($from)"
    status=1
  fi
done < <(grep -o '^#include "kernel/[a-z_]*/[a-z_.]*' -r kernel --include='*.h' --include='*.cpp' |
  sed 's/#include "//')
[ $status -eq 0 ] && echo "layers: every include looks down"
exit $status
