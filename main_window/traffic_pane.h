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
    // The view lays out a whole paragraph whenever text joins it, so a line the device never
    // ends is cut into paragraphs of this many characters on screen; the logged text and what is
    // copied from the pane keep the line whole.
    static constexpr int kMaxParagraphLength = 512;

    explicit TrafficPane(QWidget *parent = nullptr);

    const QString &text() const override { return m_text; }
    // Costs time in proportion to the entry; what the pane already holds adds no more than Qt's
    // logarithmic cost of reaching the end of its document. The view follows the newest entry
    // only while it is at the bottom and nothing is selected.
    void append(const QString &entry) override;
    void clear() override;

protected:
    QMimeData *createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool followsEnd() const;

    QString m_text;
};
