#!/usr/bin/env python3
"""Times and compares what the screen reader Orca makes of a receive pane and of the read-only
plain text view it is held against, both shown by build/bench/orca_panes under an X server and an
accessibility bus of this run's own. Run by hand, never by `make test` or `make bench`:

    bench/orca_reading.py BUILD [--mb 28] [--pace 8] [--keep LOG]

Needs Xvfb, xdotool and orca (`scripts/install-deps orca`). Orca runs without a speech server
(headless, speech-dispatcher blocks on its audio output, and Orca with it); it logs each
utterance all the same. Each key is pressed with xdotool; Orca's debug log then tells when it took the key (the key event's `time=`) and when it spoke (the time stamps
of its SPEECH OUTPUT lines), on the same clock as the key's injection. Two runs: the views holding
MB megabytes of status lines, where after Ctrl+A every key's delay is timed; and the views
holding a few entries, where what Orca says at each key of some reading moves is compared.
"""
import argparse
import datetime
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PRIVATE_SESSION = os.path.join(HERE, '..', 'tests', 'end_to_end', 'private_session.sh')

# Keys as xdotool names them; after the focus, each at the pace given.
TIMED_KEYS = ['ctrl+Home', 'ctrl+a', 'Down', 'Right', 'shift+Down', 'ctrl+a', 'Right',
              'ctrl+a', 'shift+Down', 'Left']
READING_KEYS = ['ctrl+Home', 'Down', 'Down', 'Down', 'Down', 'Down', 'ctrl+Home', 'ctrl+Right',
                'ctrl+Right', 'ctrl+Right', 'ctrl+Right', 'ctrl+End', 'ctrl+a', 'Left',
                'ctrl+Home', 'KP_Add']


def started_x_server():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0',
                               '1600x1000x24', '-nolisten', 'tcp'], pass_fds=[write_end],
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = pipe.readline().strip()
    return server, ':' + display


def xdotool(*arguments):
    subprocess.run(['xdotool', *arguments], check=True)


