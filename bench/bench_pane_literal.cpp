// The literal way of logging one entry to a pane of a shown window: read a QPlainTextEdit's
// whole text and set it again, the view following the end, against what the pane already holds.
// It costs in proportion to the pane, so it runs few times on a big one.
#include "cid.h"
#include "pane_cases.h"

#include <QPlainTextEdit>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using PaneCases::Case;

void appendLiterally(QPlainTextEdit &edit, const QString &entry)
{
    edit.setPlainText(edit.toPlainText() + entry);
    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
}

// As for Korvane's pane, each entry is followed by a turn of the event loop; with `paint` the
// turn counts.
void appendLiteral(benchmark::State &state, Case pane, bool paint)
{
    PaneCases::warmUp();
    CID window;
    window.show();
    QPlainTextEdit &edit = *PaneCases::plainInPlaceOfRx(window);
    const QString entry = PaneCases::entry(pane);
    if (pane.size > 0)
        appendLiterally(edit, PaneCases::filling(pane));
    PaneCases::letTheLoopRun();

    using Clock = std::chrono::steady_clock;
    std::vector<double> seconds;
    for (auto _ : state) {
        const Clock::time_point before = Clock::now();
        appendLiterally(edit, entry);
        if (paint)
            PaneCases::letTheLoopRun();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - before).count());
        state.SetIterationTime(seconds.back());
        if (!paint)
            PaneCases::letTheLoopRun();
    }
    state.counters["median_us"] = PaneCases::medianMicroseconds(seconds);
}

int iterations(const Case &pane)
{
    if (pane.size == 0)
        return 300;
    return pane.size <= 1'000'000 ? 10 : 2;
}

void registerAll()
{
    for (const bool paint : {false, true}) {
        for (const Case &pane : PaneCases::all()) {
            const std::string name
                = std::string(paint ? "append_paint" : "append") + "/literal/" + pane.name;
            benchmark::RegisterBenchmark(name.c_str(), appendLiteral, pane, paint)
                ->Iterations(iterations(pane))
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

const int kRegistered = (registerAll(), 0);

} // namespace
