/*
 * Supplies the append benchmarks with named cases, the text a pane holds beforehand and the entry
 * it then receives. A case's shape picks both texts, so status lines grow by status lines and an
 * endless line by more of itself. The rest readies windows, runs the event loop between steps and
 * sums up the timings.
 */
#include "pane_cases.h"

#include "cid.h"
#include "device_text.h"
#include "traffic_pane.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace PaneCases {

const std::vector<Case> &all()
{
    static const std::vector<Case> cases {
        {"empty", Shape::Lines, 0},
        {"lines_1MB", Shape::Lines, 1 * DeviceText::kMB},
        {"lines_10MB", Shape::Lines, 10 * DeviceText::kMB},
        {"lines_50MB", Shape::Lines, 50 * DeviceText::kMB},
        {"endless_1MB", Shape::EndlessLine, 1 * DeviceText::kMB},
        {"endless_10MB", Shape::EndlessLine, 10 * DeviceText::kMB},
    };
    return cases;
}

QString filling(const Case &c)
{
    return c.shape == Shape::Lines ? DeviceText::statusLines(c.size)
                                   : DeviceText::endlessLine(c.size);
}

QString entry(const Case &c)
{
    return c.shape == Shape::Lines ? DeviceText::statusEntry() : DeviceText::endlessEntry();
}

void warmUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CID window;
    window.show();
    auto *rx = window.findChild<TrafficLog *>(u"Rx1"_s);
    for (int i = 0; i < 100; ++i) {
        rx->append(DeviceText::statusEntry());
        rx->append(DeviceText::endlessEntry());
        letTheLoopRun();
    }
}

QPlainTextEdit *plainInPlaceOfRx(CID &window)
{
    auto *rx = window.findChild<TrafficPane *>(u"Rx1"_s);
    auto *plain = new QPlainTextEdit(&window);
    plain->setGeometry(rx->geometry());
    rx->hide();
    // A child made after its window is shown stays hidden until shown itself.
    plain->show();
    return plain;
}

void letTheLoopRun()
{
    QCoreApplication::processEvents();
}

void letTheFrameEnd()
{
    QTest::qWait(2 * TrafficPane::kFrameMs);
}

double medianMicroseconds(std::vector<double> seconds)
{
    if (seconds.empty())
        return 0;
    // With an even count this is the upper of the two middle values: of four, index 2, the third
    // smallest. Only that element is sure to be in its sorted place.
    const auto middle = seconds.begin() + qsizetype(seconds.size() / 2);
    std::nth_element(seconds.begin(), middle, seconds.end());
    return *middle * 1e6;
}

} // namespace PaneCases
