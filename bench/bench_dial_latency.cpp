// Dial latency with the real timers: from the device writing the second idle marker to "/H11"
// reaching it, over many dial sequences. The first marker goes out at a random moment of the
// idle watch's period, so the figures cover every phase of it.
#include "cid.h"
#include "dial_sequencer.h"
#include "port_folder.h"
#include "pty_device.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kSequences = 200;
constexpr auto kIdleWatchMs = int(DialSequencer::kIdleWatch.count());
constexpr int kBetweenMarkersMs = 10;
constexpr int kGiveUpMs = 1000;

// Runs the event loop for `ms`, or until something else quits it; either way no timer is left to
// cut a later wait short.
void runFor(int ms, QEventLoop &loop)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

double percentile(const std::vector<double> &sorted, double fraction)
{
    const auto index = size_t(fraction * double(sorted.size() - 1) + 0.5);
    return sorted[index];
}

void dialLatency(benchmark::State &state)
{
    PortFolder folder;
    PtyDevice device;
    device.publishAs(3);
    CID window;
    window.show();
    auto *sequencer = window.findChild<DialSequencer *>();

    QEventLoop loop;
    QElapsedTimer clock;
    qint64 dialledAtNs = -1;
    QSocketNotifier listening(device.masterDescriptor(), QSocketNotifier::Read);
    QObject::connect(&listening, &QSocketNotifier::activated, [&] {
        if (dialledAtNs < 0 && device.received().contains("/H11")) {
            dialledAtNs = clock.nsecsElapsed();
            loop.quit();
        }
    });

    QRandomGenerator random(20240611);
    std::vector<double> latenciesMs;
    for (auto _ : state) {
        for (int i = 0; i < kSequences; ++i) {
            device.clearReceived();
            dialledAtNs = -1;
            sequencer->dial1Click();
            runFor(int(random.bounded(kIdleWatchMs)), loop);
            device.write("STATUS RING:OFF ");
            runFor(kBetweenMarkersMs, loop);
            clock.start();
            device.write("DIAL:OFF\r\n");
            runFor(kGiveUpMs, loop);
            if (dialledAtNs < 0) {
                state.SkipWithError("no /H11 within a second of the second marker");
                break;
            }
            latenciesMs.push_back(double(dialledAtNs) / 1e6);
            sequencer->hang1Click();
        }
    }
    if (latenciesMs.empty())
        return;
    std::sort(latenciesMs.begin(), latenciesMs.end());
    state.counters["sequences"] = double(latenciesMs.size());
    state.counters["median_ms"] = percentile(latenciesMs, 0.5);
    state.counters["p99_ms"] = percentile(latenciesMs, 0.99);
    state.counters["max_ms"] = latenciesMs.back();
}

} // namespace

BENCHMARK(dialLatency)->Name("dial_latency/korvane")->Iterations(1)->Unit(benchmark::kSecond);
