#pragma once

#include "log_pane.h"

#include <QPlainTextEdit>

// A traffic pane: shows a log that only grows, for reading and copying, not for typing. The text
// the program reads back is exactly what was logged; on screen a CR LF is one line break and the
// other control characters show as their control pictures.
class TrafficPane : public QPlainTextEdit, public LogPane
{
    Q_OBJECT

public:
    explicit TrafficPane(QWidget *parent = nullptr);

    const QString &text() const override { return m_text; }
    // Costs time in proportion to the entry, whatever the pane already holds. The view follows
    // the newest entry only while it is at the bottom and nothing is selected.
    void append(const QString &entry) override;
    void clear() override;

private:
    QString m_text;
};
