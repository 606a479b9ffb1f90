#pragma once

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>

// Counts the timer events the application delivers, by the class and name of the object that
// receives them, named when first seen so that counting costs next to nothing.
class TimerTally : public QObject
{
public:
    TimerTally() { qApp->installEventFilter(this); }
    ~TimerTally() override { qApp->removeEventFilter(this); }

    // "Class:name=count,...", or "none".
    QString summary() const
    {
        QMap<QString, int> byName;
        for (const auto &[name, count] : std::as_const(m_counts))
            byName[name] += count;
        QStringList parts;
        for (auto it = byName.begin(); it != byName.end(); ++it)
            parts << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
        return parts.isEmpty() ? QStringLiteral("none") : parts.join(u',');
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Timer)
            return false;
        auto it = m_counts.find(watched);
        if (it == m_counts.end()) {
            const QString name = watched->objectName();
            it = m_counts.insert(watched,
                                 {QString::fromLatin1(watched->metaObject()->className())
                                      + (name.isEmpty() ? QString() : u':' + name),
                                  0});
        }
        ++it->second;
        return false;
    }

private:
    QHash<QObject *, std::pair<QString, int>> m_counts;
};
