# shellcheck shell=bash
# What the scripts that package the problem for a contest system
# (problem-package.sh, cms-task.sh) share, sourced after cli.sh: their one
# argument, DEST, and the eleven tests every package holds.

: "${kit_top:?is set by cli.sh, sourced before this file}"

# package_arguments "$@": one argument, DEST, not empty, or a usage error.
package_arguments() {
  [ $# -eq 1 ] || kit_usage_error "one argument, DEST, is taken"
  [ -n "$1" ] || kit_usage_error "DEST is empty"
}

# package_dest DEST: makes the folder DEST if need be; prints its absolute
# path.
package_dest() {
  mkdir -p "$1" && (cd "$1" && pwd)
}

# package_tests TESTGEN WORK: the two samples, examples/x_3 and a test of 5
# vertices, then testgen's nine from testgen/default-sizes.txt, made in WORK
# by TESTGEN; package_tests holds their paths without .tst and .ans, in that
# order.
package_tests() {
  local testgen=$1 work=$2 n
  (cd "$work" && "$testgen" < "$kit_top/testgen/default-sizes.txt" > /dev/null)
  mkdir "$work/five"
  (cd "$work/five" && echo 5 | "$testgen" > /dev/null)
  package_tests=("$kit_top/examples/x_3" "$work/five/x_1")
  for n in 1 2 3 4 5 6 7 8 9; do package_tests+=("$work/x_$n"); done
}

# package_lf FROM TO: a test's file as a package holds it, each CR LF
# turned into LF and nothing else changed.
package_lf() {
  sed 's/\r$//' "$1" > "$2"
}
