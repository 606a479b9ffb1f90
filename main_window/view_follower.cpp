#include "view_follower.h"

void ViewFollower::holdForTheReader()
{
    if (!m_view.atEnd())
        return;
    // Moved to the end by the reader since painted, the view is where the reader put it, not yet
    // drawn.
    m_view.holdAt(m_view.moves() == m_paintedMoves ? m_paintedTop : m_view.origin().row.start);
}

void ViewFollower::press()
{
    m_followedAtPress = m_view.atEnd() || m_view.held();
    holdForTheReader();
}

bool ViewFollower::release(bool selected)
{
    if (selected || !m_followedAtPress)
        return false;
    m_view.toEnd();
    return true;
}

void ViewFollower::painted(bool whole)
{
    const Viewport::Origin origin = m_view.origin();
    // Only a whole view, or a part of one in the place it already shows, is a picture to move.
    if (whole)
        m_painted = m_view.picture();
    else if (origin.row.start != m_paintedTop || origin.y != m_paintedY)
        m_painted = {};
    m_paintedTop = origin.row.start;
    m_paintedY = origin.y;
    m_paintedMoves = m_view.moves();
}