def run_views(build, arguments, keys, pace, env):
    """Shows the two views, focuses each in turn and presses the keys; returns each key's
    (view, key, injection time)."""
    views = subprocess.Popen([os.path.join(build, 'bench', 'orca_panes'), *arguments],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
    line = views.stdout.readline()
    if not line.startswith('ready'):
        sys.exit('orca_panes ended before it showed its views')
    xdotool('windowfocus', '--sync', line.split()[1])
    pressed = []
    for view in ('pane', 'reference'):
        # No key: a change of focus, which ends what the key before it made Orca say.
        pressed.append((view, None, time.time()))
        views.stdin.write(view + '\n')
        views.stdin.flush()
        time.sleep(pace)
        for key in keys:
            pressed.append((view, key, time.time()))
            xdotool('key', key)
            time.sleep(pace)
    pressed.append((None, None, time.time()))
    views.stdin.close()
    views.wait()
    return pressed


# A key as Orca's log names it: its keysym's name.
def keysym(key):
    name = key.split('+')[-1]
    return name.lower() if len(name) == 1 else name


def stamp_to_epoch(stamp, day):
    clock = datetime.datetime.strptime(stamp, '%H:%M:%S.%f').time()
    return datetime.datetime.combine(day, clock).timestamp()


def read_log(path, day):
    """Orca's key presses, (keysym, time, line index), utterances, (time, text, index), and the
    time stamps of every line that has one, (time, index)."""
    lines = open(path, encoding='utf-8', errors='replace').read().split('\n')
    presses, speech, stamps = [], [], []
    for index, line in enumerate(lines):
        stamp = re.match(r'(\d\d:\d\d:\d\d\.\d+) - ', line)
        if stamp:
            stamps.append((stamp_to_epoch(stamp.group(1), day), index))
        if line.startswith('KEYBOARD_EVENT:') and 'PRESS' in line:
            block = '\n'.join(lines[index:index + 12])
            name = re.search(r'keyval_name=\((.*)\)', block).group(1)
            at = float(re.search(r'time=([0-9.]+)', block).group(1))
            presses.append((name, at, index))
        found = re.match(r'(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: (.*)', line)
        if found:
            said = re.sub(r"\s*\{'established': \w+\}$", '', found.group(2))
            speech.append((stamp_to_epoch(found.group(1), day), said, index))
    return presses, speech, stamps


def match(pressed, presses, speech, stamps):
    """For each key pressed: when Orca took it, what it said until it took the next key, and
    when it was last busy before that."""
    results = []
    taken = [None] * len(pressed)
    cursor = 0
    for number, (_, key, at) in enumerate(pressed):
        if key is None:
            continue
        while cursor < len(presses) and (presses[cursor][0] != keysym(key)
                                         or presses[cursor][1] < at - 0.05):
            cursor += 1
        if cursor < len(presses):
            taken[number] = presses[cursor]
            cursor += 1
    for number, (view, key, at) in enumerate(pressed):
        if key is None:
            continue
        ends = pressed[number + 1][2]
        # Orca may still be busy when the next key comes: that key waits, and what Orca did
        # until it took it belongs to this one, up to the next change of focus.
        focus_at = next((p[2] for p in pressed[number + 1:] if p[1] is None), None)
        press = taken[number]
        following = next((p for p in presses if press and p[2] > press[2]), None)
        said = []
        if press:
            said = [s for s in speech
                    if s[2] > press[2] and (not following or s[2] < following[2]) and s[0] < ends]
        busy = [t for t, index in stamps
                if press and index > press[2] and (not following or index < following[2])
                and (focus_at is None or t < focus_at)]
        results.append({
            'view': view, 'key': key,
            'taken': press[1] - at if press else None,
            'spoken': said[0][0] - at if said else None,
            'done': said[-1][0] - at if said else None,
            'busy': busy[-1] - at if busy else None,
            'said': [s[1] for s in said],
        })
    return results


def seconds(value):
    return '—' if value is None else '%.2f' % value


def report_timing(results, keys):
    print('| key | pane: taken | spoken | busy until | reference: taken | spoken | busy until |')
    print('|---|---|---|---|---|---|---|')
    pane = [r for r in results if r['view'] == 'pane']
    reference = [r for r in results if r['view'] == 'reference']
    for ours, theirs in zip(pane, reference):
        print('| %s | %s | %s | %s | %s | %s | %s |' % (
            ours['key'], seconds(ours['taken']), seconds(ours['spoken']), seconds(ours['busy']),
            seconds(theirs['taken']), seconds(theirs['spoken']), seconds(theirs['busy'])))


def clipped(said):
    return [s if len(s) < 160 else s[:150] + '…(%d)' % len(s) for s in said]


def report_reading(results):
    pane = [r for r in results if r['view'] == 'pane']
    reference = [r for r in results if r['view'] == 'reference']
    differ = 0
    for ours, theirs in zip(pane, reference):
        same = ours['said'] == theirs['said']
        differ += not same
        print('%s %s' % ('  ' if same else '!!', ours['key']))
        print('     pane:      %s' % ' / '.join(clipped(ours['said'])))
        if not same:
            print('     reference: %s' % ' / '.join(clipped(theirs['said'])))
    print('%d of %d keys read differently' % (differ, len(pane)))
    return differ


def inside_session(options):
    home = tempfile.mkdtemp(prefix='orca-reading.')
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + '/config',
               XDG_DATA_HOME=home + '/data', XDG_CACHE_HOME=home + '/cache',
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1', QT_QPA_PLATFORM='xcb',
               GTK_MODULES='', NO_AT_BRIDGE='0')
    server, display = started_x_server()
    env['DISPLAY'] = os.environ['DISPLAY'] = display
    log = options.keep or os.path.join(tempfile.gettempdir(), 'orca-reading-debug.out')
    # No speech server: headless, speech-dispatcher's audio output blocks, and Orca with it.
    # Orca still logs every utterance it would hand on.
    os.makedirs(home + '/data/orca')
    with open(home + '/data/orca/user-settings.conf', 'w') as settings:
        json.dump({'general': {'enableSpeech': False}, 'pronunciations': {}, 'keybindings': {},
                   'profiles': {'default': {'profile': ['Default', 'default'],
                                            'enableSpeech': False}}}, settings)
    orca = subprocess.Popen(['orca', '--debug-file=' + log], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(8)
    day = datetime.date.today()
    try:
        timed = run_views(options.build, ['status', str(options.mb)], TIMED_KEYS, options.pace,
                          env) if options.mb else []
        read = run_views(options.build, ['reading'], READING_KEYS, 3, env)
    finally:
        orca.send_signal(signal.SIGTERM)
        try:
            orca.wait(20)
        except subprocess.TimeoutExpired:
            orca.kill()
        server.terminate()
        shutil.rmtree(home, ignore_errors=True)
    presses, speech, stamps = read_log(log, day)
    if timed:
        print('## %d MB of status lines: seconds from each key\'s injection\n' % options.mb)
        print('When Orca took the key, first spoke after it, and last logged work before it took '
              'the next key.\n')
        report_timing(match(timed, presses, speech, stamps), TIMED_KEYS)
    print('\n## Reading a few entries: what Orca said at each key\n')
    report_reading(match(read, presses, speech, stamps))
    print('\nOrca\'s log: %s' % log)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build')
    parser.add_argument('--mb', type=int, default=28, help='0: the reading run alone')
    parser.add_argument('--pace', type=float, default=8)
    parser.add_argument('--keep', help='where to write Orca\'s debug log')
    parser.add_argument('--inside', action='store_true', help=argparse.SUPPRESS)
    options = parser.parse_args()
    if not options.inside:
        os.execv(PRIVATE_SESSION, [PRIVATE_SESSION, sys.executable, os.path.abspath(__file__),
                                   '--inside', *sys.argv[1:]])
    inside_session(options)


if __name__ == '__main__':
    main()
