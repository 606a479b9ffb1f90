# Sourced by the packaging tests: failing and skipping, a scratch folder that goes away on exit,
# installing the build tree into it, and showing a program's window on a private X server.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
skip=77 # the SKIP_RETURN_CODE the tests are registered with

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvane-packaging.XXXXXX")
cleanups=()
# Runs the registered clean-ups newest first, then removes the scratch folder.
clean_up() {
    local i
    for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do
        eval "${cleanups[i]}" || true
    done
    rm -rf "$scratch"
}
trap clean_up EXIT

# install_tree BUILD_DIR PREFIX: cmake --install into $scratch/root through DESTDIR; sets $root
# to where PREFIX ended up.
install_tree() {
    DESTDIR=$scratch/root cmake --install "$1" --prefix "$2" >"$scratch/install.log" 2>&1 \
        || fail "cmake --install failed: $(cat "$scratch/install.log")"
    root=$scratch/root$2
}

# Starts Xvfb and exports DISPLAY. -displayfd has the server claim a free display number itself,
# which stays race-free while other tests start servers at the same time.
start_xvfb() {
    mkfifo "$scratch/displayfd"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/displayfd" \
        >"$scratch/xvfb.log" 2>&1 &
    local pid=$!
    cleanups+=("kill $pid; wait $pid")
    local display
    read -r -t 20 display <"$scratch/displayfd" || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
    export DISPLAY=:$display
}

# expect_window BINARY WM_CLASS: starts BINARY on the X server and waits for its mapped top-level
# window titled exactly "Korvane", of class WM_CLASS; then ends the program.
expect_window() {
    local binary=$1 wm_class=$2
    mkdir -p "$scratch/config"
    QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$scratch/config "$binary" >"$scratch/app.log" 2>&1 &
    local pid=$!
    cleanups+=("kill $pid 2>/dev/null; wait $pid 2>/dev/null")

    local window
    window=$(timeout 30 xdotool search --sync --onlyvisible --all --pid "$pid" --name '^Korvane$') \
        || fail "no window titled Korvane from $binary within 30 s; its output: $(cat "$scratch/app.log")"
    [ "$(readlink "/proc/$pid/exe")" = "$binary" ] || fail "the window is not from $binary"
    xdotool search --onlyvisible --all --pid "$pid" --class "^$wm_class\$" | grep -qx "$window" \
        || fail "window $window is not of class $wm_class"
    echo "$binary showed window $window, class $wm_class: $(xdotool getwindowgeometry "$window" | tr -s '\n ' ' ')"

    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
