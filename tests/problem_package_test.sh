#!/usr/bin/env bash
# The problem package as Kattis and DOMjudge would take it: built by
# scripts/problem-package.sh, then checked by problemtools' verifyproblem,
# which must report no error and no warning (it also runs every submission
# and throws junk at both validators). Skipped, with status 77, where
# verifyproblem is not installed: set VERIFYPROBLEM or put it on PATH.
#   problem_package_test.sh KIT_DIR TESTGEN
set -euo pipefail
kit=$1
verify=${VERIFYPROBLEM:-$(command -v verifyproblem || true)}
if [ -z "$verify" ]; then
  echo "skipped: verifyproblem is not installed (set VERIFYPROBLEM or put it on PATH)"
  exit 77
fi
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
TESTGEN=$2 "$kit/scripts/problem-package.sh" "$dest" >/dev/null
problem=$dest/colouredgraph

fail() { echo "FAILED: $*"; exit 1; }
# The data is testgen's, with CR LF turned into LF and nothing else.
work=$(mktemp -d)
(cd "$work" && "$2" < "$kit/testgen/default-sizes.txt" >/dev/null)
for n in 1 2 3 4 5 6 7 8 9; do
  tr -d '\r' < "$work/x_$n.tst" | cmp -s - "$problem/data/secret/x_$n.in" || fail "x_$n.in"
  tr -d '\r' < "$work/x_$n.ans" | cmp -s - "$problem/data/secret/x_$n.ans" || fail "x_$n.ans"
done
rm -rf "$work"
! grep -rl $'\r' "$problem/data" || fail "a CR left in the data"
python3 -m zipfile -l "$dest/colouredgraph.zip" | grep -q '^problem.yaml ' ||
  fail "problem.yaml is not at the top of the zip"

"$verify" "$problem" -p config data submissions validators 2>&1 | tee "$dest/verify.log"
grep -q 'tested: 0 errors, 0 warnings' "$dest/verify.log" || fail "verifyproblem was not clean"
