# shellcheck shell=bash
# The command line every script of the kit answers alike, sourced by each:
# --help prints its usage and the description at its top, --version the
# project's version (CMakeLists.txt's project()), both on standard output
# with exit status 0; an option it does not know is a usage error, exit
# status 2, before any work is done. A script sets kit_synopsis, sources
# this file and calls kit_options "$@"; kit_usage_error reports a wrong
# argument of its own.

: "${kit_synopsis:?is set by the script that sources this file}"
kit_name=${0##*/}
kit_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd) || exit 2

kit_version() {
  local version
  version=$(sed -n 's/^project([A-Za-z_]* VERSION \([0-9][0-9.]*\)[ )].*/\1/p' \
    "$kit_top/CMakeLists.txt")
  if [ -z "$version" ]; then
    echo "$kit_name: no project version in $kit_top/CMakeLists.txt" >&2
    return 2
  fi
  echo "$version"
}

# The synopsis, then the comment block under the script's #! line, in one
# write: a reader that stops after the first line (grep -q) breaks no pipe.
kit_help() {
  local description
  description=$(sed -n '2,${/^#/!q;/^# shellcheck/d;s/^# \{0,1\}//p;}' "$0")
  printf 'usage: %s\n\n%s\n' "$kit_synopsis" "$description"
}

kit_usage_error() {  # kit_usage_error MESSAGE
  {
    echo "$kit_name: $1"
    echo "usage: $kit_synopsis"
    echo "($kit_name --help tells more)"
  } >&2
  exit 2
}

kit_options() {  # kit_options "$@"
  local argument version
  for argument in "$@"; do
    case $argument in
      -h | --help)
        kit_help
        exit 0
        ;;
      --version)
        version=$(kit_version) || exit 2
        echo "$kit_name (coloured-graph judging kit) $version"
        exit 0
        ;;
      -?*) kit_usage_error "unknown option $argument" ;;
    esac
  done
}

# kit_program VARIABLE: the program an environment variable names (TESTGEN,
# CHECKER_CMS), as an absolute path taken from the caller's folder, or
# nothing when the variable is unset or empty; one that names no executable
# file is a usage error before any work.
kit_program() {
  local variable=$1 path folder
  path=${!variable:-}
  [ -n "$path" ] || return 0
  if [ ! -f "$path" ] || [ ! -x "$path" ]; then
    kit_usage_error "$variable=$path is no executable file"
  fi
  folder=$(cd "$(dirname "$path")" && pwd) || kit_usage_error "$variable=$path: no such folder"
  echo "$folder/$(basename "$path")"
}

# kit_step TEXT: one line on standard error before a step that takes a
# while, so that a quiet terminal is not taken for a hung one.
kit_step() {
  echo "$kit_name: $*..." >&2
}

# kit_build PRESET [TARGET...]: configures and builds the kit with a preset
# of CMakePresets.json into build/PRESET, only the targets named if any.
kit_build() {
  local preset=$1
  shift
  local what="the kit" targets=()
  if [ $# -gt 0 ]; then
    what="$*"
    targets=(--target "$@")
  fi
  kit_step "building $what in build/$preset (cmake --preset $preset)"
  (
    cd "$kit_top" || exit 2
    cmake --preset "$preset" >/dev/null &&
      cmake --build --preset "$preset" -j "$(nproc)" "${targets[@]}" >/dev/null
  ) || {
    echo "$kit_name: the build in build/$preset failed" >&2
    return 2
  }
}
