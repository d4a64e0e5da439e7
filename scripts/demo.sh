#!/usr/bin/env bash
# Builds the kit and shows the checker's real reports on the shipped
# examples: what a jury sees at a terminal, and what a contest system gets.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKIT_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" >/dev/null
checker=$PWD/build/release/checker/checker
testgen=$PWD/build/release/testgen/testgen
tests=$PWD/build/demo-tests

show() {
  echo "\$ checker $*"
  set +e
  "$checker" "$@"
  status=$?
  set -e
  echo "  -> exit status $status"
  echo
}

cd examples
echo "== The checker on test x_3 (answer: 1) =="
echo
show x_3.tst accepted.out x_3.ans
show x_3.tst wrong.out x_3.ans
show x_3.tst extra.out x_3.ans
show x_3.tst not-a-number.out x_3.ans
show x_3.tst accepted.out broken.ans

echo "== With a result file, as a contest system runs it =="
echo
result=$(mktemp)
show x_3.tst extra.out x_3.ans "$result"
echo "result file (CP866, shown here in UTF-8):"
iconv -f CP866 -t UTF-8 "$result" | sed 's/\r$//; s/^/  /'
rm -f "$result"

echo
echo "== A test set from the default sizes (testgen/default-sizes.txt) =="
echo
rm -rf "$tests"
mkdir -p "$tests"
(cd "$tests" && "$testgen" < ../../testgen/default-sizes.txt > prompts.txt)
echo "testgen wrote $(ls "$tests" | grep -c 'x_.\.tst') tests into build/demo-tests/; each answer file against itself:"
for n in 1 2 3 4 5 6 7 8 9; do
  printf '  x_%s: %3s vertices, answer %4s: ' "$n" "$(head -n 1 "$tests/x_$n.tst" | tr -d '\r')" \
    "$(tr -d '\r\n' < "$tests/x_$n.ans")"
  "$checker" "$tests/x_$n.tst" "$tests/x_$n.ans" "$tests/x_$n.ans" 2>&1
done
