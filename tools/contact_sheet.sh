#!/usr/bin/env bash
# Rasterise every sprite in assets/sprites at its native size and lay them out
# on one checkerboard contact sheet for eyeballing the art.
#   usage: tools/contact_sheet.sh [out_dir]      (default: /tmp/art)
# Writes out_dir/png/NAME.png for each sprite and out_dir/contact_sheet.png.
# Exits non-zero if any sprite fails to render.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
src="$root/assets/sprites"
out="${1:-/tmp/art}"
cell=300
cols=6
mkdir -p "$out/png"

fail=0
names=()
for f in "$src"/*.svg; do
  n="$(basename "$f" .svg)"
  w="$(sed -n 's/.*<svg[^>]* width="\([0-9]*\)".*/\1/p' "$f" | head -1)"
  h="$(sed -n 's/.*<svg[^>]* height="\([0-9]*\)".*/\1/p' "$f" | head -1)"
  if rsvg-convert -w "$w" -h "$h" "$f" -o "$out/png/$n.png"; then
    names+=("$n:$w:$h")
  else
    echo "render failed: $f" >&2
    fail=1
  fi
done

count=${#names[@]}
rows=$(( (count + cols - 1) / cols ))
W=$(( cols * cell ))
H=$(( rows * (cell + 24) ))
sheet="$out/contact_sheet.svg"
{
  echo "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"$W\" height=\"$H\">"
  echo '<defs><pattern id="ck" width="20" height="20" patternUnits="userSpaceOnUse"><rect width="20" height="20" fill="#ddd"/><rect width="10" height="10" fill="#bbb"/><rect x="10" y="10" width="10" height="10" fill="#bbb"/></pattern></defs>'
  echo "<rect width=\"$W\" height=\"$H\" fill=\"url(#ck)\"/>"
  i=0
  for e in "${names[@]}"; do
    IFS=: read -r n w h <<<"$e"
    # scale to fit the cell (never enlarge); integer maths in thousandths
    s=$(( (cell - 12) * 1000 / w ))
    t=$(( (cell - 12) * 1000 / h ))
    (( t < s )) && s=$t
    (( s > 1000 )) && s=1000
    dw=$(( w * s / 1000 )); dh=$(( h * s / 1000 ))
    cx=$(( (i % cols) * cell )); cy=$(( (i / cols) * (cell + 24) ))
    echo "<image x=\"$(( cx + (cell - dw) / 2 ))\" y=\"$(( cy + (cell - dh) / 2 ))\" width=\"$dw\" height=\"$dh\" xlink:href=\"png/$n.png\"/>"
    echo "<text x=\"$(( cx + 4 ))\" y=\"$(( cy + cell + 16 ))\" font-family=\"DejaVu Sans\" font-size=\"14\">$n</text>"
    i=$(( i + 1 ))
  done
  echo '</svg>'
} > "$sheet"
rsvg-convert "$sheet" -o "$out/contact_sheet.png" || fail=1
echo "$count sprites -> $out/contact_sheet.png"
exit $fail
