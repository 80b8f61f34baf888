#!/usr/bin/env bash
# The bash completion (packaging/missionkit.bash) against the built program, from the source tree:
# commands, each command's options, an option's value, component types, level data files.
# Usage: completion_test.sh DIR_OF_MISSIONKIT COMPLETION_SCRIPT
set -uo pipefail
export PATH="$1:$PATH"
# shellcheck source=/dev/null
source "$2"

completed() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _missionkit
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ' -
}

failed=0
# expected completions | the words typed so far, the last one being completed ("_": an empty word)
while IFS='|' read -r want words; do
  read -ra typed <<<"$words"
  [ "${typed[-1]}" = "_" ] && typed[-1]=""
  got=$(completed "${typed[@]}")
  if [ "$got" != "$want" ]; then
    echo "completing '$words': expected '$want', got '$got'"
    failed=1
  fi
done <<'CASES'
check classes|missionkit c
run|missionkit r
--version|missionkit --v
--store|missionkit run --st
--save-in-place --save-to|missionkit run --sa
--frames|missionkit run --f
--json|missionkit classes --j
--jobs --junit|missionkit test --j
|missionkit test -j _
|missionkit run --frames _
scenarios|missionkit run scen
scenarios/campaign.json|missionkit run scenarios/camp
DoorUpScript|missionkit classes DoorU
CASES
exit $failed
