# shellcheck shell=bash
# Sourced by the install tests (bash, set -euo pipefail, with fail and
# status defined): builds the README's own checker from its snippets, by
# CMake and by pkg-config, on whatever install the environment points at,
# and judges a right and a wrong answer with each build.
#   build_readme_checker SNIPPETS FOLDER
build_readme_checker() {
  local snippets=$1 folder=$2 checker
  mkdir "$folder"
  cp "$snippets/my_checker.cc" "$snippets/CMakeLists.txt" "$folder/"
  cd "$folder" || fail "cannot enter $folder"
  bash -euo pipefail "$snippets/build-with-cmake.sh" >/dev/null || fail "the README's CMake build"
  bash -euo pipefail "$snippets/build-with-pkg-config.sh" || fail "the README's pkg-config build"
  printf '7\n' > in.txt
  printf '12\n' > answer.txt
  mkdir feedback
  for checker in build/my_checker ./my_checker; do
    [ "$(echo 12 | status "$checker" in.txt answer.txt feedback)" = 42 ] ||
      fail "$checker: the right answer"
    [ "$(echo 13 | status "$checker" in.txt answer.txt feedback)" = 43 ] ||
      fail "$checker: a wrong answer"
  done
}
