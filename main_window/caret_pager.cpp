#include "caret_pager.h"

#include <limits>

void CaretPager::moveCaretToY(int y, bool down, bool keepAnchor)
{
    // Row by row, as a plain text view pages, so that the caret keeps its x.
    for (;;) {
        const std::optional<int> at = m_place.yOf(m_cursor.position());
        const bool above = m_rows.rowAt(m_cursor.position()).start < m_place.origin().row.start;
        const int now = at
            ? *at
            : (above ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max());
        if ((down && now >= y) || (!down && now <= y))
            return;
        if (!m_cursor.stepRow(down, keepAnchor))
            return;
    }
}

int CaretPager::caretY()
{
    if (!m_caretY)
        m_caretY = m_place.yOf(m_cursor.position()).value_or(0);
    return *m_caretY;
}

void CaretPager::pageDown(bool keepAnchor)
{
    m_place.ensureVisible(m_cursor.position());
    const int y = caretY();
    const std::optional<qsizetype> top = m_place.pageDownTop();
    if (top)
        m_place.setTop(*top);
    // On the last page the caret goes to the last row.
    moveCaretToY(top ? y : m_place.height(), true, keepAnchor);
}

void CaretPager::pageUp(bool keepAnchor)
{
    m_place.ensureVisible(m_cursor.position());
    const int y = caretY();
    const std::optional<qsizetype> top = m_place.pageUpTop();
    if (top)
        m_place.setTop(*top);
    // On the first page the caret goes to the first row.
    moveCaretToY(top ? y : 0, false, keepAnchor);
}
