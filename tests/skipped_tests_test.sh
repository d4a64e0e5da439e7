#!/usr/bin/env bash
# scripts/lib/skipped-tests.sh, which scripts/test.sh's summary lists the
# skipped tests with, on a real ctest run of a small project: each skipped
# test by name with the reason it printed, as a shell test and as
# GoogleTest print it; nothing of the tests that passed, failed or are
# disabled.
#   tests/skipped_tests_test.sh KIT_DIR CMAKE CTEST
set -uo pipefail
kit=$1
cmake=$2
ctest=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(skips NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "echo all is well")
add_test(NAME fails COMMAND sh -c "echo skipped nothing; exit 1")
add_test(NAME by_status COMMAND sh -c "echo 'skipped: no frobnicator (Debian: frob)'; exit 77")
set_tests_properties(by_status PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME Suite.ByGoogleTest COMMAND sh -c
  "echo '[ RUN      ] Suite.ByGoogleTest'; echo 'suite.cc:12: Skipped'; echo 'the kernel lacks it'; echo '[  SKIPPED ] Suite.ByGoogleTest (0 ms)'")
set_tests_properties(Suite.ByGoogleTest PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME silent COMMAND sh -c "exit 77")
set_tests_properties(silent PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME off COMMAND sh -c "exit 1")
set_tests_properties(off PROPERTIES DISABLED ON)
CMAKE
"$cmake" -S "$work" -B "$work/build" > "$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; exit 1; }
"$ctest" --test-dir "$work/build" --output-junit "$work/junit.xml" > "$work/ctest.log" 2>&1
cat > "$work/expected" <<'TEXT'
by_status: no frobnicator (Debian: frob)
Suite.ByGoogleTest: the kernel lacks it
silent: SKIP_RETURN_CODE=77
TEXT
"$kit/scripts/lib/skipped-tests.sh" "$work/junit.xml" > "$work/listed" || exit 1
sort "$work/listed" | diff <(sort "$work/expected") - || exit 1
echo "every skipped test with its reason"
