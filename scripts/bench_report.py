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

    def gb(self, name, counter="real_time"):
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

    def fig(self, key):
        """What a plain program printed after KEY, first time."""
        return next((value for name, value in self.plain if name == key), None)

    def fm(self, key):
        """A plain program's figure, the median over its runs."""
        return median([value.split()[0] for name, value in self.plain if name == key and value])

    def _cost_runs(self, name):
        return sorted(glob.glob(os.path.join(self.costs, glob.escape(name) + ".*")))

    def cm(self, name, key):
        """A window_cost figure of the runs NAME, the median over them."""
        return median(
            [
                value.split()[0]
                for path in self._cost_runs(name)
                for figure, value in pairs(path)
                if figure == key and value
            ]
        )

    def cs(self, name, key):
        """A window_cost figure that is a text, from the first run that gave it."""
        for path in self._cost_runs(name):
            for figure, value in pairs(path):
                if figure == key:
                    return value
        return None


def calc(form, value):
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


def verdict(value, op, bound):
    """Whether VALUE keeps to BOUND ("<=" or ">="); a ratio is judged as the report shows it."""
    if value is None or value == "":
        return NOT_MEASURED
    value = float(value)
    return "met" if (value <= bound if op == "<=" else value >= bound) else "missed"


def with_ratio(figure, r, of):
    """A figure with its ratio to what it is compared with in front, "1.08× empty (0.27 µs)"."""
    return f"{r}× {of} ({figure})" if r else figure


def machine():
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
    return f"{now}, {cores} cores (nproc), {model}, Qt {qt}."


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


