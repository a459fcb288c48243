// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Window.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "platform/Rect.h"
#include "platform/SwayIpc.h"
#include "platform/SystemInfo.h"
#include "platform/X11.h"

namespace {

// The atoms this file uses, interned together on first use: one round trip for all.
enum AtomId {
    NetWmState,
    NetWmStateSkipTaskbar,
    NetWmStateSkipPager,
    NetWmStateSticky,
    NetWmDesktop,
    NetActiveWindow,
    NetWmWindowType,
    NetWmWindowTypeUtility,
    WmProtocols,
    WmTakeFocus,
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
                                                     "_NET_ACTIVE_WINDOW",
                                                     "_NET_WM_WINDOW_TYPE",
                                                     "_NET_WM_WINDOW_TYPE_UTILITY",
                                                     "WM_PROTOCOLS",
                                                     "WM_TAKE_FOCUS"};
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
    xcb_send_event(c, 0, X11Root(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

// Before mapping, the window manager reads the states from the window itself, and Qt
// adds its own to what the property holds when it maps the window. Nothing is read back.
// Returns whether the property holds any state (Qt then writes it once more).
bool WriteStatesBeforeMapping(xcb_connection_t* c, xcb_window_t window, bool allDesktops) {
    std::vector<xcb_atom_t> atoms{Atom(c, NetWmStateSkipTaskbar), Atom(c, NetWmStateSkipPager)};
    if (allDesktops) atoms.push_back(Atom(c, NetWmStateSticky));
    std::erase(atoms, XCB_ATOM_NONE);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, NetWmState), XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
    if (allDesktops)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, NetWmDesktop),
                            XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
    // Sway tiles an ordinary window the moment it maps it, squeezing the user's windows
    // aside; a utility window floats from the start, and is then placed through its IPC.
    if (SwayWindows::Instance()) {
        const xcb_atom_t utility = Atom(c, NetWmWindowTypeUtility);
        if (utility != XCB_ATOM_NONE)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, NetWmWindowType),
                                XCB_ATOM_ATOM, 32, 1, &utility);
    }
    return !atoms.empty();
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

// The one native event filter of its kind, installed on the application on first use.
template <class Filter>
Filter& InstalledFilter() {
    static auto* filter = [] {
        auto* f = new Filter;
        QCoreApplication::instance()->installNativeEventFilter(f);
        return f;
    }();
    return *filter;
}

// ICCCM has a window manager that moves a window's frame tell the window with a synthetic
// ConfigureNotify in root coordinates; Weston's X window manager does not, and Qt then
// keeps the place the window had before the user dragged it (a note would be saved
// there). Watching the frame, the program tells its window itself. Where the manager
// does tell, the window only hears the same place twice.
class FrameMoveWatcher : public QAbstractNativeEventFilter {
public:
    static FrameMoveWatcher& Instance() { return InstalledFilter<FrameMoveWatcher>(); }

    void Watch(xcb_window_t client) { clients_.insert(client); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7F) {
            case XCB_REPARENT_NOTIFY:
                OnReparent(*reinterpret_cast<xcb_reparent_notify_event_t*>(event));
                break;
            case XCB_CONFIGURE_NOTIFY: {
                const auto& configure = *reinterpret_cast<xcb_configure_notify_event_t*>(event);
                auto it = frames_.find(configure.window);
                if (it != frames_.end() && configure.event == configure.window)
                    TellPlace(it->second);
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                const auto& destroyed = *reinterpret_cast<xcb_destroy_notify_event_t*>(event);
                frames_.erase(destroyed.window);
                if (clients_.erase(destroyed.window))
                    std::erase_if(frames_,
                                  [&](const auto& f) { return f.second == destroyed.window; });
                break;
            }
            default:
                break;
        }
        return false;
    }

