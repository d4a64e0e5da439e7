#!/usr/bin/env bash
# Builds the release kit and measures each protocol's checker against cat on
# a huge output, their peak memory, and the instructions of an ordinary small
# run; then the judge on 200 small tests against a plain loop of solution and
# checker, with one job and with four, and what its box costs a test.
#   scripts/benchmark.sh [MEBIBYTES]   (default 1024; needs that much free disk)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh benchmark
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKIT_TESTS=OFF -DKIT_BENCHMARKS=ON >/dev/null
cmake --build build/release -j "$(nproc)" >/dev/null
build/release/bench/checker_benchmark build/release/checker "${1:-1024}"
build/release/bench/judge_benchmark build/release testgen/default-sizes.txt
