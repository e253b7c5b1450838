#!/usr/bin/env bash
# Runs one test program on an X server of its own, so that suites running side by side never take
# each other's keyboard focus or window activation. Without Xvfb it runs on $DISPLAY as it is.
# VELTRANE_TEST_SCREEN gives the screen's size in device pixels (1600x1000 unless set).
command -v Xvfb >/dev/null 2>&1 || exec "$@"
dir=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-x.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 "${VELTRANE_TEST_SCREEN:-1600x1000}x24" -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
for _ in $(seq 400); do
  [ -s "$dir/display" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    cat "$dir/log" >&2
    echo "own_display: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.025
done
if [ ! -s "$dir/display" ]; then
  echo "own_display: Xvfb gave no display in 10 s" >&2
  exit 1
fi
DISPLAY=":$(head -n 1 "$dir/display")" "$@"
status=$?
exit "$status"
