#!/usr/bin/env bash
# Starts the studio on a private Xvfb display, waits, and saves a screenshot of the screen.
# Usage: tools/screenshot.sh OUT.png [SECONDS] [WIDTHxHEIGHT]
set -euo pipefail
out=${1:-/tmp/veltrane.png}
wait=${2:-4}
geom=${3:-1440x900}
bin=${VELTRANE_BIN:-build/host/veltrane}
disp=:$((100 + RANDOM % 800))
Xvfb "$disp" -screen 0 "${geom}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$disp "$bin" &
app=$!
sleep "$wait"
DISPLAY=$disp import -window root "$out"
echo "saved $out"
