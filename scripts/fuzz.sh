#!/usr/bin/env bash
# Fuzzes the checker with libFuzzer (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) for the given number of seconds (default 600).
#   scripts/fuzz.sh [SECONDS]
# Findings are written to build/fuzz/findings/; the corpus grows in
# build/fuzz/corpus/ and is reused by the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DKIT_FUZZ=ON -DKIT_SANITIZE=ON -DKIT_TESTS=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target checker_fuzzer >/dev/null
mkdir -p build/fuzz/corpus build/fuzz/findings
build/fuzz/fuzz/checker_fuzzer -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix=build/fuzz/findings/ build/fuzz/corpus 2>&1 | tail -n 12
