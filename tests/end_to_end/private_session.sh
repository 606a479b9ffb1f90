#!/usr/bin/env bash
# private_session.sh PROGRAM [ARGUMENT...]: runs PROGRAM on a D-Bus session bus of its own with a
# runtime folder of its own. The accessibility bus, which the session bus starts on demand, puts
# its socket in the runtime folder (or in ~/.cache without one), so that parallel runs would
# otherwise meet there.
set -uo pipefail
runtime=$(mktemp -d "${TMPDIR:-/tmp}/korvane-session.XXXXXX") || exit 1
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR=$runtime dbus-run-session -- "$@"
