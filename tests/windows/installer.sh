#!/usr/bin/env bash
# The installer of make package-windows under Wine, in the Wine prefix of WINEPREFIX: a silent
# install for this user puts every file of the folder under %LOCALAPPDATA%\Programs\Korvane, a
# Start-menu entry and an uninstall entry, with no administrator rights asked; the uninstaller,
# run as Settings > Apps runs it, removes all three and leaves nothing behind.
# Usage: tests/windows/installer.sh SETUP_EXE FOLDER
set -euo pipefail
setup=$1
folder=$2
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvane'
fail() { echo "installer: $*" >&2; exit 1; }

appdata=$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
installed=$(winepath -u "$appdata\\Programs\\Korvane" 2>/dev/null)
start_menu=$(winepath -u "$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs" 2>/dev/null)

wine "$setup" /S
[ -d "$installed" ] || fail "nothing installed in $installed"
(cd "$folder" && find . -type f | sort) >"$WINEPREFIX/expected"
(cd "$installed" && find . -type f ! -name uninstall.exe | sort) >"$WINEPREFIX/got"
diff -u "$WINEPREFIX/expected" "$WINEPREFIX/got" || fail "the installed files differ from $folder"
cmp -s "$folder/korvane.exe" "$installed/korvane.exe" || fail "korvane.exe differs"
[ -f "$start_menu/Korvane.lnk" ] || fail "no Start-menu entry in $start_menu"
uninstall=$(wine reg query "$key" /v UninstallString 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
[ -n "$uninstall" ] || fail "no uninstall entry under $key"
wine reg query "$key" /v DisplayName 2>/dev/null | grep -q Korvane || fail "the uninstall entry has no name"

# As Settings > Apps does: the entry's command, silently. NSIS's uninstaller copies itself away and
# returns at once; its copy is done when the folder is gone.
wine cmd /c "${uninstall//\"/} /S" >/dev/null 2>&1
for _ in $(seq 100); do
    [ -e "$installed" ] || break
    sleep 0.1
done
[ ! -e "$installed" ] || fail "the uninstaller left $(cd "$installed" && find . | tr '\n' ' ')"
[ ! -e "$start_menu/Korvane.lnk" ] || fail "the uninstaller left the Start-menu entry"
! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left the uninstall entry"
echo "installer: installed, listed and uninstalled"
