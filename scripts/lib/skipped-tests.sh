#!/usr/bin/env bash
# The tests a ctest run skipped, one line each, "NAME: REASON", from the
# JUnit file of the run (ctest --output-junit FILE). The reason is what the
# test said of why: the line after GoogleTest's "Skipped", else its first
# line that speaks of skipping, else its last line, else ctest's own note.
#   scripts/lib/skipped-tests.sh JUNIT-FILE
set -euo pipefail
kit_synopsis="scripts/lib/skipped-tests.sh JUNIT-FILE"
# shellcheck source=cli.sh
. "$(dirname "$0")/cli.sh"
kit_options "$@"
[ $# -eq 1 ] || kit_usage_error "one argument, JUNIT-FILE, is taken"
[ -f "$1" ] || { echo "$kit_name: no such file: $1" >&2; exit 2; }

exec python3 - "$1" <<'PYTHON'
import sys
import xml.etree.ElementTree as ElementTree

def reason(case, skipped):
    lines = [line.strip() for line in (case.findtext("system-out") or "").splitlines()]
    for i, line in enumerate(lines[:-1]):
        if line.endswith(": Skipped") and lines[i + 1]:
            return lines[i + 1]
    said = [line for line in lines if line and not line.startswith("[")
            and not line.startswith("Running main() from")]
    for line in said:
        if "skip" in line.lower():
            return line
    if said:
        return said[-1]
    return skipped.get("message") or "no reason given"

try:
    root = ElementTree.parse(sys.argv[1]).getroot()
except (OSError, ElementTree.ParseError) as error:
    sys.exit(f"skipped-tests.sh: cannot read {sys.argv[1]}: {error}")
for case in root.iter("testcase"):
    skipped = case.find("skipped")
    if skipped is not None:
        # "skipped: why" reads as "why" after the test's name.
        why = reason(case, skipped)
        if why.lower().startswith("skipped: "):
            why = why[len("skipped: "):]
        print(f"{case.get('name')}: {why}")
PYTHON
