#!/usr/bin/env bash
# The problem package as Kattis takes it: built by scripts/problem-package.sh
# in the legacy format and in 2023-07-draft, each then checked by
# problemtools' verifyproblem, which must report no error and no warning (it
# also runs every submission and throws junk at both validators), and must
# set the time limit that the package gives: .timelimit (DOMjudge's) for
# legacy, limits.time_limit for 2023-07-draft. problemtools master warns of
# every 2023-07-draft package that its support for that version is very
# incomplete; that one warning is taken, no other. Where LaTeX holds what
# problemtools' problemset class needs, and its python3 has plasTeX (3 or
# later; Debian 12 has 2.1), the statement part runs too; otherwise it is
# left out, with a note. Skipped, with status 77, where verifyproblem is not
# installed: set VERIFYPROBLEM or put it on PATH. What needs no contest
# system is problem_package_contents_test.sh's and
# problem_package_formats_test.sh's.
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
fail() { echo "FAILED: $*"; exit 1; }
incomplete='WARNING Support for version 2023-07-draft is very incomplete. Verification may not work as expected.'

for format in legacy 2023-07-draft; do
  TESTGEN=$2 "$kit/scripts/problem-package.sh" --format "$format" "$dest/$format" >/dev/null 2>&1 ||
    fail "problem-package.sh --format $format failed"
  problem=$dest/$format/colouredgraph
  parts=(config data submissions validators)
  # problemtools' problemset class and the packages it loads.
  if command -v pdflatex >/dev/null &&
    kpsewhich fancyhdr.sty subfigure.sty wrapfig.sty listingsutf8.sty xstring.sty pgffor.sty \
      ulem.sty >/dev/null; then
    # The whole output first: grep -q stops reading at its match.
    statement=$("$verify" "$problem" -p statement 2>&1 || true)
    if grep -q "No module named 'plasTeX" <<<"$statement"; then
      echo "note: the statement part is left out: verifyproblem's python3 has no plasTeX"
    else
      parts+=(statement)
    fi
  else
    echo "note: the statement part is left out: no LaTeX with what problemtools' class loads"
  fi
  log=$dest/$format.log
  "$verify" "$problem" -p "${parts[@]}" 2>&1 | tee "$log"
  if [ "$format" = legacy ]; then
    grep -q 'tested: 0 errors, 0 warnings' "$log" || fail "verifyproblem was not clean on $format"
    limit=$(tr -d '[:space:]' < "$problem/.timelimit")
  else
    if ! grep -q 'tested: 0 errors, 1 warning$' "$log" || ! grep -qxF "$incomplete" "$log"; then
      fail "verifyproblem was not clean on $format, but for its note of incomplete support"
    fi
    limit=$(sed -n 's/^  time_limit: //p' "$problem/problem.yaml")
  fi
  set=$(sed -n 's/.*setting timelim to \([0-9.]*\) secs.*/\1/p' "$log")
  if [ -z "$limit" ] || [ "$set" != "$limit" ]; then
    fail "verifyproblem sets the time limit of $format to ${set:-nothing}, the package says ${limit:-nothing}"
  fi
done
