#include "shift_jis.h"

#include "code_page_932.h"

#include <array>
#include <optional>
#include <utility>

namespace ShiftJis {
namespace {

bool isLeadByte(uchar b)
{
    return (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
}

bool isTrailByte(uchar b)
{
    return (b >= 0x40 && b <= 0x7e) || (b >= 0x80 && b <= 0xfc);
}

bool isHalfWidthKatakana(uchar b)
{
    return b >= 0xa1 && b <= 0xdf;
}

// Every two-byte character, looked up by lead and trail byte. The system converter decodes the
// two-byte range faithfully, but its single bytes swap three ASCII controls (0x1A, 0x1C, 0x7F)
// and turn undecodable bytes into U+001A on Linux, so single bytes are decoded here and only the
// pairs are taken from it, once.
class DoubleByteTable
{
public:
    DoubleByteTable()
    {
        m_chars.fill(QChar::ReplacementCharacter);
        for (int lead = 0x81; lead <= 0xfc; ++lead) {
            if (!isLeadByte(lead))
                continue;
            QByteArray pairs;
            for (int trail = 0x40; trail <= 0xfc; ++trail) {
                if (isTrailByte(trail))
                    pairs.append(char(lead)).append(char(trail));
            }
            const QString decoded = CodePage932::decodePairs(pairs);
            for (qsizetype i = 0; i < decoded.size(); ++i)
                m_chars[index(lead, uchar(pairs[2 * i + 1]))] = decoded[i];
        }
    }

    QChar at(uchar lead, uchar trail) const { return m_chars[index(lead, trail)]; }

private:
    static size_t index(uchar lead, uchar trail) { return size_t(lead) << 8 | trail; }

    std::array<QChar, 0x10000> m_chars;
};

const DoubleByteTable &doubleByteTable()
{
    static const DoubleByteTable table;
    return table;
}

} // namespace

QString Decoder::decode(QByteArrayView bytes)
{
    const DoubleByteTable &table = doubleByteTable();
    QString text;
    text.reserve(bytes.size() + 1);
    for (const char c : bytes) {
        const uchar b = uchar(c);
        if (m_pendingLead != 0) {
            const uchar lead = std::exchange(m_pendingLead, 0);
            const QChar pair
                = isTrailByte(b) ? table.at(lead, b) : QChar(QChar::ReplacementCharacter);
            if (pair != QChar::ReplacementCharacter) {
                text.append(pair);
                continue;
            }
            // A lead byte and a byte after it that make no character are one U+FFFD, as the
            // Encoding Standard decodes Shift_JIS; an ASCII byte after it stands on its own, so
            // that noise before an answer hides none of it.
            text.append(QChar::ReplacementCharacter);
            if (b >= 0x80)
                continue;
        }
        if (b < 0x80)
            text.append(QChar(char16_t(b)));
        else if (isHalfWidthKatakana(b))
            text.append(QChar(0xff61 + (b - 0xa1)));
        else if (isLeadByte(b))
            m_pendingLead = b;
        else
            text.append(QChar::ReplacementCharacter);
    }
    return text;
}

QString Decoder::flush()
{
    return std::exchange(m_pendingLead, 0) != 0 ? QString(QChar::ReplacementCharacter) : QString();
}

QByteArray encode(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    // Opening the system converter costs more than encoding a status query: ASCII, which every
    // command but a number with other characters is, never needs it.
    std::optional<CodePage932::Encoder> encoder;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes.append(char(c));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Nothing outside the Basic Multilingual Plane has a Shift_JIS encoding.
            bytes.append('?');
            ++i;
            continue;
        }
        if (!encoder)
            encoder.emplace();
        const QByteArray encoded = encoder->encode(c);
        bytes.append(encoded.isEmpty() ? QByteArray("?") : encoded);
    }
    return bytes;
}

} // namespace ShiftJis
