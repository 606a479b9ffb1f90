#!/usr/bin/env python3
"""Writes bench/results.md, in Markdown on standard output, from the figures scripts/bench
gathered in WORK: Google Benchmark's JSON reports (WORK/*.json), the "name value" lines of the
plain programs (WORK/figures.txt) and those of each window_cost run (WORK/costs/NAME.RUN).
Usage: scripts/bench_report.py WORK
"""

import datetime
import glob
import json
import os
import subprocess
import sys

NOT_MEASURED = "not measured"
TO_MICROSECONDS = {"ns": 0.001, "us": 1.0, "ms": 1000.0, "s": 1000000.0}


def pairs(path):
    """The "name value..." lines of a file as (name, value) pairs, the value's blanks as one."""
    try:
        with open(path, encoding="utf-8", errors="replace") as lines:
            for line in lines:
                words = line.split()
                if words:
                    yield words[0], " ".join(words[1:])
    except FileNotFoundError:
        return


def median(values):
    """The middle one of the figures, the lower of the two middle ones for an even count; None
    when there are none."""
    ordered = sorted(values, key=float)
    return ordered[(len(ordered) + 1) // 2 - 1] if ordered else None


class Figures:
    def __init__(self, work):
        self.benchmarks = []
        for path in sorted(glob.glob(os.path.join(work, "*.json"))):
            with open(path, encoding="utf-8") as report:
                self.benchmarks += json.load(report).get("benchmarks", [])
        self.plain = list(pairs(os.path.join(work, "figures.txt")))
        self.costs = os.path.join(work, "costs")

    def benchmark(self, name, counter="real_time"):
        """A figure of the first run of benchmark NAME (named without Google Benchmark's
        suffixes such as /iterations:1), real time in microseconds; None when it is missing or
        the run failed."""
        for run in self.benchmarks:
            if run["name"] != name and not run["name"].startswith(name + "/"):
                continue
            if run.get("error_occurred"):
                return None
            value = run.get(counter)
            if value is not None and counter == "real_time":
                value *= TO_MICROSECONDS.get(run["time_unit"], TO_MICROSECONDS["s"])
            return value
        return None

    def printed(self, key):
        """What a plain program printed after KEY, first time."""
        return next((value for name, value in self.plain if name == key), None)

    def printed_median(self, key):
        """A plain program's figure, the median over its runs."""
        return median([value.split()[0] for name, value in self.plain if name == key and value])

    def window_runs(self, name):
        """The files of the window_cost runs NAME, one a run."""
        return sorted(glob.glob(os.path.join(self.costs, glob.escape(name) + ".*")))

    def window_median(self, name, key):
        """A window_cost figure of the runs NAME, the median over them."""
        return median(
            [
                value.split()[0]
                for path in self.window_runs(name)
                for figure, value in pairs(path)
                if figure == key and value
            ]
        )

    def window_text(self, name, key):
        """A window_cost figure that is a text, from the first run that gave it."""
        for path in self.window_runs(name):
            for figure, value in pairs(path):
                if figure == key:
                    return value
        return None


def formatted(form, value):
    """VALUE in FORM (a printf format); an empty text when it is missing."""
    return "" if value is None else form % float(value)


def ratio(a, b):
    """a ÷ b to two decimals, as a text; empty when either is missing or b is zero."""
    if a is None or b is None or float(b) == 0:
        return ""
    return "%.2f" % (float(a) / float(b))


def duration(us):
    if us is None:
        return NOT_MEASURED
    us = float(us)
    if us < 1:
        return "%.2f µs" % us
    if us < 100:
        return "%.1f µs" % us
    if us < 1000:
        return "%.0f µs" % us
    if us < 100000:
        return "%.1f ms" % (us / 1000)
    if us < 1000000:
        return "%.0f ms" % (us / 1000)
    return "%.2f s" % (us / 1000000)


class Goal:
    """A bound a figure is held to: TEXT as the report shows it, the figure kept at or under
    (OP "<=") or at or over (OP ">=") BOUND, in the unit the figure is judged in."""

    def __init__(self, text, op, bound):
        self.text, self.op, self.bound = text, op, bound

    def verdict(self, value):
        """Whether VALUE keeps to the bound; a ratio is judged as the report shows it."""
        if value is None or value == "":
            return NOT_MEASURED
        value = float(value)
        return "met" if (value <= self.bound if self.op == "<=" else value >= self.bound) else "missed"

    def judged(self, value, by=""):
        """The Goal column: the goal and its verdict, "≤ 3 B: met"."""
        return f"{self.text}: {self.verdict(value)}{by}"


def with_ratio(figure, r, of):
    """A figure with its ratio to what it is compared with in front, "1.08× empty (0.27 µs)"."""
    return f"{r}× {of} ({figure})" if r else figure


def machine(f):
    """When and on what the figures were made, and how many windows were measured at once."""
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    cores = len(os.sched_getaffinity(0))
    model = ""
    with open("/proc/cpuinfo", encoding="utf-8") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    try:
        qt = subprocess.run(
            ["pkg-config", "--modversion", "Qt6Core"], capture_output=True, text=True, check=True
        ).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        qt = "6"
    at_once = f.printed("windows_at_once")
    windows = f", at most {at_once} windows measured at once" if at_once else ""
    return f"{now}, {cores} cores (nproc){windows}, {model}, Qt {qt}."


HEAD = """\
# Korvane benchmark results

{machine}
Reproduce with `make bench`. The panes run on the offscreen platform, shown, the event loop turning
after each entry; an append's cost is the median over 2,000 entries (Korvane's panes of every size
taking them in turns) or over a few (the literal way). Start-up runs the real `korvane` under Xvfb.
1 MB is 1,000,000 characters of logged text.

Absolute times and CPU figures move with the hour on these machines, by a third from one run to the
next; what stays is how Korvane compares with what ran beside it: its empty pane, the literal way,
a bare QSerialPort, the plain window and the floors. Those ratios are the figures that matter, and
they come first in every row that has them. Commit these figures together with the change that
moves them, never a run of unchanged code on its own.
"""


def row(*cells):
    """A row of a Markdown table."""
    return "|" + "|".join(f" {cell} " if cell else " " for cell in cells) + "|"


# The polls of a week of polling every 2 s.
WEEK_OF_POLLS = 7 * 24 * 3600 // 2


def append_rows(f, goal, family):
    """An append to panes of every size, each beside the literal way; the goal is held against
    the largest pane of lines."""
    what = "Append one entry and repaint" if family == "append_paint" else "Append one entry"
    k0 = f.benchmark(f"{family}/korvane", "empty_us")
    l0 = f.benchmark(f"{family}/literal/empty", "median_us")
    for case in ("empty", "lines_1MB", "lines_10MB", "lines_50MB", "endless_1MB", "endless_10MB"):
        k = f.benchmark(f"{family}/korvane", f"{case}_us")
        lit = f.benchmark(f"{family}/literal/{case}", "median_us")
        size = case.partition("_")[2].removesuffix("MB")
        if case == "empty":
            pane = "empty pane"
        elif case.startswith("lines_"):
            pane = f"pane of {size} MB in lines"
        else:
            pane = f"pane of one {size} MB line without a break"
        judged = goal.judged(ratio(k, k0)) if case == "lines_50MB" else ""
        kr = lr = ""
        if case != "empty":
            kr = ratio(k, k0)
            lr = ratio(lit, l0)
        yield (f"{what}, {pane}", with_ratio(duration(k), kr, "empty"),
               with_ratio(duration(lit), lr, "empty"), judged)


def bare_insertion_row(f, goal):
    b0 = f.benchmark("append/korvane", "bare_empty_us")
    b50 = f.benchmark("append/korvane", "bare_lines_50MB_us")
    bare = with_ratio(f"{duration(b0)} → {duration(b50)}", ratio(b50, b0), "empty")
    yield ("Qt's share of an append: a bare insertion at the end of the same view, empty pane → 50"
           " MB of lines", "", bare, "")


def reader_rows(f, goal):
    """What a screen reader's word and line cost at the log's start and end, on panes of every
    size: each is found within its paragraph and a chunk of the log, so the log's length shows in
    none of them."""
    for case in ("lines_1MB", "lines_50MB", "endless_10MB"):
        size = case.partition("_")[2].removesuffix("MB")
        pane = f"{size} MB in lines" if case.startswith("lines_") else f"one {size} MB line"
        asked = [duration(f.benchmark(f"reader/{case}/{boundary}/{place}"))
                 for boundary in ("word", "line") for place in ("start", "end")]
        yield (f"A screen reader's word and line at the log's start / end, pane of {pane}",
               f"word {asked[0]} / {asked[1]}, line {asked[2]} / {asked[3]}", "", "")


def idle_watch_row(f, goal):
    k = f.benchmark("idle_watch/korvane/lines_10MB")
    lit = f.benchmark("idle_watch/plain/lines_10MB")
    yield ("Idle watch, one tick, pane of 10 MB (one entry between ticks)", duration(k),
           f"{duration(lit)} (whole-text search)", goal.judged(k))


def receive_row(f, goal, case):
    x = f.benchmark(f"receive/korvane/{case}_into_10MB", "x_line_rate")
    bps = f.benchmark(f"receive/korvane/{case}_into_10MB", "bytes_per_second")
    shape = "one endless line" if case == "endless" else "lines"
    rate = formatted("%.2f MB/s", None if bps is None else bps / 1000000)
    yield (f"Receive from a pty streaming {shape} into a pane of 10 MB, kept in the pane",
           f"{rate} = {formatted('%.0f', x)}× the 3,840 B/s line rate", "",
           goal.judged(x) if goal else "")


def dial_latency_row(f, goal):
    med, p99, top, n = (f.benchmark("dial_latency/korvane", counter)
                        for counter in ("median_ms", "p99_ms", "max_ms", "sequences"))
    yield (f"Dial latency, second marker written to \"/H11\" read, {formatted('%.0f', n)}"
           " sequences: median / p99 / max",
           f"{formatted('%.1f', med)} / {formatted('%.1f', p99)} / {formatted('%.1f', top)} ms",
           "", goal.judged(top))


def trickle_row(f, goal):
    pct = f.printed_median("trickle_korvane_core_percent")
    floor = f.printed_median("trickle_floor_core_percent")
    wakeups = f.printed_median("trickle_korvane_wakeups_per_s")
    floor_wakeups = f.printed_median("trickle_floor_wakeups_per_s")
    korvane = f"{formatted('%.1f', pct)} % of a core, {formatted('%.0f', wakeups)} wake-ups/s"
    cpu, woken = ratio(pct, floor), ratio(wakeups, floor_wakeups)
    if cpu and woken:
        korvane = f"{cpu}× the bare port's CPU, {woken}× its wake-ups ({korvane})"
    yield ("CPU, 10 s of a device sending one byte per millisecond, polling window, median of 3;"
           " wake-ups of all threads", korvane,
           f"{formatted('%.1f', floor)} % and {formatted('%.0f', floor_wakeups)} wake-ups/s for a"
           " bare QSerialPort reading each byte", goal.judged(pct))


def startup_row(f, goal):
    painted = f.printed("startup_painted_median_ms")
    if not painted:
        yield ("Start-up, exec to first paint", NOT_MEASURED, "", "")
        return
    spread = f"{f.printed('startup_painted_min_ms')}–{f.printed('startup_painted_max_ms')} ms"
    yield (f"Start-up, exec to window mapped / first paint, median of {f.printed('startup_runs')}",
           f"{f.printed('startup_mapped_median_ms')} / {painted} ms (paint {spread})", "", "")


# The first table, a line a kind of row: what makes the rows, the goal they are held to (None for
# none) and what else it needs. Every goal of the first table is here and only here.
SUMMARY_ROWS = [
    (append_rows, Goal("≤ 1.5× empty", "<=", 1.5), "append"),
    (append_rows, Goal("≤ 1.5× empty", "<=", 1.5), "append_paint"),
    (bare_insertion_row, None),
    (reader_rows, None),
    (idle_watch_row, Goal("well under 1 ms (≤ 100 µs)", "<=", 100)),
    (receive_row, Goal("≥ 250× line rate", ">=", 250), "lines"),
    (receive_row, None, "endless"),
    (dial_latency_row,
     Goal("median near 70 ms, max ≤ 125 ms (the 100 ms watch period, the 20 ms quiet time and 5 ms"
          " for the event loop)", "<=", 125)),
    (trickle_row, Goal("≤ 10 %", "<=", 10)),
    (startup_row, None),
]


def summary(f, out):
    out(HEAD.format(machine=machine(f)))
    out(row("What", "Korvane", "Literal alternative, or reference", "Goal"))
    out("|---|---|---|---|")
    for make, goal, *needs in SUMMARY_ROWS:
        for cells in make(f, goal, *needs):
            out(row(*cells))


WINDOWS_INTRO = """\
Korvane's real window, driven through its controls; a plain window (`bench/reference_windows.h`)
that appends each arrival with its "(hh:mm:ss) " stamp through a QTextCursor at the end of a
read-only QPlainTextEdit, following the end; and the floor, a window that shows nothing and keeps
each log once as bytes. Each runs Korvane's dial sequence on a pseudo-terminal whose device runs in
a process of its own; each window is a process of its own under Xvfb, on an X server of its own, the
three running at the same time; medians of 3 runs. CPU is the whole process's (getrusage, all
threads); a wake-up is a context switch of any of its threads, voluntary or not, threads that ended
included. Memory is resident memory (VmRSS) grown over the measure. Streaming and polling also run
Korvane's window laid out and hidden (a window off screen lays out nothing of what arrives, which
it wraps when it is next drawn: what Korvane spends minimized), and the floor with a strip where
Korvane has its transmit pane, which at an entry a frame or more after its last move moves its
picture up a row and fills the row it bares, made as Korvane makes its process (what showing the
logs through Qt's widgets costs at the least, the text's drawing left out). The ratios come first:
they hold from one hour to the next where the figures after them do not."""

WAKE_UPS_INTRO = """\
Wake-ups a second polling a silent device under Xvfb: voluntary (a thread blocked until woken)
and involuntary (preempted, which load from elsewhere adds) as medians; by thread and the timer
events the window's objects received over the first run. One wake-up a poll would be 0.5 a second."""


def cell(form, value, scale=1.0):
    return NOT_MEASURED if value is None else form % (float(value) * scale)


def compared(f, what, form, name, figure, goal=None, on="", scale=1.0):
    """Korvane, the plain window and the floor; the goal held against Korvane's figure, or with ON
    "plain" against its ratio to the plain window."""
    k = f.window_median(f"{name}.korvane", figure)
    p = f.window_median(f"{name}.plain", figure)
    fl = f.window_median(f"{name}.floor", figure)
    judged = ratio(k, p) if on == "plain" else k
    yield (what, ratio(k, p), ratio(k, fl), cell(form, k, scale), cell(form, p, scale),
           cell(form, fl, scale), goal.judged(judged) if goal else "")


def compared_to_plain(f, what, form, name, figure, goal):
    """As compared, the goal held against Korvane's ratio to the plain window."""
    yield from compared(f, what, form, name, figure, goal, on="plain")


def compared_in_megabytes(f, what, form, name, figure, goal):
    """As compared, for a figure in kB shown in MB (MiB: 1024 kB)."""
    yield from compared(f, what, form, name, figure, goal, scale=1 / 1024)


def hidden(f, what, form, name, figure, goal=None):
    """Korvane's window laid out and hidden, in the Korvane column: what it spends minimized."""
    h = f.window_median(f"{name}.hidden", figure)
    fl = f.window_median(f"{name}.floor", figure)
    yield (what, "", ratio(h, fl), cell(form, h), "", cell(form, fl), "")


def repainting(f, what, form, name, figure, goal):
    """The floor that repaints, in the floor column, with the goal held against it: what showing
    the logs through Qt's widgets costs at the least, beside all that Korvane's showing costs."""
    k = f.window_median(f"{name}.korvane", figure)
    r = f.window_median(f"{name}.repaint", figure)
    yield (what, "", ratio(k, r), cell(form, k), "", cell(form, r), goal.judged(r, " by that floor"))


def with_timers(f, what, form, name, figure, goal):
    """Korvane, the plain window and the floor, with the bare timers' figure in the text."""
    timers = formatted("%.3f %%", f.window_median(f"{name}.timers", figure))
    yield from compared(f, what.format(timers=timers), form, name, figure, goal)


def polls_row(f, what, form, name, figure, goal, scale=1.0):
    """A figure of the polls, the run's length and the first polls left out of it in the text."""
    polls = f.window_median(f"{name}.korvane", "polls")
    first = f.window_median(f"{name}.korvane", "first_polls")
    count = NOT_MEASURED if polls is None else f"{int(float(polls)):,} polls"
    first = NOT_MEASURED if first is None else f"{int(float(first))}"
    yield from compared(f, what.format(polls=count, first=first), form, name, figure, goal,
                        scale=scale)


def first_polls_row(f, what, form, name, figure, goal):
    """What the dial and the first polls grow, once, in MB."""
    yield from polls_row(f, what, form, name, figure, goal, scale=1 / 1024)


def week_of_polling(f, runs):
    """A week of polling from each of the window_cost runs RUNS, in bytes: what the dial, the
    first polls and the run grew the process by, and the slope of the run's later half for the
    polls of the week after the run; the median over the runs, None without any."""
    weeks = []
    for path in f.window_runs(runs):
        figures = dict(pairs(path))
        try:
            polls = float(figures["polls"]) + float(figures["first_polls"])
            grown = (float(figures["rss_after_kB"]) - float(figures["rss_before_kB"])
                     + float(figures["rss_first_polls_kB"])) * 1024
            late = float(figures["rss_late_per_poll_B"])
        except (KeyError, ValueError):
            continue
        weeks.append(grown + late * max(0.0, WEEK_OF_POLLS - polls))
    return median(weeks)


def week_row(f, what, form, name, figure, goal):
    """A week of polling for Korvane, the plain window and the floor, in MiB; the goal in MB."""
    k, p, fl = (week_of_polling(f, f"{name}.{variant}") for variant in ("korvane", "plain", "floor"))
    yield (what.format(week=f"{WEEK_OF_POLLS:,}"), ratio(k, p), ratio(k, fl),
           cell(form, k, 1 / 1048576), cell(form, p, 1 / 1048576), cell(form, fl, 1 / 1048576),
           goal.judged(None if k is None else float(k) / 1e6))


# The second table, a line a row: what makes it, what it says (with fields filled in by what
# makes it), the figure's format, the runs and the figure it shows, and the goal it is held to
# (None for none). Every goal of the second table is here and only here.
WINDOW_ROWS = [
    *((compared, f"RSS per received character, {line}-character lines, 10 MB received", "%.1f B",
       f"chars{line}.xvfb", "rss_per_char_B", Goal("≤ 3 B", "<=", 3)) for line in (3, 20, 80)),
    (first_polls_row, "RSS grown by the dial and the first {first} status polls of a busy device,"
     " once: the code and the fonts the port and the first text shown use", "%.1f MB",
     "polls.xvfb", "rss_first_polls_kB", None),
    (polls_row, "RSS per status poll after those, a busy device answering every poll (poll"
     " quickened to 1 ms, {polls})", "%.0f B", "polls.xvfb", "rss_per_poll_B",
     Goal("≤ 64 B", "<=", 64)),
    (compared, "… over the later half of the run: a least-squares slope, which levels off at what"
     " the polls go on costing", "%.0f B", "polls.xvfb", "rss_late_per_poll_B", None),
    (week_row, "… a week of polling every 2 s ({week} polls): what the dial and the run grew, then"
     " the later half's slope for the rest of the week", "%.1f MiB", "polls.xvfb", "",
     Goal("< 20 MB", "<=", 20)),
    (compared, "CPU while the device streams at the line rate, 3,840 B/s, in 64-byte pieces (a USB"
     " adapter's packets, 60 a second), 20 s", "%.2f %%", "stream64.xvfb", "core_percent",
     Goal("≤ 2 % of a core", "<=", 2)),
    (compared, "… on the offscreen platform (no X connection)", "%.2f %%", "stream64.offscreen",
     "core_percent", Goal("≤ 2 % of a core", "<=", 2)),
    (hidden, "… Korvane's window laid out, then hidden, as when minimized", "%.2f %%",
     "stream64.xvfb", "core_percent", None),
    (repainting, "… beside the floor with a strip that moves up a row a frame, drawing no text:"
     " Qt's repaint alone", "%.2f %%", "stream64.xvfb", "core_percent", Goal("≤ 2 %", "<=", 2)),
    (compared, "… in 16-byte pieces (a UART's FIFO, 240 a second)", "%.2f %%", "stream16.xvfb",
     "core_percent", Goal("≤ 2 % of a core", "<=", 2)),
    (compared, "Wake-ups a second while streaming at the line rate in 64-byte pieces", "%.0f",
     "stream64.xvfb", "wakeups_per_s", None),
    (compared, "Wake-ups a second polling a silent device, all threads, 30 s", "%.2f",
     "idle.polling.xvfb", "wakeups_per_s", Goal("≤ 1.5", "<=", 1.5)),
    (compared, "… on the offscreen platform (no X connection)", "%.2f", "idle.polling.offscreen",
     "wakeups_per_s", Goal("≤ 1.5", "<=", 1.5)),
    (with_timers, "CPU polling a silent device, 30 s (bare 100 ms and 2 s timers beside an empty"
     " window: {timers})", "%.3f %%", "idle.polling.xvfb", "core_percent",
     Goal("≤ 0.03 %", "<=", 0.03)),
    (with_timers, "… on the offscreen platform (bare timers: {timers})", "%.3f %%",
     "idle.polling.offscreen", "core_percent", Goal("≤ 0.03 %", "<=", 0.03)),
    (hidden, "… Korvane's window laid out, then hidden, as when minimized", "%.3f %%",
     "idle.polling.xvfb", "core_percent", None),
    (repainting, "… beside the floor with a strip that moves up a row a poll, drawing no text:"
     " Qt's repaint alone", "%.3f %%", "idle.polling.xvfb", "core_percent",
     Goal("≤ 0.03 %", "<=", 0.03)),
    (compared, "CPU once dialled, port open, device silent, 30 s", "%.3f %%", "idle.call.xvfb",
     "core_percent", Goal("< 0.1 %", "<=", 0.1)),
    (compared, "… wake-ups a second", "%.2f", "idle.call.xvfb", "wakeups_per_s", None),
    (compared, "CPU with the window idle and the port closed, 30 s", "%.3f %%", "idle.closed.xvfb",
     "core_percent", Goal("< 0.1 %", "<=", 0.1)),
    (compared, "… wake-ups a second", "%.2f", "idle.closed.xvfb", "wakeups_per_s", None),
    *((compared_to_plain,
       f"Ingest into a receive log that holds 10 MB, 4 MB of {line}-character lines as fast as the"
       " window reads", "%.2f MB/s", f"chars{line}.xvfb", "ingest_MB_per_s",
       Goal("≥ 2× plain", ">=", 2)) for line in (3, 20, 80)),
    (compared_in_megabytes, "RSS after start", "%.1f MB",
     "chars20.xvfb", "rss_start_kB", None),
    (compared_in_megabytes, "RSS after 10 MB of 20-character lines arrived", "%.1f MB", "chars20.xvfb", "rss_after_kB",
     None),
]


def windows(f, out):
    out()
    out("## Whole windows side by side")
    out()
    out(WINDOWS_INTRO)
    out()
    out(row("What", "Korvane ÷ plain", "Korvane ÷ floor", "Korvane", "Plain cursor append",
            "Floor", "Goal"))
    out("|---|---|---|---|---|---|---|")
    for make, *row_needs in WINDOW_ROWS:
        for cells in make(f, *row_needs):
            out(row(*cells))
    out()
    out(WAKE_UPS_INTRO)
    out()
    for variant in ("korvane", "plain", "floor"):
        name = f"idle.polling.xvfb.{variant}"
        voluntary = f.window_median(name, "voluntary_per_s")
        involuntary = f.window_median(name, "involuntary_per_s")
        split = ""
        if voluntary is not None and involuntary is not None:
            split = "%.2f + %.2f" % (float(voluntary), float(involuntary))
        out(f"- {variant}: {split}; by thread: {f.window_text(name, 'threads') or ''};"
            f" timers: {f.window_text(name, 'timers') or ''}")
    out("- korvane streaming in 64-byte pieces, by thread:"
        f" {f.window_text('stream64.xvfb.korvane', 'threads') or ''}")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bench_report.py WORK")
    figures = Figures(sys.argv[1])
    lines = []

    def out(line=""):
        lines.append(line)

    summary(figures, out)
    windows(figures, out)
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
