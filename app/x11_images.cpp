#include "x11_images.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGlobal>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#endif

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace {

// Four times the whole window at 144 DPI (699 × 321 pixels of 4 bytes), rounded up: the socket
// takes more while at most a quarter of its buffer is queued.
constexpr int kSendBuffer = 4 * 1024 * 1024;

} // namespace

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

void makeRoomForRepaints()
{
#if QT_CONFIG(xcb)
    const auto *x11
        = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        makeRoomForRepaints(xcb_get_file_descriptor(x11->connection()));
#endif
}

bool makeRoomForRepaints(int socket)
{
    // An X server is reached through a Unix socket; where there is none, there is no X server.
#ifndef Q_OS_UNIX
    Q_UNUSED(socket);
    return false;
#else
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || address.ss_family != AF_UNIX) {
        return false;
    }
    // The kernel caps the size at what the system allows; a smaller buffer still holds more.
    const int size = kSendBuffer;
    return ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) == 0;
#endif
}
