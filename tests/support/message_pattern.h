#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// A text of UserMessages in which the OS's own words, which a test cannot know, are given as
// kOsWords: as a pattern that the whole of what the user read must match.
namespace MessagePattern {

// Stands for the OS's words: a character of the private use area, which no message holds.
inline const QString kOsWords = QStringLiteral("\ue000");

inline QRegularExpression of(const QString &message)
{
    QStringList pieces = message.split(kOsWords);
    for (QString &piece : pieces)
        piece = QRegularExpression::escape(piece);
    return QRegularExpression(QLatin1Char('^') + pieces.join(QStringLiteral(".+"))
                              + QLatin1Char('$'));
}

inline bool matches(const QString &text, const QString &message)
{
    return of(message).match(text).hasMatch();
}

} // namespace MessagePattern
