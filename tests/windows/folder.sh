#!/usr/bin/env bash
# The folder of make windows as a Windows user reads it: README.txt in Japanese as Notepad shows it
# right (UTF-8 behind a byte order mark, CR LF line ends), Qt's Japanese catalogues in
# translations, where korvane.exe loads them from, and korvane.exe and korvane-guard.exe each with
# the icon and its Japanese version information; and the zip of make package-windows holds it.
# Usage: tests/windows/folder.sh SOURCE_DIR WINDOWS_BUILD VERSION
set -euo pipefail
source_dir=$1
build=$2
version=$3
folder=$build/Korvane
fail() { echo "folder: $*" >&2; exit 1; }

python3 -B - "$folder/README.txt" "$source_dir/packaging/windows/README.txt" <<'PYTHON' || exit 1
import sys
shown, source = sys.argv[1], sys.argv[2]
data = open(shown, "rb").read()
if not data.startswith(b"\xef\xbb\xbf"):
    sys.exit(f"folder: {shown} has no UTF-8 byte order mark")
text = data[3:].decode("utf-8")
if text.replace("\r\n", "").count("\n") or text.replace("\r\n", "").count("\r"):
    sys.exit(f"folder: {shown} has line ends other than CR LF")
if text.replace("\r\n", "\n") != open(source, encoding="utf-8").read():
    sys.exit(f"folder: {shown} does not say what {source} says")
PYTHON
echo "folder: README.txt is UTF-8 with a byte order mark and CR LF line ends"

# A .qm file starts with Qt's magic number.
for catalogue in qtbase_ja qtserialport_ja; do
    qm=$folder/translations/$catalogue.qm
    [ -f "$qm" ] || fail "no translations/$catalogue.qm"
    [ "$(head -c 16 "$qm" | od -An -tx1 | tr -d ' \n')" = 3cb86418caef9c95cd211cbf60a1bddd ] \
        || fail "translations/$catalogue.qm is no Qt catalogue"
done
echo "folder: translations holds qtbase_ja.qm and qtserialport_ja.qm"

while IFS='|' read -r program internal description; do
    python3 -B "$source_dir/tests/packaging/check_windows_resource.py" "$folder/$program.exe" \
        "$build/packaging/korvane.ico" "$version" "$program.exe" "$internal" "$description" \
        || fail "$program.exe's resources"
done <"$source_dir/tests/packaging/windows_programs"

# The zip holds the same folder.
zip=$(ls "$build"/korvane-*-windows-x64.zip)
diff <(cd "$build" && find Korvane -type f | sort) \
    <(unzip -Z1 "$zip" | grep -v '/$' | sort) >/dev/null \
    || fail "$(basename "$zip") does not hold the files of $folder"
echo "folder: $(basename "$zip") holds the same files"
