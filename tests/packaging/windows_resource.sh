#!/usr/bin/env bash
# windows_resource.sh SOURCE_DIR BUILD_DIR VERSION: compiles packaging/windows/korvane.rc with
# MinGW's windres, as a Windows build would, against the built korvane.ico, and checks the
# result: a COFF object with a resource section, and resources that carry VERSION, Korvane's
# names in the Japanese block and the .ico's images. Skipped without windres.
source "$(dirname "$0")/common.sh"

source_dir=$1 build=$2 version=$3
windres=x86_64-w64-mingw32-windres
command -v $windres >/dev/null || { echo "SKIP: no $windres (binutils-mingw-w64-x86-64)"; exit $skip; }

# The .rc needs no Windows headers, so the host's C preprocessor serves where MinGW's gcc is
# not installed.
compile() {
    $windres --preprocessor=cpp --include-dir="$build/packaging" "$@" \
        "$source_dir/packaging/windows/korvane.rc" 2>"$scratch/windres.log" \
        || fail "windres $*: $(cat "$scratch/windres.log")"
}
compile -O coff -o "$scratch/korvane.o"
x86_64-w64-mingw32-objdump -h "$scratch/korvane.o" | grep -q '\.rsrc' \
    || fail "windres made no .rsrc section: $(x86_64-w64-mingw32-objdump -h "$scratch/korvane.o")"
echo "korvane.rc compiles to a COFF object with a .rsrc section"

compile -O res -o "$scratch/korvane.res"
python3 -B "$here/check_windows_resource.py" "$scratch/korvane.res" "$build/packaging/korvane.ico" "$version"
