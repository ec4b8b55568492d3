#!/usr/bin/env bash
# The sound set measured by a second, independent BS.1770 meter: ffmpeg's ebur128 filter.
#
#   ebur128_check.sh LOUDNESS_TOOL SOUNDS_DIR SOUND_LIST_JSON
#
# Every sound of the list is played through ffmpeg as the game plays it (its volume, and its
# pitch as a change of speed), once as the file stands and once with half a second of silence
# before and after it. Each reading must agree with the loudness tool's within 1 LU; every
# one-shot must lie within 4 LU of the one-shots' median, padded or not; every clip's true
# peak must be at most -1 dBTP. A one-shot shorter than one 400 ms window has no momentary
# reading of its own in ffmpeg, so it is judged padded only.
set -euo pipefail

if [[ $# -ne 3 ]]; then
  echo "usage: ebur128_check.sh LOUDNESS_TOOL SOUNDS_DIR SOUND_LIST_JSON" >&2
  exit 2
fi
tool=$1 dir=$2 list=$3
command -v ffmpeg >/dev/null || { echo "ebur128_check: ffmpeg is not installed" >&2; exit 2; }

# The tool's table: sound clip kind volume pitch LUFS dBTP ...
table=$("$tool" "$dir" "$list" 2>/dev/null | awk '$3 == "one-shot" || $3 == "loop"') || true
[[ -n "$table" ]] || { echo "ebur128_check: $tool printed no table" >&2; exit 2; }

# ffmpeg's reading of one clip: "MOMENTARY_MAX INTEGRATED TRUE_PEAK" (-inf when it has none).
measure() {
  local file=$1 volume=$2 pitch=$3 pad=$4 filters rate
  filters="volume=$volume"
  if [[ "$pitch" != "1.00" ]]; then
    rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "$file")
    filters+=",asetrate=$(awk -v r="$rate" -v p="$pitch" 'BEGIN { printf "%d", r * p }'),aresample=$rate"
  fi
  [[ $pad == yes ]] && filters+=",adelay=delays=500:all=1,apad=pad_dur=0.5"
  ffmpeg -hide_banner -nostats -nostdin -i "$file" -af "$filters,ebur128=peak=true" -f null - 2>&1 |
    awk '
      / M: *-?[0-9]/ { for (i = 1; i < NF; i++) if ($i == "M:") { m = $(i + 1) + 0; if (!seen || m > best) best = m; seen = 1 } }
      /Summary:/ { summary = 1 }
      summary && $1 == "I:" { integrated = $2 }
      summary && $1 == "Peak:" { peak = $2 }
      END { printf "%s %s %s\n", seen ? best : "-inf", integrated, peak }'
}

failures=0
fail() {
  echo "ebur128_check: $*" >&2
  failures=$((failures + 1))
}

declare -A level_plain level_padded
names=()
while read -r name clip kind volume pitch ours tp _; do
  file="$dir/$clip.wav"
  read -r m_plain i_plain peak < <(measure "$file" "$volume" "$pitch" no)
  read -r m_padded i_padded _ < <(measure "$file" "$volume" "$pitch" yes)
  if [[ $kind == loop ]]; then
    plain=$i_plain padded=$i_padded
  else
    plain=$m_plain padded=$m_padded
    names+=("$name")
  fi
  level_plain[$name]=$plain
  level_padded[$name]=$padded
  # The true peak of the clip itself, at full volume.
  file_peak=$peak
  [[ $volume == 1.00 && $pitch == 1.00 ]] || read -r _ _ file_peak < <(measure "$file" 1 1.00 no)
  printf '%-16s %-8s ours %6.1f  ffmpeg %6s padded %6s  true peak %5s dBTP (ours %5s)\n' \
    "$name" "$kind" "$ours" "$plain" "$padded" "$(awk -v p="$file_peak" 'BEGIN { printf "%.1f", p }')" "$tp"
  awk -v p="$file_peak" 'BEGIN { exit !(p > -1.0) }' && fail "\"$name\" ($clip.wav): true peak $file_peak dBTP is over -1 dBTP"
  for reading in "$plain" "$padded"; do
    [[ $reading == -inf ]] && continue
    awk -v a="$reading" -v b="$ours" 'BEGIN { d = a - b; exit !(d > 1.0 || d < -1.0) }' &&
      fail "\"$name\": ffmpeg reads $reading LUFS, the loudness tool $ours"
  done
done <<<"$table"

# Every one-shot within 4 LU of the one-shots' median, by ffmpeg's readings alone.
for which in plain padded; do
  declare -n levels="level_$which"
  values=()
  for n in "${names[@]}"; do [[ ${levels[$n]} != -inf ]] && values+=("${levels[$n]}"); done
  median=$(printf '%s\n' "${values[@]}" | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
  echo "one-shots ($which): ${#values[@]} measured, median $median LUFS"
  for n in "${names[@]}"; do
    [[ ${levels[$n]} == -inf ]] && continue
    awk -v a="${levels[$n]}" -v m="$median" 'BEGIN { d = a - m; exit !(d > 4.0 || d < -4.0) }' &&
      fail "\"$n\" ($which): ${levels[$n]} LUFS is more than 4 LU from the one-shots' median $median"
  done
  unset -n levels
done

if ((failures)); then
  echo "ebur128_check: $failures problem(s)" >&2
  exit 1
fi
echo "ebur128_check: every sound agrees with ffmpeg's ebur128 meter"
