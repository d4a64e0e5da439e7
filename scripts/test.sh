#!/usr/bin/env bash
# Builds and runs every test three times: with g++ under AddressSanitizer and
# UndefinedBehaviorSanitizer, and as a user's release build with g++ and with
# clang, warnings as errors in all three; then fuzzes for 30 seconds as a
# smoke test.
# Installs first what the machine lacks. The last line says what passed.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test || exit 2

jobs=$(nproc)
passed=0
failed=0
skipped=0
summary=()
suite() {  # suite NAME CMAKE-ARGS...: build and run the tests in build/NAME
  local name=$1
  shift
  if ! cmake -S . -B "build/$name" -DKIT_WERROR=ON "$@" >/dev/null ||
    ! cmake --build "build/$name" -j "$jobs"; then
    summary+=("$name: the build failed")
    failed=$((failed + 1))
    return
  fi
  local log="build/$name/ctest.log"
  ctest --test-dir "build/$name" --output-on-failure -j "$jobs" 2>&1 | tee "$log"
  local total fails
  total=$(sed -n 's/.*tests passed, [0-9]* tests* failed out of \([0-9]*\).*/\1/p' "$log")
  fails=$(sed -n 's/.*tests passed, \([0-9]*\) tests* failed out of.*/\1/p' "$log")
  if [ -z "$total" ]; then
    summary+=("$name: ctest did not finish")
    failed=$((failed + 1))
    return
  fi
  # ctest counts a skipped test among the passed ones.
  local skips
  skips=$(grep -c '(Skipped)$' "$log")
  passed=$((passed + total - fails - skips))
  failed=$((failed + fails))
  skipped=$((skipped + skips))
  summary+=("$name: $((total - fails - skips)) of $total passed, $fails failed, $skips skipped")
}

suite test -DCMAKE_BUILD_TYPE=Debug -DKIT_SANITIZE=ON
# The conventional build a user makes, whose optimiser finds warnings of its own.
suite gcc -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++
suite clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++

if scripts/fuzz.sh 30; then
  passed=$((passed + 1))
  summary+=("fuzzing: 30 s of each target, nothing found")
else
  failed=$((failed + 1))
  summary+=("fuzzing: a finding or a failed build (build/fuzz/)")
fi

echo
printf '%s\n' "${summary[@]}"
echo "tests: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
