#!/usr/bin/env bash
# The Debian package, made and installed by the README's commands as written
# (into a scratch root, so that this machine's own /usr is not touched): its
# files, its control fields, copyright and changelog as Debian's policy has
# them, no error from lintian; then the README's checker built on the
# installed package with CMake and with pkg-config, and the packaged
# programs run. Exit 77 (skipped) after all that when lintian is missing.
#   deb_package_test.sh KIT_DIR BUILD_DIR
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
# A build folder of the test's own, packaging the kit's build, so that the
# package lands here; and a root with an empty dpkg database for dpkg -i.
mkdir "$work/build"
echo "include(\"$build/CPackConfig.cmake\")" > "$work/build/CPackConfig.cmake"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg() { command dpkg --root="$root" --log="$work/dpkg.log" --force-not-root "$@"; }
# shellcheck source=/dev/null
(cd "$work" && . "$snippets/deb.sh") >"$work/deb.log" 2>&1 ||
  fail "the README's package commands: $(cat "$work/deb.log")"
deb=$(echo "$work"/build/cgkit_*_amd64.deb)
[ -f "$deb" ] || fail "no package: $(cat "$work/deb.log")"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$work/files.txt"
for expected in /usr/bin/cgkit-checker /usr/bin/cgkit-checker-icpc /usr/bin/cgkit-checker-cms \
  /usr/bin/cgkit-testgen /usr/bin/cgkit-judge /usr/bin/cgkit-validate /usr/bin/cgkit-visualise \
  /usr/include/checklib/checklib/verdict.h /usr/include/checklib/platform/posix/posix_system.h \
  /usr/include/checklib/platform/posix/posix_process_start.h \
  /usr/lib/libchecklib.a /usr/lib/libchecklib_posix.a /usr/lib/cmake/checklib/checklibConfig.cmake \
  /usr/lib/pkgconfig/checklib.pc /usr/share/man/man1/cgkit-judge.1.gz \
  /usr/share/man/man3/checklib.3.gz /usr/share/doc/cgkit/copyright \
  /usr/share/doc/cgkit/changelog.gz; do
  grep -qx "$expected" "$work/files.txt" || fail "$expected is not in the package"
done
# Nothing under a name another package could own; no man page uncompressed.
! grep -E '^/usr/bin/.' "$work/files.txt" | grep -v '^/usr/bin/cgkit-' || fail "an unprefixed program"
! grep -E '^/usr/share/man/.*[^/]$' "$work/files.txt" | grep -v '\.gz$' ||
  fail "an uncompressed man page"

version=$(dpkg-deb --field "$deb" Version)
[ "$(dpkg-deb --field "$deb" Package)" = cgkit ] || fail "the package's name"
grep -q "^project(.* VERSION $version " "$kit/CMakeLists.txt" ||
  fail "the package's version $version is not the project's"
maintainer=$(sed -n 's/^KIT_DEB_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
[ "$(dpkg-deb --field "$deb" Maintainer)" = "$maintainer" ] || fail "the maintainer field"
[ -n "$(dpkg-deb --field "$deb" Description | sed -n '2p')" ] || fail "no extended description"
dpkg-deb --field "$deb" Description | grep 'and of CMS; its test generator' >/dev/null ||
  fail "the description is not as written: $(dpkg-deb --field "$deb" Description)"

[ "$(dpkg --status cgkit | sed -n 's/^Status: //p')" = "install ok installed" ] ||
  fail "dpkg -i did not install cgkit"
doc=$root/usr/share/doc/cgkit
head -n 1 "$doc/copyright" |
  grep -x 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' >/dev/null ||
  fail "the copyright file is not machine-readable"
gzip -dc "$doc/changelog.gz" | head -n 1 | grep "^cgkit ($version) " >/dev/null ||
  fail "the changelog's last entry is not $version"
gzip -dc "$doc/changelog.gz" | grep "^ -- $maintainer  " >/dev/null || fail "the changelog's trailer"
# gzip -9n: no name and no time in a header, so that builds are the same.
for gzipped in "$doc/changelog.gz" "$root"/usr/share/man/man*/*.gz; do
  [ "$(head -c 8 "$gzipped" | od -An -tx1 | tr -d ' \n')" = 1f8b080000000000 ] ||
    fail "$gzipped has a name or a time stamp in its header"
done

# The README's checker on the package as installed under /usr, with the
# variables pointing into the scratch root as /usr needs none.
export PKG_CONFIG_PATH=$root/usr/lib/pkgconfig CMAKE_PREFIX_PATH=$root/usr
build_readme_checker "$snippets" "$work/checker"
"$root/usr/bin/cgkit-judge" --version | grep "(coloured-graph judging kit) $version" >/dev/null ||
  fail "the packaged judge's version"
[ "$(status "$root/usr/bin/cgkit-checker")" = 5 ] || fail "the packaged checker"

if ! command -v lintian >/dev/null; then
  echo "skipped: lintian is not installed (the package is otherwise as expected)"
  exit 77
fi
set +e
lintian "$deb" > "$work/lintian.txt" 2>&1
linted=$?
set -e
if grep '^E:' "$work/lintian.txt"; then
  fail "lintian reports errors"
fi
[ $linted = 0 ] || fail "lintian could not check the package: $(cat "$work/lintian.txt")"
grep '^W:' "$work/lintian.txt" || true
echo "$(basename "$deb"): $(wc -l < "$work/files.txt") entries, installed, built on, no lintian error"
