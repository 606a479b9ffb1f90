#!/usr/bin/env bash
# installed_window.sh BUILD_DIR: installs the build tree through DESTDIR and runs the installed
# korvane on a private X server until its window shows, of the class its desktop file names.
source "$(dirname "$0")/common.sh"

install_tree "$1" /usr/local
start_xvfb
wm_class=$(sed -n 's/^StartupWMClass=//p' "$root/share/applications/io.github.korvane.Korvane.desktop")
expect_window "$root/bin/korvane" "$wm_class"
