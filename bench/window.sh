#!/usr/bin/env bash
# The window rows of the benchmark table, run under a display (bench/run starts it through
# xvfb-run: software OpenGL, a 1280 x 1024 screen). Prints table rows.
#   bench/window.sh GAME TMPDIR
set -euo pipefail
game="$1"; tmp="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
wm="$here/build/bench/pt_window_measure"
measure="$here/build/bench/pt_measure"
empty="$here/build/bench/pt_empty_window"

for scene in Menu Level0; do
  rm -rf "$tmp/idle"; mkdir -p "$tmp/idle"
  out="$("$wm" idle 3 10 "$game" --scene "$scene" --prefs "$tmp/idle/prefs.json" --seed 1)"
  cores="${out#cores=}"; cores="${cores%% *}"
  wakes="${out#*wakeups_per_s=}"
  if [ "$scene" = Menu ]; then
    echo "| $scene at rest in a 540 x 960 window (10 s after 3 s) | $cores cores, $wakes wake-ups a second over all threads | <= 0.002 cores, <= 5 wake-ups a second |"
  else
    echo "| $scene waiting for a pick in a 540 x 960 window (10 s after 3 s) | $cores cores | <= 0.09 cores |"
  fi
done

# Peak memory: every level for a second in one window, against one level for as long.
{ for i in $(seq 0 12); do echo "scene Level$i"; echo "wait 1"; done; } >"$tmp/tour.txt"
{ echo "scene Level0"; echo "wait 13"; } >"$tmp/one.txt"
rm -rf "$tmp/tour"; mkdir -p "$tmp/tour"
# With sound: SDL's dummy audio driver gives the mixer a device where the machine has none.
tour="$(SDL_AUDIODRIVER=dummy "$measure" 1 "$game" --scene Level0 --script "$tmp/tour.txt" --prefs "$tmp/tour/a.json" --seed 1)"
one="$(SDL_AUDIODRIVER=dummy "$measure" 1 "$game" --scene Level0 --script "$tmp/one.txt" --prefs "$tmp/tour/b.json" --seed 1)"
tour="${tour#*peak_mib=}"; tour="${tour%% *}"
one="${one#*peak_mib=}"; one="${one%% *}"
ratio="$(awk -v a="$tour" -v b="$one" 'BEGIN { printf "%.2f", a / b }')"
echo "| peak memory with sound, windowed tour of all 13 levels against one level | $tour MiB against $one MiB: $ratio x | <= 1.25 x |"

# First present of the Menu against an empty SDL window, alternating, in one run.
rm -rf "$tmp/start"; mkdir -p "$tmp/start"
game_ms="$("$wm" present 11 "$game" --scene Menu --prefs "$tmp/start/prefs.json" --seed 1)"
empty_ms="$("$wm" present 11 "$empty")"
game_ms="${game_ms#median_ms=}"; empty_ms="${empty_ms#median_ms=}"
ratio="$(awk -v a="$game_ms" -v b="$empty_ms" 'BEGIN { printf "%.2f", a / b }')"
echo "| first presented Menu frame against an empty SDL window (median of 11) | $game_ms ms against $empty_ms ms: $ratio x | <= 2.0 x |"
