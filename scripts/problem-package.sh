#!/usr/bin/env bash
# Builds the problem package that DOMjudge, Kattis and BAPCtools import:
#   scripts/problem-package.sh [--format FORMAT] DEST
# makes DEST/colouredgraph/ and DEST/colouredgraph.zip (problem.yaml at the
# zip's top) in FORMAT: legacy (the default), the long-standing format that
# DOMjudge 9 imports and problemtools checks; 2023-07-draft, the newer one
# problemtools master checks; or 2025-09, the one BAPCtools master reads
# (scripts/lib/package-layout.sh says what each holds). The tests are
# testgen's nine from testgen/default-sizes.txt and two samples, with CR LF
# turned into LF and nothing else changed; the validators and submissions
# are the kit's own sources, built on the judge host by plain g++. Beside
# the legacy format it holds what DOMjudge reads instead: the time limit in
# .timelimit, and the statement as a PDF and as HTML, each with the limits
# and the samples. It installs what it needs and the machine lacks
# (python3, Debian's texlive-latex-base for pdflatex). TESTGEN=PATH takes
# that testgen instead of building one. The package is built in a private
# folder in DEST and moved into place whole: a DEST that is a link or
# another user's, and a colouredgraph or colouredgraph.zip in it that is a
# link or another user's, are refused before any work.
set -euo pipefail
kit_synopsis="scripts/problem-package.sh [--format legacy|2023-07-draft|2025-09] DEST   (makes DEST/colouredgraph/ and DEST/colouredgraph.zip)"
# shellcheck source=lib/cli.sh
. "$(dirname "$0")/lib/cli.sh"
# shellcheck source=lib/packaging.sh
. "$(dirname "$0")/lib/packaging.sh"
# shellcheck source=lib/package-layout.sh
. "$(dirname "$0")/lib/package-layout.sh"
layout_options "$@"
kit_options "${layout_arguments[@]}"
package_arguments "${layout_arguments[@]}"
layout_choose
set -- "${layout_arguments[@]}"
kit=$kit_top
# Before the cd below: a relative path is the caller's.
testgen=$(kit_program TESTGEN)
[ -z "$testgen" ] || package_testgen "$testgen"
dest=$(package_dest "$1")
package_check_parts "$dest" colouredgraph/ colouredgraph.zip
cd "$kit"  # the sources below are named from the kit's top
# python3 makes the zip and the statement, pdflatex its PDF.
if [ -z "$testgen" ]; then
  "$kit/scripts/install-deps.sh" package build
  kit_build release testgen
  testgen=$kit/build/release/testgen/testgen
else
  "$kit/scripts/install-deps.sh" package
fi
package_limits
package_stage "$dest"
problem=$package_stage/colouredgraph

die() { echo "problem-package.sh: $*" >&2; exit 1; }

mkdir -p "$problem"/{"$layout_statement",data/sample,data/secret,input_validators}
mkdir -p "$problem"/submissions/{accepted,wrong_answer,time_limit_exceeded}
layout_problem_yaml "$kit/package" "$problem"
cp "$kit/package/problem.en.tex" "$problem/$layout_statement/"
# The time limit in seconds, for DOMjudge, which reads it from .timelimit
# (else 10 seconds). problemtools, and so Kattis, compute theirs from the
# slowest accepted submission, max(1, round(5 times its time)): the
# reference answers in a few milliseconds, which gives the same 1 second;
# the slow example needs far more than the 2 or 3 seconds they let it run.
# The newer formats say it in problem.yaml.
! layout_has timelimit_file || cp "$kit/package/.timelimit" "$problem/.timelimit"

work=$package_stage/work
mkdir "$work"
package_tests "$testgen" "$work"
for i in 0 1; do
  package_lf "${package_tests[$i]}.tst" "$problem/data/sample/$((i + 1)).in"
  package_lf "${package_tests[$i]}.ans" "$problem/data/sample/$((i + 1)).ans"
done
for n in 1 2 3 4 5 6 7 8 9; do
  package_lf "${package_tests[$((n + 1))]}.tst" "$problem/data/secret/x_$n.in"
  package_lf "${package_tests[$((n + 1))]}.ans" "$problem/data/secret/x_$n.ans"
done
! layout_has invalid_input ||
  layout_invalid_inputs "$problem/data/sample/2.in" "$problem/data/invalid_input"

