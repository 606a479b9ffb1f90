// The receive path: bytes in arrivals of any size, decoded and appended to a traffic log.
#include "log_entry.h"
#include "shift_jis.h"
#include "traffic_log.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte sets where the stream is cut into arrivals.
    const size_t step = size_t(data[0] % 16) + 1;
    const QByteArrayView stream(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    static TrafficLog log;
    log.clear();
    ShiftJis::Decoder decoder;
    QString logged;
    for (qsizetype at = 0; at < stream.size(); at += qsizetype(step)) {
        const QByteArrayView arrival
            = stream.sliced(at, std::min(qsizetype(step), stream.size() - at));
        const QString entry = logEntry(QTime(23, 59, 59), decoder.decode(arrival));
        log.append(entry);
        logged += entry;
    }

    // However the stream is cut, it decodes to the same text, and the log keeps exactly what was
    // logged.
    QString whole = ShiftJis::Decoder().decode(stream);
    QString cut = logged;
    const QString prefix = QStringLiteral("(23:59:59) ");
    if (cut.remove(prefix) != whole.remove(prefix) || log.text() != logged)
        __builtin_trap();
    return 0;
}
