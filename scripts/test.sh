#!/usr/bin/env bash
# Builds and runs every test three times: with g++ under AddressSanitizer and
# UndefinedBehaviorSanitizer, and as a user's release build with g++ and with
# clang, warnings as errors in all three (the presets asan, gcc and clang,
# in build/asan, build/gcc and build/clang); then fuzzes for 30 seconds as a
# smoke test. Installs first what the machine lacks. The summary names every
# skipped test and why; the last line says what passed.
#   scripts/test.sh
set -uo pipefail
kit_synopsis="scripts/test.sh"
# shellcheck source=lib/cli.sh
. "$(dirname "$0")/lib/cli.sh"
kit_options "$@"
[ $# -eq 0 ] || kit_usage_error "no arguments are taken"
cd "$kit_top" || exit 2
scripts/install-deps.sh test || exit 2

jobs=$(nproc)
passed=0
failed=0
skipped=0
summary=()
suite() {  # suite PRESET: build and run the tests of a preset in build/PRESET
  local name=$1
  kit_step "building build/$name (cmake --preset $name)"
  if ! cmake --preset "$name" >/dev/null || ! cmake --build --preset "$name" -j "$jobs"; then
    summary+=("$name: the build failed")
    failed=$((failed + 1))
    return
  fi
  local log="build/$name/ctest.log" junit="build/$name/ctest-junit.xml"
  rm -f "$junit"
  ctest --preset "$name" -j "$jobs" --output-junit "$PWD/$junit" 2>&1 | tee "$log"
  local total fails
  total=$(sed -n 's/.*tests passed, [0-9]* tests* failed out of \([0-9]*\).*/\1/p' "$log")
  fails=$(sed -n 's/.*tests passed, \([0-9]*\) tests* failed out of.*/\1/p' "$log")
  if [ -z "$total" ]; then
    summary+=("$name: ctest did not finish")
    failed=$((failed + 1))
    return
  fi
  # ctest counts a skipped test among the passed ones.
  local skips=() skip listing
  if ! listing=$(scripts/lib/skipped-tests.sh "$junit"); then
    summary+=("$name: its skipped tests cannot be told from $junit")
    failed=$((failed + 1))
  fi
  [ -z "$listing" ] || mapfile -t skips <<<"$listing"
  passed=$((passed + total - fails - ${#skips[@]}))
  failed=$((failed + fails))
  skipped=$((skipped + ${#skips[@]}))
  summary+=("$name: $((total - fails - ${#skips[@]})) of $total passed, $fails failed, ${#skips[@]} skipped")
  for skip in "${skips[@]}"; do summary+=("  skipped $skip"); done
  # The failed ones by name, so that nobody has to search the log for them.
  local failure
  while IFS= read -r failure; do
    summary+=("  FAILED $failure (its output: build/$name/ctest.log)")
  done < <(sed -n '/^The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \(.*\) ([A-Za-z ]*)$/\1/p' "$log")
}

suite asan
# The conventional build a user makes, whose optimiser finds warnings of its own.
suite gcc
suite clang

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
