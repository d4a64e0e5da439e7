#!/usr/bin/env bash
# scripts/install-deps.sh on a machine that lacks what a job needs: as an
# ordinary user without sudo it prints the apt-get line to run as root and
# exits 1, installing nothing; as root it says before each long step what it
# does, and runs apt-get so. The build job brings man-db (a minimal Debian
# has no man), the package job python3 and pdflatex's texlive-latex-base. apt-get is a stand-in that records its calls;
# the ordinary user is nobody, reached with setpriv, so the test needs root.
#   tests/install_deps_test.sh KIT_DIR
set -uo pipefail
kit=$1
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  echo "skipped: becoming the user nobody needs root and setpriv (util-linux)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The script and what it reads, where nobody may read them; a PATH of basic
# tools, with no cmake, make, g++ or sudo, and apt-get the stand-in.
mkdir -p "$work/kit/scripts/lib" "$work/bin"
cp "$kit/CMakeLists.txt" "$work/kit/"
cp "$kit/scripts/install-deps.sh" "$work/kit/scripts/"
cp "$kit/scripts/lib/cli.sh" "$kit/scripts/lib/cms-modules.sh" "$work/kit/scripts/lib/"
for tool in bash env cat sed dirname id; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
printf '#!/bin/sh\necho "apt-get $*" >> "%s"\n' "$work/apt-calls" > "$work/bin/apt-get"
chmod +x "$work/bin/apt-get"
chmod -R a+rX "$work"
chmod a+rwx "$work"

line="apt-get update && apt-get install -y cmake make g++ man-db"
setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env -i PATH="$work/bin" "$work/kit/scripts/install-deps.sh" build > "$work/out" 2> "$work/err"
status=$?
[ $status -eq 1 ] || fail "as nobody without sudo: exit status $status, not 1"
grep -qx "  $line" "$work/err" || fail "as nobody: no line to run as root: $(cat "$work/err")"
grep -q 'as root, run:$' "$work/err" || fail "as nobody: does not say to run it as root"
[ ! -e "$work/apt-calls" ] || fail "as nobody: apt-get ran: $(cat "$work/apt-calls")"
! grep -q 'sudo' "$work/err" || fail "as nobody: speaks of sudo: $(cat "$work/err")"

env -i PATH="$work/bin" "$work/kit/scripts/install-deps.sh" build > "$work/out" 2> "$work/err"
status=$?
[ $status -eq 0 ] || fail "as root: exit status $status: $(cat "$work/err")"
printf 'apt-get update -q\napt-get install -y -q cmake make g++ man-db\n' > "$work/expected"
cmp -s "$work/expected" "$work/apt-calls" || fail "as root, apt-get ran as: $(cat "$work/apt-calls")"
grep -qx "install-deps.sh: updating Debian's package lists (apt-get update)..." "$work/err" ||
  fail "as root: no line before apt-get update: $(cat "$work/err")"
grep -qx "install-deps.sh: installing from Debian's packages: cmake make g++ man-db (apt-get install)..." \
  "$work/err" || fail "as root: no line before apt-get install: $(cat "$work/err")"

# The contest packages' job: python3 and a LaTeX for the PDF statement.
rm -f "$work/apt-calls"
env -i PATH="$work/bin" "$work/kit/scripts/install-deps.sh" package > "$work/out" 2> "$work/err"
status=$?
[ $status -eq 0 ] || fail "as root, package: exit status $status: $(cat "$work/err")"
printf 'apt-get update -q\napt-get install -y -q python3 texlive-latex-base\n' > "$work/expected"
cmp -s "$work/expected" "$work/apt-calls" ||
  fail "as root, package: apt-get ran as: $(cat "$work/apt-calls")"

[ $failures -eq 0 ] || exit 1
echo "install-deps.sh without root or sudo, and as root"
