#include "one_line_validator.h"

QValidator::State OneLineValidator::validate(QString &input, int &position) const
{
    if (!input.contains(u'\r') && !input.contains(u'\n'))
        return Acceptable;

    QString oneLine;
    oneLine.reserve(input.size());
    int cursor = position;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c == u'\r' && i + 1 < input.size() && input[i + 1] == u'\n') {
            // A CR LF is one break, and one blank.
            if (position >= i + 2)
                --cursor;
            ++i;
        }
        oneLine += c == u'\r' || c == u'\n' ? QChar(u' ') : c;
    }
    input = oneLine;
    position = cursor;
    return Acceptable;
}
