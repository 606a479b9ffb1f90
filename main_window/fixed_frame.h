#pragma once

class QWindow;

// Asks the window manager for a frame that moves and closes the window and does nothing else.
// Qt's X11 plugin offers resizing, and draws resize handles, on every top-level window, even one
// whose minimum and maximum sizes are the same. Elsewhere Qt's own window flags say it already.
void offerMoveAndCloseOnly(QWindow *window);
