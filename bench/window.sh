#!/usr/bin/env bash
# The window rows of the benchmark table, run under a display (bench/run starts it through
# xvfb-run: software OpenGL, a 1280 x 1024 screen). Prints table rows, each with its floor and
# whether it was met.
#   bench/window.sh GAME TMPDIR
set -euo pipefail
game="$1"; tmp="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
wm="$here/build/bench/pt_window_measure"
measure="$here/build/bench/pt_measure"
empty="$here/build/bench/pt_empty_window"

# verdict VALUE LIMIT: "met" when VALUE <= LIMIT, else "missed".
verdict() { awk -v v="$1" -v l="$2" 'BEGIN { print (v + 0 <= l + 0) ? "met" : "missed" }'; }

# A preference file with the music off: the Menu plays its music otherwise, and a device that
# plays is never at rest.
quiet_prefs() {
  rm -rf "$tmp/quiet"; mkdir -p "$tmp/quiet"
  printf 'pref MusicOff 1\n' >"$tmp/quiet/script.txt"
  "$game" --headless --scene Menu --script "$tmp/quiet/script.txt" --prefs "$tmp/quiet/prefs.json" \
    --seed 1 >/dev/null 2>&1
  echo "$tmp/quiet/prefs.json"
}

# Idle rows: the Menu without an audio device (a driver that is not there), with one (SDL's dummy driver, which wakes as a
# sound card's does; music off), and Level0.
for run in Menu Menu-sound Level0; do
  scene="${run%-sound}"
  rm -rf "$tmp/idle"; mkdir -p "$tmp/idle"
  prefs="$tmp/idle/prefs.json"
  if [ "$run" = Menu-sound ]; then
    cp "$(quiet_prefs)" "$prefs"
    out="$(SDL_AUDIODRIVER=dummy "$wm" idle 3 10 "$game" --scene "$scene" --prefs "$prefs" --seed 1)"
  else
    out="$(SDL_AUDIODRIVER=none "$wm" idle 3 10 "$game" --scene "$scene" --prefs "$prefs" --seed 1)"
  fi
  cores="${out#cores=}"; cores="${cores%% *}"
  wakes="${out#*wakeups_per_s=}"
  case "$run" in
  Menu)
    v="$(verdict "$cores" 0.002)"; [ "$(verdict "$wakes" 5)" = met ] || v=missed
    echo "| Menu at rest in a 540 x 960 window, no audio device (10 s after 3 s) | $cores cores, $wakes wake-ups a second over all threads | <= 0.002 cores, <= 5 wake-ups a second | $v |" ;;
  Menu-sound)
    v="$(verdict "$cores" 0.002)"; [ "$(verdict "$wakes" 5)" = met ] || v=missed
    echo "| Menu at rest with an audio device, music off (10 s after 3 s) | $cores cores, $wakes wake-ups a second over all threads | <= 0.002 cores, <= 5 wake-ups a second | $v |" ;;
  Level0)
    echo "| Level0 waiting for a pick in a 540 x 960 window (10 s after 3 s) | $cores cores | <= 0.09 cores | $(verdict "$cores" 0.09) |" ;;
  esac
done

# Peak memory: every level for a second in one window, against one level for as long; with
# sound (SDL's dummy audio driver gives the mixer a device where the machine has none), and
# without an audio device, which leaves the pictures alone.
{ for i in $(seq 0 12); do echo "scene Level$i"; echo "wait 1"; done; } >"$tmp/tour.txt"
{ echo "scene Level0"; echo "wait 13"; } >"$tmp/one.txt"
for driver in dummy none; do
  rm -rf "$tmp/tour"; mkdir -p "$tmp/tour"
  tour="$(SDL_AUDIODRIVER=$driver "$measure" 1 "$game" --scene Level0 --script "$tmp/tour.txt" --prefs "$tmp/tour/a.json" --seed 1 2>/dev/null)"
  one="$(SDL_AUDIODRIVER=$driver "$measure" 1 "$game" --scene Level0 --script "$tmp/one.txt" --prefs "$tmp/tour/b.json" --seed 1 2>/dev/null)"
  tour="${tour#*peak_mib=}"; tour="${tour%% *}"
  one="${one#*peak_mib=}"; one="${one%% *}"
  ratio="$(awk -v a="$tour" -v b="$one" 'BEGIN { printf "%.2f", a / b }')"
  if [ "$driver" = dummy ]; then
    echo "| peak memory with sound, windowed tour of all 13 levels against one level | $tour MiB against $one MiB: $ratio x | <= 1.25 x | $(verdict "$ratio" 1.25) |"
  else
    echo "| the same without an audio device (the pictures alone) | $tour MiB against $one MiB: $ratio x | <= 1.25 x | $(verdict "$ratio" 1.25) |"
  fi
done

# First present of the Menu against an empty SDL window presenting once in software (as the
# game does here), in alternating rounds so that the machine's drift falls on both alike.
rm -rf "$tmp/start"; mkdir -p "$tmp/start"
: >"$tmp/start/game"; : >"$tmp/start/empty"
for _ in $(seq 11); do
  g="$("$wm" present 1 "$game" --scene Menu --prefs "$tmp/start/prefs.json" --seed 1 2>/dev/null)"
  e="$(PAIRTALES_PRESENT=software "$wm" present 1 "$empty")"
  echo "${g#median_ms=}" >>"$tmp/start/game"
  echo "${e#median_ms=}" >>"$tmp/start/empty"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
game_ms="$(median "$tmp/start/game")"; empty_ms="$(median "$tmp/start/empty")"
ratio="$(awk -v a="$game_ms" -v b="$empty_ms" 'BEGIN { printf "%.2f", a / b }')"
echo "| first presented Menu frame against an empty window presenting once in software (medians of 11 alternating rounds) | $game_ms ms against $empty_ms ms: $ratio x | <= 2.0 x | $(verdict "$ratio" 2.0) |"
