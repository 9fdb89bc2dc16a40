#!/usr/bin/env bash
# Every option that `quorvel-cli --help` lists is described in the manual page.
#   man-page-covers-help.sh QUORVEL_CLI MANUAL_PAGE
set -uo pipefail
cli=$1
page=$2

options=$("$cli" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u)
if [ -z "$options" ]; then
    echo "FAIL: no options found in the help of $cli"
    exit 1
fi
# The page writes each minus as \-.
text=$(sed 's/\\-/-/g' "$page")
missing=0
for option in $options; do
    if ! grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<<"$text"; then
        echo "FAIL: $option is not described in $(basename "$page")"
        missing=$((missing + 1))
    fi
done
[ "$missing" -eq 0 ] || exit 1
echo "PASS: $(wc -w <<<"$options") options described"
