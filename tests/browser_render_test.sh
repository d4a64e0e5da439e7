#!/usr/bin/env bash
# A real browser renders the pictures: headless Chromium screenshots the
# picture of x_1, its matrix alone and the judge's report page, and each
# screenshot must show something and the three vertex colours, the matrix
# its two kinds of cell too. Skipped, with status 77, where no chromium is
# installed (scripts/install-deps.sh test installs Debian's).
#   browser_render_test.sh TESTGEN VISUALISE JUDGE CHECKER SOLUTION PNG_COLOURS
set -euo pipefail
testgen=$1 visualise=$2 judge=$3 checker=$4 solution=$5 colours=$6
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "skipped: no chromium on PATH"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tests"
(cd "$work/tests" && printf '20\n' | "$testgen" >/dev/null)
"$visualise" "$work/tests/x_1.tst" "$work/tests/x_1.ans" > "$work/x_1.svg"
"$judge" --checker "$checker" --html "$work/report.html" "$work/tests" -- "$solution" >/dev/null

# Chromium refuses to start as root without its sandbox off; users are not
# root, and keep it.
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --hide-scrollbars)
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
shoot() {  # shoot URL PNG WIDTH HEIGHT
  timeout 120 "$browser" "${flags[@]}" --user-data-dir="$work/profile-$2" \
    --window-size="$3,$4" --screenshot="$work/$2" "$1" >/dev/null 2>&1 || true
  [ -s "$work/$2" ] || { echo "FAILED: no screenshot of $1"; exit 1; }
}
shoot "file://$work/x_1.svg" picture.png 1240 724
shoot "file://$work/report.html#picture-x_1" report.png 1000 900
for png in picture.png report.png; do
  python3 "$colours" "$work/$png" '#E69F00' '#56B4E9' '#009E73'
done
# The picture's right part alone, the matrix beside the circle: its cells
# of edges whose ends differ in colour, of edges within a colour, and the
# bands of the three colours.
printf '%s\n' '<!DOCTYPE html><body style="margin:0;overflow:hidden">' \
  '<img src="x_1.svg" style="display:block;margin-left:-640px"></body>' > "$work/matrix.html"
shoot "file://$work/matrix.html" matrix.png 600 724
python3 "$colours" "$work/matrix.png" '#222222' '#AAAAAA' '#E69F00' '#56B4E9' '#009E73'