private:
    void OnReparent(const xcb_reparent_notify_event_t& reparent) {
        xcb_connection_t* c = X11Connection();
        if (!c || !clients_.count(reparent.window)) return;
        std::erase_if(frames_, [&](const auto& f) { return f.second == reparent.window; });
        if (reparent.parent == X11Root(c)) return;
        frames_[reparent.parent] = reparent.window;
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, reparent.parent, XCB_CW_EVENT_MASK, &mask);
    }

    void TellPlace(xcb_window_t client) {
        xcb_connection_t* c = X11Connection();
        if (!c) return;
        const xcb_window_t root = X11Root(c);
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr);
        auto* origin = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, client, root, 0, 0), nullptr);
        if (geometry && origin) {
            xcb_configure_notify_event_t notify;
            std::memset(&notify, 0, sizeof notify);
            notify.response_type = XCB_CONFIGURE_NOTIFY;
            notify.event = client;
            notify.window = client;
            notify.x = origin->dst_x;
            notify.y = origin->dst_y;
            notify.width = geometry->width;
            notify.height = geometry->height;
            notify.border_width = geometry->border_width;
            xcb_send_event(c, 0, client, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&notify));
            xcb_flush(c);
        }
        std::free(geometry);
        std::free(origin);
    }

    std::set<xcb_window_t> clients_;
    std::map<xcb_window_t, xcb_window_t> frames_;  // frame -> the program's window in it
};

// Qt reads _NET_WM_STATE back from the server at each notice that it changed, a blocking
// round trip. Before a window is mapped the notices only tell of the program's own
// writes: the window manager leaves a window alone until it is asked to map it, and its
// own changes reach the stream after them. Those notices are dropped, the others kept.
class OwnStateNotices : public QAbstractNativeEventFilter {
public:
    static OwnStateNotices& Instance() { return InstalledFilter<OwnStateNotices>(); }

    void Expect(xcb_window_t window, int count) {
        if (count > 0) expected_[window] += count;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || expected_.empty()) return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7F) {
            case XCB_PROPERTY_NOTIFY: {
                const auto& notify = *reinterpret_cast<xcb_property_notify_event_t*>(event);
                xcb_connection_t* c = X11Connection();
                if (!c || notify.state != XCB_PROPERTY_NEW_VALUE ||
                    notify.atom != Atom(c, NetWmState))
                    return false;
                auto it = expected_.find(notify.window);
                if (it == expected_.end()) return false;
                if (--it->second == 0) expected_.erase(it);
                return true;
            }
            case XCB_MAP_NOTIFY:
                // From here on the window manager may change the states too.
                expected_.erase(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
                break;
            case XCB_DESTROY_NOTIFY:
                expected_.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
                break;
            default:
                break;
        }
        return false;
    }

private:
    std::map<xcb_window_t, int> expected_;  // window -> own notices still to come
};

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
        xcb_connection_t* c = X11Connection();
        if (!c || !window_ || !window_->testAttribute(Qt::WA_WState_Created)) return;
        const auto id = static_cast<xcb_window_t>(window_->winId());
        if (window_->isVisible()) {
            RequestStates(c, id, allDesktops_);
        } else {
            WriteStatesBeforeMapping(c, id, allDesktops_);
            OwnStateNotices::Instance().Expect(id, 1);
        }
        xcb_flush(c);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        SwayWindows* sway = SwayWindows::Instance();
        switch (event->type()) {
            case QEvent::Show:
                // After the native window exists and before it is mapped.
                if (xcb_connection_t* c = X11Connection()) {
                    const auto id = static_cast<xcb_window_t>(window_->winId());
                    // Qt merges its own states into the property just before mapping. A
                    // spontaneous show is a window coming back from minimised, which the
                    // window manager holds already.
                    const bool merged = WriteStatesBeforeMapping(c, id, allDesktops_);
                    if (!event->spontaneous())
                        OwnStateNotices::Instance().Expect(id, merged ? 2 : 1);
                    FrameMoveWatcher::Instance().Watch(id);
                }
                if (sway) sway->WillMap(window_, allDesktops_);
                break;
            case QEvent::Hide:
                if (sway) sway->Unmapped(window_);
                break;
            case QEvent::Move:
            case QEvent::Resize:
                // Spontaneous ones come from the window manager: the user's drags among them.
                if (sway && !event->spontaneous() && window_->isVisible())
                    sway->MovedByProgram(window_);
                break;
            default:
                break;
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    bool allDesktops_;
};

