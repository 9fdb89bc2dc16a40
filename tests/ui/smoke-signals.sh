#!/usr/bin/env bash
# Run by smoke-test.sh on a virtual X server, with QUORVEL_PROGRAM and QUORVEL_CONFIG_DIR set.
set -uo pipefail
# With job control a program started in the background does not ignore SIGINT.
set -m
ini=$QUORVEL_CONFIG_DIR/Brindlecap/Quorvel.ini
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The id of the program's top-level window titled exactly "Quorvel", once it is mapped.
window_id() {
    for _ in $(seq 1 300); do
        id=$(xwininfo -root -children 2>/dev/null | awk '/"Quorvel"/ {print $1; exit}')
        if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Wait until the server answers, so that a slow start cannot fail the first program.
for _ in $(seq 1 100); do
    xwininfo -root >/dev/null 2>&1 && break
    sleep 0.1
done

for signal in TERM INT HUP; do
    # An empty piece between two pairs: stored back without it only when the shutdown runs.
    printf '[Quorvel]\nSwap%%20Lines=1||MySeparator12||2||MySeparator23||||MySeparator23||\n' >"$ini"
    "$QUORVEL_PROGRAM" >"$QUORVEL_CONFIG_DIR/program-$signal.log" 2>&1 &
    pid=$!
    if ! id=$(window_id); then
        fail "SIG$signal: the window did not appear: $(cat "$QUORVEL_CONFIG_DIR/program-$signal.log")"
        kill -KILL "$pid" 2>/dev/null
        continue
    fi
    if [ "$signal" = TERM ]; then
        name=$(xprop -id "$id" WM_NAME _NET_WM_NAME)
        grep -qx 'WM_NAME(\(STRING\|UTF8_STRING\)) = "Quorvel"' <<<"$(head -n 1 <<<"$name")" ||
            fail "the window's title is not exactly Quorvel: $name"
        icon=$(xprop -id "$id" _NET_WM_ICON | head -c 200)
        grep -q '_NET_WM_ICON(CARDINAL) = ' <<<"$icon" || fail "the window has no icon: $icon"
    fi
    kill -"$signal" "$pid"
    wait "$pid"
    status=$?
    expected=$((128 + $(kill -l "$signal")))
    [ "$status" -eq "$expected" ] ||
        fail "SIG$signal: ended with status $status, not by the signal ($expected)"
    grep -qx 'Swap%20Lines=1||MySeparator12||2||MySeparator23||' "$ini" ||
        fail "SIG$signal: the shutdown did not store the pair list: $(grep Swap "$ini")"
done
exit $((failures > 0))
