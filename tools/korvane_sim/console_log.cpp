#include "console_log.h"

#include <QFile>
#include <QTime>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace ConsoleLog {

namespace {

// Log text is ASCII whatever the device sends, and one entry stays on one line.
QByteArray escaped(const QByteArray &bytes)
{
    QByteArray text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = uchar(c);
        switch (byte) {
        case '\\':
            text += "\\\\";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\t':
            text += "\\t";
            break;
        default:
            if (byte >= 0x20 && byte < 0x7f)
                text += c;
            else
                text += "\\x"_ba + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        }
    }
    return text;
}

void writeLine(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void writeEntry(const char *direction, const QByteArray &bytes)
{
    writeLine(QTime::currentTime().toString(u"HH:mm:ss.zzz"_s).toLatin1() + ' ' + direction + ' '
              + escaped(bytes));
}

} // namespace

void published(int port, const QString &linkPath, const QString &ptyPath)
{
    writeLine("korvane-sim: COM"_ba + QByteArray::number(port) + ' ' + QFile::encodeName(linkPath)
              + " -> "_ba + QFile::encodeName(ptyPath));
}

void received(const QByteArray &line)
{
    writeEntry("RX", line);
}

void sent(const QByteArray &bytes)
{
    writeEntry("TX", bytes);
}

} // namespace ConsoleLog
