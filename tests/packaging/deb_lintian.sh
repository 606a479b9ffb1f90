#!/usr/bin/env bash
# deb_lintian.sh BUILD_DIR VERSION HARDENED: builds the .deb with CPack and holds it to Debian's rules:
# lintian finds no error or warning and no informational tag but the one explained below; the
# package ships the manual pages in English and Japanese, a changelog of VERSION and the icons from 16 to 128 pixels,
# and recommends Qt's Wayland platform. Needs no root: nothing is installed.
source "$(dirname "$0")/common.sh"

build=$1 version=$2 hardened=$3
# A build without Debian's hardening (the sanitizer build) is not the one that is packaged.
case $hardened in ON | on | TRUE | true | 1) ;; *)
    echo "skipped: this build is not hardened as the package is (KORVANE_HARDENING=$hardened)"
    exit $skip ;;
esac
command -v lintian >/dev/null || fail "lintian is not installed: run scripts/install-deps"

# A package directory of its own, so that this never races `make package` in the build tree.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1 \
    || fail "cpack failed: $(cat "$scratch/cpack.log")"
deb=$scratch/package/korvane_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$scratch/package")"

recommends=$(dpkg-deb --field "$deb" Recommends)
grep -q '\bqt6-wayland\b' <<<"$recommends" || fail "Recommends lacks qt6-wayland: $recommends"

dpkg-deb --contents "$deb" | awk '{print $6}' >"$scratch/contents"
for path in ./usr/share/man/man1/korvane.1.gz ./usr/share/man/man1/korvane-sim.1.gz \
    ./usr/share/man/ja/man1/korvane.1.gz ./usr/share/man/ja/man1/korvane-sim.1.gz \
    ./usr/share/doc/korvane/changelog.gz; do
    grep -qx "$path" "$scratch/contents" || fail "the package lacks $path"
done
for size in 16 32 48 64 128; do
    path=./usr/share/icons/hicolor/${size}x$size/apps/io.github.korvane.Korvane.png
    grep -qx "$path" "$scratch/contents" || fail "the package lacks $path"
done

dpkg-deb --extract "$deb" "$scratch/unpacked"
zcat "$scratch/unpacked/usr/share/doc/korvane/changelog.gz" >"$scratch/changelog"
logged=$(dpkg-parsechangelog --file "$scratch/changelog" --show-field Version) \
    || fail "the changelog does not parse: $(cat "$scratch/changelog")"
[ "$logged" = "$version" ] || fail "the changelog's latest entry is $logged, the package $version"
echo "$(basename "$deb"): Recommends: $recommends; manual pages, changelog $logged, icons 16 to 128"

# Lintian warns when run as root, which is how CI runs it; that notice is no finding.
lintian --display-info --pedantic "$deb" >"$scratch/lintian.log" 2>&1 \
    || { grep -q '^[EW]: ' "$scratch/lintian.log" || fail "lintian failed: $(cat "$scratch/lintian.log")"; }
# korvane is built fortified like everything else, but each of its libc calls that fortifying
# covers has a size known at compile time, which needs no checked call and leaves lintian
# nothing to find. That korvane-sim, built with the same flags, calls checked functions shows
# the flags were on.
chk=$(nm --dynamic --undefined-only "$scratch/unpacked/usr/bin/korvane-sim" | awk '{print $2}' \
    | sed 's/@.*//' | grep '_chk$' || true)
[ -n "$chk" ] || fail "korvane-sim calls no fortified function: built without _FORTIFY_SOURCE?"
findings=$(grep -E '^[EWI]: ' "$scratch/lintian.log" \
    | grep -vx 'I: korvane: hardening-no-fortify-functions \[usr/bin/korvane\]' || true)
[ -z "$findings" ] || fail "lintian: $findings"
echo "lintian $(lintian --print-version): no error or warning;" \
    "$(grep -E '^[IP]: ' "$scratch/lintian.log" | tr '\n' ';')" "korvane-sim calls" $chk
