#!/usr/bin/env bash
# Configuring the kit as a user would, without building it:
# - without GoogleTest, the default configure succeeds with the tests off
#   and one line saying why, and ctest there says so too, rather than that
#   it found no tests; KIT_TESTS=ON without it is an error saying so;
# - with GoogleTest, the tests are on;
# - the release preset configures;
# - added to another project as a subfolder, the kit builds no tests, and
#   its warnings and include folder stay on its own targets;
# - a target of the tree made without kit_library or kit_executable stops
#   configure.
#   tests/configure_test.sh KIT_DIR CMAKE CTEST CXX
set -uo pipefail
kit=$1
cmake=$2
ctest=$3
cxx=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
configure() {  # configure BUILD ARGS...: status in $status, the output in BUILD.log
  local build=$1
  shift
  "$cmake" -DCMAKE_CXX_COMPILER="$cxx" "$@" -B "$build" > "$build.log" 2>&1
  status=$?
  return $status
}
no_gtest=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
off_line="-- KIT_TESTS off: GoogleTest not found (Debian: libgtest-dev)"

configure "$work/plain" -S "$kit" "$no_gtest"
[ $status -eq 0 ] || fail "without GoogleTest, configure exited $status: $(cat "$work/plain.log")"
if [ "$(grep -ci 'gtest\|googletest' "$work/plain.log")" -ne 1 ] ||
  ! grep -qxF -- "$off_line" "$work/plain.log"; then
  fail "without GoogleTest, not one line saying the tests are off: $(cat "$work/plain.log")"
fi
# Why, in what ctest shows without -V.
"$ctest" --test-dir "$work/plain" > "$work/ctest.log" 2>&1
if ! grep -qF "KIT_TESTS off: GoogleTest not found (Debian: libgtest-dev) (Skipped)" \
  "$work/ctest.log" || grep -q 'No tests were found' "$work/ctest.log"; then
  fail "ctest without tests does not say why: $(cat "$work/ctest.log")"
fi

configure "$work/insisted" -S "$kit" "$no_gtest" -DKIT_TESTS=ON
[ $status -ne 0 ] || fail "KIT_TESTS=ON without GoogleTest configured"
grep -q 'KIT_TESTS=ON, but GoogleTest is not found' "$work/insisted.log" ||
  fail "KIT_TESTS=ON without GoogleTest: $(cat "$work/insisted.log")"

configure "$work/with" -S "$kit"
if [ $status -ne 0 ] || grep -q 'KIT_TESTS off' "$work/with.log"; then
  fail "with GoogleTest, the tests are off: $(cat "$work/with.log")"
fi

# The preset's own folder is build/release; -B keeps this one apart.
if ! (cd "$kit" && configure "$work/preset" --preset release "$no_gtest") ||
  ! grep -qxF -- "$off_line" "$work/preset.log"; then
  fail "the release preset: $(cat "$work/preset.log")"
fi

mkdir "$work/parent"
cat > "$work/parent/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(parent CXX)
add_subdirectory("$kit" kit)
add_executable(mine mine.cc)
target_link_libraries(mine PRIVATE checklib::checklib)
CMAKE
echo 'int main() {}' > "$work/parent/mine.cc"
configure "$work/parent-build" -S "$work/parent" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
[ $status -eq 0 ] || fail "as a subfolder, configure exited $status: $(cat "$work/parent-build.log")"
! grep -q 'KIT_TESTS off' "$work/parent-build.log" ||
  fail "as a subfolder, the kit speaks of its tests: $(cat "$work/parent-build.log")"
[ ! -d "$work/parent-build/kit/tests" ] || fail "as a subfolder, the kit's tests are built"
commands=$work/parent-build/compile_commands.json
mine=$(grep '"command":.*mine\.cc' "$commands")
kits=$(grep '"command":.*checklib/verdict\.cc' "$commands")
[[ $mine != *-Wshadow* && $mine != *-Werror* ]] || fail "the kit's warnings reach mine.cc: $mine"
[[ $kits == *-Wshadow* ]] || fail "the kit's own code lacks its warnings: $kits"
[[ $mine == *"-I$kit "* ]] || fail "checklib::checklib does not give its include folder: $mine"

# A target made without the kit's functions would build without its
# warnings and sanitizers: configure names it and stops.
mkdir "$work/copy"
tar -C "$kit" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$work/copy" -xf -
echo 'add_executable(bare main.cc)' >> "$work/copy/solution/CMakeLists.txt"
configure "$work/copy-build" -S "$work/copy"
if [ $status -eq 0 ] || ! grep -q 'solution/CMakeLists.txt: make bare with kit_library or kit_executable' \
  "$work/copy-build.log"; then
  fail "a bare add_executable: $(cat "$work/copy-build.log")"
fi

[ $failures -eq 0 ] || exit 1
echo "the kit configures as promised"
