#!/usr/bin/env bash
# The problem package as Kattis takes it: built by scripts/problem-package.sh,
# then checked by problemtools' verifyproblem, which must report no error and
# no warning (it also runs every submission and throws junk at both
# validators), and must set the time limit that .timelimit gives DOMjudge.
# Where LaTeX holds what problemtools' problemset class needs, the statement
# part runs too. Skipped, with status 77, where verifyproblem is not
# installed: set VERIFYPROBLEM or put it on PATH. What needs no contest
# system is problem_package_contents_test.sh's.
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
parts=(config data submissions validators)
# problemtools' problemset class and the packages it loads.
if command -v pdflatex >/dev/null &&
  kpsewhich fancyhdr.sty subfigure.sty wrapfig.sty listingsutf8.sty xstring.sty pgffor.sty \
    ulem.sty >/dev/null; then
  parts+=(statement)
else
  echo "note: the statement part is left out: no LaTeX with what problemtools' class loads"
fi
"$verify" "$problem" -p "${parts[@]}" 2>&1 | tee "$dest/verify.log"
grep -q 'tested: 0 errors, 0 warnings' "$dest/verify.log" || fail "verifyproblem was not clean"
[ -f "$problem/.timelimit" ] || fail "no .timelimit"
limit=$(sed -n 's/.*setting timelim to \([0-9.]*\) secs.*/\1/p' "$dest/verify.log")
[ "$limit" = "$(tr -d '[:space:]' < "$problem/.timelimit")" ] ||
  fail "verifyproblem sets the time limit to ${limit:-nothing}, .timelimit says $(cat "$problem/.timelimit")"
