#!/usr/bin/env bash
# The kit as a user installs and builds on it: `cmake --install` into a
# temporary prefix, then examples/custom-checker built out of the tree
# against it with find_package, and again with pkg-config, and run under all
# three protocols; the installed programs run, and the installed judge finds
# the installed checker.
#   install_test.sh KIT_DIR BUILD_DIR
set -euo pipefail
kit=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
cmake -S "$kit/examples/custom-checker" -B "$prefix/example" -DCMAKE_PREFIX_PATH="$prefix" \
  >/dev/null
cmake --build "$prefix/example" >/dev/null

cd "$prefix"
printf '7\n' > in.txt
printf '3\n1 5 9\n' > answer.txt
printf '3\n9 1 5\n' > same.txt
printf '3\n9 1 6\n' > other.txt
printf '3\n9 9 5\n' > twice.txt
status() { set +e; "$@" >/dev/null 2>&1; echo $?; set -e; }
native=example/vertex_set_native
[ "$(status $native in.txt same.txt answer.txt)" = 0 ] || fail "native: the same set, reordered"
[ "$(status $native in.txt other.txt answer.txt)" = 1 ] || fail "native: another set"
[ "$(status $native in.txt twice.txt answer.txt)" = 1 ] || fail "native: a vertex twice"
[ "$(status $native in.txt same.txt broken.txt)" = 5 ] || fail "native: a missing answer"
mkdir feedback
[ "$(status example/vertex_set_icpc in.txt answer.txt feedback < same.txt)" = 42 ] ||
  fail "ICPC: accepted"
[ "$(example/vertex_set_cms in.txt answer.txt other.txt 2>/dev/null)" = 0.0 ] || fail "CMS: 0.0"

# The same source through pkg-config alone.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046
c++ -o pc_checker "$kit/examples/custom-checker/vertex_set_checker.cc" \
  -DCONTEST_PROTOCOL=nativeProtocol $(pkg-config --cflags --libs checklib)
[ "$(status ./pc_checker in.txt same.txt answer.txt)" = 0 ] || fail "pkg-config build"

# The installed programs, under their prefixed names.
bin/cgkit-judge --version | grep -q '^judge (coloured-graph judging kit) [0-9]' ||
  fail "cgkit-judge --version"
bin/cgkit-validate --version | grep -q '^validate (coloured-graph judging kit) ' ||
  fail "cgkit-validate --version"
[ "$(status bin/cgkit-checker)" = 5 ] || fail "cgkit-checker usage"
mkdir tests
(cd tests && printf '0\n' | ../bin/cgkit-testgen >/dev/null)
printf '#!/bin/sh\necho 0\n' > zero.sh
chmod +x zero.sh
bin/cgkit-judge tests -- ./zero.sh >judged.txt || fail "the installed judge: $(cat judged.txt)"
grep -q '9 tests: 9 ok - all accepted' judged.txt || fail "the installed judge's summary"
echo "installed into $prefix, built and ran the example: all as expected"
