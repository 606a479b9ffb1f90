#include "pane_announcer.h"

#include "shown_text.h"
#include "text_cursor.h"

#include <QAccessible>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

int clampToInt(qsizetype n)
{
    return int(std::min<qsizetype>(n, std::numeric_limits<int>::max()));
}

} // namespace

void PaneAnnouncer::tellArrivals()
{
    if (QAccessible::isActive() && m_text.size() > m_told) {
        QAccessibleTextInsertEvent inserted(m_pane, clampToInt(m_text.copiedOffset(m_told)),
                                            m_text.copied(m_told, m_text.size()));
        QAccessible::updateAccessibility(&inserted);
    }
    m_told = m_text.size();
}

void PaneAnnouncer::tellClearing()
{
    if (QAccessible::isActive() && m_told > 0) {
        // Blanks, not a copy of what a screen reader can no longer ask for; past the limit, what
        // it reads afterwards, nothing, says the rest.
        const qsizetype told = std::min(m_text.copiedOffset(m_told), kMaxToldRemoval);
        QAccessibleTextRemoveEvent removed(m_pane, 0, QString(told, u' '));
        QAccessible::updateAccessibility(&removed);
    }
}

void PaneAnnouncer::tellCursor(const TextCursor &cursor, Move move)
{
    const std::pair selection {cursor.anchor(), cursor.position()};
    if (QAccessible::isActive()) {
        const bool toldSelected = m_toldSelection.first != m_toldSelection.second;
        const bool selectionChanged
            = selection != m_toldSelection && (cursor.hasSelection() || toldSelected);
        const bool selectionAlways = move == Move::SelectingKey || move == Move::Drag
            || move == Move::Release
            || (move == Move::SelectAll
                && std::abs(selection.first - selection.second)
                    != std::abs(m_toldSelection.first - m_toldSelection.second));
        const bool caretAlways = move == Move::Word;
        // Qt 6.4's plain text view tells nothing of the caret that selecting everything moves;
        // Qt 6.8's tells of it after the selection.
        const bool caretTold = move != Move::SelectAll || QT_VERSION >= QT_VERSION_CHECK(6, 5, 0);
        const auto tellCaret = [&] {
            if (caretTold && (caretAlways || cursor.position() != m_toldCaret)) {
                QAccessibleTextCursorEvent moved(
                    m_pane, clampToInt(m_text.copiedOffset(cursor.position())));
                QAccessible::updateAccessibility(&moved);
            }
        };
        const auto tellSelection = [&] {
            if (selectionAlways || selectionChanged) {
                // As a plain text view tells it: from the anchor to the caret.
                QAccessibleTextSelectionEvent selected(
                    m_pane, clampToInt(m_text.copiedOffset(selection.first)),
                    clampToInt(m_text.copiedOffset(selection.second)));
                QAccessible::updateAccessibility(&selected);
            }
        };
        const bool selectionFirst = move == Move::Set || move == Move::SelectAll
            || move == Move::Release || move == Move::Word;
        if (selectionFirst) {
            tellSelection();
            tellCaret();
        } else {
            tellCaret();
            tellSelection();
        }
    }
    m_toldSelection = selection;
    m_toldCaret = cursor.position();
}
