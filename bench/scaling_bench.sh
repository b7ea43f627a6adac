#!/usr/bin/env bash
# The scaling series: whole requests on generated sample data of growing size,
# each timed against gdalwarp making the same result and against the floor
# (reading the inputs once and writing the result once).
#
#   bench/scaling_bench.sh [BUILD_DIR] [WORK_DIR]
#
# For each radius in RADII (metres, default "2000 7800 14900 26000": KELPAN
# mosaics 4, 16, 51 and 127 quarter quads) the generator makes whole quarter quads and
# sheets around an area outline of that mean radius (vorn-sampledata --full
# --radius R; the largest takes about 8 GB of disk and some minutes). Then:
#   KELPAN  2 m cells, NAD83, TIFF, clip, stretch, 50 m buffer, against
#           gdalwarp -multi -wo NUM_THREADS=ALL_CPUS with no cutline onto
#           KELPAN's extent (-te), the quarter quads KELPAN imports as input;
#   MORVIK  and TASHEN (1:24,000) on the whole sheets, clipped to the outline
#           (TASHEN's inputs the sheets it imports, MORVIK's all national ones),
#           against gdalwarp -multi with the outline as cutline, on the result's
#           own lattice (a sheet georeferenced by a world file alone has no
#           coordinate system for gdalwarp, which then takes it as it stands).
# Each figure is the median of RUNS (default 3) runs with the inputs in the
# page cache; peak is the largest resident set of any process of the run
# (the tool or one of its engine runs), user and sys their CPU seconds. An
# untimed first run lists each engine run of the tool: its times, peak and
# the bytes it wrote through the page cache (bench/engine_run_io.py).
# TOOLS (default "kelpan morvik tashen") chooses the tools. Not part of the
# tests: the largest size runs for minutes. BUILD_DIR (default ./build-perf, a
# Release build) must hold the tools, vorn.exe and vorn-sampledata (built if
# missing); WORK_DIR defaults to /tmp/vorn-scaling-bench and keeps the
# generated data between runs. Needs gdal-bin.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=${1:-$repo/build-perf}
work=${2:-/tmp/vorn-scaling-bench}
runs=${RUNS:-3}
radii=${RADII:-2000 7800 14900 26000}
tools=${TOOLS:-kelpan morvik tashen}
case $build in /*) ;; *) build=$repo/$build ;; esac

for t in kelpan/kelpan morvik/morvik tashen/tashen vorn7/vorn.exe vorn7/vorn-gdal.so \
  sampledata/vorn-sampledata; do
  if [ ! -e "$build/$t" ]; then
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j 8 --target kelpan morvik tashen vorn.exe vorn-sampledata
    break
  fi
done
mkdir -p "$work"

# A host directory whose vorn.exe is bench/engine_run_io.py, for the untimed
# run that lists the engine runs.
iohost=$work/iohost
rm -rf "$iohost"
mkdir -p "$iohost/DEVICES"
ln -s "$build/vorn7/color" "$iohost/color"
ln -s "$repo/bench/engine_run_io.py" "$iohost/vorn.exe"

# measure NAME COMMAND...: runs the command RUNS times under /usr/bin/time and
# sets wall, user, sys (medians, seconds) and peak (largest, MB).
measure() {
  local name=$1
  shift
  local walls=() users=() syss=() k
  peak=0
  for ((k = 1; k <= runs; k++)); do
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    read -r u s m <"$work/time.txt"
    walls+=("$(echo "$end - $start" | bc)") users+=("$u") syss+=("$s")
    ((m / 1024 > peak)) && peak=$((m / 1024))
  done
  median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
  wall=$(median "${walls[@]}")
  user=$(median "${users[@]}")
  sys=$(median "${syss[@]}")
  printf '  %-10s %8.3f s  user %7.2f s  sys %7.2f s  peak %5d MB\n' \
    "$name" "$wall" "$user" "$sys" "$peak"
}
timed() { /usr/bin/time -f "%U %S %M" -o "$work/time.txt" "$@"; }

# run_tool DIR TOOL ARGS...: the tool in a fresh DIR holding the boundary files
# (HOST_DIR: the host directory, default the build's).
run_tool() {
  local dir=$1 tool=$2 host=${HOST_DIR:-$build/vorn7}
  shift 2
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$data"/boundary/AREA.* "$dir/"
  (cd "$dir" && timed env -u DOQFIRST -u DOQSRC -u DRGFIRST -u DRGSRC \
    CGIPATH="$host/DEVICES" VORN_DRIVE_X="$data" "$build/$tool/$tool" "$@" \
    </dev/null >"$dir/$tool.log" 2>&1)
}

# The floor: every input read once, the result's bytes written once.
run_floor() {
  timed bash -c 'out=$1 bytes=$2; shift 2; cat "$@" >/dev/null; head -c "$bytes" /dev/zero >"$out"' \
    _ "$work/floor.out" "$output_bytes" "$@"
}

# lattice FILE: gdalwarp's -te and -tr for the lattice of FILE.
lattice() {
  local info w n e s
  info=$(gdalinfo "$1")
  read -r w n <<<"$(sed -n 's/^Upper Left *( *\([-0-9.]*\), *\([-0-9.]*\)).*/\1 \2/p' <<<"$info")"
  read -r e s <<<"$(sed -n 's/^Lower Right *( *\([-0-9.]*\), *\([-0-9.]*\)).*/\1 \2/p' <<<"$info")"
  echo "-te $w $s $e $n -tr $(sed -n 's/^Pixel Size = (\([0-9.]*\),-\{0,1\}\([0-9.]*\)).*/\1 \2/p' <<<"$info")"
}

