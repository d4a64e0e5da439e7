#!/usr/bin/env bash
# The problem package as Kattis takes it: built by scripts/problem-package.sh,
# then checked by problemtools' verifyproblem, which must report no error and
# no warning (it also runs every submission and throws junk at both
# validators), and must set the time limit that .timelimit gives DOMjudge.
# Where LaTeX can load what problemtools' problemset class loads (the
# Cyrillic encoding OT2 among it), the statement part runs too. Skipped, with status 77, where verifyproblem is not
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
  parts+=(statement)
else
  echo "note: the statement part is left out: $engine cannot load what problemtools' class loads" \
    "($(grep -m 1 '^!' "$probe/probe.log" 2> /dev/null || echo "no $engine"))"
fi
"$verify" "$problem" -p "${parts[@]}" 2>&1 | tee "$dest/verify.log"
grep -q 'tested: 0 errors, 0 warnings' "$dest/verify.log" || fail "verifyproblem was not clean"
[ -f "$problem/.timelimit" ] || fail "no .timelimit"
limit=$(sed -n 's/.*setting timelim to \([0-9.]*\) secs.*/\1/p' "$dest/verify.log")
[ "$limit" = "$(tr -d '[:space:]' < "$problem/.timelimit")" ] ||
  fail "verifyproblem sets the time limit to ${limit:-nothing}, .timelimit says $(cat "$problem/.timelimit")"
