#!/usr/bin/env bash
# Judges the deliberately wrong example solution (solution/wrong_example.cc)
# on the default tests, generated into build/wrong-example-tests/ (demo.sh's
# build/demo-tests/ stays as it is), to show the judge's wrong-answer and
# presentation-error rows. Exit status 1: not every test is accepted.
#   scripts/judge-wrong-example.sh
set -euo pipefail
kit_synopsis="scripts/judge-wrong-example.sh"
# shellcheck source=lib/cli.sh
. "$(dirname "$0")/lib/cli.sh"
kit_options "$@"
[ $# -eq 0 ] || kit_usage_error "no arguments are taken"
cd "$kit_top"
scripts/install-deps.sh build
kit_build release kit_programs
rm -rf build/wrong-example-tests
mkdir -p build/wrong-example-tests
(cd build/wrong-example-tests && ../release/testgen/testgen < ../../testgen/default-sizes.txt > /dev/null)
command=(build/release/judge/judge build/wrong-example-tests -- build/release/solution/wrong_example)
echo "(in $kit_top:)"
echo "\$ ${command[*]}"
exec "${command[@]}"
