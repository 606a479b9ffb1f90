#pragma once

#include <QHash>
#include <QString>
#include <QTest>
#include <QWidget>

// A key a reader presses, as the pane tests write it: its name with the modifiers before it
// ("S+" Shift, "C+" Ctrl, "A+" Alt, "M+" Meta), such as "S+C+End" or "C+A". False, and nothing
// pressed, for a name it does not know.
inline bool pressReaderKey(QWidget *widget, const QString &action)
{
    Qt::KeyboardModifiers modifiers;
    QString key = action;
    for (;;) {
        if (key.startsWith(u"S+"))
            modifiers |= Qt::ShiftModifier;
        else if (key.startsWith(u"C+"))
            modifiers |= Qt::ControlModifier;
        else if (key.startsWith(u"A+"))
            modifiers |= Qt::AltModifier;
        else if (key.startsWith(u"M+"))
            modifiers |= Qt::MetaModifier;
        else
            break;
        key = key.mid(2);
    }
    static const QHash<QString, Qt::Key> names {
        {QStringLiteral("Up"), Qt::Key_Up},       {QStringLiteral("Down"), Qt::Key_Down},
        {QStringLiteral("Left"), Qt::Key_Left},   {QStringLiteral("Right"), Qt::Key_Right},
        {QStringLiteral("Home"), Qt::Key_Home},   {QStringLiteral("End"), Qt::Key_End},
        {QStringLiteral("PgUp"), Qt::Key_PageUp}, {QStringLiteral("PgDn"), Qt::Key_PageDown},
        {QStringLiteral("Space"), Qt::Key_Space}, {QStringLiteral("A"), Qt::Key_A},
    };
    const auto found = names.constFind(key);
    if (found == names.cend())
        return false;
    QTest::keyClick(widget, *found, modifiers);
    return true;
}
