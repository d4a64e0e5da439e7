#!/usr/bin/env bash
# The problem package in each format scripts/problem-package.sh --format
# builds, checked for its layout without any contest system's code:
# - --format legacy is the package the script builds by default;
# - each newer format's problem.yaml: its problem_format_version, pass-fail,
#   the legacy name as the English one, the same uuid, limits (the time
#   limit that .timelimit gives DOMjudge) and no validation: key;
# - its folders: the statement's .tex alone under statement/, the output
#   validator a program in output_validator/ (2023-07-draft) or that folder
#   itself (2025-09), no .timelimit and none of the legacy folders;
# - the parts each has a place for: input_visualizer/, the brute force under
#   submissions/brute_force/, submissions.yaml naming submissions that
#   exist; in 2025-09 data/invalid_input/ and answer_validators/;
# - those programs built with their own build and plain g++, and at work:
#   the input validator rejects every invalid input (43, the reason on
#   standard error) and takes every test (42); the answer validator takes
#   every answer (42), and rejects a wrong count and a CR LF answer (43);
#   the output validator accepts a sample's answer; the visualiser writes
#   testcase.svg in its working folder.
#   problem_package_formats_test.sh KIT_DIR TESTGEN
set -euo pipefail
kit=$1
testgen=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
status() { set +e; "$@"; echo $?; set -e; }

build() {  # build NAME [--format FORMAT]: the package in $dest/NAME
  TESTGEN=$testgen "$kit/scripts/problem-package.sh" "${@:2}" "$dest/$1" >/dev/null 2>"$dest/$1.err" ||
    { cat "$dest/$1.err"; fail "problem-package.sh ${*:2} failed"; }
}
build default
build legacy --format legacy
# The PDF, where there is one, holds the time it was made.
diff -r -x problem.pdf "$dest/default/colouredgraph" "$dest/legacy/colouredgraph" ||
  fail "--format legacy is not the default package"
[ "$(cd "$dest/default/colouredgraph" && find . | sort)" = \
  "$(cd "$dest/legacy/colouredgraph" && find . | sort)" ] || fail "--format legacy holds other files"
legacy=$dest/legacy/colouredgraph

for format in 2023-07-draft 2025-09; do
  build "$format" --format "$format"
  problem=$dest/$format/colouredgraph
  [ -f "$dest/$format/colouredgraph.zip" ] || fail "$format: no zip"
  python3 - "$problem/problem.yaml" "$legacy/problem.yaml" "$legacy/.timelimit" "$format" <<'EOF' ||
import sys, yaml
new = yaml.safe_load(open(sys.argv[1], encoding="utf-8"))
old = yaml.safe_load(open(sys.argv[2], encoding="utf-8"))
limit = float(open(sys.argv[3]).read())
want = {
    "problem_format_version": sys.argv[4],
    "type": "pass-fail",
    "name": {"en": old["name"]},
    "uuid": old["uuid"],
    "source": old["source"],
    "license": old["license"],
    "rights_owner": old["rights_owner"],
    "limits": {"time_limit": limit, "memory": old["limits"]["memory"], "output": old["limits"]["output"]},
}
if new != want:
    print(f"problem.yaml is {new}, not {want}")
    sys.exit(1)
EOF
    fail "$format: problem.yaml"

  [ "$(ls "$problem/statement")" = problem.en.tex ] || fail "$format: statement/ holds $(ls "$problem/statement")"
  cmp -s "$problem/statement/problem.en.tex" "$kit/package/problem.en.tex" || fail "$format: problem.en.tex"
  for absent in problem_statement output_validators .timelimit; do
    [ ! -e "$problem/$absent" ] || fail "$format holds $absent"
  done
  if [ "$format" = 2023-07-draft ]; then
    validator=$problem/output_validator/checker
    [ "$(ls "$problem/output_validator")" = checker ] || fail "$format: output_validator/ is not one program"
    [ ! -e "$problem/data/invalid_input" ] || fail "$format: problemtools takes no data/invalid_input/"
    [ ! -e "$problem/answer_validators" ] || fail "$format: answer_validators/"
  else
    validator=$problem/output_validator
  fi
  [ -x "$validator/build" ] || fail "$format: no output validator's build in $validator"
  diff -r "$validator" "$legacy/output_validators/checker" >/dev/null ||
    fail "$format: not the legacy package's output validator"
  for tests in sample secret; do
    diff -r "$problem/data/$tests" "$legacy/data/$tests" || fail "$format: not the legacy package's tests"
  done
  for submission in accepted/reference.cc wrong_answer/wrong_example.cc \
    time_limit_exceeded/slow_example.cc; do
    cmp -s "$problem/submissions/$submission" "$legacy/submissions/$submission" ||
      fail "$format: submissions/$submission"
  done
  [ -f "$problem/submissions/brute_force/every_subset.cc" ] || fail "$format: no brute force"
  python3 - "$problem/submissions" <<'EOF' || fail "$format: submissions.yaml"
