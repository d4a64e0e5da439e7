#!/usr/bin/env bash
# The kit's main job on a fresh machine: build it, generate the nine tests
# from the shipped default sizes with a picture of each, and judge the
# reference solution on them with the checker, as a contest system would,
# also as a report page. Then the checker's own reports on the examples in
# examples/.
#   scripts/demo.sh
set -euo pipefail
kit_synopsis="scripts/demo.sh"
# shellcheck source=lib/cli.sh
. "$(dirname "$0")/lib/cli.sh"
kit_options "$@"
[ $# -eq 0 ] || kit_usage_error "no arguments are taken"
cd "$kit_top"
scripts/install-deps.sh build
kit_build release testgen visualise judge checker solution
bin=$PWD/build/release
tests=$PWD/build/demo-tests

echo "== testgen: nine tests from testgen/default-sizes.txt into build/demo-tests/ =="
rm -rf "$tests"
mkdir -p "$tests"
(cd "$tests" && "$bin/testgen/testgen" < ../../testgen/default-sizes.txt > /dev/null)
for n in 1 2 3 4 5 6 7 8 9; do
  vertices=$(head -n 1 "$tests/x_$n.tst" | tr -d '\r')
  [ "$vertices" = 1 ] && noun=vertex || noun=vertices
  printf '  x_%s: %3s %-8s answer %s\n' "$n" "$vertices" "$noun," "$(tr -d '\r\n' < "$tests/x_$n.ans")"
done
for n in 1 2 3 4 5 6 7 8 9; do
  "$bin/visualiser/visualise" "$tests/x_$n.tst" "$tests/x_$n.ans" > "$tests/x_$n.svg"
done
echo "  and a picture of each beside it: build/demo-tests/x_1.svg ... x_9.svg"
echo
echo "== judge: the reference solution on them =="
echo "\$ judge --html build/demo-tests/report.html build/demo-tests -- solution"
"$bin/judge/judge" --html "$tests/report.html" "$tests" -- "$bin/solution/solution"
echo "  the same as a page with the pictures: build/demo-tests/report.html"
echo

show() {
  echo "\$ checker $*"
  set +e
  "$bin/checker/checker" "$@"
  status=$?
  set -e
  echo "  -> exit status $status"
}

cd examples
echo "== checker: its reports on examples/x_3.tst, a test of its own (3 vertices, answer 1) =="
show x_3.tst accepted.out x_3.ans
show x_3.tst wrong.out x_3.ans
show x_3.tst extra.out x_3.ans
show x_3.tst not-a-number.out x_3.ans
show x_3.tst accepted.out broken.ans
result=$(mktemp)
show x_3.tst extra.out x_3.ans "$result"
echo "  result file (CP866, shown in UTF-8):"
iconv -f CP866 -t UTF-8 "$result" | sed 's/\r$//; s/^/    /'
rm -f "$result"
