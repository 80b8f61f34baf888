#!/usr/bin/env bash
# Builds the fuzz targets with clang (the `fuzz` preset) and runs each for SECONDS (default 60),
# seeded from the demo's scenes and the scenarios. Each target's corpus grows under build/fuzz/corpus/;
# a crash, hang or sanitizer report is saved under build/fuzz/findings/ and fails the script.
# `--runs N` runs each target for N inputs from a fixed random seed instead: the same inputs on every
# machine, so a CI result does not depend on how fast the machine is or on luck.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --runs ]; then
  bound=(-runs="${2:?--runs needs a number}" -seed=1)
  what="${2} inputs"
else
  bound=(-max_total_time="${1:-60}")
  what="${1:-60}s"
fi
out=build/fuzz
cmake --preset fuzz >/dev/null
if ! cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-6}" >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log" >&2
  exit 1
fi

# Seeds are copied afresh each time; only the corpus that the fuzzer found is kept between runs.
rm -rf "$out/seeds"
mkdir -p "$out/seeds/scene" "$out/seeds/scenario" "$out/seeds/media" "$out/findings"
cp games/demo/scenes/*.json tests/fixtures/store_game/scenes/*.json "$out/seeds/scene/"
cp scenarios/*.json "$out/seeds/scenario/"
cp tests/viewer/fixtures/media/* "$out/seeds/media/"
# The component types, field and operation names the level data may use: a dictionary of tokens.
"$out/missionkit" classes --json | grep -o '"[A-Za-z_][A-Za-z0-9_.:]*"' | sort -u >"$out/tokens.dict"

failed=0
targets="scene_loader scenario_reader scene_run"
# The viewer's pictures and sounds, when stb is there to build their decoder.
[ -x "$out/media_fuzz" ] && targets="$targets media"
for target in $targets; do
  seeds=scene
  [ "$target" = scenario_reader ] && seeds=scenario
  dict=(-dict="$out/tokens.dict")
  [ "$target" = media ] && seeds=media && dict=()
  mkdir -p "$out/corpus/$target"
  log="$out/$target.log"
  echo "fuzz: $target for $what" >&2
  if "$out/${target}_fuzz" "${bound[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      "${dict[@]}" -artifact_prefix="$out/findings/$target-" \
      "$out/corpus/$target" "$out/seeds/$seeds" >"$log" 2>&1; then
    grep -E "^stat::number_of_executed_units" "$log" | sed "s/^/fuzz: $target: /" >&2 || true
  else
    failed=1
    echo "fuzz: $target FAILED (log: $log):" >&2
    grep -E "ERROR|SUMMARY|Test unit written" "$log" | head -n 20 >&2 || true
  fi
done
exit "$failed"
