#!/usr/bin/env bash
# Runs every test program of a build whole, once, in a shuffled order: ctest gives each test a
# process of its own, which hides a test that leans on what an earlier one left behind (a file,
# a hook, the current GL context). The seed is printed; RL_TEST_SEED=N runs the same orders again.
#   bash scripts/whole_binaries.sh [build folder, default build-check]
# Run it where ctest runs: the drawing programs need an X server (xvfb-run ... -noreset).
# Each program's output goes to <build>/tests/whole/<program>.log; a failure prints its end.
set -uo pipefail
build=${1:-build-check}
if [ -n "${RL_TEST_SEED:-}" ]; then
  seed=$RL_TEST_SEED
else
  # gtest takes 1..99999 (0 would mean "from the clock", which it does not print).
  seed=$(( ( $(date +%s) ^ (RANDOM << 15 | RANDOM) ) % 99999 + 1 ))
fi
case $seed in
  ''|*[!0-9]*) echo "RL_TEST_SEED must be a number from 1 to 99999, not '$seed'" >&2; exit 2 ;;
esac
if [ "$seed" -lt 1 ] || [ "$seed" -gt 99999 ]; then
  echo "RL_TEST_SEED must be a number from 1 to 99999, not '$seed'" >&2
  exit 2
fi
echo "whole-binary seed: $seed"
# Only the test programs tests/CMakeLists.txt makes from tests/<layer>/ are gtest programs; the
# scripts and servers beside them are not.
shopt -s nullglob
programs=("$build"/tests/test_*)
if [ ${#programs[@]} -eq 0 ]; then
  echo "whole-binary: no test programs in $build/tests" >&2
  exit 1
fi
logs=$build/tests/whole
mkdir -p "$logs" || exit 1
# They run side by side, as many at once as ctest runs tests (RL_WHOLE_JOBS, else one per core):
# one after another they held CI for minutes, most of it the racing program alone.
jobs=${RL_WHOLE_JOBS:-$(nproc)}
case $jobs in ''|*[!0-9]*|0) jobs=1 ;; esac

# Runs one program and leaves its exit code and time in <log>.rc.
run_one() {
  local bin=$1 name
  name=$(basename "$bin")
  # The environment ctest gives them (tests/CMakeLists.txt, cmake/subsystem.cmake): Mesa's
  # leaks are not ours, so the drawing programs run without the leak check.
  local env=(SDL_AUDIODRIVER=dummy)
  case $name in *_gl) env+=(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0") ;; esac
  local start rc
  start=$(date +%s)
  # A hang ends the run instead of holding CI to its own limit.
  env "${env[@]}" timeout -k 30 "${RL_WHOLE_TIMEOUT:-1800}" \
    "$bin" --gtest_shuffle --gtest_random_seed="$seed" >"$logs/$name.log" 2>&1
  rc=$?
  echo "$rc $(( $(date +%s) - start ))" >"$logs/$name.rc"
}

names=()
for bin in "${programs[@]}"; do
  [ -f "$bin" ] && [ -x "$bin" ] || continue
  name=$(basename "$bin")
  rm -f "$logs/$name.rc"
  names+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_one "$bin" &
done
wait

# Told in the programs' order, whatever order they ended in.
failed=()
for name in "${names[@]}"; do
  rc=1 took=0
  [ -f "$logs/$name.rc" ] && read -r rc took <"$logs/$name.rc"
  if [ "$rc" -eq 0 ]; then
    echo "whole-binary: $name passed (${took}s)"
  else
    failed+=("$name")
    echo "whole-binary: $name FAILED with seed $seed (exit $rc, ${took}s); its log: $logs/$name.log"
    grep -E '^\[  FAILED  \]' "$logs/$name.log" | sort -u
    echo "--- the end of its output:"
    tail -n 60 "$logs/$name.log"
    echo "--- again: RL_TEST_SEED=$seed, or $build/tests/$name --gtest_shuffle --gtest_random_seed=$seed"
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "whole-binary: ${failed[*]} failed with seed $seed" >&2
  exit 1
fi
