#!/usr/bin/env bash
# windows_resource.sh SOURCE_DIR BUILD_DIR VERSION: compiles the resources of korvane.exe and
# korvane-guard.exe (packaging/windows/*.rc) with MinGW's windres, as a Windows build would, against
# the built korvane.ico, and checks each result: a COFF object with a resource section, and
# resources that carry VERSION, the program's names and Japanese description in the Japanese
# block, and the .ico's images. Skipped without windres.
source "$(dirname "$0")/common.sh"

source_dir=$1 build=$2 version=$3
windres=x86_64-w64-mingw32-windres
command -v $windres >/dev/null || { echo "SKIP: no $windres (binutils-mingw-w64-x86-64)"; exit $skip; }

# The .rc files need no Windows headers, so the host's C preprocessor serves where MinGW's gcc is
# not installed.
compile() { # PROGRAM windres-options...
    local program=$1
    shift
    $windres --preprocessor=cpp --include-dir="$build/packaging" "$@" \
        "$source_dir/packaging/windows/$program.rc" 2>"$scratch/windres.log" \
        || fail "windres $program.rc $*: $(cat "$scratch/windres.log")"
}
# Each program, its internal name and its description, as its .rc file gives them.
while IFS='|' read -r program internal description; do
    compile "$program" -O coff -o "$scratch/$program.o"
    x86_64-w64-mingw32-objdump -h "$scratch/$program.o" | grep -q '\.rsrc' \
        || fail "windres made no .rsrc section: $(x86_64-w64-mingw32-objdump -h "$scratch/$program.o")"
    echo "$program.rc compiles to a COFF object with a .rsrc section"

    compile "$program" -O res -o "$scratch/$program.res"
    python3 -B "$here/check_windows_resource.py" "$scratch/$program.res" \
        "$build/packaging/korvane.ico" "$version" "$program.exe" "$internal" "$description"
done <"$here/windows_programs"
