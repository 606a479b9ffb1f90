#pragma once

#include <QtGlobal>

#include <utility>

class QObject;
class ShownText;
class TextCursor;

// What screen readers were told of a pane, and the telling of what changed since, in offsets of
// the text as copied: what arrived, a frame's worth at a time; a clear; where the caret and the
// selection went. Nothing is sent while no screen reader listens; what arrives and where the
// caret goes meanwhile are taken as told.
class PaneAnnouncer
{
public:
    // A clear is told to screen readers as the removal of at most this many characters. Qt's
    // bridge takes the length it tells from a text it is given, and sends that text along: the
    // removal of a gigabyte's log would cost a text of its length, sent in a D-Bus message longer
    // than one may be (128 MiB).
    static constexpr qsizetype kMaxToldRemoval = 1 << 20;

    // Tells of `text`, as shown by `pane`.
    PaneAnnouncer(QObject *pane, const ShownText &text)
        : m_pane(pane)
        , m_text(text)
    { }

    // What arrived since the last telling.
    void tellArrivals();
    // The log is about to be emptied: what was told of is removed.
    void tellClearing();
    // The log was emptied.
    void cleared() { m_told = 0; }
    // Where the caret and the selection are now, if they moved since told.
    void tellCursor(const TextCursor &cursor);

private:
    QObject *m_pane;
    const ShownText &m_text;
    // How much of the log a screen reader was told of.
    qsizetype m_told = 0;
    // What a screen reader was told of the caret and the selection.
    qsizetype m_toldCaret = 0;
    std::pair<qsizetype, qsizetype> m_toldSelection {0, 0};
};
