#!/usr/bin/env bash
# Each executable's manual page against the executable itself, so a page cannot lag behind:
#   tst_manpages.sh VERSION MANDIR PROGRAM...
# For each PROGRAM (a path to the built executable): MANDIR/NAME.1 exists, names NAME and the
# project's VERSION in its title line, renders without a warning from man, and mentions every
# option that `NAME --help` lists.
set -uo pipefail
version=$1 mandir=$2
shift 2

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for program in "$@"; do
    name=${program##*/}
    page=$mandir/$name.1
    if [ ! -f "$page" ]; then fail "$name has no manual page $page"; continue; fi
    grep -q "^\.TH ${name^^} 1 \"[0-9-]*\" \"qx7719k $version\" " "$page" ||
        fail "$page's title line does not name ${name^^} and qx7719k $version"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $page: $warnings"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=250 man -E UTF-8 -l -P cat "$page" 2>/dev/null)
    help=$(env -i PATH=/usr/bin:/bin HOME="${TMPDIR:-/tmp}" LC_ALL=C.UTF-8 "$program" --help 2>&1)
    options=$(grep -o -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u)
    [ -n "$options" ] || fail "$name --help lists no option: $help"
    for option in $options; do
        grep -qF -- "$option" <<<"$text" || fail "$name --help lists $option, $page does not"
    done
    echo "$name: $(wc -w <<<"$options") options, all in $page"
done

if [ "$failures" -eq 0 ]; then echo PASS; exit 0; fi
echo "$failures check(s) failed"
exit 1
