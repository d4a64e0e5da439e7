#!/usr/bin/env bash
# Builds the release checker and measures it against cat on a huge output,
# its peak memory, and the instructions of an ordinary small run.
#   scripts/benchmark.sh [MEBIBYTES]   (default 1024; needs that much free disk)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh benchmark
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKIT_TESTS=OFF -DKIT_BENCHMARKS=ON >/dev/null
cmake --build build/release -j "$(nproc)" >/dev/null
build/release/bench/checker_benchmark build/release/checker "${1:-1024}"
