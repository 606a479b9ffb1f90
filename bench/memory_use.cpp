// Peak resident memory of the window: after it starts, and after 10 MB of status lines have
// arrived in its receive pane, in arrivals of 4 kB as a fast device delivers them,
// made one at a time so that the program holds no copy of its own. Prints
// "name value" lines, in kB.
#include "cid.h"
#include "device_text.h"
#include "traffic_pane.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kArrivalSize = 4096;

// A figure from /proc/self/status, in kB.
qint64 status(QByteArrayView field)
{
    QFile file(u"/proc/self/status"_s);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(field) && line.at(field.size()) == ':')
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    CID window;
    window.show();
    QCoreApplication::processEvents();
    out << "rss_start_peak_kB " << status("VmHWM") << Qt::endl;

    auto *rx = window.findChild<TrafficPane *>(u"Rx1"_s);
    const QString entry = DeviceText::statusEntry();
    const QString arrival = entry.repeated(kArrivalSize / entry.size());
    while (rx->size() < 10 * DeviceText::kMB) {
        rx->append(arrival);
        QCoreApplication::processEvents();
    }
    out << "rss_10MB_peak_kB " << status("VmHWM") << Qt::endl;
    out << "rss_10MB_now_kB " << status("VmRSS") << Qt::endl;
    return 0;
}
