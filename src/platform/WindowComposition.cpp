/*
 * Decides whether a compositing manager is running. On Windows and macOS the answer is always yes.
 * Under the X11 (xcb) platform it asks the X server whether the compositing selection of the
 * current screen has an owner. On any other platform or build the answer is no.
 */
#include "platform/WindowComposition.h"

#include <QByteArray>
#include <QGuiApplication>

#if defined(TAV_HAVE_XCB)
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace tav::platform {

bool CompositorRunning() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true; // both desktops always composite
#elif defined(TAV_HAVE_XCB)
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // A compositing manager owns the selection "_NET_WM_CM_S<screen>".
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    // The screen number follows the last dot only when that dot comes after the last colon: ":1.2"
    // gives 2, while ":0" and "a.b:0" give 0.
    if (const qsizetype dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        screen = display.mid(dot + 1).toInt();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // Each xcb reply call waits for the server's answer; it returns null on error and is freed
    // with std::free.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()),
        nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool running = owner && owner->owner != XCB_NONE;
    // std::free of a null reply does nothing, so both frees run on every path.
    std::free(owner);
    std::free(atom);
    return running;
#else
    return false;
#endif
}

} // namespace tav::platform
