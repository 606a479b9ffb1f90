"""atspi_tree.py PID [BUTTON]: what a screen reader finds of the program with process id PID on
the accessibility bus. Waits until its window is there with its controls, then prints the window
and each control on it, one a line: role, name, description, tab-separated, the window's line
followed by its states. The role is the AT-SPI constant screen readers act on (ROLE_PUSH_BUTTON),
not its display name, which is at-spi2-core's wording and changes with it ("push button" is
"button" from 2.56 on). With BUTTON, then presses the push button of that name the way a screen
reader's user would, through its action."""

import sys
import time

import pyatspi

CONTROLS = 8  # the two panes, the two fields, their captions and the two buttons

pid = int(sys.argv[1])
button = sys.argv[2] if len(sys.argv) > 2 else None


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def find_window():
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        for application in pyatspi.Registry.getDesktop(0):
            if application is None or application.get_process_id() != pid:
                continue
            windows = [w for w in children(application) if w is not None]
            if windows and windows[0].childCount >= CONTROLS:
                return windows[0]
        time.sleep(0.1)
    sys.exit(f"atspi_tree.py: no window of process {pid} with its controls on the "
             f"accessibility bus within 20 s")


def line(node):
    return "\t".join((str(pyatspi.Role(int(node.getRole()))), node.name, node.description))


window = find_window()
states = sorted(pyatspi.stateToString(s) for s in window.getState().getStates())
print(line(window) + "\t" + ",".join(states))
controls = [c for c in children(window) if c is not None]
for control in controls:
    print(line(control))

if button is not None:
    matches = [c for c in controls if c.getRole() == pyatspi.ROLE_PUSH_BUTTON and c.name == button]
    if len(matches) != 1:
        sys.exit(f"atspi_tree.py: {len(matches)} push buttons named {button}")
    action = matches[0].queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        sys.exit(f"atspi_tree.py: the button {button} offers {names}, no Press")
    action.doAction(names.index("Press"))
    print(f"pressed {button}")
