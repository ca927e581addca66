#!/usr/bin/env bash
# The sanitizer part of CI:
#   1. the whole test suite under the `debug` preset (address and
#      undefined-behaviour sanitizers, any report fails), which also replays
#      every fuzz corpus (seeds from the encoders and the kept inputs);
#   2. the concurrency tests (both managers, the send pool, the named
#      mutexes, the polling procedure) under the `tsan` preset;
#   3. where clang is present, each libFuzzer target for a few seconds
#      (FUZZ_SECONDS, 5 by default) from its corpus.
# Usage: .ci/sanitizers.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds="${FUZZ_SECONDS:-5}"

cmake --preset debug >/dev/null
cmake --build --preset debug -j"$jobs"
ctest --preset debug -j"$jobs"

# Only the programs that hold the concurrency tests are built.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs" --target messaging_tests cad_loop_tests cad_loop_holder platform_tests \
  platform_lock_holder platform_profile_writer
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
build/tsan/tests/messaging/cad_loop_tests
build/tsan/tests/messaging/messaging_tests --gtest_filter='VantMsgMngTest.*:CadMngTest.*:AppListenerTest.SendPool*'
build/tsan/tests/platform/platform_tests --gtest_filter='*Mutex*:LockFile*:ProfileTest.WriteKilled*'

if command -v clang++ >/dev/null; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j"$jobs" --target fuzzers
  targets=$(cd build/fuzz/fuzz && ls ./*_fuzz | sed 's|^\./||; s|_fuzz$||')
  mkdir -p build/fuzz/crashes
  run_one() {
    local name=$1 scratch
    scratch=$(mktemp -d)
    # New inputs go to a scratch folder: the kept corpus changes only by hand.
    # An input that breaks a target is kept in build/fuzz/crashes.
    if ! build/fuzz/fuzz/"${name}"_fuzz -max_total_time="$fuzz_seconds" -max_len=65536 -rss_limit_mb=1024 \
        -malloc_limit_mb=256 -print_final_stats=0 -artifact_prefix="build/fuzz/crashes/${name}-" \
        "$scratch" build/fuzz/fuzz/seeds/"$name" fuzz/corpus/"$name" >"$scratch/log" 2>&1; then
      tail -40 "$scratch/log"
      rm -rf "$scratch"
      return 1
    fi
    rm -rf "$scratch"
    echo "fuzzed $name for ${fuzz_seconds}s"
  }
  export -f run_one
  export fuzz_seconds
  printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one {}'
else
  echo "clang++ not found: the libFuzzer runs are left out (the corpora were replayed above)"
fi
