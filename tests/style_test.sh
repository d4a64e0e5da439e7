#!/usr/bin/env bash
# The kit's sources as its style checkers want them:
#   tests/style_test.sh shellcheck KIT_DIR     every shell script passes shellcheck,
#                                              and ends no pipe in grep -q
#   tests/style_test.sh clang-format KIT_DIR   every C++ file is as clang-format
#                                              (.clang-format) writes it
# The files are those git tracks, where the kit is a git checkout; elsewhere
# (an unpacked source tree) every such file outside build folders. A checker that is not
# installed skips the test, saying so.
set -uo pipefail
mode=$1
kit=$2
cd "$kit" || exit 1
command -v "$mode" >/dev/null || {
  echo "skipped: no $mode (Debian's $mode; scripts/install-deps.sh test installs it)"
  exit 77
}

files() {  # files PATTERN...: the kit's files of those names, one a line
  if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
    local file
    git ls-files -- "$@" | while IFS= read -r file; do
      [ ! -f "$file" ] || echo "$file"  # not one deleted and not yet committed
    done
  else
    local names=() pattern
    for pattern in "$@"; do names+=(-o -name "${pattern##*/}"); done
    find . \( -name 'build*' -o -name '.git' \) -prune -o -type f \( "${names[@]:1}" \) -print |
      sed 's|^\./||' | sort
  fi
}

case $mode in
  shellcheck)
    # The shell scripts: by name, or by a #! line naming a shell.
    list=()
    while IFS= read -r file; do
      if [[ $file == *.sh ]] ||
        head -n 1 "$file" | grep -E '^#!(/usr)?/bin/(env )?(ba)?sh( |$)' >/dev/null; then
        list+=("$file")
      fi
    done < <(files '*')
    [ ${#list[@]} -ge 10 ] || { echo "only ${#list[@]} shell scripts found: ${list[*]}"; exit 1; }
    shellcheck "${list[@]}" || exit 1
    # Under pipefail, grep -q at a pipe's end may stop reading before the
    # writer is done, whose broken pipe then fails the line at random:
    # grep ... >/dev/null reads to the end.
    if grep -nE '(^|[^|])\|[[:space:]]*grep[[:space:]]+-[A-Za-z]*q' "${list[@]}"; then
      echo "grep -q at the end of a pipe (above): use grep ... >/dev/null"
      exit 1
    fi
    ;;
  clang-format)
    mapfile -t list < <(files '*.cc' '*.h')
    [ ${#list[@]} -ge 50 ] || { echo "only ${#list[@]} C++ files found"; exit 1; }
    clang-format --dry-run --Werror "${list[@]}" || exit 1
    ;;
  *)
    echo "usage: tests/style_test.sh shellcheck|clang-format KIT_DIR" >&2
    exit 2
    ;;
esac
echo "$mode: ${#list[@]} files clean"
