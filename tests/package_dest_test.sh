#!/usr/bin/env bash
# The package scripts (problem-package.sh, cms-task.sh) run as root with DEST
# in a shared folder (sticky, writable by all, as /tmp is), where the user
# nobody plants what it likes. No path nobody made is ever written through or
# removed, and each refusal says why, before any work (exit 2), or, for a name
# nobody takes while the package is built, after it (exit 1), the name left
# as it was:
# - a colouredgraph.zip or colouredgraph nobody planted there: a link to a
#   file of root's, a folder of nobody's;
# - a DEST that is a link, to a folder whose colouredgraph/ is root's, and a
#   DEST that nobody owns;
# - a colouredgraph nobody makes while the package is built (a TESTGEN that
#   is the kit's testgen, and plants it on the way);
# - a DEST of root's that anyone may write to without the sticky bit;
# - and, as nobody, a DEST that root owns.
# A build where nothing is planted replaces the earlier build, root's own,
# whole. TESTGEN and CHECKER_CMS that are not what they claim are refused
# too, before anything is made.
#   package_dest_test.sh KIT_DIR TESTGEN CHECKER_CMS
set -uo pipefail
kit=$1
testgen=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
checker=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv > /dev/null; then
  echo "skipped: planting files as another user needs root and setpriv (util-linux)"
  exit 77
fi
for tool in python3 pdflatex; do
  if ! command -v $tool > /dev/null; then
    echo "skipped: no $tool, which the package scripts need (scripts/install-deps.sh package)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # for nobody to reach the shared folder in it
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

shared=$work/shared
mkdir -m 1777 "$shared"
victim=$work/victim
echo "root's own file" > "$victim"
chmod 644 "$victim"

# run SCRIPT DEST [NAME=VALUE...]: the script as root with the kit's programs
# given, its status in $status, its standard error in $work/err.
run() {
  local script=$1 dest=$2
  shift 2
  env TESTGEN="$testgen" CHECKER_CMS="$checker" "$@" "$kit/scripts/$script" "$dest" \
    > "$work/out" 2> "$work/err"
  status=$?
}
expect() {  # expect STATUS TEXT WHAT: the last run's status and a word of its error
  [ "$status" -eq "$1" ] || fail "$3: exit status $status, not $1: $(cat "$work/err")"
  grep -q -- "$2" "$work/err" || fail "$3: does not say \"$2\": $(cat "$work/err")"
}
unchanged() {  # unchanged WHAT: the victim and nothing written through to it
  [ "$(cat "$victim")" = "root's own file" ] || fail "$1: root's file was written over"
}

