# shellcheck shell=bash
# What the scripts that package the problem for a contest system
# (problem-package.sh, cms-task.sh) share, sourced after cli.sh: their one
# argument, DEST; the programs TESTGEN and CHECKER_CMS may name; the eleven
# tests every package holds; the limits; and the building of the package in
# a private folder, moved into DEST whole.
#
# Nothing in DEST is ever opened for writing, or removed, unless this user
# made it: DEST may be a shared folder (/tmp) where another user has planted
# a link named as the package, or swaps folders while the script runs. The
# package is built in a folder that mktemp makes in DEST, which nobody else
# may enter, then each part is renamed into place with a rename that refuses
# to replace anything. A part of an earlier build is first renamed out of the
# way, but only one this user owns that is no link; anything else under the
# package's names stops the script before any work.

: "${kit_top:?is set by cli.sh, sourced before this file}" "${kit_name:?is set by cli.sh too}"

# package_arguments "$@": one argument, DEST, not empty, or a usage error.
package_arguments() {
  [ $# -eq 1 ] || kit_usage_error "one argument, DEST, is taken"
  [ -n "$1" ] || kit_usage_error "DEST is empty"
}

package_refuse() {  # package_refuse MESSAGE: a DEST refused, before any work
  echo "$kit_name: $1" >&2
  exit 2
}
package_fail() {  # package_fail MESSAGE: a step that failed
  echo "$kit_name: $1" >&2
  exit 1
}

# package_dest DEST: makes the folder DEST if need be; prints its absolute
# path. A DEST that is a symbolic link, that another user owns, or that
# anyone may write to without the sticky bit (so that another user could
# rename what is in it) is refused.
package_dest() {
  local dest=$1
  while [[ $dest == */ && $dest != / ]]; do dest=${dest%/}; done
  if [ -L "$dest" ]; then
    package_refuse "DEST $1 is a symbolic link: the package is built only in a folder itself, so that nothing is written through a link another user could have made"
  fi
  if [ -e "$dest" ]; then
    [ -d "$dest" ] || package_refuse "DEST $1 is not a folder"
    [ -O "$dest" ] || package_refuse "DEST $1 belongs to another user ($(stat -c %U "$dest")): what is in it is theirs to change, so no package is built there"
    if [ -n "$(find "$dest" -maxdepth 0 -perm -o+w ! -perm -1000)" ]; then
      package_refuse "DEST $1 is writable by everyone without the sticky bit: another user could swap what is in it"
    fi
  else
    mkdir -p "$dest" || package_fail "cannot make the folder $1"
  fi
  (cd "$dest" && pwd)
}

# package_part_problem DEST PART: what is wrong with the DEST/PART an
# earlier build may have left (PART ending in / a folder, else a file):
# nothing when there is none, or it is this user's and no link.
package_part_problem() {
  local dest=$1 part=$2 name kind=file
  name=${part%/}
  [ "$name" = "$part" ] || kind=folder
  [ -e "$dest/$name" ] || [ -L "$dest/$name" ] || return 0
  if [ -L "$dest/$name" ]; then
    echo "$dest/$name is a symbolic link, not a $kind this script made: it is left as it is; remove it, or choose another DEST"
  elif [ ! -O "$dest/$name" ]; then
    echo "$dest/$name belongs to another user ($(stat -c %U "$dest/$name")): it is left as it is; choose another DEST"
  elif [ "$kind" = folder ] && [ ! -d "$dest/$name" ]; then
    echo "$dest/$name is not a folder as this script makes it: it is left as it is"
  elif [ "$kind" = file ] && [ ! -f "$dest/$name" ]; then
    echo "$dest/$name is not a file as this script makes it: it is left as it is"
  fi
}

# package_check_parts DEST PART...: stops the script, before any work, on
# any part of DEST it could not replace.
package_check_parts() {
  local dest=$1 part problem
  shift
  for part in "$@"; do
    problem=$(package_part_problem "$dest" "$part")
    [ -z "$problem" ] || package_refuse "$problem"
  done
}

# package_stage DEST: makes the private folder in DEST that the package is
# built in (mktemp's: a new name, open to this user alone), removed when the
# script ends, and sets package_stage to its path.
package_stage() {
  package_stage=$(mktemp -d "$1/.colouredgraph.XXXXXXXXXX") ||
    package_fail "cannot make a folder in $1"
  # shellcheck disable=SC2064  # the path is fixed now
  trap "rm -rf '$package_stage'" EXIT
}

# package_place DEST PART...: moves each part the stage holds (PART ending
# in / a folder) into DEST, after moving an earlier build's part, checked
# again, into the stage to go with it.
package_place() {
  local dest=$1 part name problem
  shift
  for part in "$@"; do
    name=${part%/}
    problem=$(package_part_problem "$dest" "$part")
    [ -z "$problem" ] || package_fail "$problem"
    if [ -e "$dest/$name" ]; then
      mv -T "$dest/$name" "$package_stage/earlier-$name" ||
        package_fail "cannot move the earlier $dest/$name out of the way"
    fi
    # A rename that replaces nothing: a name taken meanwhile stays as it is,
    # and the part stays in the stage, which the check below notices.
    mv -T -n "$package_stage/$name" "$dest/$name" 2> /dev/null || true
    if [ -e "$package_stage/$name" ]; then
      trap - EXIT
      package_fail "$dest/$name appeared while the package was built, and is left as it is; the package is in $package_stage"
    fi
  done
}

# package_testgen PATH: PATH must be the kit's testgen (its --version says
# so), or the script stops before any work; a program that is not writes no
# tests, or other files, and the failure would come only later.
package_testgen() {
  local said
  said=$("$1" --version < /dev/null 2> /dev/null | head -n 1) || said=
  if [[ $said != *" (coloured-graph judging kit) "* ]]; then
    kit_usage_error "TESTGEN=$1 is not the kit's testgen: its --version says ${said:+\"$said\"}${said:-nothing}"
  fi
}

# package_checker_cms PATH: PATH must be a compiled program that scores the
# sample's own answer 1.0 as checker-cms does, or the script stops before
# any work. CMS runs check/checker alone in its sandbox: a script would need
# an interpreter there.
package_checker_cms() {
  local checker=$1 magic score sample=$kit_top/examples/x_3
  magic=$(head -c 4 "$checker" | od -An -c | tr -d ' \n')
  if [ "$magic" != '177ELF' ]; then
    kit_usage_error "CHECKER_CMS=$checker is no compiled program (ELF), perhaps a script: CMS runs check/checker alone in its sandbox"
  fi
  score=$("$checker" "$sample.tst" "$sample.ans" "$sample.ans" 2> /dev/null) || score=
  if [ "$score" != 1.0 ]; then
    kit_usage_error "CHECKER_CMS=$checker is not a CMS checker: it scores examples/x_3's own answer ${score:+\"$score\"}${score:-with nothing}, not 1.0"
  fi
}

# package_tests TESTGEN WORK: the two samples, examples/x_3 and a test of 5
# vertices, then testgen's nine from testgen/default-sizes.txt, made in WORK
# by TESTGEN; package_tests holds their paths without .tst and .ans, in that
# order. A testgen that fails, or writes not every file, stops the script.
package_tests() {
  local testgen=$1 work=$2 n status=0
  (cd "$work" && "$testgen" < "$kit_top/testgen/default-sizes.txt" > /dev/null) || status=$?
  mkdir "$work/five"
  (cd "$work/five" && echo 5 | "$testgen" > /dev/null) || status=$?
  [ $status -eq 0 ] || package_fail "$testgen failed (exit status $status)"
  package_tests=("$kit_top/examples/x_3" "$work/five/x_1")
  for n in 1 2 3 4 5 6 7 8 9; do package_tests+=("$work/x_$n"); done
  for n in "${package_tests[@]}"; do
    if [ ! -f "$n.tst" ] || [ ! -f "$n.ans" ]; then
      package_fail "$testgen wrote no ${n#"$work"/}.tst and .ans"
    fi
  done
}

# package_lf FROM TO: a test's file as a package holds it, each CR LF
# turned into LF and nothing else changed.
package_lf() {
  sed 's/\r$//' "$1" > "$2"
}

# package_limits: the limits every package states, from the problem
# package's files: package_time_limit in seconds (package/.timelimit, 1
# without one), package_memory in MiB (package/problem.yaml's limits.memory).
package_limits() {
  package_memory=$(sed -n 's/^  memory: *\([0-9][0-9]*\) *$/\1/p' "$kit_top/package/problem.yaml")
  [[ $package_memory =~ ^[0-9]+$ ]] || package_fail "no memory limit in package/problem.yaml"
  package_time_limit=1
  if [ -f "$kit_top/package/.timelimit" ]; then
    package_time_limit=$(tr -d ' \r\n' < "$kit_top/package/.timelimit")
    [[ $package_time_limit =~ ^[0-9]+(\.[0-9]+)?$ ]] ||
      package_fail "package/.timelimit is not in seconds"
  fi
}
