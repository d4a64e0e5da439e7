#!/usr/bin/env bash
# The Debian package CPack makes: its file list, and its programs run from
# the unpacked tree (as dpkg -i would put them, without touching this
# machine's own /usr).
#   deb_package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB >/dev/null)
deb=$(ls "$work"/*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$work/files.txt"
for expected in /usr/bin/cgkit-checker /usr/bin/cgkit-checker-icpc /usr/bin/cgkit-checker-cms \
  /usr/bin/cgkit-testgen /usr/bin/cgkit-judge /usr/bin/cgkit-validate /usr/bin/cgkit-visualise \
  /usr/include/checklib/checklib/verdict.h /usr/include/checklib/platform/posix/posix_system.h \
  /usr/lib/libchecklib.a /usr/lib/libchecklib_posix.a /usr/lib/cmake/checklib/checklibConfig.cmake \
  /usr/lib/pkgconfig/checklib.pc /usr/share/man/man1/cgkit-judge.1 /usr/share/man/man3/checklib.3; do
  grep -qx "$expected" "$work/files.txt" || fail "$expected is not in the package"
done
# Nothing under a name another package could own.
! grep -E '^/usr/bin/.' "$work/files.txt" | grep -v '^/usr/bin/cgkit-' || fail "an unprefixed program"
dpkg-deb --field "$deb" Package Version | grep -q '^Package: cgkit$' || fail "the package's name"

dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/cgkit-judge" --version | grep -q 'coloured-graph judging kit' ||
  fail "the packaged judge"
set +e
"$work/root/usr/bin/cgkit-checker" >/dev/null 2>&1
[ $? = 5 ] || fail "the packaged checker"
set -e
echo "$(basename "$deb"): $(wc -l < "$work/files.txt") entries, programs run"
