#include "pane_announcer.h"

#include "shown_text.h"
#include "text_cursor.h"

#include <QAccessible>

#include <algorithm>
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

void PaneAnnouncer::tellCursor(const TextCursor &cursor)
{
    if (QAccessible::isActive()) {
        if (cursor.position() != m_toldCaret) {
            QAccessibleTextCursorEvent moved(m_pane,
                                             clampToInt(m_text.copiedOffset(cursor.position())));
            QAccessible::updateAccessibility(&moved);
        }
        const std::pair selection {cursor.selectionStart(), cursor.selectionEnd()};
        if (selection != m_toldSelection
            && (cursor.hasSelection() || m_toldSelection.first != m_toldSelection.second)) {
            QAccessibleTextSelectionEvent selected(
                m_pane, clampToInt(m_text.copiedOffset(selection.first)),
                clampToInt(m_text.copiedOffset(selection.second)));
            selected.setCursorPosition(clampToInt(m_text.copiedOffset(cursor.position())));
            QAccessible::updateAccessibility(&selected);
        }
        m_toldSelection = selection;
    }
    m_toldCaret = cursor.position();
}
