#!/usr/bin/env bash
# The kit's main job on a fresh machine: build every program, generate the
# nine tests from the shipped default sizes with a picture of each, validate
# one, and judge the reference solution on them with the checker, as a
# contest system would, also as a report page. Then the checker's own
# reports on the examples in examples/. Every command it shows after "$ " can
# be pasted as it stands in the kit's folder.
#   scripts/demo.sh
set -euo pipefail
kit_synopsis="scripts/demo.sh"
# shellcheck source=lib/cli.sh
. "$(dirname "$0")/lib/cli.sh"
kit_options "$@"
[ $# -eq 0 ] || kit_usage_error "no arguments are taken"
cd "$kit_top"
scripts/install-deps.sh build
kit_build release kit_programs

# shown COMMAND [any]: the command as it is pasted in the kit's folder, then
# run there, word for word. A status other than 0 stops the demo, unless
# any status is expected (the checker's verdicts): then it is shown.
shown() {
  local status=0
  echo "\$ $1"
  eval "$1" || status=$?
  [ $status -eq 0 ] || [ "${2:-}" = any ] || exit $status
  [ "${2:-}" != any ] || echo "  -> exit status $status"
}

echo "(in $kit_top: every command after \"\$ \" can be pasted there as it stands)"
echo
echo "== testgen: nine tests from testgen/default-sizes.txt into build/demo-tests/ =="
rm -rf build/demo-tests
mkdir -p build/demo-tests
shown "(cd build/demo-tests && ../release/testgen/testgen < ../../testgen/default-sizes.txt > /dev/null)"
for n in 1 2 3 4 5 6 7 8 9; do
  vertices=$(head -n 1 "build/demo-tests/x_$n.tst" | tr -d '\r')
  [ "$vertices" = 1 ] && noun=vertex || noun=vertices
  printf '  x_%s: %3s %-8s answer %s\n' "$n" "$vertices" "$noun," "$(tr -d '\r\n' < "build/demo-tests/x_$n.ans")"
done
echo
echo "== validate and visualise: each test checked and drawn beside it, x_N.svg =="
shown "build/release/validator/validate build/demo-tests/x_5.tst build/demo-tests/x_5.ans"
# shellcheck disable=SC2016  # $n is the pasted loop's own
shown '(for n in 1 2 3 4 5 6 7 8 9; do build/release/visualiser/visualise build/demo-tests/x_$n.tst build/demo-tests/x_$n.ans > build/demo-tests/x_$n.svg || exit; done)'
echo
echo "== judge: the reference solution on them, also as a page with the pictures =="
shown "build/release/judge/judge --html build/demo-tests/report.html build/demo-tests -- build/release/solution/solution"
echo "  the page: build/demo-tests/report.html"
echo

echo "== checker: its reports on examples/x_3.tst, a test of its own (3 vertices, answer 1) =="
for output in accepted wrong extra not-a-number; do
  shown "build/release/checker/checker examples/x_3.tst examples/$output.out examples/x_3.ans" any
done
shown "build/release/checker/checker examples/x_3.tst examples/accepted.out examples/broken.ans" any
shown "build/release/checker/checker examples/x_3.tst examples/extra.out examples/x_3.ans build/demo-tests/result.txt" any
echo "  the result file, in CP866, shown in UTF-8:"
shown "iconv -f CP866 -t UTF-8 build/demo-tests/result.txt"
