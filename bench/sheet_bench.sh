#!/usr/bin/env bash
# Times MORVIK and TASHEN on whole sheets against GDAL doing the same job and
# against the floor (reading the sheets once plus writing the result once).
#
#   bench/sheet_bench.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR (default ./build-perf, a Release build) must hold morvik, tashen,
# vorn.exe and vorn-sampledata (they are built if missing). WORK_DIR (default
# /tmp/vorn-sheet-bench) receives one sample data set per area radius (whole
# sheets, no quarter quads; made on the first run and kept) and one directory
# per timed job. RADII (default "3000 13000 30000": about 4 and 12 sheets and
# the largest area the tools take) picks the series; each figure is the median
# of RUNS (default 3) runs with the sheets in the page cache. Needs gdal-bin.
#
# TASHEN (24K, clip, TIFF) is set against gdalbuildvrt + gdal_translate
# -projwin to the same box; MORVIK (datum 83, clip, TIFF) against gdalwarp of
# each sheet to a VRT trimmed to its quad, then one gdalwarp -cutline of those
# to zone 15 NAD83 (one thread). Printed: wall, user and system seconds, peak
# memory of the largest process, and the ratios the sheet tools aim at.
# BEFORE=<another build dir> also times that build's tools in the same run,
# prints their rows and checks that both make the same bytes. PROFILE=1 runs
# each tool once more with VORN_ENGINE_PROFILE and prints its engine time by
# command: count, wall, user and system seconds, and MB of pages touched.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=${1:-$repo/build-perf}
work=${2:-/tmp/vorn-sheet-bench}
runs=${RUNS:-3}
radii=${RADII:-3000 13000 30000}
case $build in /*) ;; *) build=$repo/$build ;; esac
case $work in /*) ;; *) work=$repo/$work ;; esac

for t in morvik/morvik tashen/tashen vorn7/vorn.exe sampledata/vorn-sampledata; do
  if [ ! -x "$build/$t" ]; then
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j 6 --target morvik tashen vorn.exe vorn-sampledata
    break
  fi
done
mkdir -p "$work"

# timed NAME SCRIPT: runs the shell script RUNS times under /usr/bin/time and
# sets wall, user, sys (medians, seconds) and peak (median, MB).
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
timed() {
  local name=$1 script=$2 k
  : >"$work/$name.times"
  : >"$work/$name.walls"
  for ((k = 1; k <= runs; k++)); do
    local s e
    s=$(date +%s.%N)
    /usr/bin/time -f "%e %U %S %M" -a -o "$work/$name.times" bash "$script" </dev/null
    e=$(date +%s.%N)
    echo "$e - $s" | bc >>"$work/$name.walls"
  done
  wall=$(median <"$work/$name.walls")
  user=$(cut -d' ' -f2 "$work/$name.times" | median)
  sys=$(cut -d' ' -f3 "$work/$name.times" | median)
  peak=$(($(cut -d' ' -f4 "$work/$name.times" | median) / 1024))
  printf '  %-44s %7.2f s  user %6.2f  sys %6.2f  peak %5d MB\n' "$name" "$wall" "$user" "$sys" "$peak"
}
ratio() { echo "$1 / $2" | bc -l | xargs printf '%.2f'; }

# profile SCRIPT DIR LOG: with PROFILE=1, one more run of the tool's script
# with the engine's profile lines, summed by command.
profile() {
  [ -n "${PROFILE:-}" ] || return 0
  VORN_ENGINE_PROFILE=1 bash "$1" </dev/null
  echo "  by command (count, wall, user, system s, MB of pages touched):"
  grep '^profile: ' "$2/$3" | awk '{w = $2; n[w]++; wall[w] += $3; u[w] += $6; s[w] += $9; p[w] += $11}
    END {for (w in n) if (wall[w] >= 0.005)
      printf "    %-8s %4d %7.2f %7.2f %7.2f %7.0f\n", w, n[w], wall[w], u[w], s[w], p[w] * 4 / 1024}' |
    sort -k3 -rn
}

# The box of a GeoTIFF as "ulx uly lrx lry".
box_of() {
  gdalinfo -json "$1" | python3 -c '
import json, sys
d = json.load(sys.stdin)
c = d["cornerCoordinates"]
print(c["upperLeft"][0], c["upperLeft"][1], c["lowerRight"][0], c["lowerRight"][1])'
}

# The quad cell of a national sheet O<lat><lon><row letter><column digit> as
# a GeoJSON polygon on NAD27, for the collar trim.
quad_geojson() {
  python3 - "$1" <<'EOF'
import sys
n = sys.argv[1]
lat, lon = int(n[1:3]), int(n[3:6])
row = ord(n[6]) - ord("A")
col = int(n[7]) - 1
s, w = lat + row * 0.125, -(lon + (col + 1) * 0.125)
e, nn = w + 0.125, s + 0.125
print('{"type":"FeatureCollection","crs":{"type":"name","properties":{"name":"EPSG:4267"}},'
      '"features":[{"type":"Feature","properties":{},"geometry":{"type":"Polygon",'
      '"coordinates":[[[%r,%r],[%r,%r],[%r,%r],[%r,%r],[%r,%r]]]}}]}'
      % (w, s, e, s, e, nn, w, nn, w, s))
EOF
}

# row FIELDS...: one line of the summary printed at the end.
summary=$(printf '%-7s %-7s %6s %6s %7s %7s %7s %7s %7s' tool radius sheets Mcells wall "÷gdal" \
  "÷floor" "sys/usr" peakMB)$'\n'
row() { summary+=$(printf '%-7s %-7s %6d %6d %7.2f %7s %7s %7s %7d' "$@")$'\n'; }

for radius in $radii; do
  data=$work/data$radius
  if [ ! -f "$data/MANIFEST.TXT" ]; then
    echo "Generating whole sheets for an area of radius $radius m in $data ..."
    rm -rf "$data"
    "$build/sampledata/vorn-sampledata" --full --sheets-only --radius "$radius" "$data" >/dev/null
  fi
  env_line="env -u DRGFIRST -u DRGSRC CGIPATH='$build/vorn7/DEVICES' VORN_DRIVE_X='$data'"

  # --- TASHEN ---
  dir=$work/tashen$radius
  cat >"$work/tashen.sh" <<EOF
rm -rf '$dir' && mkdir -p '$dir' && cp '$data'/boundary/AREA.DGT '$dir'/ && cd '$dir'
$env_line '$build/tashen/tashen' AREA.DGT STATE24 Y 0 'X:\\STATE1' 'X:\\STATECD' 24 >tashen.log 2>&1
[ -f STATE24.TIF ]
EOF
  echo "Radius $radius m: TASHEN 24K, clip, TIFF"
  if [ -n "${BEFORE:-}" ]; then
    sed "s|$build/|$BEFORE/|g; s|$dir|$dir.before|g" "$work/tashen.sh" >"$work/tashen_before.sh"
    timed "TASHEN (before)" "$work/tashen_before.sh"
    tb_wall=$wall tb_user=$user tb_sys=$sys tb_peak=$peak
  fi
  timed "TASHEN" "$work/tashen.sh"
  t_wall=$wall t_user=$user t_sys=$sys t_peak=$peak
  profile "$work/tashen.sh" "$dir" tashen.log
  if [ -n "${BEFORE:-}" ]; then
    cmp -s "$dir/STATE24.TIF" "$dir.before/STATE24.TIF" && same="same bytes" || same="RESULTS DIFFER"
    echo "  before and after: $same"
  fi
  mapfile -t sheets < <(sed -n '/which DRGs intersect/,$p' "$dir/tashen.log" | grep -E '^[0-9]{4}$' |
    while read -r q; do ls "$data"/STATE*/q024K/q"$q"/drgncim3.tif; done)
  read -r ulx uly lrx lry < <(box_of "$dir/STATE24.TIF")
  out_bytes=$(stat -c %s "$dir/STATE24.TIF")
  cells=$(gdalinfo -json "$dir/STATE24.TIF" | python3 -c 'import json,sys; s=json.load(sys.stdin)["size"]; print(s[0]*s[1])')
  cat "${sheets[@]}" >/dev/null
  cat >"$work/gdal_copy.sh" <<EOF