def summary(f, out):
    out(HEAD.format(machine=machine()))
    out(row("What", "Korvane", "Literal alternative, or reference", "Goal"))
    out("|---|---|---|---|")

    for family in ("append", "append_paint"):
        what = "Append one entry and repaint" if family == "append_paint" else "Append one entry"
        k0 = f.gb(f"{family}/korvane", "empty_us")
        l0 = f.gb(f"{family}/literal/empty", "median_us")
        for case in ("empty", "lines_1MB", "lines_10MB", "lines_50MB", "endless_1MB",
                     "endless_10MB"):
            k = f.gb(f"{family}/korvane", f"{case}_us")
            lit = f.gb(f"{family}/literal/{case}", "median_us")
            size = case.partition("_")[2].removesuffix("MB")
            if case == "empty":
                pane = "empty pane"
            elif case.startswith("lines_"):
                pane = f"pane of {size} MB in lines"
            else:
                pane = f"pane of one {size} MB line without a break"
            goal = ""
            if case == "lines_50MB":
                goal = f"≤ 1.5× empty: {verdict(ratio(k, k0), '<=', 1.5)}"
            kr = lr = ""
            if case != "empty":
                kr = ratio(k, k0)
                lr = ratio(lit, l0)
            out(row(f"{what}, {pane}", with_ratio(duration(k), kr, "empty"),
                    with_ratio(duration(lit), lr, "empty"), goal))

    b0 = f.gb("append/korvane", "bare_empty_us")
    b50 = f.gb("append/korvane", "bare_lines_50MB_us")
    bare = with_ratio(f"{duration(b0)} → {duration(b50)}", ratio(b50, b0), "empty")
    out(row("Qt's share of an append: a bare insertion at the end of the same view, empty pane → 50"
            " MB of lines", "", bare, ""))

    for case in ("lines_1MB", "lines_50MB", "endless_10MB"):
        size = case.partition("_")[2].removesuffix("MB")
        pane = f"{size} MB in lines" if case.startswith("lines_") else f"one {size} MB line"
        asked = [duration(f.gb(f"reader/{case}/{boundary}/{place}"))
                 for boundary in ("word", "line") for place in ("start", "end")]
        out(row(f"A screen reader's word and line at the log's start / end, pane of {pane}",
                f"word {asked[0]} / {asked[1]}, line {asked[2]} / {asked[3]}", "",
                "bounded by a paragraph and a chunk, not by the log"))

    k = f.gb("idle_watch/korvane/lines_10MB")
    lit = f.gb("idle_watch/plain/lines_10MB")
    out(row("Idle watch, one tick, pane of 10 MB (one entry between ticks)", duration(k),
            f"{duration(lit)} (whole-text search)", f"well under 1 ms: {verdict(k, '<=', 100)}"))

    for case in ("lines", "endless"):
        x = f.gb(f"receive/korvane/{case}_into_10MB", "x_line_rate")
        bps = f.gb(f"receive/korvane/{case}_into_10MB", "bytes_per_second")
        shape = "one endless line" if case == "endless" else "lines"
        goal = f"≥ 250× line rate: {verdict(x, '>=', 250)}" if case == "lines" else ""
        rate = calc("%.2f MB/s", None if bps is None else bps / 1000000)
        out(row(f"Receive from a pty streaming {shape} into a pane of 10 MB, kept in the pane",
                f"{rate} = {calc('%.0f', x)}× the 3,840 B/s line rate", "", goal))

    med, p99, top, n = (f.gb("dial_latency/korvane", counter)
                        for counter in ("median_ms", "p99_ms", "max_ms", "sequences"))
    out(row(f"Dial latency, second marker written to \"/H11\" read, {calc('%.0f', n)} sequences:"
            " median / p99 / max",
            f"{calc('%.1f', med)} / {calc('%.1f', p99)} / {calc('%.1f', top)} ms", "",
            "median near 70 ms, max ≤ 100 ms watch period + 20 ms quiet time + a few:"
            f" {verdict(top, '<=', 125)}"))

    pct = f.fm("trickle_korvane_core_percent")
    floor = f.fm("trickle_floor_core_percent")
    wakeups = f.fm("trickle_korvane_wakeups_per_s")
    floor_wakeups = f.fm("trickle_floor_wakeups_per_s")
    korvane = f"{calc('%.1f', pct)} % of a core, {calc('%.0f', wakeups)} wake-ups/s"
    cpu, woken = ratio(pct, floor), ratio(wakeups, floor_wakeups)
    if cpu and woken:
        korvane = f"{cpu}× the bare port's CPU, {woken}× its wake-ups ({korvane})"
    out(row("CPU, 10 s of a device sending one byte per millisecond, polling window, median of 3;"
            " wake-ups of all threads", korvane,
            f"{calc('%.1f', floor)} % and {calc('%.0f', floor_wakeups)} wake-ups/s for a bare"
            " QSerialPort reading each byte", f"≤ 10 %: {verdict(pct, '<=', 10)}"))

    painted = f.fig("startup_painted_median_ms")
    if painted:
        spread = f"{f.fig('startup_painted_min_ms')}–{f.fig('startup_painted_max_ms')} ms"
        out(row(f"Start-up, exec to window mapped / first paint, median of {f.fig('startup_runs')}",
                f"{f.fig('startup_mapped_median_ms')} / {painted} ms (paint {spread})", "", ""))
    else:
        out(row("Start-up, exec to first paint", NOT_MEASURED, "", ""))


WINDOWS_INTRO = """\
Korvane's real window, driven through its controls; a plain window (`bench/reference_windows.h`)
that appends each arrival with its "(hh:mm:ss) " stamp through a QTextCursor at the end of a
read-only QPlainTextEdit, following the end; and the floor, a window that shows nothing and keeps
each log once as bytes. Each runs Korvane's dial sequence on a pseudo-terminal whose device runs in
a process of its own; each window is a process of its own under Xvfb, on an X server of its own, the
three running at the same time; medians of 3 runs. CPU is the whole process's (getrusage, all
threads); a wake-up is a context switch of any of its threads, voluntary or not, threads that ended
included. Memory is resident memory (VmRSS) grown over the measure. Streaming and polling also run
Korvane's window laid out and hidden (all its work but drawing), and the floor with a strip where
Korvane has its transmit pane, which at an entry a frame or more after its last move moves its
picture up a row and fills the row it bares, made as Korvane makes its process (what showing the
logs through Qt's widgets costs at the least, the text's drawing left out). The ratios come first:
they hold from one hour to the next where the figures after them do not."""

