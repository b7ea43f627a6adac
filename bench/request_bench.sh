#!/usr/bin/env bash
# Times a whole KELPAN request against gdalwarp doing the same warp and
# cutline, and against just reading the inputs and writing the output once.
#
#   bench/request_bench.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR (default ./build-perf, a Release build) must hold kelpan, vorn.exe
# and vorn-sampledata (they are built if missing); WORK_DIR (default
# /tmp/vorn-request-bench) receives the sample data (16 whole quarter quads,
# about 670 MB, zones 14 and 15, one in NAD27) on the first run and one
# directory per timed run. Each time is the best of RUNS (default 3) runs
# with the inputs in the page cache. Needs gdal-bin (gdalwarp, ogr2ogr).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=${1:-$repo/build-perf}
work=${2:-/tmp/vorn-request-bench}
runs=${RUNS:-3}
case $build in /*) ;; *) build=$repo/$build ;; esac

for t in kelpan/kelpan vorn7/vorn.exe sampledata/vorn-sampledata; do
  if [ ! -x "$build/$t" ]; then
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j 6 --target kelpan vorn.exe vorn-sampledata
    break
  fi
done

mkdir -p "$work"
data=$work/data
if [ ! -f "$data/MANIFEST.TXT" ]; then
  echo "Generating 16 whole quarter quads in $data ..."
  rm -rf "$data"
  "$build/sampledata/vorn-sampledata" --full "$data" >/dev/null
fi
inputs=("$data"/DOQ*/*C)
echo "Inputs: ${#inputs[@]} quarter quads, $(du -cb "${inputs[@]}" | tail -1 | cut -f1) bytes"

# The area: an octagon in zone 15 (NAD83) that meets all 16 quarter quads,
# and the same area grown by KELPAN's 50 m buffer as gdalwarp's cutline.
area=$work/area
rm -rf "$area"
mkdir -p "$area"
cat >"$area/area.csv" <<'EOF'
id,WKT
1,"POLYGON ((259500 5086000,274500 5086000,276000 5090000,276000 5106000,273000 5110500,262000 5110500,259000 5106000,259500 5086000))"
EOF
ogr2ogr -f "ESRI Shapefile" -a_srs EPSG:26915 -oo GEOM_POSSIBLE_NAMES=WKT -nln AREA \
  "$area/AREA.shp" "$area/area.csv"
for e in shp shx dbf prj; do mv "$area/AREA.$e" "$area/AREA.${e^^}"; done
ogr2ogr -f "ESRI Shapefile" -dialect sqlite \
  -sql "SELECT ST_Buffer(geometry, 50) AS geometry FROM AREA" "$area/cutline.shp" "$area/AREA.SHP"

now() { date +%s.%N; }
best=""
# time_best NAME COMMAND...: runs the command RUNS times, keeps the best wall time in $best.
time_best() {
  local name=$1
  shift
  best=""
  for ((k = 1; k <= runs; k++)); do
    local s e t
    s=$(now)
    "$@"
    e=$(now)
    t=$(echo "$e - $s" | bc)
    echo "  $name run $k: $t s"
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
}

cat "${inputs[@]}" >/dev/null  # into the page cache

run_kelpan() {
  local dir=$work/kelpan
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$area"/AREA.{SHP,SHX,DBF,PRJ} "$dir/"
  (cd "$dir" && env -u DOQFIRST -u DOQSRC CGIPATH="$build/vorn7/DEVICES" VORN_DRIVE_X="$data" \
    /usr/bin/time -f "%M" -o "$dir/peak_kb.txt" \
    "$build/kelpan/kelpan" AREA.SHP DOQ2M 'X:\DOQ' 2 83 T Y Y 50 'X:\DOQFIRST' 'X:\DOQSRC' \
    </dev/null >"$dir/kelpan.log" 2>&1)
  [ -f "$dir/DOQ2M.TIF" ] || { echo "KELPAN made no DOQ2M.TIF; see $dir/kelpan.log" >&2; exit 1; }
}
run_gdalwarp() {
  gdalwarp -q -overwrite -t_srs EPSG:26915 -tr 2 2 -r near -dstnodata 255 \
    -cutline "$area/cutline.shp" -crop_to_cutline -of GTiff "${inputs[@]}" "$work/gdalwarp.tif"
}
run_copy() {
  cat "${inputs[@]}" >/dev/null
  head -c "$output_bytes" /dev/zero >"$work/copy.out"
}

echo "(a) KELPAN with vorn.exe:"
time_best kelpan run_kelpan
a=$best
output_bytes=$(stat -c %s "$work/kelpan/DOQ2M.TIF")
echo "    peak memory of the last run: $(($(cat "$work/kelpan/peak_kb.txt") / 1024)) MB"
echo "(b) gdalwarp, same inputs, warp and cutline:"
echo "    gdalwarp -q -overwrite -t_srs EPSG:26915 -tr 2 2 -r near -dstnodata 255" \
  "-cutline cutline.shp -crop_to_cutline -of GTiff <16 DOQ images> gdalwarp.tif"
time_best gdalwarp run_gdalwarp
b=$best
echo "(c) reading the inputs and writing $output_bytes bytes once:"
time_best copy run_copy
c=$best
rm -f "$work/copy.out"

printf '\n(a) %.2f s   (b) %.2f s   (c) %.2f s\n' "$a" "$b" "$c"
printf 'a/b = %.3f (target <= 0.2)   a/c = %.1f (target <= 10)\n' \
  "$(echo "$a / $b" | bc -l)" "$(echo "$a / $c" | bc -l)"
