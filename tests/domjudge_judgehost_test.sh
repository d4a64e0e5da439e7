#!/usr/bin/env bash
# The problem package judged by a real DOMjudge judgehost's scripts (release
# 9.0.0), as its judgedaemon drives them once the zip is imported into a
# contest: the output validator stored flat as the import stores it
# (tests/domjudge_import.py), built by the judgehost's build_executable.sh in
# its chroot; every jury submission compiled by compile.sh with DOMjudge's
# own C++ compile script; every (submission, test) run by testcase_run.sh
# under runguard as the unprivileged run user, with the package's time,
# memory and output limits and DOMjudge's default overshoot. Every result
# must be what the submission's folder expects: correct on every test for
# accepted/, the first result not correct a wrong answer for wrong_answer/
# and a time limit for time_limit_exceeded/; a compare error (the judgehost's
# internal error) anywhere fails the test.
#   domjudge_judgehost_test.sh KIT_DIR TESTGEN
#
# It runs where DOMJUDGE_JUDGEHOST names a prepared judgehost folder, and is
# skipped (status 77) otherwise. To prepare one, as root, from DOMjudge's
# sources at the tag 9.0.0 (Debian: autoconf, automake, make, g++,
# libcgroup-dev, sudo):
# - generate the configure script as DOMjudge's Makefile does (aclocal -I m4,
#   autoheader, autoconf), then configure it for a judgehost alone under a
#   prefix P: --prefix=P --disable-domserver-build --disable-doc-build,
#   with --with-domjudge-user=root when root runs the test, and the chroot
#   the judgehost bind-mounts for builds and runs: one made by its
#   dj_make_chroot, or this machine's own system with
#   --with-judgehost_chrootdir=/ ;
# - make judgehost, then make install-judgehost: P/judgehost is the folder
#   (bin/runguard, lib/judge/testcase_run.sh and the scripts beside it,
#   etc/judgehost-static.php, judgings/);
# - copy the release's default executables sql/files/defaultdata/cpp and
#   sql/files/defaultdata/run into P/judgehost/defaultdata/;
# - create the run user the configuration names (domjudge-run: useradd -U
#   -M -d /nonexistent -s /bin/false domjudge-run) and run
#   P/judgehost/bin/create_cgroups once after each boot;
# - DOMJUDGE_JUDGEHOST=P/judgehost.
# The test then needs root, or DOMjudge's sudoers rules for the user.
set -euo pipefail
kit=$1
testgen=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
here=$(cd "$(dirname "$0")" && pwd)
judgehost=${DOMJUDGE_JUDGEHOST:-}
if [ -z "$judgehost" ]; then
  echo "skipped: no DOMjudge judgehost (set DOMJUDGE_JUDGEHOST to a judgehost folder of" \
    "DOMjudge 9.0.0 prepared as this script's header says)"
  exit 77
fi
fail() { echo "FAILED: $*"; exit 1; }

static=$judgehost/etc/judgehost-static.php
[ -f "$static" ] || fail "$judgehost is no installed judgehost: no etc/judgehost-static.php"
defined() { sed -n "s/^define('$1', *'\\([^']*\\)');.*/\\1/p" "$static"; }
DJ_BINDIR=$(defined BINDIR)
DJ_ETCDIR=$(defined ETCDIR)
DJ_LIBDIR=$(defined LIBDIR)
DJ_LIBJUDGEDIR=$(defined LIBJUDGEDIR)
DJ_LOGDIR=$(defined LOGDIR)
DJ_JUDGEDIR=$(defined JUDGEDIR)
RUNUSER=$(defined RUNUSER)
RUNGROUP=$(defined RUNGROUP)
export DJ_BINDIR DJ_ETCDIR DJ_LIBDIR DJ_LIBJUDGEDIR DJ_LOGDIR DJ_JUDGEDIR RUNUSER RUNGROUP
for file in "$DJ_BINDIR/runguard" "$DJ_LIBJUDGEDIR/testcase_run.sh" "$DJ_LIBJUDGEDIR/compile.sh" \
  "$DJ_LIBJUDGEDIR/build_executable.sh" "$DJ_LIBJUDGEDIR/chroot-startstop.sh" \
  "$judgehost/defaultdata/cpp/run" "$judgehost/defaultdata/run/run"; do
  [ -x "$file" ] || fail "the judgehost folder lacks $file"
done
[ -d "$DJ_JUDGEDIR" ] || fail "no judging folder $DJ_JUDGEDIR"
id "$RUNUSER" >/dev/null 2>&1 || fail "no run user $RUNUSER"
sudo -n true || fail "sudo -n does not work for $(id -un)"
# The result names by the exit status of testcase_run.sh, as the judgedaemon
# sets them: E_CORRECT, E_WRONG_ANSWER, ...
declare -A result_of=()
while read -r code name; do
  result_of[$code]=$name
  export "E_$(echo "$name" | tr 'a-z-' 'A-Z_')=$code"
done < <(sed -n "s/^ *\\([0-9]*\\) *=> *'\\([a-z-]*\\)'.*/\\1 \\2/p" "$static")
[ -n "${result_of[0]:-}" ] || fail "no result codes in $static"

