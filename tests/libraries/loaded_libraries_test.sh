#!/bin/sh
# The shared libraries qvconv's runs load, as the dynamic loader tells them
# (LD_DEBUG=files): libxlsxwriter, and the libcrypto and minizip it needs,
# only when XLSX is written.
#   loaded_libraries_test.sh QVCONV SALES.QVR [ONLY...]
# With ONLY given, a CSV run loads exactly those libraries.
set -eu
qvconv=$1
sales=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$sales" SALES.QVR

# The sonames loaded by one batch run, one a line, sorted.
loaded() {
    LD_DEBUG=files "$qvconv" "$@" </dev/null 2>&1 >/dev/null | grep -o 'file=[^ ]*' | sed 's/^file=//; s|.*/||' | sort -u
}
fail() {
    echo "$1" >&2
    exit 1
}

csv=$(loaded CSV SALES)
[ -s SALES.CSV ] || fail "the CSV run wrote no SALES.CSV"
for lib in libxlsxwriter libminizip libcrypto; do
    if echo "$csv" | grep -q "^$lib\."; then fail "a CSV run loads $lib: $(echo $csv)"; fi
done
if [ $# -gt 0 ]; then
    only=$(printf '%s\n' "$@" | sort -u)
    [ "$csv" = "$only" ] || fail "a CSV run loads $(echo $csv), not only $(echo $only)"
fi

xlsx=$(loaded XLSX SALES)
[ "$(head -c 2 SALES.XLSX)" = PK ] || fail "the XLSX run wrote no workbook"
echo "$xlsx" | grep -q '^libxlsxwriter\.' || fail "an XLSX run loads no libxlsxwriter: $(echo $xlsx)"
echo "CSV loads: $(echo $csv); XLSX loads: $(echo $xlsx)"
