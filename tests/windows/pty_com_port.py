#!/usr/bin/env python3
# Runs a Windows test program under Wine with a COM port of the Wine prefix on a pseudo-terminal,
# whose far end this script plays: a device that answers "SEND\r\n" with "RING:OFF\r\n" and hangs
# up (closes its end) at "HANGUP\r\n". The program finds the port's name in KORVANE_TEST_COM_PORT.
# Usage: pty_com_port.py NUMBER WINE PROGRAM [ARGUMENTS...]
import os
import select
import subprocess
import sys
import tty

number, wine, program = sys.argv[1], sys.argv[2], sys.argv[3:]
master, slave = os.openpty()
# Raw, so that the bytes count as input at once, not once a line is complete.
tty.setraw(slave)
prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
link = os.path.join(prefix, "dosdevices", f"com{number}")
if os.path.lexists(link):
    os.remove(link)
os.symlink(os.ttyname(slave), link)
try:
    env = dict(os.environ, KORVANE_TEST_COM_PORT=f"COM{number}")
    child = subprocess.Popen([wine] + program, env=env)
    heard = b""
    while child.poll() is None:
        if master < 0:
            child.wait()
            break
        ready, _, _ = select.select([master], [], [], 0.1)
        if not ready:
            continue
        try:
            heard += os.read(master, 4096)
        except OSError:
            continue
        if b"SEND\r\n" in heard:
            heard = heard.replace(b"SEND\r\n", b"", 1)
            os.write(master, b"RING:OFF\r\n")
        if b"HANGUP\r\n" in heard:
            os.close(master)
            os.close(slave)
            master = -1
    sys.exit(child.returncode)
finally:
    os.remove(link)
