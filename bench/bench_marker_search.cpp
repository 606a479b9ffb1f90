// The idle watch's look for both markers in a receive pane of 10 MB, once per tick, with one
// status entry arriving between ticks: MarkerSearch beside the plain search of the whole text.
#include "commands.h"
#include "device_text.h"
#include "marker_search.h"

#include <benchmark/benchmark.h>

namespace {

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
    benchmark::DoNotOptimize(search.foundAllIn(text));
    for (auto _ : state) {
        text += entry;
        benchmark::DoNotOptimize(search.foundAllIn(text));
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
