#!/usr/bin/env bash
# The problem package as Kattis takes it: built by scripts/problem-package.sh
# in the legacy format and in 2023-07-draft, each then checked by
# problemtools' verifyproblem, which must report no error and no warning (it
# also runs every submission and throws junk at both validators), and must
# set the time limit that the package gives: .timelimit (DOMjudge's) for
# legacy, limits.time_limit for 2023-07-draft. problemtools master warns of
# every 2023-07-draft package that its support for that version is very
# incomplete; that one warning is taken, no other. Where LaTeX can load what
# problemtools' problemset class loads (the Cyrillic encoding OT2 among it),
# and its python3 has plasTeX (3 or later; Debian 12 has 2.1), the statement
# part runs too; otherwise it is left out, with a note. Skipped, with status 77, where verifyproblem is not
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

# The statement part runs where LaTeX can load what problemtools' problemset
# class loads: a document of the class's own \RequirePackage lines (from the
# problemtools tree verifyproblem is in, else those of the class as
# problemtools' pdflatex releases have it) must compile. A file's presence is
# not enough: the class's fontenc loads the Cyrillic OT2 encoding too
# (Debian's texlive-lang-cyrillic), and a LaTeX without it fails there.
probe=$dest/latex-probe
mkdir "$probe"
class=$(find "$(dirname "$(readlink -f "$verify")")"/.. -maxdepth 4 -path '*/templates/latex/problemset.cls' \
  2>/dev/null | head -n 1)
{
  echo '\documentclass{article}'
  if [ -n "$class" ]; then
    sed -n 's/%.*//; s/^[[:space:]]*\\RequirePackage/\\usepackage/p' "$class"
  else
    cat <<'TEX'
\usepackage{times}
\usepackage{amsmath}
\usepackage{amssymb}
\usepackage[OT2,T1]{fontenc}
\usepackage[utf8]{inputenc}
\usepackage{fancyhdr}
\usepackage{graphicx}
\usepackage{subfigure}
\usepackage{wrapfig}
\usepackage{import}
\usepackage{fancyvrb}
\usepackage{listingsutf8}
\usepackage{geometry}
\usepackage{url}
\usepackage[normalem]{ulem}
\usepackage{hyperref}
\usepackage{color}
\usepackage{xstring}
\usepackage{pgffor}
TEX
  fi
  cat <<'TEX'
\begin{document}
x
\end{document}
TEX
} > "$probe/probe.tex"
engine=pdflatex
! grep -q 'luacode' "$probe/probe.tex" || engine=lualatex
if command -v "$engine" > /dev/null &&
  (cd "$probe" && "$engine" -interaction=nonstopmode -halt-on-error probe.tex > /dev/null 2>&1); then
  latex_ok=yes
else
  latex_ok=
  latex_note="note: the statement part is left out: $engine cannot load what problemtools' class loads ($(grep -m 1 '^!' "$probe/probe.log" 2> /dev/null || echo "no $engine"))"
fi

for format in legacy 2023-07-draft; do
  TESTGEN=$2 "$kit/scripts/problem-package.sh" --format "$format" "$dest/$format" >/dev/null 2>&1 ||
    fail "problem-package.sh --format $format failed"
  problem=$dest/$format/colouredgraph
  parts=(config data submissions validators)
  if [ -n "$latex_ok" ]; then
    # The whole output first: grep -q stops reading at its match.
    statement=$("$verify" "$problem" -p statement 2>&1 || true)
    if grep -q "No module named 'plasTeX" <<<"$statement"; then
      echo "note: the statement part is left out: verifyproblem's python3 has no plasTeX"
    else
      parts+=(statement)
    fi
  else
    echo "$latex_note"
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
