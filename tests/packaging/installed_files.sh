#!/usr/bin/env bash
# installed_files.sh BUILD_DIR SOURCE_DIR VERSION PROGRAM...: installs the build tree through
# DESTDIR under an unusual prefix and checks that everything lands under it: the PROGRAMs, a desktop
# file and AppStream metainfo that their validators accept and that agree with each other and
# with VERSION, the PNG icons from 16 x 16 to 128 x 128 drawn from the XPMs, the manual pages in
# English and Japanese and the changelog.
source "$(dirname "$0")/common.sh"

build=$1 source_dir=$2 version=$3
shift 3
id=io.github.korvane.Korvane
prefix=/opt/korvane-test

install_tree "$build" "$prefix"

stray=$(find "$scratch/root" -not -type d -not -path "$root/*")
[ -z "$stray" ] || fail "installed outside the prefix: $stray"

for program in "$@"; do
    [ -x "$root/bin/$program" ] || fail "bin/$program is not installed"
    # The English page, and the Japanese one that `man -L ja` shows.
    for folder in man1 ja/man1; do
        page=$root/share/man/$folder/$program.1.gz
        [ -f "$page" ] || fail "no manual page share/man/$folder/$program.1.gz"
        # man renders the page as a reader's terminal would; groff's complaints are faults.
        shown=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$scratch/man.log") \
            || fail "man cannot show $page: $(cat "$scratch/man.log")"
        [ ! -s "$scratch/man.log" ] || fail "man complains about $page: $(cat "$scratch/man.log")"
        grep -q "^ *$program - " <<<"$shown" || fail "$page has no NAME line for $program"
        # What apropos and whatis list the page by.
        zcat "$page" >"$scratch/page.1"
        lexgrog "$scratch/page.1" >/dev/null || fail "lexgrog finds no name in $page"
        echo "share/man/$folder/$program.1.gz: $(grep -m1 "^ *$program - " <<<"$shown" | sed 's/^ *//')"
    done
done
changelog=$root/share/doc/korvane/changelog.gz
[ -f "$changelog" ] || fail "no share/doc/korvane/changelog.gz"
[ "$(zcat "$changelog" | dpkg-parsechangelog --file - --show-field Version)" = "$version" ] \
    || fail "the changelog's latest entry is not $version: $(zcat "$changelog" | head -1)"

desktop=$root/share/applications/$id.desktop
metainfo=$root/share/metainfo/$id.metainfo.xml
[ -f "$desktop" ] || fail "share/applications/$id.desktop is not installed"
[ -f "$metainfo" ] || fail "share/metainfo/$id.metainfo.xml is not installed"

# desktop-file-validate fails only on errors; its warnings are faults here too.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate complains: $report"
echo "desktop-file-validate: $desktop is clean"

# appstreamcli fails on errors and warnings; the output names any info or pedantic issue. From
# AppStream 1.0 on it warns that there is no home page, which Korvane has not; no other warning
# may stand beside that one.
report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || {
    problems=$(grep -E '^[EW]: ' <<<"$report" | grep -v ': url-homepage-missing$' || true)
    [ -z "$problems" ] && grep -q '^W: .*: url-homepage-missing$' <<<"$report" \
        || fail "appstreamcli validate: $report"
}
echo "appstreamcli $(appstreamcli --version | sed 's/.*: //') validate --no-net: $report"

key() { sed -n "s/^$1=//p" "$desktop"; }
exec_program=$(key Exec)
[ -x "$root/bin/${exec_program%% *}" ] || fail "Exec=$exec_program is not an installed program"
[ "$(key Icon)" = "$id" ] || fail "Icon=$(key Icon), expected $id"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
    || fail "the metainfo does not launch $id.desktop"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" \
    || fail "the metainfo has no dated release $version"
echo "$id.desktop runs $exec_program with icon $id; the metainfo launches it and has release $version"

# Desktops show the untranslated keys to everyone without a translation, so they are English;
# the Japanese is the [ja] translation. The comment is the summary software centres show.
for name in Name GenericName Comment Keywords; do
    value=$(key "$name")
    [ -n "$value" ] || fail "no $name"
    LC_ALL=C grep -q '^[ -~]*$' <<<"$value" || fail "$name=$value is not English"
    [ -n "$(key "$name\\[ja\\]")" ] || fail "no $name[ja]"
done
summary() {
    python3 -c 'import sys, xml.etree.ElementTree as tree
lang = "{http://www.w3.org/XML/1998/namespace}lang"
print(*[s.text for s in tree.parse(sys.argv[1]).getroot().findall("summary")
        if s.get(lang) == (sys.argv[2] or None)])' "$metainfo" "$1"
}
[ "$(key Comment)" = "$(summary '')" ] || fail "Comment=$(key Comment), the summary: $(summary '')"
[ "$(key 'Comment\[ja\]')" = "$(summary ja)" ] \
    || fail "Comment[ja]=$(key 'Comment\[ja\]'), the Japanese summary: $(summary ja)"
echo "$id.desktop: English names with [ja] translations; Comment is the summary: $(key Comment)"

# 16 and 32 as drawn; 48, 64 and 128 the drawings enlarged, so that they keep its 16 colours.
for rendition in 16:16 32:32 48:16 64:32 128:32; do
    size=${rendition%:*} drawn=${rendition#*:}
    png=$root/share/icons/hicolor/${size}x$size/apps/$id.png
    [ -f "$png" ] || fail "no ${size}x$size icon at share/icons/hicolor/${size}x$size/apps/$id.png"
    python3 -B "$here/check_png_icon.py" "$png" "$size" "$source_dir/main_window/icons/korvane-$drawn.xpm"
done
