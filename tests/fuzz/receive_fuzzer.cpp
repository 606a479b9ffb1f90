// The receive path: bytes in arrivals of any size, decoded and appended to a real pane.
#include "log_entry.h"
#include "shift_jis.h"
#include "traffic_pane.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte sets where the stream is cut into arrivals.
    const size_t step = size_t(data[0] % 16) + 1;
    const QByteArrayView stream(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    static TrafficPane pane;
    pane.clear();
    ShiftJis::Decoder decoder;
    QString logged;
    for (qsizetype at = 0; at < stream.size(); at += qsizetype(step)) {
        const QByteArrayView arrival
            = stream.sliced(at, std::min(qsizetype(step), stream.size() - at));
        const QString entry = logEntry(QTime(23, 59, 59), decoder.decode(arrival));
        pane.append(entry);
        logged += entry;
    }

    // However the stream is cut, it decodes to the same text, and the pane keeps exactly what was
    // logged.
    QString whole = ShiftJis::Decoder().decode(stream);
    QString cut = logged;
    const QString prefix = QStringLiteral("(23:59:59) ");
    if (cut.remove(prefix) != whole.remove(prefix) || pane.text() != logged)
        __builtin_trap();
    return 0;
}
