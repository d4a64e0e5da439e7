#!/usr/bin/env bash
# checker-cms as CMS itself reads it: for every byte, a contestant output
# whose token holds it (after the answer's digit, and alone) is checked by
# the built checker-cms, as CMS runs a checker; then CMS's own
# extract_outcome_and_text reads its standard output and error, and CMS's own
# format_status_text makes the message shown. The outcome must be the
# verdict's 1.0 or 0.0 and the message the kit's line, never a failed
# evaluation nor "N/A". Runs on the checkouts CMS_SOURCE (CMS's master) and
# CMS_151_SOURCE (v1.5.1) name, and is skipped, status 77, without either
# (tests/cms_env.sh says what it needs).
#   cms_outcome_test.sh KIT_DIR CHECKER_CMS
set -euo pipefail
kit=$1
checker=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
# shellcheck source=tests/cms_env.sh
source "$kit/tests/cms_env.sh"
cms_find_checkouts
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python=$(cms_python "$work")
status=0
for checkout in "${cms_checkouts[@]}"; do
  # CMS logs its own complaints on standard error; the verdict is ours.
  (cd "$work" && cms_run "$python" "$checkout" outcome "$checker" "$kit/examples/x_3.tst") \
    2>"$work/cms.log" || { status=1; tail -n 20 "$work/cms.log"; }
done
exit $status
