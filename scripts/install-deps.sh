#!/usr/bin/env bash
# Installs, from Debian's packages, what a job of the kit needs and this
# machine lacks; says what it installs, and installs nothing when all is here.
#   scripts/install-deps.sh build       g++, CMake, make: the programs
#   scripts/install-deps.sh fuzz        build, plus clang and libFuzzer's runtime
#   scripts/install-deps.sh test        fuzz, plus
#                                       GoogleTest, python3-yaml (the package check),
#                                       mandoc (the man pages), pkg-config,
#                                       xmllint and chromium (the pictures)
#   scripts/install-deps.sh benchmark   build, plus Google Benchmark, valgrind
set -euo pipefail

need=()
want() {  # want PACKAGE TEST...: the package, unless the test succeeds
  local package=$1
  shift
  "$@" >/dev/null 2>&1 || need+=("$package")
}
has() { command -v "$1"; }

build() {
  want cmake has cmake
  want make has make
  want g++ has g++
}
fuzz() {
  build
  want clang has clang++
  want libclang-rt-dev compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a'
}

for job in "${@:-build}"; do
  case $job in
    build) build ;;
    fuzz) fuzz ;;
    test)
      fuzz
      want libgtest-dev test -f /usr/include/gtest/gtest.h
      want python3-yaml python3 -c 'import yaml'
      want mandoc has mandoc
      want pkg-config has pkg-config
      want dpkg has dpkg-deb
      want libxml2-utils has xmllint
      want chromium has chromium
      ;;
    benchmark)
      build
      want libbenchmark-dev test -f /usr/include/benchmark/benchmark.h
      want valgrind has valgrind
      ;;
    *)
      echo "install-deps.sh: no such job: $job (build, fuzz, test or benchmark)" >&2
      exit 2
      ;;
  esac
done

[ ${#need[@]} -eq 0 ] && exit 0
echo "Installing from Debian's packages: ${need[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q >/dev/null
$SUDO apt-get install -y -q "${need[@]}" >/dev/null
echo "Installed: ${need[*]}"
