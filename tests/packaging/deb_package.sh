#!/usr/bin/env bash
# deb_package.sh BUILD_DIR VERSION: builds the .deb with CPack and checks its name, control fields
# and contents; then, in a throwaway root, installs it with apt-get, runs /usr/bin/korvane until its
# window shows, and removes the package again. The throwaway root is an overlay of this machine's
# root on a scratch folder, in a mount namespace of the test's own: apt resolves the Depends against
# the packages installed here and downloads nothing, and this machine stays as it was. Needs root;
# skipped otherwise.
source "$(dirname "$0")/common.sh"

installed() { [ "$(dpkg-query -W -f='${db:Status-Status}' korvane 2>/dev/null)" = installed ]; }
packages() { dpkg-query -W -f='${Package} ${db:Status-Abbrev} ${Version}\n'; }

# deb_package.sh --in-root DEB VERSION: the part that runs inside the throwaway root.
if [ "$1" = --in-root ]; then
    deb=$2 version=$3
    packages >"$scratch/packages.before"
    # A korvane of this machine's own is replaced in the throwaway root only.
    ! installed || dpkg --purge korvane >/dev/null || fail "could not remove the korvane installed here"
    # No index of the manual pages: man-db's trigger would build one of every page here, for a
    # minute or more on a busy machine, only for it to go with the throwaway root.
    rm -f /var/lib/man-db/auto-update
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$scratch/apt.log" 2>&1 \
        || fail "apt-get install failed: $(cat "$scratch/apt.log")"
    # The build's own packages satisfy the Depends: nothing else comes along.
    grep -q ' 1 newly installed' "$scratch/apt.log" \
        || fail "apt-get installed more than korvane: $(cat "$scratch/apt.log")"
    [ "$(dpkg-query -W -f='${db:Status-Status} ${Version}' korvane)" = "installed $version" ] \
        || fail "dpkg does not list korvane $version as installed"
    echo "installed $(basename "$deb") in the throwaway root"
    packages >"$scratch/packages.installed"

    start_xvfb
    expect_window /usr/bin/korvane "$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/io.github.korvane.Korvane.desktop)"

    dpkg -r korvane >"$scratch/remove.log" 2>&1 || fail "dpkg -r korvane failed: $(cat "$scratch/remove.log")"
    ! installed || fail "dpkg still lists korvane as installed after dpkg -r"
    [ ! -e /usr/bin/korvane ] || fail "/usr/bin/korvane is still there after dpkg -r"
    echo "removed korvane again"
    # The names of the packages changed in here at any step, on descriptor 3, for the check
    # outside.
    packages >"$scratch/packages.after"
    {
        diff "$scratch/packages.before" "$scratch/packages.installed" || true
        diff "$scratch/packages.installed" "$scratch/packages.after" || true
    } | sed -n 's/^[<>] \([^ ]*\) .*/\1/p' | sort -u >&3
    exit 0
fi

build=$1 version=$2
[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing a package in a throwaway root needs root"; exit $skip; }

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
grep -q '\bqt6-translations-l10n\b' <<<"$depends" || fail "no Qt's Japanese texts in Depends: $depends"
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
    ./usr/share/man/ja/man1/korvane.1.gz ./usr/share/doc/korvane/copyright; do
    grep -qx "$path" "$scratch/contents" || fail "the package lacks $path"
done

# The throwaway root: this machine's root file system, without the file systems mounted on it,
# under a writable layer in memory; proc, the devices, pseudo-terminals, /tmp and /run of its own.
throwaway=$scratch/throwaway
mkdir "$throwaway"
packages >"$scratch/packages.before"
program_before=$(ls -l /usr/bin/korvane 2>&1 || true)
in_root=/tmp/korvane-package
# None of the namespace's mounts may reach this machine's. unshare makes them all private, but only
# where the root is a mount point; in a chroot made in a plain folder, as many package builds are,
# the namespace keeps the propagation it was made with, and the scratch file system, the first
# mount, is made private before anything is mounted in it. Where the chroot's file system is
# shared with other namespaces, that one mount shows in them too while the test runs, and is
# unmounted with it. (A chroot cannot make a user namespace, whose mounts would pass nothing back.)
if unshare --mount --propagation private true 2>/dev/null; then
    propagation=private
elif unshare --mount --propagation unchanged true 2>"$scratch/unshare.log"; then
    propagation=unchanged
else
    fail "the throwaway root needs a mount namespace of its own, which root may not make here: $(cat "$scratch/unshare.log")"
fi
# shellcheck disable=SC2016 # expanded by the shell in the namespace
unshare --mount --propagation "$propagation" bash -euc '
    throwaway=$1 deb=$2 in_root=$3 script=$4 version=$5
    mount -t tmpfs tmpfs "$throwaway"
    trap "umount --recursive --lazy \"\$throwaway\"" EXIT
    mount --make-rprivate "$throwaway"
    mkdir "$throwaway/upper" "$throwaway/work" "$throwaway/root"
    root=$throwaway/root
    mount -t overlay overlay -o "lowerdir=/,upperdir=$throwaway/upper,workdir=$throwaway/work" "$root"
    mount -t proc proc "$root/proc"
    mount --bind /dev "$root/dev"
    # A bind of a shared mount would be shared with it.
    mount --make-private "$root/dev"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    mount -t tmpfs -o mode=755 tmpfs "$root/run"
    # The package and this test, which may live on a file system the overlay does not show; apt
    # reads the package as its sandbox user.
    mkdir -m 755 "$root$in_root"
    cp "$deb" "$script" "$(dirname "$script")/common.sh" "$root$in_root/"
    chmod 644 "$root$in_root/$(basename "$deb")"
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        bash "$in_root/$(basename "$script")" --in-root "$in_root/$(basename "$deb")" "$version"
' bash "$throwaway" "$deb" "$in_root" "$here/deb_package.sh" "$version" </dev/null \
    3>"$scratch/changed" || fail "installing, starting or removing the package in the throwaway root failed"

# Each package the test changed in the throwaway root is as it was here. The rest of this machine's
# packages are not the test's: other work on the machine may install some meanwhile.
[ -s "$scratch/changed" ] || fail "no package changed in the throwaway root"
packages >"$scratch/packages.after"
changed() { awk 'NR == FNR { changed[$1] = 1; next } $1 in changed' "$scratch/changed" "$1"; }
diff -u <(changed "$scratch/packages.before") <(changed "$scratch/packages.after") \
    >"$scratch/packages.diff" \
    || fail "the test changed this machine's packages: $(cat "$scratch/packages.diff")"
[ "$(ls -l /usr/bin/korvane 2>&1 || true)" = "$program_before" ] || fail "the test changed /usr/bin/korvane here"
echo "this machine's packages are as they were: $(tr '\n' ' ' <"$scratch/changed")"
