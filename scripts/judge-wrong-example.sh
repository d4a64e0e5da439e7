#!/usr/bin/env bash
# Judges the deliberately wrong example solution (solution/wrong_example.cc)
# on the default tests, to show the judge's wrong-answer and presentation-
# error rows. Exit status 1: not every test is accepted.
#   scripts/judge-wrong-example.sh
set -euo pipefail
kit_synopsis="scripts/judge-wrong-example.sh"
# shellcheck source=lib/cli.sh
. "$(dirname "$0")/lib/cli.sh"
kit_options "$@"
[ $# -eq 0 ] || kit_usage_error "no arguments are taken"
cd "$kit_top"
scripts/install-deps.sh build
kit_build release testgen judge checker wrong_example
tests=$PWD/build/demo-tests
rm -rf "$tests"
mkdir -p "$tests"
(cd "$tests" && ../release/testgen/testgen < ../../testgen/default-sizes.txt > /dev/null)
echo "\$ judge build/demo-tests -- wrong_example"
exec build/release/judge/judge "$tests" -- build/release/solution/wrong_example
