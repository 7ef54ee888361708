#!/usr/bin/env bash
# The Debian package as a user and as Debian's tools see it.
#   tst_package.sh contents|runs|lintian DEB VERSION PROGRAMS SOURCE_DIR BUILD_DIR
# PROGRAMS: the executables the package must hold in /usr/bin, comma separated.
#   contents  the exact list of files, their owners and modes, the control fields, the
#             dependencies against the libraries the executables really load, the icons' pixel
#             sizes, the menu entry, the AppStream file, the manual pages and the changelog
#   runs      the package unpacked with dpkg-deb -x into a temporary root, and each executable's
#             --version run from there with a bare environment and no display; the cli reads
#             the simulator through a port link in ~/.config/qx7719k, though /usr/bin is writable
#   lintian   no error, and every warning named in the README; the output is kept in BUILD_DIR
set -uo pipefail
check=$1 deb=$2 version=$3 source=$5 build=$6
IFS=, read -r -a programs <<<"$4"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
finish() {
    if [ "$failures" -eq 0 ]; then echo "PASS: $check"; exit 0; fi
    echo "$failures check(s) failed"
    exit 1
}

[ -f "$deb" ] || { echo "FAIL: no package at $deb (run cpack first)"; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x $deb"; exit 1; }

check_contents() {
    local expected=() png size
    for p in "${programs[@]}"; do
        expected+=("./usr/bin/$p" "./usr/share/man/man1/$p.1.gz")
    done
    for size in 16 22 24 32 48 64 128 256; do
        expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/qx7719k-tool.png")
    done
    expected+=(./usr/share/icons/hicolor/scalable/apps/qx7719k-tool.svg
        ./usr/share/applications/qx7719k-tool.desktop
        ./usr/share/metainfo/example.c_seed_70388197.qx7719k_tool.metainfo.xml
        ./usr/share/doc/qx7719k-tool/copyright ./usr/share/doc/qx7719k-tool/changelog.gz
        ./usr/share/qx7719k-tool/docs/guide.md)
    for png in "$source"/docs/*.png; do
        expected+=("./usr/share/qx7719k-tool/docs/${png##*/}")
    done

    # Every file, nothing more: a stray file (an executable in the wrong folder) fails too.
    local listing files
    listing=$(dpkg-deb -c "$deb")
    files=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sort)
    diff <(printf '%s\n' "${expected[@]}" | sort) <(echo "$files") >/dev/null ||
        fail "files differ from the expected list (< expected, > in the package):" \
            "$(diff <(printf '%s\n' "${expected[@]}" | sort) <(echo "$files"))"

    # root-owned; executables 0755, everything else 0644, folders 0755.
    while read -r mode owner _ _ _ path _; do
        [ "$owner" = root/root ] || fail "$path is owned by $owner"
        case "$mode:$path" in
            drwxr-xr-x:* | -rwxr-xr-x:./usr/bin/* | -rw-r--r--:./usr/share/*) ;;
            *) fail "$path has mode $mode" ;;
        esac
    done <<<"$listing"

    # Control fields.
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = qx7719k-tool ] || fail "Package: $(field Package)"
    [ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
    [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
        fail "Architecture: $(field Architecture)"
    for wanted in fonts-noto-cjk qt6-translations-l10n; do
        awk -v RS=', ' -v want="$wanted" '$1 == want { found = 1 } END { exit !found }' \
            <<<"$(field Recommends)" || fail "Recommends lacks $wanted: $(field Recommends)"
    done

    # Depends names the package of every library an executable links directly (its NEEDED
    # entries, found where ldd resolves them on this system), each with a version floor, as
    # dpkg-shlibdeps gives them.
    local depends soname lib owner
    depends=$(field Depends)
    for p in "${programs[@]}"; do
        [ -f "$root/usr/bin/$p" ] || continue
        while read -r soname; do
            lib=$(ldd "$root/usr/bin/$p" | awk -v so="$soname" '$1 == so && $2 == "=>" { print $3 }')
            [ -n "$lib" ] || { fail "$p needs $soname, which ldd does not find"; continue; }
            lib=$(readlink -f "$lib")
            owner=$(dpkg -S "$lib" 2>/dev/null || dpkg -S "${lib#/usr}" 2>/dev/null)
            owner=$(head -n 1 <<<"$owner" | cut -d: -f1)
            [ -n "$owner" ] || { fail "$p needs $lib, which no package owns"; continue; }
            awk -v RS=', ' -v want="$owner" '$1 == want && $2 == "(>=" { found = 1 } END { exit !found }' \
                <<<"$depends" || fail "$p needs $lib from $owner, which Depends lacks: $depends"
        done < <(readelf -d "$root/usr/bin/$p" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    done

    # The PNGs have the pixel size of their folder (IHDR width and height, big-endian).
    for size in 16 22 24 32 48 64 128 256; do
        png=$root/usr/share/icons/hicolor/${size}x${size}/apps/qx7719k-tool.png
        [ -f "$png" ] || continue
        read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
            awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
        [ "$w $h" = "$size $size" ] || fail "the ${size}x$size icon is ${w}x$h"
    done

    local entry=$root/usr/share/applications/qx7719k-tool.desktop
    if [ -f "$entry" ]; then
        desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
        for key in Exec=qx7719k-tool Icon=qx7719k-tool TryExec=qx7719k-tool; do
            grep -qx "$key" "$entry" || fail "the menu entry lacks $key"
        done
        ! grep -q '^Path=' "$entry" || fail "the menu entry has a Path"
    fi
    local meta=$root/usr/share/metainfo/example.c_seed_70388197.qx7719k_tool.metainfo.xml
    if [ -f "$meta" ]; then
        appstreamcli validate --no-net "$meta" || fail "appstreamcli validate $meta"
        grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" "$meta" ||
            fail "the AppStream release is not $version"
        grep -q '<launchable type="desktop-id">qx7719k-tool.desktop</launchable>' "$meta" ||
            fail "the AppStream entry does not launch the menu entry"
    fi

    local page warnings
    for p in "${programs[@]}"; do
        page=$root/usr/share/man/man1/$p.1.gz
        [ -f "$page" ] || continue
        gzip -t "$page" || fail "$page is not gzip"
        zcat "$page" | grep -q "^\.TH ${p^^} 1 " || fail "$page is not the page of $p"
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man warns about $page: $warnings"
    done
    zcat "$root/usr/share/doc/qx7719k-tool/changelog.gz" | head -n 1 |
        grep -q "^qx7719k-tool ($version) " || fail "the changelog's newest entry is not $version"
    cmp -s "$source/docs/guide.md" "$root/usr/share/qx7719k-tool/docs/guide.md" ||
        fail "the packaged guide differs from docs/guide.md"
}

check_runs() {
    local out err status
    for p in "${programs[@]}"; do
        if [ ! -x "$root/usr/bin/$p" ]; then fail "no $p in the unpacked /usr/bin"; continue; fi
        out=$root/$p.out err=$root/$p.err
        env -i PATH=/usr/bin:/bin HOME="$root" LC_ALL=C.UTF-8 "$root/usr/bin/$p" --version \
            >"$out" 2>"$err"
        status=$?
        [ "$status" -eq 0 ] || fail "$p --version exited with $status: $(cat "$err")"
        [ "$(wc -l <"$out")" -eq 1 ] || fail "$p --version printed $(wc -l <"$out") lines"
        grep -Eq "^$p $version( |$)" "$out" || fail "$p --version printed: $(cat "$out")"
        [ ! -s "$err" ] || fail "$p --version wrote on stderr: $(cat "$err")"
        echo "$p --version: $(cat "$out")"
    done
    check_settings_folder
}

# The unpacked /usr/bin can be written here, as root can write the real one: the packaged
# programs must still take their port links from the user's folder and put nothing beside them.
check_settings_folder() {
    local home=$root/home config sim_out sim status
    config=$home/.config/qx7719k
    mkdir -p "$config"
    sim_out=$root/sim.out
    env -i PATH=/usr/bin:/bin "$root/usr/bin/qx7719k-sim" --link "$config/com5" >"$sim_out" 2>&1 &
    sim=$!
    for _ in $(seq 50); do [ -L "$config/com5" ] && break; sleep 0.1; done
    env -i PATH=/usr/bin:/bin HOME="$home" LC_ALL=C.UTF-8 "$root/usr/bin/qx7719k-cli" --port COM5 \
        --quiet read >"$root/read.out" 2>&1
    status=$?
    kill "$sim" 2>/dev/null
    wait "$sim" 2>/dev/null
    [ "$status" -eq 0 ] ||
        fail "qx7719k-cli --port COM5 read through ~/.config/qx7719k/com5 exited with $status:" \
            "$(cat "$root/read.out")"
    local stray
    stray=$(find "$root/usr/bin" -mindepth 1 ! -name 'qx7719k-*')
    [ -z "$stray" ] || fail "files beside the packaged programs: $stray"
    [ "$status" -ne 0 ] || echo "qx7719k-cli read through ~/.config/qx7719k/com5: $(cat "$root/read.out")"
}

check_lintian() {
    local report=$build/lintian.txt tag
    lintian --display-info --tag-display-limit 0 --fail-on error "$deb" >"$report" 2>&1
    local status=$?
    cat "$report"
    # 1: an error was found; anything else but 0: lintian itself failed.
    [ "$status" -eq 0 ] || [ "$status" -eq 1 ] || fail "lintian could not check the package ($status)"
    if [ "$status" -eq 1 ] || grep -q '^E: ' "$report"; then fail "lintian reports errors"; fi
    # Each warning left is explained in the README's package section, by its tag name.
    for tag in $(awk '/^W: / { print $3 }' "$report" | sort -u); do
        grep -q "\`$tag\`" "$source/README.md" || fail "lintian warning $tag is not explained in README.md"
    done
}

case "$check" in
    contents) check_contents ;;
    runs) check_runs ;;
    lintian) check_lintian ;;
    *) echo "unknown check $check" >&2; exit 2 ;;
esac
finish
