#!/usr/bin/env bash
# Fuzzes with libFuzzer (clang, AddressSanitizer and UndefinedBehaviorSanitizer)
# for the given number of seconds (default 600), its nine targets side by
# side:
#   checker_fuzzer        the checker on the in-memory doubles, odd read sizes
#   checker_files_fuzzer  the checker through real files of up to 1.5 MiB,
#                         compared byte for byte with the in-memory run
#   size_reader_fuzzer    testgen's size reading, whole and in pieces
#   test_format_fuzzer    the test and answer format as validate reads it
#   problem_yaml_fuzzer   a package's problem.yaml, .timelimit and flags
#   package_fuzzer        a package on disk as judge --package reads it, and
#                         the names in it
#   proc_stat_fuzzer      /proc's stat lines and children lists
#   cgroup_files_fuzzer   the cgroup files, memberships and mounts
#   keeper_report_fuzzer  the record a box's keeper sends the judge
#   scripts/fuzz.sh [SECONDS]
# Findings go to build/fuzz/findings/; each target starts from its seeds in
# fuzz/corpus/TARGET/ and what it found before in build/fuzz/corpus/TARGET/,
# where its corpus grows and is reused by the next run. The last line is the
# count of targets that found nothing. The build is build/fuzz (cmake
# --preset fuzz); the targets' own files go in build/fuzz/tmp/.
set -uo pipefail
kit_synopsis="scripts/fuzz.sh [SECONDS]"
# shellcheck source=lib/cli.sh
. "$(dirname "$0")/lib/cli.sh"
kit_options "$@"
[ $# -le 1 ] || kit_usage_error "one argument at most"
seconds=${1:-600}
[[ $seconds =~ ^[1-9][0-9]{0,6}$ ]] || kit_usage_error "SECONDS is a whole number, not $seconds"
cd "$kit_top" || exit 2
scripts/install-deps.sh fuzz || exit 2
targets=(checker_fuzzer checker_files_fuzzer size_reader_fuzzer test_format_fuzzer
  problem_yaml_fuzzer package_fuzzer proc_stat_fuzzer cgroup_files_fuzzer keeper_report_fuzzer)
kit_build fuzz "${targets[@]}" || exit 2
mkdir -p build/fuzz/findings build/fuzz/tmp
for target in "${targets[@]}"; do mkdir -p "build/fuzz/corpus/$target"; done

kit_step "fuzzing ${targets[*]} side by side for $seconds s"
pids=()
for target in "${targets[@]}"; do
  seeds=()
  [ -d "fuzz/corpus/$target" ] && seeds=("fuzz/corpus/$target")
  # New inputs go to the first folder only: the committed seeds stay as
  # they are.
  TMPDIR="$kit_top/build/fuzz/tmp" "build/fuzz/fuzz/$target" -max_total_time="$seconds" \
    -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    "-artifact_prefix=build/fuzz/findings/$target-" \
    "build/fuzz/corpus/$target" "${seeds[@]}" >"build/fuzz/$target.log" 2>&1 &
  pids+=($!)
done
statuses=()
for i in "${!pids[@]}"; do
  wait "${pids[$i]}"
  statuses[i]=$?
done
clean=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log=build/fuzz/$target.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
  corpus=$(find "build/fuzz/corpus/$target" -mindepth 1 -maxdepth 1 | wc -l)
  if grep -q '^==[0-9]*==ERROR\|^SUMMARY\|deadly signal\|Test unit written' "$log"; then
    echo "$target: FINDING after ${runs:-?} runs, see $log and build/fuzz/findings/"
  elif [ "${statuses[$i]}" -ne 0 ] || [ -z "$runs" ]; then
    # A fuzzer that did not run its time out found nothing only because it
    # did not look.
    echo "$target: did not finish (exit status ${statuses[$i]}), see $log"
  else
    clean=$((clean + 1))
    echo "$target: ${runs:-?} runs in ${seconds} s, ${cov:-cov: ?} edges, corpus $corpus inputs, nothing found"
  fi
done
echo "fuzzing: $clean of ${#targets[@]} targets found nothing"
[ "$clean" -eq "${#targets[@]}" ]
