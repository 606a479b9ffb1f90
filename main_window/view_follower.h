#pragma once

#include "viewport.h"

// How the view follows the end of the log, and when it pauses for the reader. Following moves
// what was painted up by what arrived and draws only the rows that changed, so this keeps what
// the view showed when last painted. From the moment the left button is pressed in the view, and
// while anything is selected, the view stays where the reader last saw it, whatever arrives; a
// click that leaves nothing selected lets it follow again where it followed at the press, and so
// does one that ends a selection made at the end while the view stays where it paused
// (Viewport::held()). Knows nothing of widgets.
class ViewFollower
{
public:
    explicit ViewFollower(Viewport &view)
        : m_view(view)
    { }

    // The view, if it follows the end, stays with the top last painted at its top: where the
    // reader saw it, which may be a frame behind the end; or, moved to the end by the reader since,
    // where that put it.
    void holdForTheReader();
    // A button pressed in the view: following pauses.
    void press();
    // The click ended, leaving something `selected` or not. Returns whether the view follows the
    // end again.
    bool release(bool selected);

    // The view was painted, whole or a part of it, as it is now.
    void painted(bool whole);
    // From what was painted last to the view now: what to move and what to draw.
    Viewport::Step step() const { return m_view.stepFrom(m_painted); }
    // The log was emptied: nothing painted is left to move.
    void forget() { m_painted = {}; }

private:
    Viewport &m_view;
    // What the view showed when last painted whole, and where its top was; no picture once a part
    // of another view was painted, or after a clear.
    Viewport::Picture m_painted;
    qsizetype m_paintedTop = 0;
    int m_paintedY = 0;
    // How often the view had been moved when it was painted.
    int m_paintedMoves = 0;
    // Whether the view followed the end, or paused for a selection at the end, at the press.
    bool m_followedAtPress = false;
};
