# shellcheck shell=bash
# Where each format of the problem package that problem-package.sh builds
# puts what, sourced after cli.sh. The same tests, programs and submissions
# go into each; only folders, problem.yaml and the parts a format has a place
# for differ:
# - legacy: the long-standing format that DOMjudge 9 imports and
#   problemtools checks (problem_statement/, output_validators/NAME/,
#   validation: custom, the time limit in .timelimit for DOMjudge), with the
#   statement also as HTML and PDF, which DOMjudge shows;
# - 2023-07-draft: the draft problemtools master checks when problem.yaml
#   names it: statement/, the output validator a program inside
#   output_validator/ (problemtools looks for programs there, as in
#   output_validators/), the name per language, the time limit in
#   problem.yaml, submissions also under brute_force/;
# - 2025-09: the format BAPCtools master reads: as the draft, but
#   output_validator/ is the program's own folder, and beside the tests
#   data/invalid_input/, inputs the input validator must reject.
# The two newer ones also hold input_visualizer/ (the kit's visualise),
# submissions/submissions.yaml, and 2025-09 answer_validators/, which
# BAPCtools runs on every answer. problemtools master takes no
# data/invalid_input/ (only sample and secret may sit under data/).

: "${kit_top:?is set by cli.sh, sourced before this file}"
: "${kit_name:?is set by cli.sh, sourced before this file}"

layout_formats=(legacy 2023-07-draft 2025-09)

# layout_options "$@": takes --format FORMAT (or --format=FORMAT) out of the
# arguments, wherever it stands: layout_format is the format (legacy when
# none is given) and layout_arguments the other arguments in order.
# --format without a value is a usage error; the value is checked by
# layout_choose.
layout_options() {
  layout_format=legacy
  layout_arguments=()
  while [ $# -gt 0 ]; do
    case $1 in
      --format)
        [ $# -ge 2 ] || kit_usage_error "--format takes one of: ${layout_formats[*]}"
        layout_format=$2
        shift 2
        ;;
      --format=*)
        layout_format=${1#--format=}
        shift
        ;;
      *)
        layout_arguments+=("$1")
        shift
        ;;
    esac
  done
}

# layout_choose: checks layout_format and sets the folders of its layout,
# each relative to the problem's folder: layout_statement (the statement's),
# layout_output_validator (the output validator program's own folder).
# shellcheck disable=SC2034  # the folders are the script's that sources this
layout_choose() {
  case $layout_format in
    legacy)
      layout_statement=problem_statement
      layout_output_validator=output_validators/checker
      ;;
    2023-07-draft)
      layout_statement=statement
      layout_output_validator=output_validator/checker
      ;;
    2025-09)
      layout_statement=statement
      layout_output_validator=output_validator
      ;;
    *) kit_usage_error "unknown format '$layout_format': --format takes one of: ${layout_formats[*]}" ;;
  esac
}

# layout_has PART: whether the chosen format has a place for PART:
#   timelimit_file      .timelimit, which DOMjudge reads (the others say it
#                       in problem.yaml)
#   statement_shown     the statement as HTML and PDF beside the .tex, which
#                       DOMjudge 9 shows from problem_statement/ alone
#   newer_parts         input_visualizer/, submissions.yaml and brute_force/
#   invalid_input       data/invalid_input/
#   answer_validators   answer_validators/
layout_has() {
  case $1:$layout_format in
    timelimit_file:legacy | statement_shown:legacy) return 0 ;;
    newer_parts:2023-07-draft | newer_parts:2025-09) return 0 ;;
    invalid_input:2025-09 | answer_validators:2025-09) return 0 ;;
    timelimit_file:* | statement_shown:* | newer_parts:* | invalid_input:* | answer_validators:*)
      return 1
      ;;
    *)
      echo "$kit_name: no such part of a layout: $1" >&2
      exit 2
      ;;
  esac
}

# layout_value KEY FILE: the value of a top-level "KEY: value" line of
# package/problem.yaml, which holds each on a line of its own.
layout_value() {
  local value
  value=$(sed -n "s/^$1: //p" "$2")
  [ -n "$value" ] || { echo "$kit_name: no $1 in $2" >&2; exit 2; }
  echo "$value"
}

# layout_problem_yaml PACKAGE PROBLEM: PROBLEM/problem.yaml in the chosen
# format, from PACKAGE/problem.yaml (the legacy one, as DOMjudge reads it)
# and PACKAGE/.timelimit. The newer formats imply the custom validation by
# their output_validator/, take the name per language and the time limit in
# limits.
layout_problem_yaml() {
  local package=$1 problem=$2 limit memory output
  if [ "$layout_format" = legacy ]; then
    cp "$package/problem.yaml" "$problem/problem.yaml"
    return
  fi
  limit=$(tr -d '[:space:]' < "$package/.timelimit")
  memory=$(sed -n 's/^  memory: //p' "$package/problem.yaml")
  output=$(sed -n 's/^  output: //p' "$package/problem.yaml")
  if [ -z "$limit" ] || [ -z "$memory" ] || [ -z "$output" ]; then
    echo "$kit_name: no time, memory or output limit in $package" >&2
    exit 2
  fi
  cat > "$problem/problem.yaml" <<EOF
problem_format_version: $layout_format
type: pass-fail
name:
  en: $(layout_value name "$package/problem.yaml")
uuid: $(layout_value uuid "$package/problem.yaml")
source: $(layout_value source "$package/problem.yaml")
license: $(layout_value license "$package/problem.yaml")
rights_owner: $(layout_value rights_owner "$package/problem.yaml")
limits:
  time_limit: $limit
  memory: $memory
  output: $output
EOF
}

# layout_invalid_inputs FROM FOLDER: the inputs FOLDER/*.in that the input
# validator must reject, each made from the valid test FROM and wrong in one
# way: CR LF line ends, the last colour missing, the matrix not symmetric,
# and 101 vertices, one more than a test may have.
layout_invalid_inputs() {
  local from=$1 folder=$2 n i
  mkdir -p "$folder"
  sed 's/$/\r/' "$from" > "$folder/crlf.in"
  sed '$ s/[0-9] $//' "$from" > "$folder/missing_colour.in"
  # The first row's second cell flipped, the second row's first kept.
  sed -e '2 {s/^\([01] \)0/\11/;t' -e 's/^\([01] \)1/\10/;}' "$from" > "$folder/asymmetric.in"
  n=101
  {
    echo "$n"
    for ((i = 0; i < n; i++)); do printf '0 %.0s' $(seq "$n"); echo; done
    echo
    printf '1 %.0s' $(seq "$n")
    echo
  } > "$folder/n_101.in"
  for i in "$folder"/*.in; do
    ! cmp -s "$i" "$from" || { echo "$kit_name: $i is the valid test itself" >&2; exit 1; }
  done
}
