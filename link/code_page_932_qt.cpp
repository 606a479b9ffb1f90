#include "code_page_932.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace CodePage932 {
namespace {

// The converter's name for the Windows form of Shift_JIS, the one the device speaks: asked for as
// plain "Shift_JIS" the converter happens to give the same, which nothing promises.
constexpr char kWindows31j[] = "windows-31j";

} // namespace

QString decodePairs(QByteArrayView pairs)
{
    QStringDecoder decoder(kWindows31j, QStringConverter::Flag::Stateless);
    QString decoded = decoder(pairs);
    if (decoded.size() != pairs.size() / 2)
        return {};
    // The converter gives U+001A for some unassigned pairs.
    for (QChar &c : decoded) {
        if (c == u'\x1a')
            c = QChar::ReplacementCharacter;
    }
    return decoded;
}

struct Encoder::State
{
    QStringEncoder encoder {kWindows31j, QStringConverter::Flag::Stateless};
};

Encoder::Encoder()
    : m_state(std::make_unique<State>())
{ }

Encoder::~Encoder() = default;

QByteArray Encoder::encode(char16_t c)
{
    const QChar character(c);
    QByteArray encoded = m_state->encoder(QStringView(&character, 1));
    if (m_state->encoder.hasError()) {
        m_state->encoder.resetState();
        return {};
    }
    return encoded;
}

} // namespace CodePage932
