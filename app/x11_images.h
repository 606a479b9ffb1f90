#pragma once

// Tells Qt's X11 backend to send the window's pixels over its connection rather than share a
// memory segment with the X server, unless the user has said otherwise (QT_XCB_NO_MITSHM set,
// to any value). Must run before the QApplication is made: Qt reads the variable once, when it
// connects to the display.
void preferPlainX11Images();