for script in problem-package.sh cms-task.sh; do
  # The part nobody plants: the zip for the package, the folder for CMS.
  part=colouredgraph.zip
  [ $script = problem-package.sh ] || part=colouredgraph

  dest=$shared/$script-link
  mkdir -m 1777 "$dest"
  as_nobody ln -s "$victim" "$dest/$part"
  run $script "$dest"
  expect 2 "$dest/$part is a symbolic link" "$script, a planted $part link"
  unchanged "$script, a planted $part link"
  [ "$(readlink "$dest/$part")" = "$victim" ] || fail "$script: the planted link was removed"
  [ -z "$(find "$dest" -name '.colouredgraph.*')" ] || fail "$script: left its stage behind"

  dest=$shared/$script-folder
  mkdir -m 1777 "$dest"
  as_nobody mkdir "$dest/colouredgraph"
  as_nobody touch "$dest/colouredgraph/nobodys"
  run $script "$dest"
  expect 2 "belongs to another user (nobody)" "$script, nobody's colouredgraph/"
  [ -e "$dest/colouredgraph/nobodys" ] || fail "$script: nobody's colouredgraph/ was removed"

  # A DEST that is a link to a folder where root has a package.
  mkdir -p "$work/roots/$script/colouredgraph"
  echo kept > "$work/roots/$script/colouredgraph/kept"
  as_nobody ln -s "$work/roots/$script" "$shared/$script-dest-link"
  for dest in "$shared/$script-dest-link" "$shared/$script-dest-link/"; do
    run $script "$dest"
    expect 2 "is a symbolic link" "$script, DEST a link ($dest)"
  done
  [ -e "$work/roots/$script/colouredgraph/kept" ] || fail "$script: the linked folder's package was removed"

  dest=$shared/$script-nobodys
  as_nobody mkdir "$dest"
  run $script "$dest"
  expect 2 "belongs to another user (nobody)" "$script, DEST nobody's"
  [ -z "$(ls -A "$dest")" ] || fail "$script made something in nobody's DEST"

  # Root's, but anyone may rename what is in it.
  dest=$shared/$script-open
  mkdir -m 777 "$dest"
  run $script "$dest"
  expect 2 "writable by everyone without the sticky bit" "$script, DEST open to all"
  [ -z "$(ls -A "$dest")" ] || fail "$script made something in a DEST open to all"

  # Nothing planted: built, then built again over root's own earlier one.
  dest=$shared/$script-clean
  run $script "$dest"
  [ $status -eq 0 ] || fail "$script in a shared folder: exit status $status: $(cat "$work/err")"
  [ -d "$dest/colouredgraph" ] || fail "$script made no $dest/colouredgraph"
  touch "$dest/colouredgraph/stale"
  run $script "$dest"
  [ $status -eq 0 ] || fail "$script again: exit status $status: $(cat "$work/err")"
  [ ! -e "$dest/colouredgraph/stale" ] || fail "$script again left the earlier build's file"
  [ -z "$(find "$dest" -name '.colouredgraph.*')" ] || fail "$script: left its stage behind"

  # Planted while the package is built: a testgen that is the kit's, and
  # makes nobody's link on the way.
  dest=$shared/$script-race
  mkdir -m 1777 "$dest"
  # shellcheck disable=SC2016  # the planting testgen's own words
  printf '#!/bin/sh\n[ "$1" = --version ] || setpriv --reuid=nobody --regid=nogroup --clear-groups ln -sfn %s %s/colouredgraph\nexec %s "$@"\n' \
    "$victim" "$dest" "$testgen" > "$work/planting-testgen"
  chmod 755 "$work/planting-testgen"
  run $script "$dest" TESTGEN="$work/planting-testgen"
  expect 1 "$dest/colouredgraph is a symbolic link" "$script, planted meanwhile"
  [ "$(readlink "$dest/colouredgraph")" = "$victim" ] || fail "$script: the link planted meanwhile is gone"
  unchanged "$script, planted meanwhile"
  [ -z "$(find "$dest" -name '.colouredgraph.*')" ] || fail "$script: left its stage behind"
done

# As nobody, a DEST of root's, in the shared folder; the scripts copied
# where nobody may read them.
mkdir "$shared/roots"
mkdir "$work/kit"
cp -r "$kit/scripts" "$kit/CMakeLists.txt" "$work/kit/"
chmod -R a+rX "$work/kit"
for script in problem-package.sh cms-task.sh; do
  as_nobody env -i PATH="$PATH" "$work/kit/scripts/$script" "$shared/roots" \
    > "$work/out" 2> "$work/err"
  status=$?
  expect 2 "belongs to another user (root)" "$script as nobody, DEST root's"
done

# Programs that are not what they claim stop the script before any work.
# shellcheck disable=SC2016  # the script's own words
printf '#!/bin/sh\nexec %s "$@"\n' "$checker" > "$work/checker-script"
chmod 755 "$work/checker-script"
for script in problem-package.sh cms-task.sh; do
  for case in "TESTGEN=/bin/false|not the kit's testgen" "TESTGEN=/bin/true|not the kit's testgen"; do
    dest=$shared/$script-programs
    run $script "$dest" "${case%%|*}"
    expect 2 "${case#*|}" "$script with ${case%%|*}"
    [ ! -e "$dest" ] || fail "$script with ${case%%|*} made $dest"
  done
done
for case in "$work/checker-script|no compiled program" "/bin/true|not a CMS checker"; do
  dest=$shared/cms-checker
  run cms-task.sh "$dest" CHECKER_CMS="${case%%|*}"
  expect 2 "${case#*|}" "cms-task.sh with CHECKER_CMS=${case%%|*}"
  [ ! -e "$dest" ] || fail "cms-task.sh with CHECKER_CMS=${case%%|*} made $dest"
done

[ $failures -eq 0 ] || exit 1
echo "the package scripts write through no link and remove nothing another user made"