# DOMjudge's default judging configuration.
export SCRIPTTIMELIMIT=30 SCRIPTMEMLIMIT=2097152 SCRIPTFILELIMIT=2621440 PROCLIMIT=64
export CREATE_WRITABLE_TEMP_DIR=
overshoot() { awk -v t="$1" 'BEGIN { o = t * 0.1; if (o < 1) o = 1; print t + o }'; }  # "1s|10%"

dest=$(mktemp -d)
work=$(mktemp -d "$DJ_JUDGEDIR/cgkit-test.XXXXXX")
chmod 755 "$work"
mounts() { sed -n "s|^[^ ]* \\($work/[^ ]*\\) .*|\\1|p" /proc/mounts | sort -r; }
cleanup() {
  # A judging folder still holds the chroot's mounts if a run broke off.
  local point
  for point in $(mounts); do sudo -n umount "$point" || true; done
  if [ -n "$(mounts)" ]; then
    echo "left $work: something is still mounted there"
  else
    sudo -n rm -rf --one-file-system "$work"
  fi
  rm -rf "$dest"
}
trap cleanup EXIT

TESTGEN=$testgen "$kit/scripts/problem-package.sh" "$dest/package" >/dev/null
python3 "$here/domjudge_import.py" extract "$dest/package/colouredgraph.zip" "$dest/import" ||
  fail "DOMjudge's import would not take the zip"
# shellcheck source=/dev/null
. "$dest/import/import.env"
export MEMLIMIT=$MEMORY_KB FILELIMIT=$OUTPUT_KB
hard=$(overshoot "$TIME_LIMIT")
limits="$TIME_LIMIT:$hard,$TIME_LIMIT:$hard"

# An executable as the judgedaemon fetches it: its files in
# executable/TYPE/ID/HASH/build/, built there by build_executable.sh.
executable() {  # executable TYPE ID FOLDER: sets built to the path of its run
  local execdir=$work/executable/$1/$2/1
  mkdir -p "$execdir/build"
  cp -p "$3"/* "$execdir/build/"
  if ! "$DJ_LIBJUDGEDIR/build_executable.sh" "$execdir" >"$dest/$1-build.out" 2>&1; then
    cat "$dest/$1-build.out" "$execdir/build.log" 2>/dev/null || true
    fail "the judgehost could not build the $1 executable $2"
  fi
  built=$execdir/build/run
}
executable compare colouredgraph_cmp "$dest/import/validator"
compare=$built
executable compile cpp "$judgehost/defaultdata/cpp"
compile=$built
executable run run "$judgehost/defaultdata/run"
run=$built

mkdir -p "$work/testcase"
while read -r rank name; do
  cp "$dest/import/tests/$rank.in" "$work/testcase/$rank.in"
  cp "$dest/import/tests/$rank.ans" "$work/testcase/$rank.out"
done < "$dest/import/tests.txt"

verdicts=0
while read -r k language expected file; do
  [ "$language" = cpp ] || fail "$file: a $language submission"
  workdir=$work/$k/1
  mkdir -p "$workdir/compile"
  chmod 755 "$workdir"
  cp "$dest/import/submissions/$k/$file" "$workdir/compile/"
  (cd "$workdir" && "$DJ_LIBJUDGEDIR/chroot-startstop.sh" start) || fail "the chroot would not start"
  if ! "$DJ_LIBJUDGEDIR/compile.sh" "$compile" "$workdir" "$file" >/dev/null 2>&1; then
    cat "$workdir/compile.out"
    fail "$file did not compile"
  fi
  results=()
  while read -r rank name; do
    passdir=$workdir/testcase$(printf '%05d' "$rank")/1
    mkdir -p "$passdir/execdir"
    cp -PRl "$workdir"/compile/* "$passdir/execdir/"
    set +e
    "$DJ_LIBJUDGEDIR/testcase_run.sh" "$work/testcase/$rank.in" "$work/testcase/$rank.out" \
      "$limits" "$passdir" "$run" "$compare" "$COMPARE_ARGS" >/dev/null 2>&1
    status=$?
    set -e
    result=${result_of[$status]:-"exit status $status"}
    if [ "$result" = compare-error ] || [ "$result" = "exit status $status" ]; then
      cat "$passdir/system.out" "$passdir/feedback/judgemessage.txt" 2>/dev/null
      fail "$file on $name: $result, the judgehost's internal error"
    fi
    echo "$file on $name: $result"
    results+=("$result")
  done < "$dest/import/tests.txt"
  (cd "$workdir" && "$DJ_LIBJUDGEDIR/chroot-startstop.sh" stop) || fail "the chroot would not stop"

  first=correct
  for result in "${results[@]}"; do
    [ "$result" = correct ] || { first=$result; break; }
  done
  case $expected in
    CORRECT) want=correct ;;
    WRONG-ANSWER) want=wrong-answer ;;
    TIMELIMIT) want=timelimit ;;
    *) fail "$file: no result expected of $expected" ;;
  esac
  [ "$first" = "$want" ] || fail "$file was judged $first, not $want"
  verdicts=$((verdicts + 1))
done < "$dest/import/submissions.txt"
[ "$verdicts" -ge 3 ] || fail "only $verdicts submissions judged"
echo "every submission judged as its folder expects: $verdicts submissions, time limit $TIME_LIMIT s"
