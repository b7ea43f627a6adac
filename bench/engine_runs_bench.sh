#!/usr/bin/env bash
# Each engine run of a KELPAN request timed on its own: wall, user and system
# CPU, the cores in use on average ((user + sys) / wall) and the largest peak,
# with the engine running independent commands at once and with
# VORN_ENGINE_SEQUENTIAL=1, and optionally an older build (BEFORE=<build dir>)
# both ways for a before/after.
#
#   bench/engine_runs_bench.sh [BUILD_DIR] DATA_DIR...
#
# Each DATA_DIR is one made by `vorn-sampledata --full --radius R` (as
# bench/scaling_bench.sh makes them). The request is scaling_bench.sh's:
# 2 m cells, NAD83, TIFF, clip, stretch, 50 m buffer. Medians of RUNS
# (default 3) per engine run; the results of every way are compared byte for
# byte with the first. Needs /usr/bin/time. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=${1:-$repo/build-perf}
shift
runs=${RUNS:-3}
case $build in /*) ;; *) build=$repo/$build ;; esac
# Short: the tools keep 61 characters of CGIPATH.
work=$(mktemp -d /tmp/ver.XXXX)
trap 'rm -rf "$work"' EXIT

# host_dir NAME BUILD: an engine directory holding BUILD's engine, whose
# vorn.exe times each run into $work/NAME.times (the engine finds its module
# and colour tables beside itself).
host_dir() {
  local dir=$work/h$3
  mkdir -p "$dir/DEVICES" "$dir/color"
  cp "$2/vorn7/vorn.exe" "$dir/vorn.real"
  cp "$2"/vorn7/*.so "$dir/"
  cat >"$dir/vorn.exe" <<WRAP
#!/bin/sh
exec /usr/bin/time -f "%e %U %S %M" -a -o "$work/$1.times" "$dir/vorn.real" "\$@"
WRAP
  chmod +x "$dir/vorn.exe"
  echo "$dir/DEVICES"
}

median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }

hosts=0
ways=("after:$build:0" "after-sequential:$build:1")
[ -n "${BEFORE:-}" ] && ways=("before:$BEFORE:0" "before-sequential:$BEFORE:1" "${ways[@]}")

for data in "$@"; do
  echo "$data"
  first_result=""
  for way in "${ways[@]}"; do
    IFS=: read -r name dir sequential <<<"$way"
    devices=$(host_dir "$name" "$dir" "$((++hosts))")
    rm -f "$work/$name.times"
    for ((k = 1; k <= runs; k++)); do
      run=$work/run-$name
      rm -rf "$run" && mkdir -p "$run" && cp "$data"/boundary/AREA.* "$run/"
      (cd "$run" && env -u DOQFIRST -u DOQSRC CGIPATH="$devices" VORN_DRIVE_X="$data" \
        VORN_ENGINE_SEQUENTIAL="$sequential" "$dir/kelpan/kelpan" AREA.SHP DOQ2M 'X:\DOQ' 2 83 T \
        Y Y 50 'X:\DOQFIRST' 'X:\DOQSRC' </dev/null >kelpan.log 2>&1) ||
        { echo "KELPAN failed: $run/kelpan.log" >&2; cat "$run/kelpan.log" >&2; exit 1; }
    done
    if [ -z "$first_result" ]; then
      first_result=$work/first.TIF
      cp "$run/DOQ2M.TIF" "$first_result"
    elif ! cmp -s "$first_result" "$run/DOQ2M.TIF"; then
      echo "  $name: DOQ2M.TIF differs from the first way's" >&2
      exit 1
    fi
    quads=$(grep -c '^imp: t\$' "$run/kelpan.log" || true)
    # /usr/bin/time adds a line for a run that ends with status 1.
    grep -E '^[0-9.]+ [0-9.]+ [0-9.]+ [0-9]+$' "$work/$name.times" >"$work/$name.rows"
    engine_runs=$(($(wc -l <"$work/$name.rows") / runs))
    printf '  %-17s %3d quarter quads\n' "$name" "$quads"
    for ((e = 1; e <= engine_runs; e++)); do
      mapfile -t rows < <(awk -v n="$engine_runs" -v e="$e" 'NR % n == e % n' "$work/$name.rows")
      walls=() users=() syss=() cores=() peak=0
      for row in "${rows[@]}"; do
        read -r w u s m <<<"$row"
        walls+=("$w") users+=("$u") syss+=("$s")
        cores+=("$(echo "scale=2; ($u + $s) / ($w + 0.005)" | bc)")
        ((m > peak)) && peak=$m
      done
      printf '    run %d  wall %6.2f s  user %6.2f s  sys %6.2f s  cores %5.2f  peak %4d MB\n' "$e" \
        "$(median "${walls[@]}")" "$(median "${users[@]}")" "$(median "${syss[@]}")" \
        "$(median "${cores[@]}")" "$((peak / 1024))"
    done
  done
done