WAKE_UPS_INTRO = """\
Wake-ups a second polling a silent device under Xvfb: voluntary (a thread blocked until woken)
and involuntary (preempted, which load from elsewhere adds) as medians; by thread and the timer
events the window's objects received over the first run. One wake-up a poll would be 0.5 a second."""


def windows(f, out):
    out()
    out("## Whole windows side by side")
    out()
    out(WINDOWS_INTRO)
    out()
    out(row("What", "Korvane ÷ plain", "Korvane ÷ floor", "Korvane", "Plain cursor append",
            "Floor", "Goal"))
    out("|---|---|---|---|---|---|---|")
    scale = 1.0

    def cell(form, value):
        return NOT_MEASURED if value is None else form % (float(value) * scale)

    def compared(what, form, name, figure, goal="", op="<=", bound=0, on=""):
        """Korvane, the plain window and the floor; the goal held against Korvane's figure, or
        with ON "plain" against its ratio to the plain window; no goal text, no goal."""
        k = f.cm(f"{name}.korvane", figure)
        p = f.cm(f"{name}.plain", figure)
        fl = f.cm(f"{name}.floor", figure)
        judged = ratio(k, p) if on == "plain" else k
        if goal:
            goal = f"{goal}: {verdict(judged, op, bound)}"
        out(row(what, ratio(k, p), ratio(k, fl), cell(form, k), cell(form, p), cell(form, fl),
                goal))

    def hidden(what, form, name, figure):
        """Korvane's window laid out and hidden, in the Korvane column: all its work but drawing."""
        h = f.cm(f"{name}.hidden", figure)
        fl = f.cm(f"{name}.floor", figure)
        out(row(what, "", ratio(h, fl), cell(form, h), "", cell(form, fl), ""))

    def repainting(what, form, name, figure, goal, op, bound):
        """The floor that repaints, in the floor column, with the goal held against it: what
        showing the logs through Qt's widgets costs at the least, beside all that Korvane's
        showing costs."""
        k = f.cm(f"{name}.korvane", figure)
        r = f.cm(f"{name}.repaint", figure)
        out(row(what, "", ratio(k, r), cell(form, k), "", cell(form, r),
                f"{goal}: {verdict(r, op, bound)} by that floor"))

    for line in (3, 20, 80):
        compared(f"RSS per received character, {line}-character lines, 10 MB received", "%.1f B",
                 f"chars{line}.xvfb", "rss_per_char_B", "≤ 3 B", "<=", 3)
    compared("RSS per status poll, a busy device answering every poll (poll quickened to 1 ms,"
             " 10,000 polls)", "%.0f B", "polls.xvfb", "rss_per_poll_B", "≤ 64 B", "<=", 64)
    week = f.cm("polls.xvfb.korvane", "rss_per_poll_B")
    week = calc("%.0f MiB", None if week is None else float(week) * 302400 / 1048576)
    out(row("… a week of polling every 2 s (302,400 polls)", "", "", week, "", "", "< 20 MB"))
    compared("CPU while the device streams at the line rate, 3,840 B/s, in 64-byte pieces (a USB"
             " adapter's packets, 60 a second), 20 s", "%.2f %%", "stream64.xvfb", "core_percent",
             "≤ 2 % of a core", "<=", 2)
    compared("… on the offscreen platform (no X connection)", "%.2f %%", "stream64.offscreen",
             "core_percent", "≤ 2 % of a core", "<=", 2)
    hidden("… Korvane's window laid out, then hidden: all its work but drawing", "%.2f %%",
           "stream64.xvfb", "core_percent")
    repainting("… beside the floor with a strip that moves up a row a frame, drawing no text: Qt's"
               " repaint alone", "%.2f %%", "stream64.xvfb", "core_percent", "≤ 2 %", "<=", 2)
    compared("… in 16-byte pieces (a UART's FIFO, 240 a second)", "%.2f %%", "stream16.xvfb",
             "core_percent", "≤ 2 % of a core", "<=", 2)
    compared("Wake-ups a second while streaming at the line rate in 64-byte pieces", "%.0f",
             "stream64.xvfb", "wakeups_per_s")
    compared("Wake-ups a second polling a silent device, all threads, 30 s", "%.2f",
             "idle.polling.xvfb", "wakeups_per_s", "≤ 1.5", "<=", 1.5)
    compared("… on the offscreen platform (no X connection)", "%.2f", "idle.polling.offscreen",
             "wakeups_per_s", "≤ 1.5", "<=", 1.5)
    timers = calc("%.3f %%", f.cm("idle.polling.xvfb.timers", "core_percent"))
    compared("CPU polling a silent device, 30 s (bare 100 ms and 2 s timers beside an empty window:"
             f" {timers})", "%.3f %%", "idle.polling.xvfb", "core_percent", "≤ 0.03 %", "<=", 0.03)
    timers = calc("%.3f %%", f.cm("idle.polling.offscreen.timers", "core_percent"))
    compared(f"… on the offscreen platform (bare timers: {timers})", "%.3f %%",
             "idle.polling.offscreen", "core_percent", "≤ 0.03 %", "<=", 0.03)
    hidden("… Korvane's window laid out, then hidden: all its work but drawing", "%.3f %%",
           "idle.polling.xvfb", "core_percent")
    repainting("… beside the floor with a strip that moves up a row a poll, drawing no text: Qt's"
               " repaint alone", "%.3f %%", "idle.polling.xvfb", "core_percent", "≤ 0.03 %", "<=",
               0.03)
    compared("CPU once dialled, port open, device silent, 30 s", "%.3f %%", "idle.call.xvfb",
             "core_percent", "< 0.1 %", "<=", 0.1)
    compared("… wake-ups a second", "%.2f", "idle.call.xvfb", "wakeups_per_s")
    compared("CPU with the window idle and the port closed, 30 s", "%.3f %%", "idle.closed.xvfb",
             "core_percent", "< 0.1 %", "<=", 0.1)
    compared("… wake-ups a second", "%.2f", "idle.closed.xvfb", "wakeups_per_s")
    for line in (3, 20, 80):
        compared(f"Ingest into a receive log that holds 10 MB, 4 MB of {line}-character lines as fast"
                 " as the window reads", "%.2f MB/s", f"chars{line}.xvfb", "ingest_MB_per_s",
                 "≥ 2× plain", ">=", 2, on="plain")
    scale = 1 / 1024
    compared("RSS after start", "%.1f MB", "chars20.xvfb", "rss_start_kB")
    compared("RSS after 10 MB of 20-character lines arrived", "%.1f MB", "chars20.xvfb",
             "rss_after_kB")
    out()
    out(WAKE_UPS_INTRO)
    out()
    for variant in ("korvane", "plain", "floor"):
        name = f"idle.polling.xvfb.{variant}"
        voluntary = f.cm(name, "voluntary_per_s")
        involuntary = f.cm(name, "involuntary_per_s")
        split = ""
        if voluntary is not None and involuntary is not None:
            split = "%.2f + %.2f" % (float(voluntary), float(involuntary))
        out(f"- {variant}: {split}; by thread: {f.cs(name, 'threads') or ''};"
            f" timers: {f.cs(name, 'timers') or ''}")
    out("- korvane streaming in 64-byte pieces, by thread:"
        f" {f.cs('stream64.xvfb.korvane', 'threads') or ''}")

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
