#!/usr/bin/env bash
# Installs the build into a temporary prefix, as `cmake --install build --prefix DIR` does for a
# user, and starts the installed program offscreen with settings of its own:
# - the program folder holds the pointer images, the skin and the samples, and the program finds
#   them there (the hand pointer and the skin are in use, and the first start records the
#   samples under "Snapshot");
# - bin holds both programs; the desktop entry, the AppStream file, every icon size and the
#   manual page are where a desktop looks for them;
# - the installed quorvel-cli swaps an installed sample.
#   installed-copy.sh BUILD_DIR
set -uo pipefail
build=$1
work=$(mktemp -d)
# cmake --install writes its list of installed files into the build folder: the user's own list,
# which tells what to remove after `cmake --install build`, is put back afterwards.
manifest=$build/install_manifest.txt
if [ -f "$manifest" ]; then
    cp -p "$manifest" "$work/manifest"
fi
restore() {
    if [ -f "$work/manifest" ]; then
        cp -p "$work/manifest" "$manifest"
    else
        rm -f "$manifest"
    fi
    rm -rf "$work"
}
trap restore EXIT
prefix=$work/prefix
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install did not succeed"
    exit 1
fi

program_folder=$prefix/libexec/quorvel
for file in bin/quorvel bin/quorvel-cli libexec/quorvel/quorvel libexec/quorvel/HAND-M.CUR \
    libexec/quorvel/drag.ico libexec/quorvel/x/o.cjs \
    share/applications/quorvel.desktop share/metainfo/example.brindlecap.quorvel.metainfo.xml \
    share/man/man1/quorvel-cli.1; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for size in 16 24 32 48 64 128 256; do
    [ -f "$prefix/share/icons/hicolor/${size}x$size/apps/quorvel.png" ] ||
        fail "the ${size}x$size icon is not installed"
done
samples=$(find "$program_folder/Samples" -type f 2>/dev/null | wc -l)
[ "$samples" -gt 0 ] || fail "no sample files are installed"

# Started through the link in bin, as the desktop entry starts it.
config=$work/config
output=$(QUORVEL_CONFIG_DIR=$config QT_QPA_PLATFORM=offscreen QUORVEL_EXIT_WHEN_SHOWN=30000 \
    timeout -k 5 60 "$prefix/bin/quorvel" 2>&1)
status=$?
echo "$output"
[ "$status" -eq 0 ] || fail "the installed program ended with status $status"
expected="Quorvel program folder: $program_folder; hand pointer: HAND-M.CUR; skin: x/o.cjs"
grep -qxF "$expected" <<<"$output" || fail "the program did not report: $expected"
ini=$config/Brindlecap/Quorvel.ini
grep -q '^Snapshot=.' "$ini" 2>/dev/null ||
    fail "the first start did not record the sample files under \"Snapshot\""

# The installed command-line tool on an installed sample.
mkdir -p "$work/out"
if "$prefix/bin/quorvel-cli" -q -d comma -p 1:2 -o "$work/out" \
    "$program_folder/Samples/hardware-stock.csv"; then
    head -c 11 "$work/out/hardware-stock.csv" | grep -qx 'Item,SKU,Ai' ||
        fail "quorvel-cli did not swap the first two columns of hardware-stock.csv"
else
    fail "the installed quorvel-cli failed on hardware-stock.csv"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "PASS"