# inputs_of TOOL DIR: the image files the tool's scripts in DIR import (the
# national sheets all of them: MORVIK's last script replaces the others).
inputs_of() {
  case $1 in
    kelpan) sed -n 's/^Doq File Name: X:\\\(.*\)\r$/\1/p' "$2"/vorndoq1.vrc ;;
    tashen) sed -n 's/^TIFF File: X:\\\(.*\)\r$/\1.tif/p' "$2"/vorn.vrc ;;
    morvik) (cd "$data" && ls DATA/*.TIF) ;;
  esac | tr '\\' / | sed "s|^|$data/|"
}

ratio() { echo "scale=6; $1 / $2" | bc -l; }
summary=()

for radius in $radii; do
  data=$work/r$radius
  if [ ! -f "$data/MANIFEST.TXT" ]; then
    echo "Generating whole quarter quads and sheets, radius $radius m, in $data ..."
    rm -rf "$data"
    "$build/sampledata/vorn-sampledata" --full --radius "$radius" "$data" >/dev/null
  fi
  run=$work/run-r$radius
  mkdir -p "$run"
  for tool in $tools; do
    case $tool in
      kelpan)
        result=DOQ2M.TIF
        args=(AREA.SHP DOQ2M 'X:\DOQ' 2 83 T Y Y 50 'X:\DOQFIRST' 'X:\DOQSRC')
        ;;
      morvik)
        result=DRG.TIF
        args=(AREA.SHP DRG X 83 T Y 0)
        ;;
      tashen)
        result=STATE24.TIF
        args=(AREA.SHP STATE24 Y 0 'X:\STATE1' 'X:\STATECD' 24)
        ;;
      *) echo "unknown tool $tool" >&2; exit 1 ;;
    esac
    # A first run finds the inputs (the files its scripts import) and lists
    # the engine runs.
    rm -f "$work/engine_runs.txt"
    VORN_REAL_ENGINE=$build/vorn7/vorn.exe VORN_ENGINE_RUNS_LOG=$work/engine_runs.txt \
      HOST_DIR=$iohost run_tool "$run/$tool" "$tool" "${args[@]}"
    [ -f "$run/$tool/$result" ] || { echo "${tool^^} made no $result; see $run/$tool/$tool.log" >&2; exit 1; }
    mapfile -t inputs < <(inputs_of "$tool" "$run/$tool")
    cat "${inputs[@]}" >/dev/null # into the page cache
    in_bytes=$(du -cb "${inputs[@]}" | tail -1 | cut -f1)
    echo "radius $radius m, ${tool^^}: ${#inputs[@]} input files, $((in_bytes >> 20)) MB"
    sheets=$(grep -c '^imp: t\$' "$run/$tool/$tool.log" || true)
    cells=$(gdalinfo "$run/$tool/$result" | sed -n 's/^Size is \([0-9]*\), \([0-9]*\)/\1 * \2/p' | bc)
    output_bytes=$(stat -c %s "$run/$tool/$result")
    echo "  $sheets sheets mosaicked, result $cells cells; engine runs (untimed run):"
    cat "$work/engine_runs.txt"
    measure "${tool^^}" run_tool "$run/$tool" "$tool" "${args[@]}"
    a=$wall a_peak=$peak a_user=$user a_sys=$sys
    grid=$(lattice "$run/$tool/$result")
    if [ "$tool" = kelpan ]; then
      warp=(gdalwarp -q -overwrite -multi -wo NUM_THREADS=ALL_CPUS -t_srs EPSG:26915 $grid
        -r near -dstnodata 255 -of GTiff "${inputs[@]}" "$run/gdalwarp.tif")
    else
      warp=(gdalwarp -q -overwrite -multi -wo NUM_THREADS=ALL_CPUS -t_srs EPSG:26915 $grid
        -r near -dstnodata 255 -cutline "$data/boundary/AREA.SHP" -of GTiff "${inputs[@]}"
        "$run/gdalwarp.tif")
    fi
    measure gdalwarp timed "${warp[@]}"
    b=$wall
    measure floor run_floor "${inputs[@]}"
    c=$wall
    rm -f "$work/floor.out" "$run/gdalwarp.tif"
    printf '  %s / gdalwarp %.3f   %s / floor %.1f\n' "${tool^^}" "$(ratio "$a" "$b")" "${tool^^}" \
      "$(ratio "$a" "$c")"
    summary+=("$(printf '| %-6s | %6d | %5d | %6d | %6d M | %7.2f s | %7.2f s | %6.2f s | %6.3f | %6.1f | %5d MB | %6.2f s | %6.2f s |' \
      "$tool" "$radius" "$sheets" "$((in_bytes >> 20))" "$((cells / 1000000))" "$a" "$b" "$c" \
      "$(ratio "$a" "$b")" "$(ratio "$a" "$c")" "$a_peak" "$a_user" "$a_sys")")
  done
done

echo
echo "| tool   | radius | sheets | in MB  | result    | tool      | gdalwarp  | floor    | ÷ warp | ÷ floor | peak     | user     | sys      |"
echo "|--------|--------|--------|--------|-----------|-----------|-----------|----------|--------|--------|----------|----------|----------|"
printf '%s\n' "${summary[@]}"
