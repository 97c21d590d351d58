#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer target for a bounded time, two at a time, from
# its generated seeds and its regression inputs. Fails on any crash, hang, leak, sanitizer report
# or broken check, and prints the number of runs each target made.
#   FUZZ_SECONDS  time per target (default 60)
#   FUZZ_RUNS     a fixed number of runs per target instead of a time
#   FUZZ_JOBS     targets run at once (default 2)
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-2}
targets=(catalog picture scenario translate record_reader pdb_reader bytecode roundtrip)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

bin=build/fuzz/fuzz
work=build/fuzz/runs
rm -rf "$work"
mkdir -p "$work"

dictionary_of() {
  case "$1" in
    translate | roundtrip) echo fuzz/dictionaries/scenario.dict ;;
    *) echo "fuzz/dictionaries/$1.dict" ;;
  esac
}

# run_target NAME: fuzzes into a fresh corpus; the log and any crash input stay under $work/NAME.
run_target() {
  local name=$1 dir=$work/$1
  mkdir -p "$dir/corpus" "$dir/artifacts"
  cp "$bin/seeds/$name"/* "$dir/corpus/"
  if [[ -d fuzz/regressions/$name ]]; then cp fuzz/regressions/"$name"/* "$dir/corpus/"; fi
  local limit=(-max_total_time="$seconds")
  if [[ -n ${FUZZ_RUNS:-} ]]; then limit=(-runs="$FUZZ_RUNS"); fi
  # A hang is a unit slower than 25 s; leaks are reported at the end of each unit.
  local status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$bin/fuzz_$name" "${limit[@]}" -timeout=25 -rss_limit_mb=2560 -detect_leaks=1 -print_final_stats=1 \
    -dict="$(dictionary_of "$name")" -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/log" 2>&1 ||
    status=$?
  echo "$status" >"$dir/status"
}

for name in "${targets[@]}"; do
  while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do wait -n || true; done
  run_target "$name" &
done
wait

failed=0
for name in "${targets[@]}"; do
  status=$(cat "$work/$name/status" 2>/dev/null || echo missing)
  runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 runs in \2 s/p' "$work/$name/log" | tail -n 1)
  if [[ $status != 0 || -z $runs ]]; then
    echo "fuzz $name: FAILED (exit $status); log: $work/$name/log; inputs: $work/$name/artifacts/"
    tail -n 40 "$work/$name/log"
    failed=1
  else
    echo "fuzz $name: $runs"
  fi
done
exit $failed
