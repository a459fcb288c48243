#include "platform/Window.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

xcb_connection_t* Connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    static std::map<std::string, xcb_atom_t> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (auto* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr)) {
        atom = reply->atom;
        std::free(reply);
    }
    if (atom != XCB_ATOM_NONE) cache.emplace(name, atom);
    return atom;
}

xcb_window_t RootOf(xcb_connection_t* c, xcb_window_t window) {
    xcb_window_t root = XCB_WINDOW_NONE;
    if (auto* reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)) {
        root = reply->root;
        std::free(reply);
    }
    return root;
}

void SendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type,
                const uint32_t (&data)[5]) {
    const xcb_window_t root = RootOf(c, window);
    if (root == XCB_WINDOW_NONE || type == XCB_ATOM_NONE) return;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data, sizeof data);
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

// Before mapping, the window manager reads _NET_WM_STATE from the window itself.
// Qt merges its own states into whatever the property holds when it maps the window.
void AddSkipStatesToProperty(xcb_connection_t* c, xcb_window_t window) {
    const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
    const xcb_atom_t wanted[] = {Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    std::vector<xcb_atom_t> atoms;
    if (auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr)) {
        if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    bool changed = false;
    for (xcb_atom_t a : wanted) {
        if (a == XCB_ATOM_NONE) continue;
        bool present = false;
        for (xcb_atom_t have : atoms) present = present || have == a;
        if (!present) {
            atoms.push_back(a);
            changed = true;
        }
    }
    if (!changed) return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
    xcb_flush(c);
}

// Once the window manager has the window, only a request to it changes the state.
void RequestSkipStates(xcb_connection_t* c, xcb_window_t window) {
    constexpr uint32_t kAdd = 1, kFromApplication = 1;
    const uint32_t data[5] = {kAdd, Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                              Atom(c, "_NET_WM_STATE_SKIP_PAGER"), kFromApplication, 0};
    SendToRoot(c, window, Atom(c, "_NET_WM_STATE"), data);
}

// Re-applies the skip states each time the window is shown: the window manager drops
// _NET_WM_STATE when a window is withdrawn, and Qt may recreate the native window.
class SkipTaskbarKeeper : public QObject {
public:
    static constexpr const char* kName = "SkipTaskbarKeeper";

    explicit SkipTaskbarKeeper(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
        WatchHandle();
    }

    void ApplyNow() {
        xcb_connection_t* c = Connection();
        if (!c || !window_ || !window_->testAttribute(Qt::WA_WState_Created)) return;
        const auto id = static_cast<xcb_window_t>(window_->winId());
        if (window_->isVisible())
            RequestSkipStates(c, id);
        else
            AddSkipStatesToProperty(c, id);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            switch (event->type()) {
                case QEvent::WinIdChange:
                    WatchHandle();
                    if (!window_->isVisible()) ApplyNow();
                    break;
                case QEvent::Show:
                    // Sent before the native window is mapped.
                    mapped_ = false;
                    WatchHandle();
                    if (xcb_connection_t* c = Connection())
                        AddSkipStatesToProperty(c, static_cast<xcb_window_t>(window_->winId()));
                    break;
                case QEvent::Hide:
                    mapped_ = false;
                    break;
                default:
                    break;
            }
        } else if (watched == handle_ && event->type() == QEvent::Expose && !mapped_ &&
                   handle_->isExposed()) {
            // The first exposure after a show: the window manager has mapped the window.
            mapped_ = true;
            if (xcb_connection_t* c = Connection())
                RequestSkipStates(c, static_cast<xcb_window_t>(handle_->winId()));
        }
        return false;
    }

private:
    void WatchHandle() {
        QWindow* handle = window_ ? window_->windowHandle() : nullptr;
        if (handle == handle_) return;
        if (handle_) handle_->removeEventFilter(this);
        handle_ = handle;
        if (handle_) handle_->installEventFilter(this);
    }

    QPointer<QWidget> window_;
    QPointer<QWindow> handle_;
    bool mapped_ = false;
};

// The X server's current time: a property change on a window of a connection of our
// own comes back with the server's time stamp.
uint32_t ServerTime() {
    static xcb_connection_t* c = nullptr;
    static xcb_window_t window = XCB_WINDOW_NONE;
    if (!c) {
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
            return XCB_CURRENT_TIME;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, 0, window, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    }
    const xcb_atom_t atom = Atom(c, "_DUDUZOZ_TIME");
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, atom, XCB_ATOM_INTEGER, 32, 0, nullptr);
    xcb_flush(c);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        const uint32_t time =
            found ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : XCB_CURRENT_TIME;
        std::free(event);
        if (found) return time;
    }
    return XCB_CURRENT_TIME;
}

}  // namespace

void SetSkipTaskbar(QWidget* window) {
    if (!window || !OnX11()) return;
    window = window->window();
    // One keeper a window; the class has no meta-object of its own, so find it by name.
    auto* keeper = static_cast<SkipTaskbarKeeper*>(window->findChild<QObject*>(
        QLatin1String(SkipTaskbarKeeper::kName), Qt::FindDirectChildrenOnly));
    if (!keeper) keeper = new SkipTaskbarKeeper(window);
    keeper->ApplyNow();
}

void SetForegroundWindow(QWidget* window) {
    if (!window) return;
    window = window->window();
    if (window->isMinimized())
        window->showNormal();
    else if (!window->isVisible())
        window->show();
    window->raise();
    window->activateWindow();
    if (!OnX11()) return;
    xcb_connection_t* c = Connection();
    if (!c) return;
    // Source 2 (pager): window managers honour it as the user's own request, where an
    // application's request may be refused by focus-stealing prevention.
    constexpr uint32_t kFromPager = 2;
    const uint32_t data[5] = {kFromPager, ServerTime(), XCB_WINDOW_NONE, 0, 0};
    SendToRoot(c, static_cast<xcb_window_t>(window->winId()), Atom(c, "_NET_ACTIVE_WINDOW"), data);
}
