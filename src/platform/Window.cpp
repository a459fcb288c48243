#include "platform/Window.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

xcb_connection_t* Connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The atoms this file uses, interned together on first use: one round trip for all.
enum AtomId {
    NetWmState,
    NetWmStateSkipTaskbar,
    NetWmStateSkipPager,
    NetWmStateSticky,
    NetWmDesktop,
    NetActiveWindow,
    AtomCount
};

xcb_atom_t Atom(xcb_connection_t* c, AtomId id) {
    static xcb_connection_t* internedFor = nullptr;
    static xcb_atom_t atoms[AtomCount] = {};
    if (internedFor != c) {
        static const char* const names[AtomCount] = {"_NET_WM_STATE",
                                                     "_NET_WM_STATE_SKIP_TASKBAR",
                                                     "_NET_WM_STATE_SKIP_PAGER",
                                                     "_NET_WM_STATE_STICKY",
                                                     "_NET_WM_DESKTOP",
                                                     "_NET_ACTIVE_WINDOW"};
        xcb_intern_atom_cookie_t cookies[AtomCount];
        for (int i = 0; i < AtomCount; ++i)
            cookies[i] =
                xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
        for (int i = 0; i < AtomCount; ++i) {
            atoms[i] = XCB_ATOM_NONE;
            if (auto* reply = xcb_intern_atom_reply(c, cookies[i], nullptr)) {
                atoms[i] = reply->atom;
                std::free(reply);
            }
        }
        internedFor = c;
    }
    return atoms[id];
}

xcb_window_t RootWindow(xcb_connection_t* c) {
    // One X screen holds every monitor on today's desktops.
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

void SendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type,
                const uint32_t (&data)[5]) {
    if (type == XCB_ATOM_NONE) return;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data, sizeof data);
    xcb_send_event(c, 0, RootWindow(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

// Before mapping, the window manager reads the states from the window itself, and Qt
// adds its own to what the property holds when it maps the window. Nothing is read back.
void WriteStatesBeforeMapping(xcb_connection_t* c, xcb_window_t window, bool allDesktops) {
    std::vector<xcb_atom_t> atoms{Atom(c, NetWmStateSkipTaskbar), Atom(c, NetWmStateSkipPager)};
    if (allDesktops) atoms.push_back(Atom(c, NetWmStateSticky));
    std::erase(atoms, XCB_ATOM_NONE);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, NetWmState), XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
    if (allDesktops)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, NetWmDesktop),
                            XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
}

// Once the window manager has the window, only a request to it changes the states.
void RequestStates(xcb_connection_t* c, xcb_window_t window, bool allDesktops) {
    constexpr uint32_t kAdd = 1, kFromApplication = 1;
    const uint32_t skip[5] = {kAdd, Atom(c, NetWmStateSkipTaskbar), Atom(c, NetWmStateSkipPager),
                              kFromApplication, 0};
    SendToRoot(c, window, Atom(c, NetWmState), skip);
    if (!allDesktops) return;
    const uint32_t sticky[5] = {kAdd, Atom(c, NetWmStateSticky), 0, kFromApplication, 0};
    SendToRoot(c, window, Atom(c, NetWmState), sticky);
    const uint32_t desktop[5] = {kAllDesktops, kFromApplication, 0, 0, 0};
    SendToRoot(c, window, Atom(c, NetWmDesktop), desktop);
}

// Writes the states each time the window is about to be mapped: the window manager drops
// _NET_WM_STATE when a window is withdrawn, and Qt may recreate the native window.
class DesktopHintsKeeper : public QObject {
public:
    static constexpr const char* kName = "DesktopHintsKeeper";

    DesktopHintsKeeper(QWidget* window, bool allDesktops)
        : QObject(window), window_(window), allDesktops_(allDesktops) {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }

    void ApplyNow(bool allDesktops) {
        allDesktops_ = allDesktops_ || allDesktops;
        xcb_connection_t* c = Connection();
        if (!c || !window_ || !window_->testAttribute(Qt::WA_WState_Created)) return;
        const auto id = static_cast<xcb_window_t>(window_->winId());
        if (window_->isVisible())
            RequestStates(c, id, allDesktops_);
        else
            WriteStatesBeforeMapping(c, id, allDesktops_);
        xcb_flush(c);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The show event comes after the native window exists and before it is mapped.
        if (watched == window_ && event->type() == QEvent::Show) {
            if (xcb_connection_t* c = Connection())
                WriteStatesBeforeMapping(c, static_cast<xcb_window_t>(window_->winId()),
                                         allDesktops_);
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    bool allDesktops_;
};

}  // namespace

void SetSkipTaskbar(QWidget* window, bool allDesktops) {
    if (!window || !OnX11()) return;
    window = window->window();
    // One keeper a window; the class has no meta-object of its own, so find it by name.
    auto* keeper = static_cast<DesktopHintsKeeper*>(window->findChild<QObject*>(
        QLatin1String(DesktopHintsKeeper::kName), Qt::FindDirectChildrenOnly));
    if (!keeper) keeper = new DesktopHintsKeeper(window, allDesktops);
    keeper->ApplyNow(allDesktops);
}

void SetForegroundWindow(QWidget* window) {
    if (!window) return;
    window = window->window();
    // Mapped and on the screen, as opposed to shown a moment ago and not yet mapped.
    const QWindow* handle = window->windowHandle();
    const bool onScreen = window->isVisible() && handle && handle->isExposed();
    if (window->isMinimized())
        window->showNormal();  // maps it again: the window manager de-iconifies it
    else if (!window->isVisible())
        window->show();  // a newly mapped window is on top already
    else if (onScreen)
        window->raise();
    // Qt asks the window manager with the time of the user's last input, once the window
    // is mapped.
    window->activateWindow();
    if (!onScreen || !OnX11()) return;
    xcb_connection_t* c = Connection();
    if (!c) return;
    // Source 2 (pager): window managers honour it as the user's own request, where an
    // application's request may be refused by focus-stealing prevention.
    constexpr uint32_t kFromPager = 2;
    const uint32_t data[5] = {kFromPager, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0};
    SendToRoot(c, static_cast<xcb_window_t>(window->winId()), Atom(c, NetActiveWindow), data);
    xcb_flush(c);
}
