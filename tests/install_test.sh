#!/usr/bin/env bash
# Installs the build tree into a scratch prefix and checks the installed game on its own: the
# version, the desktop entry and the metainfo validate, and Level0 is solved headless by the
# installed binary with the source and build trees out of sight (a private mount namespace with
# empty folders over them, where unshare works; otherwise with the trees in place).
#   usage: install_test.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
src="$1" build="$2" version="$3"
tmp="$(mktemp -d /tmp/pairtales-install-XXXXXX)"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null
exe="$prefix/bin/pairtales"
app=net.pairtales.PairTales
for f in "$prefix/share/applications/$app.desktop" "$prefix/share/metainfo/$app.metainfo.xml" \
  "$prefix/share/icons/hicolor/48x48/apps/$app.png" "$prefix/share/icons/hicolor/scalable/apps/$app.svg" \
  "$prefix/share/pairtales/fonts/DejaVuSans-Bold.ttf" "$prefix/share/pairtales/icons/pairtales.png"; do
  [[ -f "$f" ]] || { echo "not installed: $f"; exit 1; }
done
got="$("$exe" --version)"
[[ "$got" == "pairtales $version" ]] || { echo "--version says '$got', the project is $version"; exit 1; }
desktop-file-validate "$prefix/share/applications/$app.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$app.metainfo.xml" >"$tmp/appstream.txt" ||
  { cat "$tmp/appstream.txt"; exit 1; }
grep -q "^Exec=pairtales$" "$prefix/share/applications/$app.desktop"

cat >"$tmp/level0.txt" <<'SCRIPT'
tap /LevelCanvas/selectionpanel/Button2/Shower
tap /LevelCanvas/selectionpanel/Button6/Tap
wait 9
expect active LevelCompletePanel true
SCRIPT
play=(env -u PAIRTALES_ASSETS "$exe" --headless --scene Level0 --seed 1 --prefs "$tmp/prefs/prefs.json"
  --script "$tmp/level0.txt" --journal "$tmp/journal.jsonl" --screenshot "$tmp/shot.png")
# Build folder first: it may sit inside the source folder, which hides it once covered.
hide='mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec "$@"'
if unshare --mount --propagation private true 2>/dev/null; then
  unshare --mount --propagation private sh -c "$hide" sh "$build" "$src" "${play[@]}"
else
  echo "unshare is not available: the installed game runs with the trees in place"
  "${play[@]}"
fi
if grep '"level":"error"' "$tmp/journal.jsonl"; then
  echo "the installed game logged errors"
  exit 1
fi
[[ -s "$tmp/shot.png" ]]
echo "installed game: $version, solves Level0 from $prefix"
