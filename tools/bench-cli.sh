#!/usr/bin/env bash
# veltrane-cli against GEGL's normal-map operation on the same 16-bit 2048² height map, the batch
# throughput on 1024² maps, and peak memory, all pinned to two cores.
#   tools/bench-cli.sh [BUILD_DIR] [CORES]     (defaults: build, 0,1)
# Needs /usr/bin/time (package time) and, for the comparison, gegl (package gegl; measurement
# only, not a dependency of the project).
set -euo pipefail
build=${1:-build}
cores=${2:-0,1}
cli=$(realpath "$build/cli/veltrane-cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Inputs: one 16-bit 2048² height map and twenty 8-bit 1024² ones, smooth bumps and fine ripples.
python3 - <<'PY'
import math, struct, zlib
def png(path, side, bits, seed):
    top = (1 << bits) - 1
    rows = bytearray()
    s = 0.7 + 0.05 * seed
    for y in range(side):
        rows.append(0)
        cy = math.cos(y * 0.011 * s)
        for x in range(side):
            v = 0.5 + 0.25 * math.sin(x * 0.013 * s) * cy + 0.15 * math.sin((x + 3 * y) * 0.07 * s)
            q = min(top, max(0, round(v * top)))
            rows += struct.pack('>H', q) if bits == 16 else bytes((q,))
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
    ihdr = struct.pack('>IIBBBBB', side, side, bits, 0, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(bytes(rows), 6)) + chunk(b'IEND', b''))
png('height16.png', 2048, 16, 0)
for i in range(20):
    png('batch%02d.png' % i, 1024, 8, i)
PY

measure() { # label, command...: best wall time of three runs, and the peak memory of the last
    local label=$1; shift
    local best=""
    for _ in 1 2 3; do
        /usr/bin/time -v -o time.txt taskset -c "$cores" "$@" >/dev/null 2>run.err || { cat run.err; return 1; }
        local wall; wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {split($2, t, ":"); print t[1] * 60 + t[2]}' time.txt)
        if [ -z "$best" ] || awk "BEGIN {exit !($wall < $best)}"; then best=$wall; fi
    done
    local rss; rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' time.txt)
    printf '%-44s %7.2f s   peak %6.1f MB\n' "$label" "$best" "$(awk "BEGIN {print $rss / 1024}")"
    echo "$best" > "last.time"
}

echo "cores: $cores ($(nproc --all) on the machine)"
measure "veltrane-cli normal, 2048² 16-bit" "$cli" -q --overwrite --bits 16 -o cli16.png height16.png
cli_time=$(cat last.time)
measure "veltrane-cli normal, 2048² 8-bit out" "$cli" -q --overwrite -o cli8.png height16.png
measure "veltrane-cli normal+height, 2048² 16-bit" "$cli" -q --overwrite --bits 16 -m normal,height -d both height16.png
if command -v gegl >/dev/null; then
    measure "gegl normal-map, 2048² 16-bit" gegl -i height16.png -o gegl16.png -- normal-map
    gegl_time=$(cat last.time)
    file cli16.png gegl16.png | sed 's/^/  /'
    awk "BEGIN {printf \"  veltrane-cli is %.1f times as fast as gegl\n\", $gegl_time / $cli_time}"
else
    echo "gegl is not installed: apt-get install gegl for the comparison"
fi
measure "veltrane-cli batch of 20 × 1024² normal" "$cli" -q --overwrite -d out batch*.png
awk "BEGIN {printf \"  %.1f files per second\n\", 20 / $(cat last.time)}"
