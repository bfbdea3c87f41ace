#!/usr/bin/env bash
# Usage: triage_model_crashes.sh FUZZER CRASH...
# Assimp (a system library) crashes on some malformed models; the command
# survives that (the import runs in a child), so only crashes whose first
# frame of ours or Assimp's is ours fail the run: the innermost frame naming
# vistrada:: or libassimp decides.
set -uo pipefail
fuzzer=$1
shift
ours=0
for crash in "$@"; do
  [ -e "$crash" ] || continue
  first=$("$fuzzer" "$crash" 2>&1 | grep -E '^ +#[0-9]+ ' | grep -m1 -E 'vistrada::|libassimp')
  if [[ "$first" == *vistrada::* ]]; then
    echo "model import crash in our code: $crash"
    echo "$first"
    ours=1
  else
    echo "model import crash inside Assimp (not ours): $crash"
  fi
done
exit $ours
