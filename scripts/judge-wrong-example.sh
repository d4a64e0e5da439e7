#!/usr/bin/env bash
# Judges the deliberately wrong example solution (solution/wrong_example.cc)
# on the default tests, to show the judge's wrong-answer and presentation-
# error rows. Exit status 1: not every test is accepted.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKIT_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" >/dev/null
tests=$PWD/build/demo-tests
rm -rf "$tests"
mkdir -p "$tests"
(cd "$tests" && ../release/testgen/testgen < ../../testgen/default-sizes.txt > /dev/null)
echo "\$ judge build/demo-tests -- wrong_example"
exec build/release/judge/judge "$tests" -- build/release/solution/wrong_example
