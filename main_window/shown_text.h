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
    explicit ShownText(const LogText &log)
        : m_log(log)
    { }

    qsizetype size() const { return m_log.size(); }

    // A line of the log, or LogText::kParagraphLength characters of a longer one: what is wrapped
    // into rows from its own start.
    using Paragraph = LogText::Paragraph;
    // The paragraph that shows `position`; a position within a line break is the line's end.
    Paragraph paragraphAt(qsizetype position) const { return m_log.paragraphAt(position); }
    std::optional<Paragraph> paragraphBefore(const Paragraph &paragraph) const
    {
        return m_log.paragraphBefore(paragraph);
    }

    // The characters between two positions of one paragraph, as shown, and the one at a position.
    QString shown(qsizetype from, qsizetype to) const;
    QChar shownAt(qsizetype position) const;
    // Whether a surrogate pair starts at a position: one character, never cut in two.
    bool isPairAt(qsizetype position) const;
    // The text between two positions as copying gives it: each line break as LF, the control
    // pictures as shown, a non-breaking space as a space.
    QString copied(qsizetype from, qsizetype to) const;

    // The text as copied, where a CR LF that ends a line is one LF: its size, the offset in it of
    // a position, and the position of an offset (after a CR LF, never within one).
    qsizetype copiedSize() const { return m_log.size() - m_log.pairedLfCount(); }
    qsizetype copiedOffset(qsizetype position) const
    {
        return position - m_log.pairedLfsBefore(position);
    }
    qsizetype positionOfCopied(qsizetype offset) const
    {
        return m_log.positionAfterUnpaired(offset);
    }

    // One character back or on: a surrogate pair is one character, and so is a line break.
    qsizetype characterBefore(qsizetype position) const;
    qsizetype characterAfter(qsizetype position) const;
    // The word a double click at a position selects, as in a plain text view: the run of marks,
    // or of anything else but blanks (see nextWord), that the character at it is in, or that ends
    // at the line's end; empty on a blank at the line's end.
    std::pair<qsizetype, qsizetype> wordAround(qsizetype position) const;
    // Its ends on their own, as a plain text view's cursor moves to them: where the word the
    // character at a position is in starts, none at the line's end after a blank or a mark; and
    // where the word from a position ends, none from the line's end.
    std::optional<qsizetype> startOfWord(qsizetype position) const;
    std::optional<qsizetype> endOfWord(qsizetype position) const;

    // Words as a plain text view steps over them: a run of marks such as '.', ':' or '(', or a
    // run of anything else but blanks, each with the blanks after it. A step goes over a line
    // break as over a character; every other looks within a paragraph, never further.
    // Ctrl+Right: to the start of the next word, or the line's end.
    qsizetype nextWord(qsizetype position) const;
    // Ctrl+Left: to the start of this word or the one before.
    qsizetype previousWord(qsizetype position) const;
    // The word that a screen reader is told is at a position, without the blanks after it, as a
    // plain text view tells it; empty where the position has no word after it.
    std::pair<qsizetype, qsizetype> wordAt(qsizetype position) const;
    // The sentence around a position, as a plain text view tells a screen reader: found within
    // the paragraph, with the blanks after it.
    std::pair<qsizetype, qsizetype> sentenceAt(qsizetype position) const;
    // The line of the log around a position, with the line break that ends it.
    std::pair<qsizetype, qsizetype> lineAround(qsizetype position) const
    {
        return m_log.lineAround(position);
    }

private:
    // What a word step stops at, the character as shown.
    bool isBlankAt(qsizetype position) const;
    bool isMarkAt(qsizetype position) const;
    // A word is a run of marks, or of anything but blanks and marks: where the run that starts at
    // `at` ends, no further than `end`, and where the one that ends at `at` starts, no further
    // back than `start`.
    qsizetype runEnd(qsizetype at, qsizetype end) const;
    qsizetype runStart(qsizetype at, qsizetype start) const;

    const LogText &m_log;
};