// Windows whose focus is refused: the input hint is written whenever the native window is
// about to be mapped, and the window manager's offers of the focus are dropped before Qt
// would take them.
class FocusRefusal : public QObject, public QAbstractNativeEventFilter {
public:
    static FocusRefusal& Instance() { return InstalledFilter<FocusRefusal>(); }

    void Set(QWidget* window, bool refuse) {
        const bool known = windows_.count(window) != 0;
        if (refuse && !known) {
            windows_.insert(window);
            window->installEventFilter(this);
            connect(window, &QObject::destroyed, this,
                    [this](QObject* gone) { windows_.erase(static_cast<QWidget*>(gone)); });
        } else if (!refuse && known) {
            windows_.erase(window);
            window->removeEventFilter(this);
            disconnect(window, &QObject::destroyed, this, nullptr);
        } else {
            return;
        }
        if (window->testAttribute(Qt::WA_WState_Created)) WriteInputHint(window, !refuse);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (windows_.empty() || type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
        const auto& client = *reinterpret_cast<xcb_client_message_event_t*>(event);
        xcb_connection_t* c = X11Connection();
        if (!c || client.format != 32) return false;
        // Qt asks the window manager to activate a window that is clicked, and takes its own
        // request, coming back through the root window, for the activation itself.
        const bool offer = client.type == Atom(c, WmProtocols)
                               ? client.data.data32[0] == Atom(c, WmTakeFocus)
                               : client.type == Atom(c, NetActiveWindow);
        if (!offer) return false;
        for (QWidget* window : windows_)
            if (window->testAttribute(Qt::WA_WState_Created) &&
                static_cast<xcb_window_t>(window->winId()) == client.window)
                return true;
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // After the native window exists and before it is mapped.
        if (event->type() == QEvent::Show && windows_.count(static_cast<QWidget*>(watched)))
            WriteInputHint(static_cast<QWidget*>(watched), false);
        return false;
    }

private:
    // The input field of WM_HINTS (ICCCM 4.1.2.4), the rest of the hints kept.
    static void WriteInputHint(QWidget* window, bool input) {
        xcb_connection_t* c = X11Connection();
        if (!c) return;
        const auto id = static_cast<xcb_window_t>(window->winId());
        constexpr uint32_t kInputHint = 1;
        uint32_t hints[9] = {};
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr);
        if (reply && reply->format == 32 && reply->type == XCB_ATOM_WM_HINTS) {
            const int length = xcb_get_property_value_length(reply);
            std::memcpy(hints, xcb_get_property_value(reply),
                        std::min<size_t>(sizeof hints, static_cast<size_t>(std::max(0, length))));
        }
        std::free(reply);
        hints[0] |= kInputHint;
        hints[1] = input ? 1 : 0;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                            9, hints);
        xcb_flush(c);
    }

    std::set<QWidget*> windows_;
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

void SettleWindowClass() {
    if (!OnX11()) return;
    QWindow first;
    first.create();
}

void CenterOn(QWidget* window, const QRect& area) {
    if (!window) return;
    // Before the native window exists Qt takes the point as the frame's (the window asks
    // with north-west gravity); afterwards as the inner area's.
    window->move(area.topLeft() + CenteredOrigin(area.size(), window->size()));
}

void CenterOnScreen(QWidget* window) {
    CenterOn(window, QRect(QPoint(0, 0), PrimaryScreenSize()));
}

void RefuseFocus(QWidget* window, bool refuse) {
    if (!window || !window->isWindow() || !OnX11()) return;
    FocusRefusal::Instance().Set(window, refuse);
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
    if (SwayWindows* sway = SwayWindows::Instance()) {
        sway->Focus(window);
        return;
    }
    xcb_connection_t* c = X11Connection();
    if (!c) return;
    // Source 2 (pager): window managers honour it as the user's own request, where an
    // application's request may be refused by focus-stealing prevention.
    constexpr uint32_t kFromPager = 2;
    const uint32_t data[5] = {kFromPager, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0};
    SendToRoot(c, static_cast<xcb_window_t>(window->winId()), Atom(c, NetActiveWindow), data);
    xcb_flush(c);
}
