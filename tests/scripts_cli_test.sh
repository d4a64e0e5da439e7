#!/usr/bin/env bash
# Every script's command line: --help and --version on standard output with
# exit status 0, an argument it does not take a usage error (2) on standard
# error, and in none of these cases any work. The scripts run on a PATH of
# basic tools and of stand-ins for the build tools and apt-get, which record
# that they were called and fail, so that no case can start a build, an
# install or the full test run.
#   tests/scripts_cli_test.sh KIT_DIR
set -uo pipefail
kit=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

bin=$work/bin
mkdir "$bin"
for tool in bash sh env cat sed grep head tail tr dirname basename id mkdir rm nproc \
  readelf mktemp wc find sort cp install od stat mv; do
  path=$(command -v "$tool") && ln -s "$path" "$bin/$tool"
done
# The stand-ins fail, unless $work/succeed exists.
for tool in cmake ctest make g++ c++ clang++ apt-get sudo python3 man pdflatex; do
  printf '#!/bin/sh\necho "%s $*" >> "%s"\n[ -e "%s" ]\n' "$tool" "$work/called" "$work/succeed" \
    > "$bin/$tool"
  chmod +x "$bin/$tool"
done
version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\) .*/\1/p' "$kit/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"

environment=()  # NAME=VALUE words the scripts get beside PATH and HOME
run() {  # run SCRIPT ARGS...: its status in $status, its outputs in $work/out, $work/err
  local script=$1
  [[ $script == /* ]] || script=$kit/$script
  rm -f "$work/called"
  touch "$work/called"
  (cd "$work" && env -i PATH="$bin" HOME="$work" "${environment[@]}" "$script" "${@:2}" \
    > "$work/out" 2> "$work/err")
  status=$?
}
idle() {  # idle SCRIPT ARGS...: run, and fail if it called a build tool or apt-get
  run "$@"
  if [ -s "$work/called" ]; then
    fail "$* did work: $(tr '\n' ';' < "$work/called")"
  fi
}

# SCRIPT and the arguments it refuses (|-separated sets of words).
cases=(
  "scripts/test.sh|extra|--jobs 4"
  "scripts/demo.sh|extra|-v"
  "scripts/judge-wrong-example.sh|extra"
  "scripts/benchmark.sh|many|1 2|0|-5"
  "scripts/fuzz.sh|long|1 2|--seconds=3"
  "scripts/install-deps.sh|everything|build --quiet"
  "scripts/problem-package.sh||a b|--dest=x|--format|--format 2024-01 d|--format=draft d|--format legacy"
  "scripts/cms-task.sh||a b|--bogus"
  "scripts/lib/skipped-tests.sh||a b"
  ".ci/run|extra"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r -a words <<< "$entry"
  script=${words[0]}
  name=${script##*/}
  idle "$script" --help
  [ $status -eq 0 ] || fail "$script --help exited $status"
  head -n 1 "$work/out" | grep -x "usage: $script.*" >/dev/null || fail "$script --help: $(head -n 1 "$work/out")"
  [ "$(wc -l < "$work/out")" -gt 2 ] || fail "$script --help has no description"
  [ ! -s "$work/err" ] || fail "$script --help wrote to standard error: $(cat "$work/err")"

  idle "$script" --version
  [ $status -eq 0 ] || fail "$script --version exited $status"
  [ "$(cat "$work/out")" = "$name (coloured-graph judging kit) $version" ] ||
    fail "$script --version: $(cat "$work/out")"

  for refused in "--no-such-option" "${words[@]:1}"; do
    # shellcheck disable=SC2086  # the words are the arguments
    idle "$script" $refused
    [ $status -eq 2 ] || fail "$script $refused exited $status, not 2"
    [ ! -s "$work/out" ] || fail "$script $refused wrote to standard output"
    grep -q "^usage: $script" "$work/err" || fail "$script $refused: no usage on standard error"
  done
done

# A program named in the environment that is not one is refused before any
# work, and nothing is made of DEST.
for script in scripts/problem-package.sh scripts/cms-task.sh; do
  for variable in TESTGEN CHECKER_CMS; do
    [ "$variable" = CHECKER_CMS ] && [ "$script" = scripts/problem-package.sh ] && continue
    environment=("$variable=$work/no-such-program")
    idle "$script" "$work/dest"
    environment=()
    [ $status -eq 2 ] || fail "$script with a missing $variable exited $status, not 2"
    grep -q "is no executable file" "$work/err" || fail "$script: $(cat "$work/err")"
    [ ! -e "$work/dest/colouredgraph" ] || fail "$script made $work/dest/colouredgraph"
  done
done

# A build that fails says what it was doing, and why the script stops.
run scripts/demo.sh
[ $status -eq 2 ] || fail "demo.sh with a failing cmake exited $status, not 2"
grep -q '^cmake --preset release$' "$work/called" || fail "demo.sh did not configure its preset"
grep -q '^demo.sh: building .* in build/release (cmake --preset release)\.\.\.$' "$work/err" ||
  fail "demo.sh did not say it builds: $(cat "$work/err")"
grep -q '^demo.sh: the build in build/release failed$' "$work/err" ||
  fail "demo.sh did not say the build failed: $(cat "$work/err")"

# Fuzzers that cannot run found nothing only because they did not look: a
# copy of the scripts, whose build (the stand-in) makes no fuzzer.
mkdir -p "$work/copy"
cp -r "$kit/CMakeLists.txt" "$kit/scripts" "$work/copy/"
touch "$work/succeed"
run "$work/copy/scripts/fuzz.sh" 1
rm "$work/succeed"
if grep -q '^apt-get' "$work/called"; then
  echo "no libFuzzer runtime here (Debian's libclang-rt-dev): fuzz.sh's report is not checked"
else
  [ $status -eq 1 ] || fail "fuzz.sh with no fuzzers exited $status, not 1"
  grep -q '^checker_fuzzer: did not finish (exit status 127)' "$work/out" ||
    fail "fuzz.sh with no fuzzers: $(cat "$work/out")"
  grep -qx 'fuzzing: 0 of 9 targets found nothing' "$work/out" ||
    fail "fuzz.sh with no fuzzers: $(cat "$work/out")"
fi

[ $failures -eq 0 ] || exit 1
echo "every script's command line as promised"
