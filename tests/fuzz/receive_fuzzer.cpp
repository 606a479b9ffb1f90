// The receive path: what the port reports, in any order, made into entries by the arrival
// assembler and appended to a traffic log.
//
// An input is a run of steps. A step's first byte says what happened: its low three bits the
// kind (0 to 3: bytes arrived, the count in the high five bits plus one, taken from the input
// after it; 4: the line went quiet; 5: the arrival was cut; 6: a line event; 7: the device went
// away when the count is odd, else the port closes). The port closes after the last step.
#include "arrival_assembler.h"
#include "shift_jis.h"
#include "traffic_log.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

const QString kPrefix = QStringLiteral("(23:59:59) ");

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    static TrafficLog log;
    log.clear();
    ArrivalAssembler arrivals([] { return QTime(23, 59, 59); });
    QString logged;
    // What the entries say, joined: the stream decoded afresh in stretches that end where
    // nothing can follow, a lead byte at the end of one taken for noise.
    QString texts;
    QString expected;
    QByteArray stretch;
    const auto add = [&](const std::optional<QString> &entry, bool always) {
        if (always && !entry)
            __builtin_trap();
        if (!entry)
            return;
        if (!entry->startsWith(kPrefix))
            __builtin_trap();
        log.append(*entry);
        logged += *entry;
        texts += entry->sliced(kPrefix.size());
    };
    const auto endStretch = [&](bool withNoise) {
        ShiftJis::Decoder decoder;
        expected += decoder.decode(stretch);
        if (withNoise)
            expected += decoder.flush();
        stretch.clear();
    };

    for (qsizetype at = 0; at < input.size();) {
        const uchar step = uchar(input[at++]);
        const int count = (step >> 3) + 1;
        switch (step & 7) {
        case 4:
            add(arrivals.quiet(), false);
            endStretch(true);
            break;
        case 5:
            add(arrivals.cut(), false);
            break;
        case 6:
            add(arrivals.lineEvent(), true);
            break;
        case 7:
            if (count % 2 == 1) {
                add(arrivals.deviceGone(), true);
                endStretch(true);
            } else {
                add(arrivals.closing(), false);
                endStretch(true);
            }
            break;
        default: {
            const QByteArrayView bytes
                = input.sliced(at, std::min(qsizetype(count), input.size() - at));
            at += bytes.size();
            arrivals.bytes(bytes);
            stretch += bytes;
            break;
        }
        }
    }
    add(arrivals.closing(), false);
    endStretch(true);

    if (texts != expected || log.text() != logged)
        __builtin_trap();
    return 0;
}
