#!/usr/bin/env bash
# Installs what is missing, checks the layers, builds the game as it is played (gcc, Release,
# no sanitizers) and rides its pinned race and the ride tables there. Then builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang, so the fuzz targets build too) and runs
# every test; the drawing tests run under Xvfb. The whole-program scripts run the played game,
# but for those labelled "hostile" (tests/CMakeLists.txt), which run the sanitised one. Then runs
# each test program whole, once, shuffled. A compiler warning fails either build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
python3 scripts/layers.py
# A build without its race digest, or without the generated lines to race on, fails here.
export RL_RACE_DIGEST_REQUIRED=1
cmake -S . -B build-rel-check -DCMAKE_BUILD_TYPE=Release -DRL_BENCH=OFF -DRL_WERROR=ON >/dev/null
# The pinned race and the ride tables are a program of their own there (tests/CMakeLists.txt), so
# this build compiles and links no other test.
cmake --build build-rel-check -j"$jobs" --target rutline release_checks \
  run_gen_bikes run_gen_config run_gen_fonts run_gen_images run_gen_sounds run_gen_tracks
build-rel-check/tests/release_checks

# Line tables are all the sanitizers' reports need of the debug information, and the full
# information takes longer to compile and link. LLVM's own linker links the hundred-odd
# programs (tests, fuzz targets, benchmarks, each holding the whole game) in a fraction of the
# time of the system's.
CC=clang-14 CXX=clang++-14 cmake -S . -B build-check -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld-14 \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO='-O2 -gline-tables-only -DNDEBUG' \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O2 -gline-tables-only -DNDEBUG' \
  -DRL_SANITIZE=ON -DRL_FUZZ=ON -DRL_BENCH=ON -DRL_WERROR=ON \
  -DRL_PLAYED_GAME="$PWD/build-rel-check/game/rutline" >/dev/null
cmake --build build-check -j"$jobs"
export SDL_AUDIODRIVER=dummy
export UBSAN_OPTIONS=print_stacktrace=1
# Then each test program whole, in an order shuffled by a seed it prints (RL_TEST_SEED=N repeats
# it): ctest gives every test a process of its own, which hides one that leans on what another
# left behind. They run beside ctest, two at a time, on its X server, and their report follows
# its: after it, one after another, they held the run for three and a half minutes.
mkdir -p build-check/tests
xvfb-run -a -s '-screen 0 1280x720x24 -noreset' bash -c '
  RL_WHOLE_JOBS=2 bash scripts/whole_binaries.sh build-check >build-check/tests/whole.txt 2>&1 &
  whole=$!
  (cd build-check && ctest --output-on-failure -j"$1" --timeout 600)
  tests=$?
  wait "$whole"
  whole_rc=$?
  cat build-check/tests/whole.txt
  [ "$tests" -eq 0 ] && [ "$whole_rc" -eq 0 ]' run_tests "$jobs"
