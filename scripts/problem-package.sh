#!/usr/bin/env bash
# Builds the problem package that DOMjudge and Kattis import, in the
# long-standing format problemtools checks:
#   scripts/problem-package.sh DEST
# makes DEST/colouredgraph/ and DEST/colouredgraph.zip (problem.yaml at the
# zip's top). The tests are testgen's nine from testgen/default-sizes.txt and
# two samples, with CR LF turned into LF and nothing else changed; the
# validators and submissions are the kit's own sources, built on the judge
# host by plain g++. TESTGEN=PATH takes that testgen instead of building one.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: scripts/problem-package.sh DEST" >&2; exit 2; }
kit=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
dest=$(cd "$1" && pwd)
problem=$dest/colouredgraph
cd "$kit"  # the sources below are named from the kit's top
testgen=${TESTGEN:+$(cd "$(dirname "$TESTGEN")" && pwd)/$(basename "$TESTGEN")}
if [ -z "$testgen" ]; then
  "$kit/scripts/install-deps.sh" build
  cmake -S "$kit" -B "$kit/build/release" -DCMAKE_BUILD_TYPE=Release -DKIT_TESTS=OFF >/dev/null
  cmake --build "$kit/build/release" -j "$(nproc)" --target testgen >/dev/null
  testgen=$kit/build/release/testgen/testgen
fi
command -v python3 >/dev/null || { echo "problem-package.sh: python3 makes the zip" >&2; exit 2; }

rm -rf "$problem" "$dest/colouredgraph.zip"
mkdir -p "$problem"/{problem_statement,data/sample,data/secret,input_validators,output_validators}
mkdir -p "$problem"/submissions/{accepted,wrong_answer,time_limit_exceeded}
cp "$kit/package/problem.yaml" "$problem/"
cp "$kit/package/problem.en.tex" "$problem/problem_statement/"

lf() { sed 's/\r$//' "$1" > "$2"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && "$testgen" < "$kit/testgen/default-sizes.txt" > /dev/null)
for n in 1 2 3 4 5 6 7 8 9; do
  lf "$work/x_$n.tst" "$problem/data/secret/x_$n.in"
  lf "$work/x_$n.ans" "$problem/data/secret/x_$n.ans"
done
lf "$kit/examples/x_3.tst" "$problem/data/sample/1.in"
lf "$kit/examples/x_3.ans" "$problem/data/sample/1.ans"
mkdir "$work/five"
(cd "$work/five" && echo 5 | "$testgen" > /dev/null)
lf "$work/five/x_1.tst" "$problem/data/sample/2.in"
lf "$work/five/x_1.ans" "$problem/data/sample/2.ans"

# A program as a folder of sources in the kit's own layout, and its build.
program() {  # program FOLDER BUILD SOURCE...
  local folder=$1 build=$2
  shift 2
  mkdir -p "$folder"
  (cd "$kit" && cp --parents "$@" "$folder/")
  install -m 755 "$kit/package/$build" "$folder/build"
}
platform_sources() {
  ls platform/*.h platform/posix/*.h platform/posix/*.cc | grep -v posix_process_runner
}
program "$problem/input_validators/validate" input_validator_build \
  validator/test_format.h validator/test_format.cc validator/main.cc $(platform_sources)
# The version header CMake would generate.
version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
mkdir -p "$problem/input_validators/validate/kit"
sed "s/@PROJECT_VERSION@/$version/" cmake/version.h.in > "$problem/input_validators/validate/kit/version.h"
program "$problem/output_validators/checker" output_validator_build \
  checklib/*.h checklib/*.cc pcscreen/*.h pcscreen/*.cc checker/integer_check.h \
  checker/integer_check.cc \
  checker/icpc_main.cc $(platform_sources)

# A solution as the one source file a contestant would submit: the kit's
# headers and sources in order, their own includes of each other dropped.
single_file() {  # single_file OUT SOURCE...
  local out=$1
  shift
  for source in "$@"; do
    grep -v -e '^#include "' -e '^#pragma once' "$kit/$source"
  done > "$out"
}
solution_core=(checklib/parse_integer.h checklib/parse_integer.cc solution/count_edges.h
  solution/count_edges.cc)
single_file "$problem/submissions/accepted/reference.cc" "${solution_core[@]}" solution/main.cc
single_file "$problem/submissions/wrong_answer/wrong_example.cc" "${solution_core[@]}" \
  solution/wrong_example.cc
single_file "$problem/submissions/time_limit_exceeded/slow_example.cc" "${solution_core[@]}" \
  solution/slow_example.cc

(cd "$problem" && python3 -m zipfile -c "$dest/colouredgraph.zip" $(ls -A))
echo "$problem"
echo "$dest/colouredgraph.zip"
