#pragma once

#include "log_text.h"

#include <QString>

#include <optional>
#include <utility>

// The log as the pane shows it and gives it back: in paragraphs, each a line of the log or, of a
// line longer than 32,768 characters, that many of it; the C0 controls but TAB and the line
// breaks as their control pictures; and copied with each line break as LF. Positions are the
// log's.
class ShownText
{
public:
    // The log's index cuts a line into pieces of LogText::kMaxPieceLength characters; a paragraph
    // joins up to this many of them, so that only a line longer than that is more than one
    // paragraph, each wrapped from its own start, and no change of width wraps more than one
    // paragraph of it anew.
    static constexpr qsizetype kPiecesPerParagraph = 64;
    static_assert(kPiecesPerParagraph * LogText::kMaxPieceLength == 32768);

    explicit ShownText(const LogText &log)
        : m_log(log)
    { }

    const LogText &log() const { return m_log; }
    qsizetype size() const { return m_log.size(); }

    struct Paragraph
    {
        qsizetype start = 0;
        // Where its characters end, before the line break that ends it, if any.
        qsizetype end = 0;
        // Where the next paragraph starts: after the line break, or at `end` where a long line
        // goes on; -1 for the last paragraph of the log.
        qsizetype next = -1;
        bool operator==(const Paragraph &) const = default;
    };
    // The paragraph that shows `position`; a position within a line break is the line's end.
    Paragraph paragraphAt(qsizetype position) const;
    std::optional<Paragraph> paragraphBefore(const Paragraph &paragraph) const;

    // The characters between two positions of one paragraph, as shown.
    QString shown(qsizetype from, qsizetype to) const;
    // The text between two positions as copying gives it: each line break as LF, the control
    // pictures as shown, a non-breaking space as a space.
    QString copied(qsizetype from, qsizetype to) const;

    // One character back or on: a surrogate pair is one character, and so is a line break.
    qsizetype characterBefore(qsizetype position) const;
    qsizetype characterAfter(qsizetype position) const;
    // The word around a position, of letters, digits and '_', within its paragraph.
    std::pair<qsizetype, qsizetype> wordAround(qsizetype position) const;
    // The line of the log around a position, with the line break that ends it.
    std::pair<qsizetype, qsizetype> lineAround(qsizetype position) const;

private:
    bool isPairAt(qsizetype position) const;
    Paragraph paragraphOfPieces(qsizetype first, qsizetype last) const;

    const LogText &m_log;
};
