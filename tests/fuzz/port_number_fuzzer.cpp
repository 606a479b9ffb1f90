// Port numbers from any text a user can type or paste.
#include "port_number.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text
        = QString::fromUtf16(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2));
    const std::optional<qint16> number = portNumberFromText(text);

    // Blanks, tabs and line feeds never change what a text names.
    static constexpr char16_t blanks[] = {u' ', u'\t', u'\n'};
    QString spaced;
    for (const QChar c : text) {
        spaced += c;
        spaced += QChar(blanks[spaced.size() % 3]);
    }
    if (portNumberFromText(spaced) != number)
        __builtin_trap();
    return 0;
}
