#pragma once

// Tells Qt's X11 backend to send the window's pixels over its connection rather than share a
// memory segment with the X server, unless the user has said otherwise (QT_XCB_NO_MITSHM set,
// to any value). Must run before the QApplication is made: Qt reads the variable once, when it
// connects to the display.
void preferPlainX11Images();

// Gives a connection to a local X server a send buffer that holds a repaint of the whole window
// with room to spare, as far as the system allows (net.core.wmem_max). Without it, the request
// that follows a pane's image waits for the server to read the image first: the socket takes
// more only while no more than a quarter of its buffer is queued, and the default buffer holds
// less than four pane images. A connection over the network keeps the buffer the system tunes.
// Does nothing off X11; for the application's connection, once the QApplication is made.
void makeRoomForRepaints();
// The same for one socket: only a Unix domain socket is changed. False when it was left alone.
bool makeRoomForRepaints(int socket);
