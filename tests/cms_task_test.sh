#!/usr/bin/env bash
# The CMS task folder of scripts/cms-task.sh.
#   cms_task_test.sh shape KIT_DIR TESTGEN CHECKER_CMS
# checks the folder itself, with no CMS: its files, the tests' bytes, the
# task.yaml, the checker. Skipped, status 77, without pdflatex, which the
# script needs (scripts/install-deps.sh package installs it).
#   cms_task_test.sh cms KIT_DIR TESTGEN CHECKER_CMS
# loads the folder with the italy_yaml loader of the CMS checkouts that
# CMS_SOURCE and CMS_151_SOURCE name (tests/cms_env.sh), as cmsImportTask
# does, and checks the task CMS builds of it; skipped, status 77, without one.
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: cms_task_test.sh shape|cms KIT_DIR TESTGEN CHECKER_CMS" >&2
  exit 2
fi
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
mode=$1 kit=$2 testgen=$(absolute "$3") checker=$(absolute "$4")
if ! command -v pdflatex > /dev/null; then
  echo "skipped: no pdflatex, which cms-task.sh needs (scripts/install-deps.sh package)"
  exit 77
fi
if [ "$mode" = cms ]; then
  # shellcheck source=tests/cms_env.sh
  source "$kit/tests/cms_env.sh"
  cms_find_checkouts
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

build() {
  if ! TESTGEN=$testgen CHECKER_CMS=$checker "$kit/scripts/cms-task.sh" "$work/dest" \
    > "$work/out" 2> "$work/err"; then
    cat "$work/err"
    fail "cms-task.sh failed"
  fi
}
build
task=$work/dest/colouredgraph
# The problem package's limits: memory in MiB, time in seconds (1 without a
# .timelimit).
memory=$(sed -n 's/^  memory: *//p' "$kit/package/problem.yaml")
time_limit=$(cat "$kit/package/.timelimit" 2> /dev/null || echo 1)
[ "$(cat "$work/out")" = "$task" ] || fail "cms-task.sh did not name the folder: $(cat "$work/out")"

if [ "$mode" = cms ]; then
  python=$(cms_python "$work")
  status=0
  for checkout in "${cms_checkouts[@]}"; do
    # A copy each: the loader leaves its marks in the folder.
    mkdir "$work/loaded"
    cp -a "$task" "$work/loaded/"
    (cd "$work" && cms_run "$python" "$checkout" task "$work/loaded/colouredgraph" "$time_limit" \
      "$memory") 2> "$work/cms.log" || { status=1; tail -n 20 "$work/cms.log"; }
    rm -rf "$work/loaded"
  done
  exit $status
fi

# Usage.
"$kit/scripts/cms-task.sh" --help | grep '^usage: scripts/cms-task.sh DEST' >/dev/null || fail "--help"
for arguments in "" "a b" "--bogus"; do
  # shellcheck disable=SC2086  # the words are the arguments
  if "$kit/scripts/cms-task.sh" $arguments > /dev/null 2>&1; then status=0; else status=$?; fi
  [ $status -eq 2 ] || fail "cms-task.sh $arguments exited $status, not 2"
done

# A second build over the first leaves nothing of it behind.
touch "$task/input/input11.txt" "$task/stale"
build

# The files, exactly.
expected=(task.yaml check/checker)
for i in 0 1 2 3 4 5 6 7 8 9 10; do expected+=("input/input$i.txt" "output/output$i.txt"); done
for n in 1 2; do expected+=("att/sample${n}_input.txt" "att/sample${n}_output.txt"); done
expected+=(statement/statement.pdf)
[ "$(head -c 5 "$task/statement/statement.pdf")" = "%PDF-" ] || fail "the statement is no PDF"
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$task" && find . -type f | sed 's|^\./||' |
  sort) || fail "the folder's files"

# The tests: the samples, then testgen's nine, with LF line ends.
(cd "$work" && "$testgen" < "$kit/testgen/default-sizes.txt" > /dev/null)
mkdir "$work/five"
(cd "$work/five" && echo 5 | "$testgen" > /dev/null)
sources=("$kit/examples/x_3" "$work/five/x_1")
for n in 1 2 3 4 5 6 7 8 9; do sources+=("$work/x_$n"); done
for i in "${!sources[@]}"; do
  tr -d '\r' < "${sources[$i]}.tst" | cmp -s - "$task/input/input$i.txt" || fail "input$i.txt"
  tr -d '\r' < "${sources[$i]}.ans" | cmp -s - "$task/output/output$i.txt" || fail "output$i.txt"
done
! grep -rl $'\r' "$task/input" "$task/output" "$task/att" || fail "a CR left in the tests"
for n in 1 2; do
  cmp -s "$task/input/input$((n - 1)).txt" "$task/att/sample${n}_input.txt" || fail "sample $n"
  cmp -s "$task/output/output$((n - 1)).txt" "$task/att/sample${n}_output.txt" || fail "sample $n"
done

# The checker: static, and the CMS protocol.
[ -x "$task/check/checker" ] || fail "check/checker is not executable"
! readelf -l "$task/check/checker" | grep 'program interpreter' >/dev/null || fail "checker not static"
(cd "$task" && check/checker input/input2.txt output/output2.txt output/output2.txt) \
  > "$work/score" 2> /dev/null || fail "the checker exited $?"
[ "$(cat "$work/score")" = "1.0" ] || fail "the jury's answer scored $(cat "$work/score")"

# task.yaml, as YAML.
python3 - "$task/task.yaml" "$time_limit" "$memory" << 'PY' || fail "task.yaml"
import sys
import yaml
with open(sys.argv[1], encoding="utf-8") as f:
    conf = yaml.safe_load(f)
expected = {
    "name": "colouredgraph", "title": "Coloured Graph", "primary_language": "en",
    "infile": "", "outfile": "",
    "time_limit": float(sys.argv[2]), "memory_limit": int(sys.argv[3]), "n_input": 11,
    "public_testcases": "all", "feedback_level": "restricted", "score_type": "GroupMin",
    "score_type_parameters": [[0, 2], [100, 9]], "token_mode": "disabled",
    "score_mode": "max",
}
if conf != expected:
    sys.exit("task.yaml is %r" % conf)
PY
echo "the CMS task folder is whole"
