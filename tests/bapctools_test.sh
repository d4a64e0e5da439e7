#!/usr/bin/env bash
# The problem package as BAPCtools takes it: built by
# scripts/problem-package.sh --format 2025-09, then checked by BAPCtools' bt
# in the problem's folder:
# - bt validate: every input through the input validator, every answer
#   through the answer and output validators, every data/invalid_input/
#   case rejected, and BAPCtools' own junk inputs and outputs rejected;
# - bt run -aa: every submission on every test, each within the verdicts
#   its folder and submissions/submissions.yaml permit.
# Each must exit 0. bt exits 1 on any warning, and a bt whose sanity checks
# of test files run warns of each of our inputs that it "contains
# consecutive whitespace characters": the format puts a space after every
# matrix cell and colour, so a line ends in a space. Where bt fails, every
# warning it gave must be that one, and bt must then pass with those checks
# left out (--no-test-case-sanity-checks).
#   bapctools_test.sh KIT_DIR TESTGEN
#
# It runs where BAPCTOOLS names bt (BAPCtools' bin/tools.py, or a script
# that runs it), and is skipped (status 77) otherwise. BAPCtools is Python:
# with Debian's python3 it needs python3-yaml, python3-ruamel.yaml,
# python3-colorama, python3-dateutil and python3-typing-extensions (for
# typing_extensions.TypeIs, which Debian 12's 4.4 lacks, a module of that
# name that adds it), stand-ins for the modules it imports at its top but
# these checks never call (vermin), and pypy3 for its Python submissions'
# language. Its state (~/.config/bapctools, the uuids of the problems it
# has seen) and work folders are kept in this test's own temporary folder.
set -euo pipefail
kit=$1
bt=${BAPCTOOLS:-}
if [ -z "$bt" ]; then
  echo "skipped: BAPCtools is not installed (set BAPCTOOLS to its bt)"
  exit 77
fi
[ -x "$bt" ] || { echo "FAILED: BAPCTOOLS=$bt is no executable file"; exit 1; }
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
TESTGEN=$2 "$kit/scripts/problem-package.sh" --format 2025-09 "$dest/package" >/dev/null 2>&1 ||
  fail "problem-package.sh --format 2025-09 failed"
mkdir "$dest/config" "$dest/tmp"
export XDG_CONFIG_HOME=$dest/config TMPDIR=$dest/tmp
whitespace='Input contains consecutive whitespace characters but was accepted!'

run_bt() {  # run_bt NAME ARGUMENTS...: bt in the problem's folder, its output in $dest/NAME.log
  local log=$dest/$1.log
  shift
  set +e
  (cd "$dest/package/colouredgraph" && "$bt" "$@" --no-bar) >"$log" 2>&1
  local code=$?
  set -e
  # Without its colours, for the reader and for grep.
  sed 's/\x1b\[[0-9;]*[A-Za-z]//g' "$log" | tee "$log.text"
  return $code
}
for command in validate run; do
  arguments=("$command")
  [ "$command" = validate ] || arguments+=(-aa)
  run_bt "$command" "${arguments[@]}" && continue
  others=$(grep 'but was accepted!' "$dest/$command.log.text" | grep -vF "$whitespace" || true)
  if [ -n "$others" ] || ! grep -qF "$whitespace" "$dest/$command.log.text"; then
    fail "bt ${arguments[*]} failed"
  fi
  echo "note: bt ${arguments[*]} warned of the inputs' whitespace alone; again without that check"
  run_bt "$command-unchecked" "${arguments[@]}" --no-test-case-sanity-checks ||
    fail "bt ${arguments[*]} --no-test-case-sanity-checks failed"
done
# Every submission was judged.
for submission in accepted/reference.cc wrong_answer/wrong_example.cc \
  time_limit_exceeded/slow_example.cc brute_force/every_subset.cc; do
  grep -hq "^$submission: " "$dest"/run*.log.text || fail "bt run did not judge $submission"
done
echo "bt validate and bt run: the package as BAPCtools wants it"
