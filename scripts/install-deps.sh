#!/usr/bin/env bash
# Installs, from Debian's packages, what a job of the kit needs and this
# machine lacks; says what it installs, and installs nothing when all is here.
#   scripts/install-deps.sh build       g++, CMake, make, yaml-cpp and nlohmann's
#                                       JSON (the judge's package files and
#                                       reports): the programs; man-db, which
#                                       reads the man pages they install
#   scripts/install-deps.sh package     python3 and a LaTeX for the PDF statement
#                                       (texlive-latex-base): the contest packages
#   scripts/install-deps.sh fuzz        build, plus clang and libFuzzer's runtime
#   scripts/install-deps.sh test        fuzz and package, plus
#                                       GoogleTest, python3-yaml (the package check),
#                                       the style checkers clang-format and shellcheck,
#                                       mandoc (the man pages), pkg-config,
#                                       lintian (the Debian package's check),
#                                       xmllint and chromium (the pictures),
#                                       the Python modules CMS's code imports, for
#                                       Debian's python3 (scripts/lib/cms-modules.sh)
#   scripts/install-deps.sh benchmark   build, plus Google Benchmark, valgrind, dash
# Several jobs may be named; the default is build. As root it runs apt-get,
# else through sudo; with neither, it prints the apt-get line to run as root
# and exits 1.
set -euo pipefail
kit_synopsis="scripts/install-deps.sh [build | package | fuzz | test | benchmark]..."
# shellcheck source=lib/cli.sh
. "$(dirname "$0")/lib/cli.sh"
# shellcheck source=lib/cms-modules.sh
. "$(dirname "$0")/lib/cms-modules.sh"
kit_options "$@"

need=()
want() {  # want PACKAGE TEST...: the package, unless the test succeeds
  local package=$1 needed
  shift
  "$@" >/dev/null 2>&1 && return
  # Once, however many of the jobs named want it.
  for needed in "${need[@]}"; do
    [ "$needed" != "$package" ] || return 0
  done
  need+=("$package")
}
has() { command -v "$1"; }

build() {
  want cmake has cmake
  want make has make
  want g++ has g++
  want libyaml-cpp-dev test -f /usr/include/yaml-cpp/yaml.h
  want nlohmann-json3-dev test -f /usr/include/nlohmann/json.hpp
  # A minimal Debian has no man at all: man 3 checklib would not be found.
  want man-db has man
}
package() {
  want python3 has python3
  want texlive-latex-base has pdflatex
}
fuzz() {
  build
  want clang has clang++
  want libclang-rt-dev compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a'
}

for job in "${@:-build}"; do
  case $job in
    build) build ;;
    package) package ;;
    fuzz) fuzz ;;
    test)
      fuzz
      package
      want libgtest-dev test -f /usr/include/gtest/gtest.h
      want python3-yaml python3 -c 'import yaml'
      want shellcheck has shellcheck
      want clang-format has clang-format
      want mandoc has mandoc
      want pkg-config has pkg-config
      want lintian has lintian
      want libxml2-utils has xmllint
      want chromium has chromium
      # CMS's own modules, for the tests that run its code (tests/cms_env.sh),
      # under Debian's python3, whichever python3 comes first on PATH: yaml
      # among them, though that python3 may have its own.
      for module in "${cms_module_packages[@]}"; do
        want "${module#*=}" /usr/bin/python3 -c "import ${module%%=*}"
      done
      ;;
    benchmark)
      build
      want libbenchmark-dev test -f /usr/include/benchmark/benchmark.h
      want valgrind has valgrind
      want dash has dash
      ;;
    *) kit_usage_error "no such job: $job (build, package, fuzz, test or benchmark)" ;;
  esac
done

[ ${#need[@]} -eq 0 ] && exit 0
install_line="apt-get update && apt-get install -y ${need[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "$kit_name: this machine lacks Debian's packages ${need[*]}; as root, run:" >&2
    echo "  $install_line" >&2
    exit 1
  fi
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
fail() {
  echo "$kit_name: apt-get failed; as root, run:" >&2
  echo "  $install_line" >&2
  exit 1
}
kit_step "updating Debian's package lists (apt-get update)"
"${as_root[@]}" apt-get update -q >/dev/null || fail
kit_step "installing from Debian's packages: ${need[*]} (apt-get install)"
"${as_root[@]}" apt-get install -y -q "${need[@]}" >/dev/null || fail
echo "$kit_name: installed ${need[*]}" >&2