cd '$work' && gdalbuildvrt -q -overwrite sheets24.vrt ${sheets[*]} &&
gdal_translate -q -projwin $ulx $uly $lrx $lry -of GTiff sheets24.vrt gdal24.tif
EOF
  timed "gdalbuildvrt + gdal_translate -projwin" "$work/gdal_copy.sh"
  g_wall=$wall
  cat >"$work/floor.sh" <<EOF
cat ${sheets[*]} >/dev/null && head -c $out_bytes /dev/zero >'$work/floor.out'
EOF
  timed "floor: read the sheets, write the result" "$work/floor.sh"
  f_wall=$wall
  if [ -n "${BEFORE:-}" ]; then
    row "TASHEN<" "$radius" "${#sheets[@]}" \
      $((cells / 1000000)) "$tb_wall" "$(ratio "$tb_wall" "$g_wall")" \
      "$(ratio "$tb_wall" "$f_wall")" "$(ratio "$tb_sys" "$tb_user")" "$tb_peak"
  fi
  row TASHEN "$radius" "${#sheets[@]}" \
    $((cells / 1000000)) "$t_wall" "$(ratio "$t_wall" "$g_wall")" "$(ratio "$t_wall" "$f_wall")" \
    "$(ratio "$t_sys" "$t_user")" "$t_peak"

  # --- MORVIK ---
  dir=$work/morvik$radius
  cat >"$work/morvik.sh" <<EOF
