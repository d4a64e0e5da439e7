#!/usr/bin/env bash
# A real browser renders the pictures: headless Chromium screenshots the
# picture of x_1, its matrix alone and the judge's report page, and each
# screenshot must show something and the three vertex colours, the matrix
# its two kinds of cell too; the report fits a narrow window and a wide one,
# a summary naming a long path too.
# Skipped, with status 77, where no chromium is installed
# (scripts/install-deps.sh test installs Debian's).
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

# The report at 400 and 1200 px wide: no part of it, the pictures' column
# included, is cut off or left to scroll sideways. A copy of the page with a
# script that measures it (the page itself has none) marks its corner green
# when everything fits, red when not; it measures again when the window
# takes its size, which headless Chromium gives it after the page loads.
measure='<script>const mark=document.createElement("div");function measure(){'
measure+='const rows=document.querySelector(".rows");'
measure+='let fits=rows.scrollWidth<=rows.clientWidth&&'
measure+='document.documentElement.scrollWidth<=innerWidth;'
measure+='for(const picture of document.querySelectorAll("img.thumbnail"))'
measure+='fits=fits&&picture.getBoundingClientRect().right<=innerWidth;'
measure+='mark.style.cssText="position:fixed;top:0;left:0;width:60px;height:60px;z-index:99;'
measure+='background:"+(fits?"#00FF00":"#FF0000");document.body.appendChild(mark)}'
measure+='addEventListener("load",measure);addEventListener("resize",measure)</script>'
{ cat "$work/report.html"; printf '%s\n' "$measure"; } > "$work/measured.html"
# The summary may name a path with no room to break in it, as where no
# cgroup could be made ("cannot make a memory cgroup: /sys/fs/cgroup/...");
# the same page with such a path in its summary must fit too.
long=/sys/fs/cgroup/memory/$(printf '%.0s0123456789abcdef' 1 2 3 4 5 6)
sed "s|<p class=\"summary\">|&$long: Permission denied; |" "$work/measured.html" > "$work/long.html"
grep -q "$long" "$work/long.html" || { echo "FAILED: the report has no summary paragraph"; exit 1; }
for page in measured long; do
  for width in 400 1200; do
    shoot "file://$work/$page.html" "fits-$page-$width.png" "$width" 900
    python3 "$colours" "$work/fits-$page-$width.png" '#00FF00' >/dev/null ||
      { echo "FAILED: the report ($page.html) does not fit a window $width px wide"; exit 1; }
  done
done
