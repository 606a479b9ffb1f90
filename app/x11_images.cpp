#include "x11_images.h"

#include <QByteArray>
#include <QtGlobal>

void preferPlainX11Images()
{
    // With a shared segment Qt waits for the X server to be done with the pixels it last put
    // before it paints over them again: a round trip, and a wake-up of the process, for every
    // repaint of a pane. The window is 466 × 214; a pane's repaint is a few tens of kilobytes
    // through a local socket, which costs less than that wait. A remote display cannot share
    // memory anyway, so there this changes nothing.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
}
