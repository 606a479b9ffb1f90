#pragma once

#include "log_pane.h"

// A pane that only keeps its text, for a link that needs no window.
class StringPane : public LogPane
{
public:
    qsizetype size() const override { return m_text.size(); }
    QString textFrom(qsizetype from) const override { return m_text.mid(from); }
    void append(const QString &entry) override { m_text += entry; }
    void clear() override { m_text.clear(); }

private:
    QString m_text;
};
