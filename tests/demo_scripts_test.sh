#!/usr/bin/env bash
# demo.sh and judge-wrong-example.sh as a new jury member runs them, on a
# copy of the kit whose build/release holds copies of this build's programs,
# with cmake a stand-in that builds nothing but records what it is asked to
# build:
# - each builds every program (the kit_programs target), so that every
#   program the README names, validate among them, is there after it;
# - every command demo.sh shows after "$ " runs when pasted as it stands in
#   the kit's folder, with the exit status the demo shows for it (0 where it
#   shows none);
# - judge-wrong-example.sh judges in a folder of its own and leaves demo.sh's
#   build/demo-tests, its report and pictures, as they were;
# - the README's quick start (its quick-start.sh snippet) then runs as it
#   stands, with a C++ and a Python solution of the jury's own.
#   demo_scripts_test.sh KIT_DIR BUILD_DIR
set -uo pipefail
kit=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

copy=$work/kit
mkdir -p "$copy/testgen"
cp -r "$kit/CMakeLists.txt" "$kit/scripts" "$kit/examples" "$copy/"
cp "$kit/testgen/default-sizes.txt" "$copy/testgen/"
for program in checker/checker checker/checker-icpc checker/checker-cms validator/validate \
  visualiser/visualise testgen/testgen judge/judge solution/solution solution/wrong_example \
  solution/slow_example; do
  [ -x "$build/$program" ] || { fail "no $build/$program"; continue; }
  mkdir -p "$copy/build/release/$(dirname "$program")"
  # A copy: the judge's box shows a solution at its own path, not a link's.
  cp "$build/$program" "$copy/build/release/$program"
done
# The build tools are stand-ins that succeed; apt-get one that fails.
mkdir "$work/bin"
for tool in cmake make g++ man; do
  printf '#!/bin/sh\necho "%s $*" >> "%s"\n' "$tool" "$work/called" > "$work/bin/$tool"
done
printf '#!/bin/sh\necho "apt-get $*" >> "%s"\nexit 1\n' "$work/called" > "$work/bin/apt-get"
chmod +x "$work/bin"/*
export PATH="$work/bin:$PATH" NO_COLOR=1

(cd "$work" && "$copy/scripts/demo.sh") > "$work/demo.out" 2> "$work/demo.err"
status=$?
[ $status -eq 0 ] || fail "demo.sh exited $status: $(tail -n 5 "$work/demo.err")"
grep -qx 'cmake --build --preset release -j [0-9]* --target kit_programs' "$work/called" ||
  fail "demo.sh did not build every program: $(tr '\n' ';' < "$work/called")"
! grep -q '^apt-get' "$work/called" || fail "demo.sh installed: $(grep '^apt-get' "$work/called")"

# Each command as pasted, in a shell of its own in the kit's folder. The
# demo's own files are made again by it, so they are compared afterwards.
mapfile -t commands < <(sed -n 's/^\$ //p' "$work/demo.out")
[ ${#commands[@]} -ge 10 ] || fail "demo.sh shows ${#commands[@]} commands"
shown_status() {  # the status the demo shows after command number $1
  awk -v want="$1" '/^\$ /{n++; next} n==want && /^  -> exit status /{print $4; exit}' \
    "$work/demo.out"
}
for i in "${!commands[@]}"; do
  command=${commands[$i]}
  expected=$(shown_status $((i + 1)))
  (cd "$copy" && bash -c "$command") > "$work/pasted.out" 2>&1
  status=$?
  [ "$status" = "${expected:-0}" ] ||
    fail "pasted, '$command' exited $status, not ${expected:-0}: $(head -n 3 "$work/pasted.out")"
done
for n in 1 2 3 4 5 6 7 8 9; do
  grep -q '<svg' "$copy/build/demo-tests/x_$n.svg" || fail "no picture x_$n.svg"
done
[ -s "$copy/build/demo-tests/report.html" ] || fail "no report.html"
grep -q '^\$ build/release/validator/validate ' "$work/demo.out" || fail "demo.sh runs no validate"

# judge-wrong-example.sh leaves the demo's folder alone.
(cd "$copy/build/demo-tests" && find . -type f -exec md5sum {} + | sort) > "$work/before"
rm -f "$work/called"
(cd "$work" && "$copy/scripts/judge-wrong-example.sh") > "$work/wrong.out" 2> "$work/wrong.err"
status=$?
[ $status -eq 1 ] || fail "judge-wrong-example.sh exited $status, not 1: $(tail -n 3 "$work/wrong.err")"
grep -qx 'cmake --build --preset release -j [0-9]* --target kit_programs' "$work/called" ||
  fail "judge-wrong-example.sh did not build every program"
grep -q ' WA ' "$work/wrong.out" || fail "judge-wrong-example.sh shows no WA row"
(cd "$copy/build/demo-tests" && find . -type f -exec md5sum {} + | sort) > "$work/after"
cmp -s "$work/before" "$work/after" ||
  fail "judge-wrong-example.sh changed build/demo-tests: $(diff "$work/before" "$work/after" | head -n 4)"
command=$(sed -n 's/^\$ //p' "$work/wrong.out")
(cd "$copy" && bash -c "$command") > /dev/null 2>&1
status=$?
[ $status -eq 1 ] || fail "pasted, '$command' exited $status, not 1"

# The README's quick start after the demo, as it stands, with a C++ and a
# Python solution of the jury's own: each judged accepted on every test. Its
# python3 is the system's, which the judge's box shows.
python3 "$kit/tests/doc_snippets.py" readme "$kit/README.md" "$work" > "$work/snippets"
grep -qx quick-start.sh "$work/snippets" || fail "the README has no quick-start.sh snippet"
cat > "$copy/my-solution.cc" <<'CPP'
#include <iostream>
#include <vector>
int main() {
  int n = 0;
  std::cin >> n;
  std::vector<std::vector<int>> edge(n, std::vector<int>(n));
  for (auto& row : edge)
    for (int& cell : row) std::cin >> cell;
  std::vector<int> colour(n);
  for (int& c : colour) std::cin >> c;
  int count = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) count += edge[i][j] && colour[i] != colour[j];
  std::cout << count << "\n";
}
CPP
cat > "$copy/sol.py" <<'PY'
words = open(0).read().split()
n = int(words[0])
cells, colours = words[1:1 + n * n], words[1 + n * n:]
print(sum(cells[i * n + j] == "1" and colours[i] != colours[j]
          for i in range(n) for j in range(i + 1, n)))
PY
(cd "$copy" && PATH=/usr/local/bin:/usr/bin:/bin bash -euo pipefail "$work/quick-start.sh") \
  > "$work/quick.out" 2>&1
status=$?
[ $status -eq 0 ] || fail "the README's quick start exited $status: $(tail -n 5 "$work/quick.out")"
[ "$(grep -c '^9 tests: 9 ok - all accepted$' "$work/quick.out")" = 2 ] ||
  fail "the quick start's two solutions were not both accepted: $(grep '^9 tests' "$work/quick.out")"
grep -q '<img' "$copy/my-report.html" || fail "the quick start's report has no pictures"

[ $failures -eq 0 ] || exit 1
echo "demo.sh, judge-wrong-example.sh and the README's quick start: every program built, every command pastes, no output lost"
