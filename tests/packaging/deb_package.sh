#!/usr/bin/env bash
# deb_package.sh BUILD_DIR VERSION: builds the .deb with CPack, checks its name, control fields
# and contents, installs it with apt-get, runs /usr/bin/korvane until its window shows, and removes
# the package again. Needs root; skipped otherwise, and skipped when korvane is installed already,
# so that a user's own installation is never replaced or removed.
source "$(dirname "$0")/common.sh"

build=$1 version=$2
installed() { [ "$(dpkg-query -W -f='${db:Status-Status}' korvane 2>/dev/null)" = installed ]; }
[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing a package needs root"; exit $skip; }
if installed; then
    echo "SKIP: korvane is installed on this machine; leaving it alone"
    exit $skip
fi

# A package directory of its own, so that this never races `make package` in the build tree.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1 \
    || fail "cpack failed: $(cat "$scratch/cpack.log")"
deb=$scratch/package/korvane_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$scratch/package")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = korvane ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Section)" = comm ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Description | wc -l)" -gt 1 ] || fail "no long description: $(field Description)"
depends=$(field Depends)
grep -q 'fonts-ipafont-gothic | fonts-noto-cjk' <<<"$depends" || fail "no Japanese font in Depends: $depends"
# dpkg-shlibdeps' part: the libraries the programs link against.
for library in libc6 libqt6widgets6 libqt6serialport6; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
echo "$(basename "$deb"): Depends: $depends"

dpkg-deb --contents "$deb" | awk '{print $6}' >"$scratch/contents"
for path in ./usr/bin/korvane ./usr/share/applications/io.github.korvane.Korvane.desktop \
    ./usr/share/metainfo/io.github.korvane.Korvane.metainfo.xml \
    ./usr/share/icons/hicolor/16x16/apps/io.github.korvane.Korvane.png \
    ./usr/share/icons/hicolor/32x32/apps/io.github.korvane.Korvane.png \
    ./usr/share/doc/korvane/copyright; do
    grep -qx "$path" "$scratch/contents" || fail "the package lacks $path"
done

# apt's download sandbox user must be able to read the file.
chmod 755 "$scratch" "$scratch/package"
cleanups+=("! installed || dpkg -r korvane >/dev/null")
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$scratch/apt.log" 2>&1 \
    || fail "apt-get install failed: $(cat "$scratch/apt.log")"
[ "$(dpkg-query -W -f='${db:Status-Status} ${Version}' korvane)" = "installed $version" ] \
    || fail "dpkg does not list korvane $version as installed"
echo "installed $(basename "$deb")"

start_xvfb
expect_window /usr/bin/korvane "$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/io.github.korvane.Korvane.desktop)"

dpkg -r korvane >"$scratch/remove.log" 2>&1 || fail "dpkg -r korvane failed: $(cat "$scratch/remove.log")"
! installed || fail "dpkg still lists korvane as installed after dpkg -r"
[ ! -e /usr/bin/korvane ] || fail "/usr/bin/korvane is still there after dpkg -r"
echo "removed korvane again"
