#include "code_page_932.h"

#include <windows.h>

namespace CodePage932 {
namespace {

constexpr UINT kCodePage = 932;

} // namespace

QString decodePairs(QByteArrayView pairs)
{
    // One pair at a time: over a whole run, Windows fails the run for one unassigned pair, and
    // without the check it gives U+30FB (・), a real character, for them.
    QString decoded(pairs.size() / 2, QChar::ReplacementCharacter);
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        wchar_t c = 0;
        if (::MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, pairs.data() + i, 2, &c, 1) == 1)
            decoded[i / 2] = QChar(char16_t(c));
    }
    return decoded;
}

struct Encoder::State
{
};

Encoder::Encoder() = default;

Encoder::~Encoder() = default;

QByteArray Encoder::encode(char16_t c)
{
    const wchar_t wide = wchar_t(c);
    char bytes[2] = {};
    BOOL usedDefault = FALSE;
    // No best fit: a character Windows would replace by a look-alike (¥ by \, say) has no
    // encoding.
    const int size = ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes,
                                           int(sizeof bytes), nullptr, &usedDefault);
    if (size <= 0 || usedDefault)
        return {};
    return QByteArray(bytes, size);
}

} // namespace CodePage932
