#!/usr/bin/env bash
# Checks an installed game on its own: its files are there, --version is the project's, the
# desktop entry and the metainfo validate, and, with the source and build trees out of sight
# (a private mount namespace with empty folders over them, where unshare works), the installed
# binary solves Level0 headless and starts from the desktop entry's Exec line in a window under
# Xvfb. Nothing may be written into the installed tree.
#   usage: check_installed.sh SOURCE_DIR BUILD_DIR VERSION [PREFIX]
# Without PREFIX it installs BUILD_DIR into a scratch prefix first (cmake --install); with one
# it checks that tree as it is (an unpacked .deb's usr/, an unpacked .tar.gz).
set -euo pipefail
src="$(cd "$1" && pwd)" build="$(cd "$2" && pwd)" version="$3"
tmp="$(mktemp -d /tmp/pairtales-installed-XXXXXX)"
trap 'rm -rf "$tmp"' EXIT
if (($# >= 4)); then
  prefix="$(cd "$4" && pwd)"
else
  prefix="$tmp/prefix"
  cmake --install "$build" --prefix "$prefix" >/dev/null
fi
fail() {
  echo "installed game ($prefix): $*" >&2
  exit 1
}

app=net.pairtales.pairtales
desktop="$prefix/share/applications/$app.desktop"
# bin/ in an install or the .tar.gz, games/ in the .deb; the manual page compressed in the .deb.
bindir=bin
[[ -e "$prefix/games/pairtales" ]] && bindir=games
manual=share/man/man6/pairtales.6
[[ -e "$prefix/$manual.gz" ]] && manual=$manual.gz
for f in "$bindir/pairtales" "$manual" "share/applications/$app.desktop" "share/metainfo/$app.metainfo.xml" \
  "share/icons/hicolor/48x48/apps/$app.png" "share/icons/hicolor/scalable/apps/$app.svg" \
  share/pairtales/scenes/build.json share/pairtales/fonts/latin.ttf \
  share/pairtales/icons/pairtales.png share/pairtales/sprites/item_shower.png \
  share/pairtales/sprites/index.list share/pairtales/sprites/0.5x/item_shower.png \
  share/pairtales/fonts/stack.list; do
  [[ -f "$prefix/$f" ]] || fail "$f is missing"
done
got="$("$prefix/$bindir/pairtales" --version)"
[[ "$got" == "pairtales $version" ]] || fail "--version says '$got', the project is $version"
if command -v man >/dev/null 2>&1; then
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$prefix/$manual" 2>&1 >/dev/null)"
  [[ -z "$warnings" ]] || fail "the manual page draws warnings from man: $warnings"
fi
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$app.metainfo.xml" >"$tmp/appstream.txt" ||
  { cat "$tmp/appstream.txt"; fail "the metainfo does not validate"; }
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
[[ "$exec_line" == pairtales ]] || fail "the desktop entry runs '$exec_line'"

cat >"$tmp/level0.txt" <<'SCRIPT'
tap /LevelCanvas/selectionpanel/Button2/Shower
tap /LevelCanvas/selectionpanel/Button6/Tap
wait 9
expect active LevelCompletePanel true
SCRIPT
# What runs with the trees hidden: Level0 headless, then the desktop entry's command from PATH
# in a window for three seconds (it must still be running then; it quits on the TERM).
cat >"$tmp/play.sh" <<'PLAY'
set -eu
prefix="$1" tmp="$2" exec_line="$3" bindir="$4"
unset PAIRTALES_ASSETS
export XDG_DATA_HOME="$tmp/xdg"
"$prefix/$bindir/pairtales" --headless --scene Level0 --seed 1 --script "$tmp/level0.txt" \
  --journal "$tmp/journal.jsonl" --screenshot "$tmp/shot.png"
if command -v xvfb-run >/dev/null 2>&1; then
  # Leak checking off for this run: the X and GL libraries keep a few allocations at exit.
  PATH="$prefix/$bindir:$PATH" SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 xvfb-run -a -s '-screen 0 1280x1024x24' \
    sh -c "$exec_line & pid=\$!; sleep 3; kill -0 \$pid || exit 1; kill \$pid; wait \$pid"
else
  echo "xvfb-run is not installed: the desktop entry's command is not started"
fi
PLAY
touch "$tmp/stamp"
sleep 1 # file times of one second's grain: anything written after this is newer than the stamp
if unshare --mount --propagation private true 2>/dev/null; then
  # The build folder first: it may sit inside the source folder, which hides it once covered.
  unshare --mount --propagation private sh -c \
    'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec sh "$@"' \
    sh "$build" "$src" "$tmp/play.sh" "$prefix" "$tmp" "$exec_line" "$bindir" || fail "the game failed (above)"
else
  echo "unshare is not available: the installed game runs with the trees in place"
  sh "$tmp/play.sh" "$prefix" "$tmp" "$exec_line" "$bindir" || fail "the game failed (above)"
fi
if grep '"level":"error"' "$tmp/journal.jsonl"; then fail "the game logged errors"; fi
[[ -s "$tmp/shot.png" ]] || fail "no screenshot"
[[ -s "$tmp/xdg/pairtales/prefs.json" ]] || fail "no preferences in XDG_DATA_HOME"
written="$(find "$prefix" -newer "$tmp/stamp" | head -n 5)"
[[ -z "$written" ]] || fail "the game wrote into its install folder: $written"
echo "installed game: $version in $prefix solves Level0 and starts from its desktop entry"