# A program as one flat folder of sources and its build. DOMjudge stores an
# output validator's files under their base names alone, losing subfolders,
# so every source goes in under its path with each / turned into _, and its
# includes of the others are rewritten to those names; problemtools builds
# the same folder. The kit's own tree keeps its folders.
flat_program() {  # flat_program FOLDER BUILD SOURCE... (paths from the current folder)
  local folder=$1 build=$2 source name included file
  shift 2
  mkdir -p "$folder"
  local -A from=()
  local rewrite=()
  for source in "$@"; do
    [ -f "$source" ] || die "no source $source"
    name=${source//\//_}
    [ -z "${from[$name]:-}" ] || die "$source and ${from[$name]} would both be $name"
    from[$name]=$source
    rewrite+=(-e "s|^#include \"${source//./\\.}\"|#include \"$name\"|")
  done
  for source in "$@"; do
    sed "${rewrite[@]}" "$source" > "$folder/${source//\//_}"
  done
  # Every include of a file of the kit must now name one beside it.
  for file in "$folder"/*; do
    while IFS= read -r included; do
      [ -n "${from[$included]:-}" ] ||
        die "${from[$(basename "$file")]} includes \"$included\", which the package's $(basename "$folder") lacks"
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done
  install -m 755 "$kit/package/$build" "$folder/build"
}
# Every header and source of the libraries under the programs: the build
# links them as an archive, so that the program takes what it uses alone.
# The judge's running of programs (platform_runner in
# platform/posix/CMakeLists.txt, and the sandbox/ it runs them in) is no part
# of a validator, and needs newer system headers than a judge host may have:
# its sources and headers stay out.
runner_only=" $(sed -n '/^kit_library(platform_runner /,/)/p' platform/posix/CMakeLists.txt |
  { grep -o '[a-z_]*\.cc' || true; } | sed 's/\.cc$//' | tr '\n' ' ')"
[[ $runner_only == *posix_process_runner* ]] ||
  die "no runner sources in platform/posix/CMakeLists.txt"
library=()
for source in checklib/* pcscreen/* text/* platform/* platform/posix/*; do
  [[ $source == *.h || $source == *.cc ]] || continue
  stem=$(basename "$source")
  [[ $source == platform/posix/* && $runner_only == *" ${stem%.*} "* ]] && continue
  library+=("$source")
done
# The validator's sources, its command line's answers (cli/) among them,
# with the version header CMake would generate.
version=$(kit_version)
stage=$work/stage
mkdir -p "$stage/kit"
cp --parents problem/problem_facts.h problem/test_format.h problem/test_format.cc \
  validator/test_reading.h validator/test_reading.cc validator/main.cc cli/*.h cli/*.cc \
  visualiser/*.h visualiser/*.cc "${library[@]}" "$stage/"
sed "s/@PROJECT_VERSION@/$version/" cmake/version.h.in > "$stage/kit/version.h"
validator_sources=(problem/problem_facts.h problem/test_format.h problem/test_format.cc
  validator/test_reading.h validator/test_reading.cc validator/main.cc)
(cd "$stage" && flat_program "$problem/input_validators/validate" input_validator_build \
  "${validator_sources[@]}" cli/*.h cli/*.cc kit/version.h "${library[@]}")
if layout_has answer_validators; then
  # The validator once more, asked whether each answer is its test's.
  (cd "$stage" && flat_program "$problem/answer_validators/answer" answer_validator_build \
    "${validator_sources[@]}" cli/*.h cli/*.cc kit/version.h "${library[@]}")
  install -m 755 "$kit/package/input_validator_build" "$problem/answer_validators/answer/validator_build"
fi
if layout_has newer_parts; then
  (cd "$stage" && flat_program "$problem/input_visualizer" input_visualizer_build \
    "${validator_sources[@]}" visualiser/*.h visualiser/*.cc cli/*.h cli/*.cc kit/version.h \
    "${library[@]}")
fi
flat_program "$problem/$layout_output_validator" output_validator_build \
  checker/integer_check.h checker/integer_check.cc checker/icpc_main.cc "${library[@]}"

# A solution as the one source file a contestant would submit: the kit's
# headers and sources in order, their own includes of each other dropped.
single_file() {  # single_file OUT SOURCE...
  local out=$1
  shift
  for source in "$@"; do
    grep -v -e '^#include "' -e '^#pragma once' "$kit/$source"
  done > "$out"
}
solution_core=(checklib/parse_integer.h checklib/parse_integer.cc problem/problem_facts.h
  solution/count_edges.h solution/count_edges.cc)
single_file "$problem/submissions/accepted/reference.cc" "${solution_core[@]}" solution/main.cc
single_file "$problem/submissions/wrong_answer/wrong_example.cc" "${solution_core[@]}" \
  solution/wrong_example.cc
single_file "$problem/submissions/time_limit_exceeded/slow_example.cc" "${solution_core[@]}" \
  solution/slow_example.cc
if layout_has newer_parts; then
  mkdir "$problem/submissions/brute_force"
  single_file "$problem/submissions/brute_force/every_subset.cc" "${solution_core[@]}" \
    solution/every_subset.cc
  cp "$kit/package/submissions.yaml" "$problem/submissions/"
fi

# The statement as DOMjudge shows it: it reads problem_statement/problem.pdf,
# else problem.html, and ignores the .tex; its API serves the PDF alone.
# The newer formats take the .tex alone.
if layout_has statement_shown; then
  limits=(--time-limit "$package_time_limit" --memory-limit "$package_memory")
  python3 "$kit/package/statement.py" "${limits[@]}" html "$kit/package/problem.en.tex" \
    "$problem/data/sample" "$problem/problem_statement/problem.html" ||
    die "the statement's HTML failed"
  mkdir "$work/pdf"
  python3 "$kit/package/statement.py" "${limits[@]}" latex "$kit/package/problem.en.tex" \
    "$problem/data/sample" "$work/pdf/problem.tex" || die "the statement's LaTeX failed"
  if ! (cd "$work/pdf" &&
    pdflatex -interaction=nonstopmode -halt-on-error -no-shell-escape problem.tex >/dev/null); then
    grep -A3 '^!' "$work/pdf/problem.log" >&2 || true
    die "pdflatex could not make the statement's PDF"
  fi
  cp "$work/pdf/problem.pdf" "$problem/problem_statement/problem.pdf"
fi

(cd "$problem" && shopt -s dotglob && python3 -m zipfile -c "$package_stage/colouredgraph.zip" ./*)
package_place "$dest" colouredgraph/ colouredgraph.zip
echo "$dest/colouredgraph"
echo "$dest/colouredgraph.zip"
