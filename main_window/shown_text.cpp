#include "shown_text.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// The C0 controls, which would vanish or break the row, as the pictures of U+2400, but TAB and
// the LF that copied text ends its lines with; the text keeps its length, so a position in it is
// one in the log.
QChar shownAs(QChar c)
{
    if (c.unicode() < 0x20 && c != u'\t' && c != u'\n')
        return QChar(char16_t(0x2400 + c.unicode()));
    return c;
}

void showControls(QString &text)
{
    for (QChar &c : text)
        c = shownAs(c);
}

} // namespace

QString ShownText::shown(qsizetype from, qsizetype to) const
{
    QString text = m_log.mid(from, to);
    showControls(text);
    // Within a paragraph a CR or LF cannot occur; they are line breaks.
    return text;
}

QChar ShownText::shownAt(qsizetype position) const
{
    return shownAs(m_log.at(position));
}

QString ShownText::copied(qsizetype from, qsizetype to) const
{
    QString text = m_log.withBreaksAsLf(from, to);
    showControls(text);
    // Copying from a plain text view has always given these as a space and a line break.
    text.replace(QChar::Nbsp, u' ').replace(QChar::LineSeparator, u'\n');
    return text;
}

bool ShownText::isPairAt(qsizetype position) const
{
    return position >= 0 && position + 1 < m_log.size() && m_log.at(position).isHighSurrogate()
        && m_log.at(position + 1).isLowSurrogate();
}

qsizetype ShownText::characterBefore(qsizetype position) const
{
    const Paragraph paragraph = paragraphAt(position);
    if (position > paragraph.start)
        return position - (isPairAt(position - 2) ? 2 : 1);
    const std::optional<Paragraph> before = paragraphBefore(paragraph);
    if (!before)
        return position;
    // Where a long line goes on, the step back is a character of the line.
    if (before->end == position)
        return position - (isPairAt(position - 2) ? 2 : 1);
    return before->end;
}

qsizetype ShownText::characterAfter(qsizetype position) const
{
    const Paragraph paragraph = paragraphAt(position);
    if (position < paragraph.end)
        return position + (isPairAt(position) ? 2 : 1);
    return paragraph.next < 0 ? position : paragraph.next;
}

std::optional<qsizetype> ShownText::startOfWord(qsizetype position) const
{
    const Paragraph paragraph = paragraphAt(position);
    position = std::clamp(position, paragraph.start, paragraph.end);
    if (position == paragraph.start)
        return position;
    // Back to the start of the word the character at the position is in, as a word step back from
    // after it goes; at the line's end, of the word before it only where one ends there.
    if (position < paragraph.end)
        return previousWord(position + 1);
    if (isBlankAt(position - 1) || isMarkAt(position - 1))
        return {};
    return previousWord(position);
}

std::optional<qsizetype> ShownText::endOfWord(qsizetype position) const
{
    const Paragraph paragraph = paragraphAt(position);
    if (position >= paragraph.end)
        return {};
    return runEnd(position, paragraph.end);
}

std::pair<qsizetype, qsizetype> ShownText::wordAround(qsizetype position) const
{
    const qsizetype from = startOfWord(position).value_or(position);
    return {from, endOfWord(from).value_or(from)};
}

bool ShownText::isBlankAt(qsizetype position) const
{
    // Every Unicode space, as a plain text view's word steps take them: a Japanese line's
    // ideographic space among them.
    return shownAt(position).isSpace();
}

bool ShownText::isMarkAt(qsizetype position) const
{
    static constexpr QStringView kMarks = u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\";
    return kMarks.contains(m_log.at(position));
}

qsizetype ShownText::runEnd(qsizetype at, qsizetype end) const
{
    if (at >= end)
        return at;
    const bool marks = isMarkAt(at);
    while (at < end && !isBlankAt(at) && isMarkAt(at) == marks)
        ++at;
    return at;
}

qsizetype ShownText::runStart(qsizetype at, qsizetype start) const
{
    if (at <= start)
        return at;
    const bool marks = isMarkAt(at - 1);
    while (at > start && !isBlankAt(at - 1) && isMarkAt(at - 1) == marks)
        --at;
    return at;
}

qsizetype ShownText::nextWord(qsizetype position) const
{
    const Paragraph paragraph = paragraphAt(position);
    if (position >= paragraph.end)
        return paragraph.next < 0 ? position : paragraph.next;
    const qsizetype end = paragraph.end;
    qsizetype at = runEnd(position, end);
    while (at < end && isBlankAt(at))
        ++at;
    return at;
}

qsizetype ShownText::previousWord(qsizetype position) const
{
    Paragraph paragraph = paragraphAt(position);
    if (position <= paragraph.start) {
        const std::optional<Paragraph> before = paragraphBefore(paragraph);
        if (!before)
            return position;
        // Back over a line break, to the end of the line; where a long line goes on, on back
        // within it.
        if (before->end != position)
            return before->end;
        paragraph = *before;
    }
    const qsizetype start = paragraph.start;
    qsizetype at = position;
    while (at > start && isBlankAt(at - 1))
        --at;
    return runStart(at, start);
}

std::pair<qsizetype, qsizetype> ShownText::wordAt(qsizetype position) const
{
    const Paragraph paragraph = paragraphAt(position);
    position = std::clamp(position, paragraph.start, paragraph.end);
    // Its start: at the paragraph's start, or at its end after a blank or a mark, the position
    // itself; otherwise the start of the word that the character at it is in.
    qsizetype from = position;
    if (position > paragraph.start
        && !(position == paragraph.end && (isBlankAt(position - 1) || isMarkAt(position - 1)))) {
        from = position < paragraph.end ? position + 1 : position;
        while (from > paragraph.start && isBlankAt(from - 1))
            --from;
        from = runStart(from, paragraph.start);
    }
    // Its end: over the marks, or over all else but blanks, from its start.
    return {from, runEnd(from, paragraph.end)};
}

std::pair<qsizetype, qsizetype> ShownText::sentenceAt(qsizetype position) const
{
    const Paragraph paragraph = paragraphAt(position);
    const QString text = copied(paragraph.start, paragraph.end);
    const qsizetype at = std::clamp(position, paragraph.start, paragraph.end) - paragraph.start;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, text);
    finder.setPosition(at);
    qsizetype from = at;
    if (!(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
        from = std::max<qsizetype>(0, finder.toPreviousBoundary());
    // From where the sentence starts on.
    const qsizetype to = finder.toNextBoundary();
    return {paragraph.start + from, paragraph.start + (to < 0 ? text.size() : to)};
}