rm -rf '$dir' && mkdir -p '$dir' && cp '$data'/boundary/AREA.DXF '$dir'/ && cd '$dir'
$env_line '$build/morvik/morvik' AREA.DXF DRG X 83 T Y 0 >morvik.log 2>&1
[ -f DRG.TIF ]
EOF
  echo "Radius $radius m: MORVIK datum 83, clip, TIFF"
  if [ -n "${BEFORE:-}" ]; then
    sed "s|$build/|$BEFORE/|g; s|$dir|$dir.before|g" "$work/morvik.sh" >"$work/morvik_before.sh"
    timed "MORVIK (before)" "$work/morvik_before.sh"
    mb_wall=$wall mb_user=$user mb_sys=$sys mb_peak=$peak
  fi
  timed "MORVIK" "$work/morvik.sh"
  m_wall=$wall m_user=$user m_sys=$sys m_peak=$peak
  profile "$work/morvik.sh" "$dir" morvik.log
  if [ -n "${BEFORE:-}" ]; then
    cmp -s "$dir/DRG.TIF" "$dir.before/DRG.TIF" && same="same bytes" || same="RESULTS DIFFER"
    echo "  before and after: $same"
  fi
  mapfile -t names < <(grep -E '^O[0-9]{5}[A-H][1-8]\.TIF$' "$dir/morvik.log")
  rm -rf "$work/trim"
  mkdir -p "$work/trim"
  for n in "${names[@]}"; do quad_geojson "${n%.TIF}" >"$work/trim/${n%.TIF}.geojson"; done
  out_bytes=$(stat -c %s "$dir/DRG.TIF")
  cells=$(gdalinfo -json "$dir/DRG.TIF" | python3 -c 'import json,sys; s=json.load(sys.stdin)["size"]; print(s[0]*s[1])')
  {
    echo "cd '$work/trim' && rm -f *.vrt gdalwarp.tif"
    for n in "${names[@]}"; do
      # The zone by the block longitude; a sheet with a world file only names none.
      lon=${n:3:3}
      zone=$((10#$lon > 95 ? 14 : 10#$lon > 89 ? 15 : 16))
      echo "gdalwarp -q -of VRT -s_srs EPSG:267$zone -cutline ${n%.TIF}.geojson" \
        "-crop_to_cutline -dstnodata 255 '$data/DATA/$n' ${n%.TIF}.vrt"
    done
    echo "gdalwarp -q -t_srs EPSG:26915 -tr 2.4384 2.4384 -r near -dstnodata 255" \
      "-cutline '$data/boundary/AREA.SHP' -crop_to_cutline -of GTiff *.vrt gdalwarp.tif"
  } >"$work/gdal_warp.sh"
  timed "gdalwarp per sheet to a trimmed VRT + -cutline" "$work/gdal_warp.sh"
  g_wall=$wall
  inputs=("${names[@]/#/$data/DATA/}")
  cat "${inputs[@]}" >/dev/null
  cat >"$work/floor.sh" <<EOF
cat ${inputs[*]} >/dev/null && head -c $out_bytes /dev/zero >'$work/floor.out'
EOF
  timed "floor: read the sheets, write the result" "$work/floor.sh"
  f_wall=$wall
  if [ -n "${BEFORE:-}" ]; then
    row "MORVIK<" "$radius" "${#names[@]}" \
      $((cells / 1000000)) "$mb_wall" "$(ratio "$mb_wall" "$g_wall")" \
      "$(ratio "$mb_wall" "$f_wall")" "$(ratio "$mb_sys" "$mb_user")" "$mb_peak"
  fi
  row MORVIK "$radius" "${#names[@]}" \
    $((cells / 1000000)) "$m_wall" "$(ratio "$m_wall" "$g_wall")" "$(ratio "$m_wall" "$f_wall")" \
    "$(ratio "$m_sys" "$m_user")" "$m_peak"
  rm -f "$work/floor.out" "$work/gdal24.tif" "$work/trim/gdalwarp.tif"
done

printf '\n%s' "$summary"
[ -z "${BEFORE:-}" ] || echo "(TASHEN< and MORVIK<: the tools of $BEFORE, timed in the same run)"
echo "Targets: TASHEN ÷ gdal <= 1.0, ÷ floor <= 4; MORVIK ÷ gdal <= 0.15, ÷ floor <= 8;" \
  "sys/usr < 1; peak <= 200 MB."
