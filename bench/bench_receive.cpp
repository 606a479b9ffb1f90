// Receive throughput end to end: a device streams as fast as a pseudo-terminal takes it into the
// running window, whose receive pane already holds 10 MB of status lines. What counts is what
// reached the pane, against the line rate of 38400 baud 8N1, ten bits a byte.
#include "cid.h"
#include "device_text.h"
#include "port_folder.h"
#include "pty_device.h"
#include "serial_link.h"
#include "traffic_log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr double kLineRate = 3840;
constexpr qsizetype kStreamSize = 16 * DeviceText::kMB;
constexpr int kPieceSize = 4096;
// Never sent before the end, and a single byte, so no arrival can split it.
constexpr char kEndOfStream = '#';
constexpr int kGiveUpMs = 120'000;

enum class Shape { Lines, EndlessLine };

QByteArray stream(Shape shape)
{
    const QByteArray line
        = shape == Shape::Lines ? DeviceText::statusLine() : DeviceText::unendedStatus();
    QByteArray bytes = line.repeated(kStreamSize / line.size() + 1);
    bytes.truncate(kStreamSize);
    return bytes;
}

// What the device sent, as the pane logged it: the entries without their time stamps.
QString withoutTimeStamps(const QString &logged)
{
    static const QRegularExpression timeStamp(u"\\(\\d\\d:\\d\\d:\\d\\d\\) "_s);
    return QString(logged).remove(timeStamp);
}

void receive(benchmark::State &state, Shape shape)
{
    PortFolder folder;
    PtyDevice device;
    CID window;
    window.show();
    auto *rx = window.findChild<TrafficLog *>(u"Rx1"_s);
    rx->append(DeviceText::statusLines(10 * DeviceText::kMB));
    QCoreApplication::processEvents();
    const bool opened
        = device.isValid() && device.publishAs(3) && !window.findChild<SerialLink *>()->init1com();
    const QByteArray bytes = stream(shape);

    for (auto _ : state) {
        if (!opened) {
            state.SkipWithError("the pseudo-terminal could not be opened as COM3");
            break;
        }
        const qsizetype before = rx->size();
        QEventLoop loop;
        QObject::connect(rx, &TrafficLog::appended, &loop, [&] {
            if (rx->textFrom(rx->size() - 1).endsWith(QChar::fromLatin1(kEndOfStream)))
                loop.quit();
        });
        QTimer::singleShot(kGiveUpMs, &loop, &QEventLoop::quit);

        QElapsedTimer clock;
        clock.start();
        std::atomic<bool> written = false;
        std::thread writer([&] {
            const QByteArrayView all(bytes);
            for (qsizetype sent = 0; sent < all.size(); sent += kPieceSize)
                device.write(all.sliced(sent, std::min<qsizetype>(kPieceSize, all.size() - sent)));
            device.write(QByteArrayView(&kEndOfStream, 1));
            written = true;
        });
        loop.exec();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        // Should the pane have given up first, the writer still needs the window to read.
        while (!written) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        writer.join();

        state.SetIterationTime(seconds);
        const QString kept = withoutTimeStamps(rx->textFrom(before));
        if (kept != QString::fromLatin1(bytes) + QChar::fromLatin1(kEndOfStream)) {
            state.SkipWithError("the pane does not hold exactly what the device sent");
            break;
        }
        state.SetBytesProcessed(bytes.size());
        state.counters["x_line_rate"] = double(bytes.size()) / seconds / kLineRate;
        state.counters["stream_MB"] = double(bytes.size()) / DeviceText::kMB;
    }
}

} // namespace

BENCHMARK_CAPTURE(receive, lines, Shape::Lines)
    ->Name("receive/korvane/lines_into_10MB")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(receive, endless, Shape::EndlessLine)
    ->Name("receive/korvane/endless_into_10MB")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
