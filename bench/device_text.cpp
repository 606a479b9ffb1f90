#include "device_text.h"

using namespace Qt::StringLiterals;

namespace DeviceText {
namespace {

QString repeated(const QString &entry, qsizetype size)
{
    QString text = entry.repeated(size / entry.size() + 1);
    text.truncate(size);
    return text;
}

} // namespace

QByteArray statusLine()
{
    return "STATUS RING:ON DIAL:OFF\r\n"_ba;
}

QString statusEntry()
{
    return u"(12:34:56) "_s + QString::fromLatin1(statusLine());
}

QString statusLines(qsizetype size)
{
    return repeated(statusEntry(), size);
}

QByteArray unendedStatus()
{
    return "STATUS RING:ON DIAL:OFF  "_ba;
}

QString endlessEntry()
{
    return u"(12:34:56) "_s + QString::fromLatin1(unendedStatus());
}

QString endlessLine(qsizetype size)
{
    return repeated(endlessEntry(), size);
}

} // namespace DeviceText
