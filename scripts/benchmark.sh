#!/usr/bin/env bash
# Builds the release kit and measures each protocol's checker against cat on
# a huge output, their peak memory, and the instructions of an ordinary small
# run; then the judge on 1000 small tests against the tightest loops of solution
# and checker (a dash script and a C posix_spawn loop), with one job, four and
# one per processor, boxed and --no-box.
#   scripts/benchmark.sh [MEBIBYTES]   (default 1024; needs that much free disk)
# The build is build/bench (cmake --preset bench).
set -euo pipefail
kit_synopsis="scripts/benchmark.sh [MEBIBYTES]"
# shellcheck source=lib/cli.sh
. "$(dirname "$0")/lib/cli.sh"
kit_options "$@"
[ $# -le 1 ] || kit_usage_error "one argument at most"
mebibytes=${1:-1024}
[[ $mebibytes =~ ^[1-9][0-9]{0,6}$ ]] || kit_usage_error "MEBIBYTES is a whole number, not $mebibytes"
cd "$kit_top"
scripts/install-deps.sh benchmark
kit_build bench
kit_step "measuring the checkers on $mebibytes MiB of output"
build/bench/bench/checker_benchmark build/bench/checker "$mebibytes"
kit_step "measuring the judge on 1000 small tests against the tightest loops"
build/bench/bench/judge_benchmark build/bench testgen/default-sizes.txt
