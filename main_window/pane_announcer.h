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

    // What moved the caret or the selection, which decides, as in a plain text view, what is told
    // and in which order. The selection is told when it changed, unless said otherwise: when its
    // ends moved, and something is selected or was.
    enum class Move {
        // A key moved the caret, or what arrived did: the caret, then the selection.
        Key,
        // A key with Shift: the caret, then the selection, changed or not.
        SelectingKey,
        // The cursor was set at once, by a page key or a screen reader's request: the selection,
        // then the caret.
        Set,
        // Everything selected: the selection, when its length changed or as a change otherwise.
        SelectAll,
        // The button pressed: the caret, then the selection.
        Press,
        // The button moved while held: the caret, then the selection, changed or not.
        Drag,
        // The button let go after a press: the selection, changed or not, then the caret.
        Release,
        // A word selected with a double click: the selection, then the caret, moved or not.
        Word,
    };
    // Where the caret and the selection are now, if they moved since told, as `move` tells them.
    void tellCursor(const TextCursor &cursor, Move move = Move::Key);

private:
    QObject *m_pane;
    const ShownText &m_text;
    // How much of the log a screen reader was told of.
    qsizetype m_told = 0;
    // What a screen reader was told of the caret and the selection, as anchor and caret.
    qsizetype m_toldCaret = 0;
    std::pair<qsizetype, qsizetype> m_toldSelection {0, 0};
};
