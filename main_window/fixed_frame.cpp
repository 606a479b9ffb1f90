#include "fixed_frame.h"

#include <QGuiApplication>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// The Motif window manager hints, as window managers still read them.
enum : quint32 {
    kHintsFunctions = 1 << 0,
    kHintsDecorations = 1 << 1,

    kFunctionMove = 1 << 2,
    kFunctionClose = 1 << 5,

    kDecorationBorder = 1 << 1,
    kDecorationTitle = 1 << 3,
    kDecorationMenu = 1 << 4,
};

} // namespace

void offerMoveAndCloseOnly(QWindow *window)
{
    // Other platforms, offscreen among them, may answer for X11 too without being the X server's
    // client.
    if (!window || QGuiApplication::platformName() != QLatin1StringView("xcb"))
        return;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    static constexpr char kName[] = "_MOTIF_WM_HINTS";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, false, sizeof kName - 1, kName), nullptr),
        &std::free);
    if (!atom)
        return;
    const quint32 hints[5] = {kHintsFunctions | kHintsDecorations, kFunctionMove | kFunctionClose,
                              kDecorationBorder | kDecorationTitle | kDecorationMenu, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                        atom->atom, atom->atom, 32, 5, hints);
    xcb_flush(connection);
}

#else

void offerMoveAndCloseOnly(QWindow *) { }

#endif
