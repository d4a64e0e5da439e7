#!/usr/bin/env bash
# The README's install section, run as written: the kit installed into a
# folder of one's own with the variables it says to set, the README's
# checker built from that install with CMake and with pkg-config, and
# examples/custom-checker built by the README's pkg-config line and by its
# own CMake project, and run under all three protocols. Then what was
# installed: programs under their prefixed names with their man pages, the
# installed judge finding the installed checker, the docs, and nothing of
# the Debian package's own.
#   install_test.sh KIT_DIR BUILD_DIR
set -euo pipefail
kit=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
status() { set +e; "$@" >/dev/null 2>&1; echo $?; set -e; }
# shellcheck source=readme_checker.sh
. "$(dirname "$0")/readme_checker.sh"

snippets=$work/snippets
mkdir "$snippets"
python3 "$kit/tests/doc_snippets.py" readme "$kit/README.md" "$snippets" >/dev/null
# The kit's folder as the README's reader has it, built; and a home.
mkdir "$work/kit" "$work/home"
ln -s "$build" "$work/kit/build"
ln -s "$kit/examples" "$work/kit/examples"
export HOME=$work/home
prefix=$HOME/cgkit

cd "$work/kit"
# As root, into the configured prefix (/usr/local unless the build says
# otherwise): here under DESTDIR, where it lands in the places that
# pkg-config and CMake search by default.
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
DESTDIR=$work/root bash -euo pipefail "$snippets/install-as-root.sh" >/dev/null ||
  fail "the README's install as root"
for installed in bin/cgkit-judge lib/pkgconfig/checklib.pc lib/cmake/checklib/checklibConfig.cmake \
  share/man/man1/cgkit-judge.1.gz; do
  [ -f "$work/root$configured/$installed" ] || fail "$configured/$installed is not installed as root"
done
if [ "$configured" = /usr/local ]; then
  pkg-config --variable pc_path pkg-config | tr ':' '\n' | grep -x /usr/local/lib/pkgconfig >/dev/null ||
    fail "pkg-config does not search /usr/local/lib/pkgconfig"
  # man-db, which scripts/install-deps.sh build installs, searches it too.
  command -v manpath > /dev/null || fail "no man-db (scripts/install-deps.sh build installs it)"
  env -u MANPATH manpath 2> /dev/null | tr ':' '\n' | grep -x /usr/local/share/man > /dev/null ||
    fail "man does not search /usr/local/share/man"
fi
# As anyone, into a folder of one's own.
# shellcheck source=/dev/null
. "$snippets/install.sh" >/dev/null
# Every installed header compiles on its own: none includes one left out.
(cd "$prefix/include/checklib" && find . -name '*.h' | sed 's|^\./||' | sort) > "$work/headers.txt"
[ -s "$work/headers.txt" ] || fail "no headers installed"
while read -r header; do
  # shellcheck disable=SC2046
  echo "#include \"$header\"" | c++ -fsyntax-only -x c++ - $(pkg-config --cflags checklib) ||
    fail "the installed $header does not compile on its own"
done < "$work/headers.txt"
bash -euo pipefail "$snippets/build-example.sh" || fail "the README's line for the example"

# The README's own checker, beside its CMakeLists.txt, both ways.
build_readme_checker "$snippets" "$work/checker"

# examples/custom-checker: the README's pkg-config build (native), and its
# own CMake project, one program per protocol.
cd "$work"
cmake -S "$kit/examples/custom-checker" -B example >/dev/null
cmake --build example >/dev/null
printf '3\n1 5 9\n' > answer.txt
printf '3\n9 1 5\n' > same.txt
printf '3\n9 1 6\n' > other.txt
printf '3\n9 9 5\n' > twice.txt
for native in kit/vertex_set_checker example/vertex_set_native; do
  [ "$(status $native in.txt same.txt answer.txt)" = 0 ] || fail "$native: the same set, reordered"
  [ "$(status $native in.txt other.txt answer.txt)" = 1 ] || fail "$native: another set"
  [ "$(status $native in.txt twice.txt answer.txt)" = 1 ] || fail "$native: a vertex twice"
  [ "$(status $native in.txt same.txt broken.txt)" = 5 ] || fail "$native: a missing answer"
done
mkdir feedback
[ "$(status example/vertex_set_icpc in.txt answer.txt feedback < same.txt)" = 42 ] ||
  fail "ICPC: accepted"
[ "$(example/vertex_set_cms in.txt answer.txt other.txt 2>/dev/null)" = 0.0 ] || fail "CMS: 0.0"

# What was installed: every program prefixed, found on PATH, with its man
# page, gzipped, under the same name.
programs=(checker checker-icpc checker-cms testgen judge validate visualise)
[ "$(ls "$prefix/bin")" = "$(printf 'cgkit-%s\n' "${programs[@]}" | sort)" ] ||
  fail "the installed programs: $(ls "$prefix/bin")"
for program in "${programs[@]}"; do
  page=$prefix/share/man/man1/cgkit-$program.1.gz
  [ "$(command -v "cgkit-$program")" = "$prefix/bin/cgkit-$program" ] ||
    fail "cgkit-$program is not on PATH"
  gzip -dc "$page" | grep -x ".Nm cgkit-$program" >/dev/null || fail "$page does not name cgkit-$program"
done
[ -f "$prefix/share/man/man3/checklib.3.gz" ] || fail "checklib.3.gz"
[ -z "$(find "$prefix/share/man" -type f ! -name '*.gz')" ] || fail "an uncompressed man page"
if command -v man >/dev/null; then
  [ "$(man -w cgkit-judge)" = "$prefix/share/man/man1/cgkit-judge.1.gz" ] ||
    fail "man does not find cgkit-judge"
  [ "$(man -w 3 checklib)" = "$prefix/share/man/man3/checklib.3.gz" ] ||
    fail "man does not find checklib(3)"
fi
for doc in copyright changelog.gz; do
  [ -f "$prefix/share/doc/cgkit/$doc" ] || fail "share/doc/cgkit/$doc"
done
[ ! -e "$prefix/share/lintian" ] || fail "the package's lintian overrides in a plain install"

cgkit-judge --version | grep '(coloured-graph judging kit) [0-9]' >/dev/null || fail "cgkit-judge --version"
cgkit-validate --version | grep '(coloured-graph judging kit) [0-9]' >/dev/null ||
  fail "cgkit-validate --version"
[ "$(status cgkit-checker)" = 5 ] || fail "cgkit-checker usage"
mkdir tests
(cd tests && printf '0\n' | cgkit-testgen >/dev/null)
printf '#!/bin/sh\necho 0\n' > zero.sh
chmod +x zero.sh
cgkit-judge tests -- ./zero.sh >judged.txt || fail "the installed judge: $(cat judged.txt)"
grep -q '9 tests: 9 ok - all accepted' judged.txt || fail "the installed judge's summary"
echo "the README's install commands, its checker and the example: all as expected"
