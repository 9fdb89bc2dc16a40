#!/usr/bin/env bash
# Starts the real program on a virtual X server: its window must appear at its designed size, and
# closing it must store the pair list. Exit status 77 (skipped) when xvfb-run is missing.
#   smoke-test.sh PROGRAM CONFIG_FOLDER
set -uo pipefail
program=$1
config=$2

if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is not installed; smoke test skipped"
    exit 77
fi

rm -rf "$config"
mkdir -p "$config"
# The program closes its window as soon as it is on screen (or gives up after 30 s); the outer
# timeout only guards against a hung X server.
output=$(QUORVEL_CONFIG_DIR="$config" QUORVEL_EXIT_WHEN_SHOWN=30000 QT_QPA_PLATFORM=xcb \
    timeout -k 5 90 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$program" 2>&1)
status=$?
echo "$output"
if [ "$status" -ne 0 ]; then
    echo "FAIL: the program ended with status $status"
    exit 1
fi
if ! grep -qx 'Quorvel window shown: Quorvel, 536x677' <<<"$output"; then
    echo "FAIL: the window was not reported on screen at 536x677"
    exit 1
fi
if ! grep -q '^Swap%20Lines=' "$config/Brindlecap/Quorvel.ini"; then
    echo "FAIL: closing the window did not store the pair list"
    exit 1
fi
echo "PASS"
