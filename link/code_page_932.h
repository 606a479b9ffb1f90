#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

// The OS's own converter for the Japanese Windows code page 932 (windows-31j): Qt's converter on
// Linux, Windows' code page 932 on Windows, where Qt has no Shift_JIS of its own.
namespace CodePage932 {

// Each two-byte character of `pairs` (lead and trail byte after lead and trail byte), one
// character for each pair, U+FFFD for a pair that is not assigned; empty when the converter cannot
// decode them at all.
QString decodePairs(QByteArrayView pairs);

// Encodes one character at a time; opening it costs more than encoding one.
class Encoder
{
public:
    Encoder();
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    // The character's bytes, or empty when it has none.
    QByteArray encode(char16_t c);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace CodePage932
