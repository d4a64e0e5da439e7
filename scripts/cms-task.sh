#!/usr/bin/env bash
# Builds the task folder CMS imports, in the format of its "italy_yaml"
# loader:
#   scripts/cms-task.sh DEST
#   cmsImportTask DEST/colouredgraph
# DEST/colouredgraph/ holds task.yaml; input/ and output/, the two samples and
# then testgen's nine tests from testgen/default-sizes.txt (CR LF turned into
# LF, as in the problem package); check/checker, the static checker-cms as the
# Batch task's comparator; statement/statement.pdf, made by pdflatex from
# package/problem.en.tex with the limits and the samples; att/, the samples
# for the contestants to download. It installs what it needs and the machine
# lacks (Debian's texlive-latex-base for pdflatex). The limits are the
# problem package's: the memory of package/problem.yaml, the time of
# package/.timelimit (1 second without one). A contestant's best submission
# counts, and every submission's score shows. TESTGEN=PATH and
# CHECKER_CMS=PATH take those programs instead of building them; each is
# checked to be what it claims first. The folder is built in a private one
# in DEST and moved into place whole: a DEST that is a link or another
# user's, and a colouredgraph in it that is, are refused before any work.
set -euo pipefail
kit_synopsis="scripts/cms-task.sh DEST   (makes DEST/colouredgraph/ for cmsImportTask)"
# shellcheck source=lib/cli.sh
. "$(dirname "$0")/lib/cli.sh"
# shellcheck source=lib/packaging.sh
. "$(dirname "$0")/lib/packaging.sh"
kit_options "$@"
package_arguments "$@"
kit=$kit_top
testgen=$(kit_program TESTGEN)
checker=$(kit_program CHECKER_CMS)
[ -z "$testgen" ] || package_testgen "$testgen"
[ -z "$checker" ] || package_checker_cms "$checker"
dest=$(package_dest "$1")
package_check_parts "$dest" colouredgraph/
if [ -z "$testgen" ] || [ -z "$checker" ]; then
  "$kit/scripts/install-deps.sh" package build
  kit_build release testgen checker-cms
  testgen=${testgen:-$kit/build/release/testgen/testgen}
  checker=${checker:-$kit/build/release/checker/checker-cms}
else
  "$kit/scripts/install-deps.sh" package
fi
# CMS runs the checker in its sandbox, where a static program needs nothing.
# grep reads to the end: -q would stop early, and pipefail take readelf's
# broken pipe for a failure.
if readelf -l "$checker" 2>/dev/null | grep 'program interpreter' >/dev/null; then
  echo "cms-task.sh: warning: $checker is not linked statically (KIT_STATIC=OFF?)" >&2
fi

package_limits
memory=$package_memory
time_limit=$package_time_limit

package_stage "$dest"
task=$package_stage/colouredgraph
mkdir -p "$task"/{input,output,check,att}
work=$package_stage/work
mkdir "$work"

# The tests in CMS's order: input0 and input1 the samples, then x_1 ... x_9.
package_tests "$testgen" "$work"
for i in "${!package_tests[@]}"; do
  package_lf "${package_tests[$i]}.tst" "$task/input/input$i.txt"
  package_lf "${package_tests[$i]}.ans" "$task/output/output$i.txt"
done
for i in 0 1; do
  cp "$task/input/input$i.txt" "$task/att/sample$((i + 1))_input.txt"
  cp "$task/output/output$i.txt" "$task/att/sample$((i + 1))_output.txt"
done
install -m 755 "$checker" "$task/check/checker"

cat > "$task/task.yaml" <<YAML
# The coloured graph as a CMS Batch task (cmsImportTask, italy_yaml loader).
name: colouredgraph
title: Coloured Graph
primary_language: en
# Standard input and output, as under DOMjudge and Kattis.
infile: ""
outfile: ""
# seconds, and MiB
time_limit: $time_limit
memory_limit: $memory
n_input: 11
# Every testcase public: a contestant sees each submission's score, and the
# outcome of each test up to the first one failed in its group, the
# samples' among them, as ICPC shows a verdict. With the samples alone
# public, worth 0 points, and no tokens, a score would show as N/A.
public_testcases: all
feedback_level: restricted
# The samples count for nothing; the nine tests score as one verdict, as in
# the problem package: all accepted, or none of the 100 points.
score_type: GroupMin
score_type_parameters: [[0, 2], [100, 9]]
token_mode: disabled
# The best submission counts. Without it CMS takes the best tokened one or
# the last, and with no tokens a solve followed by a wrong submission is 0.
score_mode: max
YAML

mkdir "$task/statement" "$work/tex"
cp "$kit/package/problem.en.tex" "$task"/att/sample*.txt "$work/tex/"
cat > "$work/tex/statement.tex" <<'TEX'
\documentclass[a4paper,11pt]{article}
\usepackage[T1]{fontenc}
\usepackage{lmodern}
\usepackage{verbatim}
\usepackage[margin=25mm]{geometry}
\pagestyle{empty}
\newcommand{\problemname}[1]{\begin{center}\LARGE\bfseries #1\end{center}}
\newcommand{\sample}[1]{%
  \subsection*{Sample #1}
  \begin{minipage}[t]{0.48\textwidth}Input\verbatiminput{sample#1_input.txt}\end{minipage}\hfill
  \begin{minipage}[t]{0.48\textwidth}Output\verbatiminput{sample#1_output.txt}\end{minipage}}
\begin{document}
\input{problem.en.tex}
\section*{Limits}
\input{limits.tex}
\section*{Samples}
\sample{1}
\sample{2}
\end{document}
TEX
printf 'Time: %s s. Memory: %s MiB. Read standard input, write standard output.\n' \
  "$time_limit" "$memory" > "$work/tex/limits.tex"
if ! (cd "$work/tex" && pdflatex -interaction=nonstopmode -halt-on-error statement.tex \
  > pdflatex.log 2>&1); then
  tail -n 20 "$work/tex/pdflatex.log" >&2
  echo "cms-task.sh: pdflatex failed on the statement" >&2
  exit 1
fi
cp "$work/tex/statement.pdf" "$task/statement/statement.pdf"
package_place "$dest" colouredgraph/
echo "$dest/colouredgraph"
