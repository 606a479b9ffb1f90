// The cost of logging one entry to the receive pane of a shown window, against what the pane
// already holds. The panes of every size take their entries in turns, a hundred at a time, so
// that whatever else the machine does meanwhile falls on all of them alike. For reference, the
// same for a bare insertion at the end of a QPlainTextEdit in the pane's place, the least any
// pane on a QPlainTextEdit pays.
// The literal way is measured by bench_pane_literal.
#include "cid.h"
#include "device_text.h"
#include "pane_cases.h"
#include "traffic_log.h"
#include "traffic_pane.h"

#include <QPlainTextEdit>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using PaneCases::Case;

enum class Way { Korvane, BareInsertion };

// Qt's own share: the entry inserted at the end of the view, which follows it, and nothing else.
void insertBarely(QPlainTextEdit &edit, const QString &entry)
{
    QTextCursor end(edit.document());
    end.beginEditBlock();
    end.movePosition(QTextCursor::End);
    end.insertText(entry);
    end.endEditBlock();
    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
}

struct Subject
{
    Subject(std::string subjectName, Way subjectWay, const Case &pane)
        : name(std::move(subjectName))
        , way(subjectWay)
        , entry(PaneCases::entry(pane))
    {
        rx = window.findChild<TrafficLog *>(u"Rx1"_s);
        rxPane = window.findChild<TrafficPane *>(u"Rx1"_s);
        if (way == Way::BareInsertion)
            plain = PaneCases::plainInPlaceOfRx(window);
        window.show();
        if (pane.size > 0)
            add(PaneCases::filling(pane));
        for (int i = 0; i < kSettlingEntries; ++i)
            add(entry);
        PaneCases::letTheLoopRun();
    }

    void add(const QString &text)
    {
        if (way == Way::Korvane)
            rx->append(text);
        else
            insertBarely(*plain, text);
    }

    // A pane that grew by arrivals has room to grow further; one filled in a single append has
    // none, and its first entries pay for moving the whole text once.
    static constexpr int kSettlingEntries = 20;

    std::string name;
    Way way;
    QString entry;
    CID window;
    TrafficLog *rx = nullptr;
    TrafficPane *rxPane = nullptr;
    QPlainTextEdit *plain = nullptr;
    std::vector<double> seconds;
};

constexpr qsizetype kLargest = 50 * DeviceText::kMB;
constexpr int kTurns = 20;
constexpr int kEntriesPerTurn = 100;

// Each entry is followed by a turn of the event loop, which repaints the window, as after each
// arrival; with `paint` the turn counts.
void appendInTurns(benchmark::State &state, bool paint)
{
    PaneCases::warmUp();
    std::vector<std::unique_ptr<Subject>> subjects;
    for (const Case &c : PaneCases::all())
        subjects.push_back(std::make_unique<Subject>(c.name, Way::Korvane, c));
    // The empty pane and the largest pane of lines tell how much of the growth is Qt's.
    for (const Case &c : PaneCases::all()) {
        if (!paint && c.shape == PaneCases::Shape::Lines && (c.size == 0 || c.size == kLargest)) {
            subjects.push_back(
                std::make_unique<Subject>(std::string("bare_") + c.name, Way::BareInsertion, c));
        }
    }

    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int turn = 0; turn < kTurns; ++turn) {
            for (const auto &subject : subjects) {
                for (int i = 0; i < kEntriesPerTurn; ++i) {
                    const Clock::time_point before = Clock::now();
                    subject->add(subject->entry);
                    if (paint)
                        PaneCases::letTheLoopRun();
                    subject->seconds.push_back(
                        std::chrono::duration<double>(Clock::now() - before).count());
                    // Left out, the events the loop has yet to deliver would pile up and make
                    // every later append look for its like among them.
                    if (!paint)
                        PaneCases::letTheLoopRun();
                }
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }

    for (const auto &subject : subjects) {
        // A view that stopped following the end would be spared the scrolling.
        PaneCases::letTheFrameEnd();
        const QScrollBar *bar = subject->plain ? subject->plain->verticalScrollBar()
                                               : subject->rxPane->verticalScrollBar();
        if (bar->value() != bar->maximum())
            state.SkipWithError("a view no longer shows the newest entry");
        state.counters[subject->name + "_us"] = PaneCases::medianMicroseconds(subject->seconds);
    }
}

} // namespace

BENCHMARK_CAPTURE(appendInTurns, append, false)
    ->Name("append/korvane")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(appendInTurns, append_paint, true)
    ->Name("append_paint/korvane")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
