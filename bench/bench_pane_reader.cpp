// What a screen reader's questions cost a pane, against what it holds: the character, the word,
// the sentence and the line at the log's first offset and at its end, the questions Orca asks at
// each move of the caret. Each is answered within the paragraph or the row it is asked at, so the
// figures should not grow with the log.
#include "pane_cases.h"
#include "traffic_log.h"
#include "traffic_pane.h"

#include <QAccessible>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

using PaneCases::Case;

// A shown pane holding a case's text, made once for all the questions asked of it.
struct Filled
{
    explicit Filled(const Case &c)
    {
        log.append(PaneCases::filling(c));
        pane.resize(400, 300);
        pane.show();
        PaneCases::letTheFrameEnd();
    }
    TrafficLog log;
    TrafficPane pane {log};
};

// The panes are widgets, which must go before the application does: a static map would outlive
// it and destroy them after, from exit().
std::map<std::string, std::unique_ptr<Filled>> &filledPanes()
{
    static auto *panes = [] {
        auto *made = new std::map<std::string, std::unique_ptr<Filled>>;
        qAddPostRoutine([] { delete &filledPanes(); });
        return made;
    }();
    return *panes;
}

Filled &filled(const Case &c)
{
    std::unique_ptr<Filled> &pane = filledPanes()[c.name];
    if (!pane)
        pane = std::make_unique<Filled>(c);
    return *pane;
}

void ask(benchmark::State &state, const Case &c, QAccessible::TextBoundaryType type, bool atEnd)
{
    QAccessibleTextInterface *text
        = QAccessible::queryAccessibleInterface(&filled(c).pane)->textInterface();
    const int offset = atEnd ? text->characterCount() : 0;
    int start = 0;
    int end = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(text->textAtOffset(offset, type, &start, &end));
}

const bool registered = [] {
    for (const Case &c : PaneCases::all()) {
        for (const auto &[type, boundary] : {std::pair(QAccessible::CharBoundary, "character"),
                                             std::pair(QAccessible::WordBoundary, "word"),
                                             std::pair(QAccessible::SentenceBoundary, "sentence"),
                                             std::pair(QAccessible::LineBoundary, "line")}) {
            for (const bool atEnd : {false, true}) {
                const std::string name = std::string("reader/") + c.name + "/" + boundary
                    + (atEnd ? "/end" : "/start");
                benchmark::RegisterBenchmark(name.c_str(), ask, c, type, atEnd)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    return true;
}();

} // namespace
