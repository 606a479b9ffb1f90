// The idle watch's look for both markers in a receive pane of 10 MB, once per tick, with one
// status entry arriving between ticks: MarkerSearch beside the plain search of the whole text.
#include "commands.h"
#include "device_text.h"
#include "marker_search.h"

#include <benchmark/benchmark.h>

namespace {

// Asked as the idle watch asks it of the receive log: given only what the search has yet to read.
bool foundAllIn(MarkerSearch &search, const QString &text)
{
    return search.foundAllIn(text.size(), QStringView(text).sliced(search.readFrom(text.size())));
}

constexpr qsizetype kPaneSize = 10 * DeviceText::kMB;

void plainSearch(benchmark::State &state)
{
    QString text = DeviceText::statusLines(kPaneSize);
    const QString entry = DeviceText::statusEntry();
    for (auto _ : state) {
        text += entry;
        bool idle = text.contains(Commands::kRingOff) && text.contains(Commands::kDialOff);
        benchmark::DoNotOptimize(idle);
    }
}

void markerSearch(benchmark::State &state)
{
    QString text = DeviceText::statusLines(kPaneSize);
    const QString entry = DeviceText::statusEntry();
    MarkerSearch search({Commands::kRingOff, Commands::kDialOff});
    // The first search reads the whole pane, as the plain one does on every tick.
    benchmark::DoNotOptimize(foundAllIn(search, text));
    for (auto _ : state) {
        text += entry;
        benchmark::DoNotOptimize(foundAllIn(search, text));
    }
}

} // namespace

// Fixed counts, since the pane grows by an entry each tick.
BENCHMARK(plainSearch)
    ->Name("idle_watch/plain/lines_10MB")
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(markerSearch)
    ->Name("idle_watch/korvane/lines_10MB")
    ->Iterations(20000)
    ->Unit(benchmark::kMicrosecond);
