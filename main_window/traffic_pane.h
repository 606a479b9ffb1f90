#pragma once

#include "traffic_log.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QElapsedTimer>
#include <QTextLayout>
#include <QTimer>

// A traffic pane: shows a traffic log, for reading and copying, not for typing. On screen a CR LF
// is one line break and the other control characters show as their control pictures. The pane
// keeps no copy of the log and lays out only the lines on screen, so a log of a gigabyte costs
// what one of a screenful does to show. The view has no text of its own that anything could
// change.
class TrafficPane : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // A line the device never ends is cut into screen lines of this many characters; the logged
    // text and what is copied from the pane keep the line whole.
    static constexpr int kMaxParagraphLength = int(LogText::kMaxLineLength);
    // What the user sees is brought up to date at most once in this time, however many entries
    // arrive meanwhile. Shorter than the time after which a busy line's arrival is cut: with a
    // frame as long, each such arrival would find its frame due a moment later, and the loop
    // would wake once more for every one.
    static constexpr int kFrameMs = 40;

    // The pane shows `log`, which must outlive it. The view follows the newest entry only while
    // it is at the bottom and nothing is selected.
    explicit TrafficPane(const TrafficLog &log, QWidget *parent = nullptr);
    ~TrafficPane() override;

    const TrafficLog &log() const { return m_source; }
    QString textBetween(qsizetype from, qsizetype to) const;

    // The screen lines: the log cut at its line breaks and wherever a line grows too long, as
    // shown, control pictures and all.
    qsizetype lineCount() const { return m_log.lineCount(); }
    QString shownLine(qsizetype line) const;
    // The line at the top of the view.
    qsizetype firstVisibleLine() const;

    // Positions are those of the logged text; a selection runs from `anchor` to `position`.
    void setSelection(qsizetype anchor, qsizetype position);
    qsizetype selectionStart() const { return std::min(m_anchor, m_caret); }
    qsizetype selectionEnd() const { return std::max(m_anchor, m_caret); }
    qsizetype caretPosition() const { return m_caret; }
    bool hasSelection() const { return m_anchor != m_caret; }
    // The selection as copying gives it: each line break as LF, cut lines rejoined.
    QString selectedText() const;
    QString shownText(qsizetype from, qsizetype to) const;
    void selectAll();
    void copy() const;
    bool isReadOnly() const { return true; }

    // In the view's coordinates: the position shown nearest to a point, where a position is shown
    // (null if not on screen), and scrolling just far enough to show one.
    qsizetype positionAt(QPoint point) const;
    QRect characterRect(qsizetype position) const;
    void scrollToPosition(qsizetype position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The log emptied: nothing of what was shown is left.
    void forgetShown();
    void scheduleRefresh();
    // Brings the scroll bar and the screen up to date with the log, in one step.
    void refresh();
    bool followsEnd() const;
    // `keepTheEnd`: a view that showed the end shows it still, however the lines wrap now.
    // Returns whether the scroll bar may come or go, which changes the view's width.
    bool updateScrollRange(bool keepTheEnd);
    void layOut(QTextLayout &layout, qsizetype line) const;
    // The line laid out at the view's width, kept while it stays the same.
    const QTextLayout &layoutOf(qsizetype line) const;
    // How many rows the line takes at the view's width.
    int rowsOf(qsizetype line) const;
    // The screen rows of the lines from `from` up to, not including, `to`.
    int rowsBetween(qsizetype from, qsizetype to) const;
    // The first line of the most lines, ending with `bottom`, that fit in `lineRows` rows; at least
    // `bottom` itself.
    qsizetype topShowing(qsizetype bottom, int lineRows) const;
    // The pane's font at the view's resolution, as its lines are laid out in, and the height of a
    // row in it. Kept, so that its font engines are looked up once rather than for each line.
    struct TextFont
    {
        QFont font;
        int lineHeight = 1;
        // None when the pane's font changed since.
        int dpi = 0;
    };
    const TextFont &textFont() const;
    int lineHeight() const;
    // The first line drawn, and where its top is drawn.
    struct Origin
    {
        qsizetype line;
        int y;
    };
    Origin origin() const;
    // Brings the view up to the end it follows, from what it showed.
    void updateFollowing();
    void moveCaret(qsizetype position, bool keepAnchor);

    struct CachedLayout
    {
        qsizetype end;
        // The line had ended, so that no more text can join it before the pane is cleared.
        bool ended;
        QTextLayout layout;
    };

    const TrafficLog &m_source;
    const LogText &m_log;
    mutable TextFont m_textFont;
    // Enough for the lines on screen and those the scroll range is measured by, a few times over:
    // 512 short lines, or 57 of the longest (512 characters, each 64 more count as another line).
    static constexpr qsizetype kCostChars = 64;
    mutable QCache<qsizetype, CachedLayout> m_layouts {512};
    qsizetype m_anchor = 0;
    qsizetype m_caret = 0;
    // How much of the log a screen reader was told of.
    qsizetype m_announced = 0;
    bool m_refreshPending = false;
    // What the view showed when last painted, so that following the end can move those pixels
    // up and draw only what arrived; no lines after a clear.
    Origin m_painted {0, 0};
    qsizetype m_paintedLines = 0;
    QTimer m_frame;
    QElapsedTimer m_sinceRefresh;
};