import os, sys, yaml
folder = sys.argv[1]
entries = yaml.safe_load(open(os.path.join(folder, "submissions.yaml"), encoding="utf-8"))
present = {os.path.relpath(os.path.join(d, f), folder) for d, _, fs in os.walk(folder) for f in fs}
present.discard("submissions.yaml")
if set(entries) != present:
    print(f"submissions.yaml names {sorted(entries)}, the package holds {sorted(present)}")
    sys.exit(1)
EOF

  # Its programs, each built in a copy by its own build.
  copy=$dest/$format-built
  cp -r "$problem" "$copy"
  validator=$copy/${validator#"$problem"/}
  for program in "$copy/input_validators/validate" "$validator" "$copy/input_visualizer" \
    "$copy/answer_validators/answer"; do
    [ -d "$program" ] || continue
    (cd "$program" && ./build >"$dest/build.log" 2>&1) || { cat "$dest/build.log"; fail "$program: build"; }
    [ -x "$program/run" ] || fail "$program: no run"
  done
  for test in "$copy"/data/sample/*.in "$copy"/data/secret/*.in; do
    [ "$(status "$copy/input_validators/validate/run" < "$test" 2>"$dest/err")" = 42 ] ||
      fail "$format: the input validator rejected $test: $(cat "$dest/err")"
  done
  sample=$copy/data/sample/2
  mkdir "$dest/$format-feedback"
  cp "$sample.ans" "$dest/right.out"
  [ "$(status "$validator/run" "$sample.in" "$sample.ans" "$dest/$format-feedback/" < "$dest/right.out")" = 42 ] ||
    fail "$format: the output validator rejected sample 2's answer"
  mkdir "$dest/$format-picture"
  (cd "$dest/$format-picture" && "$copy/input_visualizer/run" "$sample.in" "$sample.ans") ||
    fail "$format: the visualiser failed"
  grep -q '<svg' "$dest/$format-picture/testcase.svg" || fail "$format: no SVG picture in testcase.svg"
done

problem=$dest/2025-09-built
[ "$(cd "$problem/data/invalid_input" && ls)" = "$(printf '%s\n' asymmetric.in crlf.in missing_colour.in n_101.in)" ] ||
  fail "2025-09: data/invalid_input/ holds $(ls "$problem/data/invalid_input")"
for test in "$problem"/data/invalid_input/*.in; do
  [ ! -e "${test%.in}.ans" ] || fail "$test has an answer"
  [ "$(status "$problem/input_validators/validate/run" < "$test" 2>"$dest/err")" = 43 ] ||
    fail "the input validator took $test"
  [ -s "$dest/err" ] || fail "no reason for rejecting $test"
done
grep -q 'found CR' < <("$problem/input_validators/validate/run" < "$problem/data/invalid_input/crlf.in" 2>&1) ||
  fail "crlf.in is not refused for its CR"
grep -q 'more than 100' < <("$problem/input_validators/validate/run" < "$problem/data/invalid_input/n_101.in" 2>&1) ||
  fail "n_101.in is not refused for its size"
answer=$problem/answer_validators/answer/run
for test in "$problem"/data/sample/*.in "$problem"/data/secret/*.in; do
  [ "$(status "$answer" "$test" < "${test%.in}.ans" 2>"$dest/err")" = 42 ] ||
    fail "the answer validator rejected ${test%.in}.ans: $(cat "$dest/err")"
done
echo 2 > "$dest/wrong.ans"  # sample 1 has one such edge
[ "$(status "$answer" "$problem/data/sample/1.in" < "$dest/wrong.ans" 2>"$dest/err")" = 43 ] ||
  fail "the answer validator took a wrong count"
grep -q 'the answer is 2, but the test has 1' "$dest/err" || fail "no reason for a wrong count: $(cat "$dest/err")"
printf '1\r\n' > "$dest/crlf.ans"
[ "$(status "$answer" "$problem/data/sample/1.in" < "$dest/crlf.ans" 2>"$dest/err")" = 43 ] ||
  fail "the answer validator took a CR LF answer"
# A relative path to the test, from the caller's folder.
[ "$(cd "$problem" && status "$answer" data/sample/1.in < data/sample/1.ans)" = 42 ] ||
  fail "the answer validator did not find a test named relative to its caller's folder"
echo "the packages of every format: their layouts, parts and programs as expected"
