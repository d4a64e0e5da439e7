#!/usr/bin/env bash
# The problem package as scripts/problem-package.sh builds it, checked
# without any contest system's code:
# - the data is testgen's, with CR LF turned into LF and nothing else;
# - the zip meets DOMjudge's import (tests/domjudge_import.py): problem.yaml
#   at its top, the time limit in .timelimit, a statement it shows and its
#   API serves (problem_statement/problem.pdf, and problem.html beside it),
#   one output validator whose files keep distinct base names;
# - the HTML statement holds every word of problem.en.tex's text, and the
#   time and memory limits;
# - each validator, stored flat by base name as DOMjudge stores it, builds
#   with its own build and plain g++, and then judges: the checker accepts
#   each sample's answer (42) and rejects a wrong one (43, with a message);
#   the input validator accepts every test (42) and rejects a CR LF copy of
#   each (43, the reason on standard error).
# Skipped, status 77, without python3 and pdflatex, which the script needs
# (scripts/install-deps.sh package installs them).
#   problem_package_contents_test.sh KIT_DIR TESTGEN
set -euo pipefail
kit=$1
for tool in python3 pdflatex; do
  if ! command -v $tool > /dev/null; then
    echo "skipped: no $tool, which problem-package.sh needs (scripts/install-deps.sh package)"
    exit 77
  fi
done
testgen=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
here=$(cd "$(dirname "$0")" && pwd)
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# TESTGEN relative to the caller's folder, as a user types it.
(cd "$(dirname "$testgen")" && TESTGEN=./${testgen##*/} "$kit/scripts/problem-package.sh" "$dest" >/dev/null)
problem=$dest/colouredgraph
zip=$dest/colouredgraph.zip

mkdir "$dest/testgen"
(cd "$dest/testgen" && "$testgen" < "$kit/testgen/default-sizes.txt" >/dev/null)
for n in 1 2 3 4 5 6 7 8 9; do
  tr -d '\r' < "$dest/testgen/x_$n.tst" | cmp -s - "$problem/data/secret/x_$n.in" || fail "x_$n.in"
  tr -d '\r' < "$dest/testgen/x_$n.ans" | cmp -s - "$problem/data/secret/x_$n.ans" || fail "x_$n.ans"
done
! grep -rl $'\r' "$problem/data" || fail "a CR left in the data"

# What DOMjudge's import takes from the zip.
python3 "$here/domjudge_import.py" check "$zip" || fail "DOMjudge's import would not take the zip"
python3 "$here/domjudge_import.py" extract "$zip" "$dest/import" >/dev/null
# shellcheck source=/dev/null
. "$dest/import/import.env"
[ "$TIME_LIMIT" = "$(tr -d '[:space:]' < "$problem/.timelimit")" ] || fail "time limit $TIME_LIMIT"
[ "$MEMORY_KB" = 262144 ] || fail "memory limit $MEMORY_KB KiB"
# The whole listing first: grep -q stops reading at the first match, and the
# listing's writer would die of the broken pipe.
listing=$(python3 -m zipfile -l "$zip")
grep -q '^problem_statement/problem\.html ' <<<"$listing" ||
  fail "no problem_statement/problem.html in the zip"
[ "$STATEMENT" = problem_statement/problem.pdf ] || fail "DOMjudge shows $STATEMENT, not the PDF"
[ "$(head -c 5 "$problem/problem_statement/problem.pdf")" = "%PDF-" ] || fail "problem.pdf"
# The package's validator folders are flat, so that problemtools builds the
# very files DOMjudge stores.
for folder in "$problem"/input_validators/* "$problem"/output_validators/*; do
  [ -z "$(find "$folder" -mindepth 1 -type d)" ] || fail "$folder has subfolders"
done

# Every word of the statement's text is in the HTML.
python3 - "$kit/package/problem.en.tex" "$problem/problem_statement/problem.html" <<'EOF' ||
import html, re, sys
tex = open(sys.argv[1], encoding="utf-8").read()
page = html.unescape(re.sub(r"<[^>]*>", " ", open(sys.argv[2], encoding="utf-8").read()))
text = re.sub(r"\$[^$]*\$|\\[A-Za-z]+\*?", " ", tex)
missing = sorted({w for w in re.findall(r"[A-Za-z]{3,}", text)} - set(re.findall(r"[A-Za-z]+", page)))
if missing:
    print("not in the HTML statement:", " ".join(missing))
    sys.exit(1)
EOF
  fail "the HTML statement lost words of problem.en.tex"
memory=$(sed -n 's/^  memory: *//p' "$kit/package/problem.yaml")
seconds=$(tr -d '[:space:]' < "$problem/.timelimit")
grep -q "Time limit: $seconds second.*Memory limit: $memory MiB" \
  "$problem/problem_statement/problem.html" || fail "the HTML statement states no limits"

# The output validator as DOMjudge stores it: flat, only build and run
# executable. Its build and run, with plain g++.
checker=$dest/import/validator
(cd "$checker" && ./build >"$dest/checker-build.log" 2>&1) ||
  { cat "$dest/checker-build.log"; fail "the output validator's build failed"; }
[ -x "$checker/run" ] || fail "the output validator's build left no run"
status() { set +e; "$@"; echo $?; set -e; }
for n in 1 2; do
  sample=$problem/data/sample/$n
  mkdir -p "$dest/feedback-$n-ok" "$dest/feedback-$n-wa"
  cp "$sample.ans" "$dest/right.out"
  [ "$(status "$checker/run" "$sample.in" "$sample.ans" "$dest/feedback-$n-ok/" < "$dest/right.out")" = 42 ] ||
    fail "the checker rejected sample $n's own answer"
  echo 4951 > "$dest/wrong.out"
  [ "$(status "$checker/run" "$sample.in" "$sample.ans" "$dest/feedback-$n-wa/" < "$dest/wrong.out")" = 43 ] ||
    fail "the checker accepted a wrong answer to sample $n"
  [ -s "$dest/feedback-$n-wa/judgemessage.txt" ] || fail "no judge message for a wrong answer"
done

# The input validator, copied flat the same way.
validator=$dest/input-validator
mkdir "$validator"
cp "$problem"/input_validators/validate/* "$validator/"
(cd "$validator" && ./build >"$dest/validator-build.log" 2>&1) ||
  { cat "$dest/validator-build.log"; fail "the input validator's build failed"; }
for test in "$problem"/data/*/*.in; do
  [ "$(status "$validator/run" < "$test" 2>"$dest/err")" = 42 ] ||
    fail "the input validator rejected $test: $(cat "$dest/err")"
  sed 's/$/\r/' "$test" > "$dest/crlf.in"
  [ "$(status "$validator/run" < "$dest/crlf.in" 2>"$dest/err")" = 43 ] ||
    fail "the input validator took a CR LF copy of $test"
  grep -q 'found CR' "$dest/err" || fail "no reason for rejecting CR LF: $(cat "$dest/err")"
done
echo "the package's contents, its flat validators and DOMjudge's import rules: all as expected"
