#!/usr/bin/env bash
# Checks a file that a desktop installs with the validator made for it, and that it names the
# project's version. Exit status 77 (skipped) when the validator is not installed.
#   validate.sh desktop FILE
#   validate.sh metainfo FILE VERSION   (appstreamcli, without the network)
#   validate.sh manpage FILE VERSION    (groff's warnings)
set -uo pipefail
kind=$1
file=$2
version=${3:-}

need() {
    if ! command -v "$1" >/dev/null 2>&1; then
        echo "$1 is not installed; $kind check skipped"
        exit 77
    fi
}

case $kind in
desktop)
    need desktop-file-validate
    desktop-file-validate "$file" || exit 1
    ;;
metainfo)
    need appstreamcli
    appstreamcli validate --no-net --pedantic "$file" || exit 1
    # The newest release comes first and must be the version being built.
    newest=$(grep -o '<release version="[^"]*"' "$file" | head -n 1 | cut -d '"' -f 2)
    if [ "$newest" != "$version" ]; then
        echo "FAIL: the newest release listed is \"$newest\", the project is at $version"
        exit 1
    fi
    ;;
manpage)
    need groff
    warnings=$(groff -t -man -ww -z -Tutf8 "$file" 2>&1)
    if [ -n "$warnings" ]; then
        echo "$warnings"
        exit 1
    fi
    if ! head -n 1 "$file" | grep -qF "\"Quorvel $version\""; then
        echo "FAIL: the title line does not name Quorvel $version: $(head -n 1 "$file")"
        exit 1
    fi
    ;;
*)
    echo "unknown kind $kind"
    exit 2
    ;;
esac
echo "PASS"
