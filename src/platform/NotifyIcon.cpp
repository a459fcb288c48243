// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NotifyIcon.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <functional>

#include "platform/Dispatch.h"
#include "platform/StatusNotifierItem.h"
#include "platform/TraySelection.h"
#include "platform/Window.h"
#include "platform/X11.h"

namespace {

// The icon drawn by a window of the program: the stand-in for a missing notification
// area (the icon in a small framed square in the screen's corner), or the window an X
// notification area embeds (the icon alone, the size the area gives it).
class IconWindow : public QWidget {
public:
    enum class Kind { StandIn, Docked };
    static constexpr int kSide = 26;        // the stand-in: a 24-pixel icon and a one-pixel frame
    static constexpr int kDockedSide = 22;  // until the notification area says otherwise

    IconWindow(Kind kind, bool alpha, std::function<void(UINT)> notify)
        : kind_(kind), notify_(std::move(notify)) {
        setObjectName(kind == Kind::StandIn ? QStringLiteral("NotifyIconStandIn")
                                            : QStringLiteral("NotifyIconDocked"));
        // Showing it must not take the focus from a note being written in. The stand-in is
        // not a tool window: the X managers of XWayland compositors ignore where those ask
        // to be. The docked one is the notification area's, never the window manager's.
        Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
        flags |= kind == Kind::StandIn ? Qt::WindowStaysOnTopHint : Qt::BypassWindowManagerHint;
        setWindowFlags(flags);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // The application icon, as its own: it keeps it while notes made many at once
        // put the application's aside.
        setWindowIcon(QApplication::windowIcon());
        // Drawn over the area's own background where it takes an alpha channel.
        if (alpha) setAttribute(Qt::WA_TranslucentBackground);
        // Qt shows tips only over active windows, and this one never is.
        setAttribute(Qt::WA_AlwaysShowToolTips);
        setMouseTracking(true);
        if (kind == Kind::StandIn) {
            setFixedSize(kSide, kSide);
            SetSkipTaskbar(this, true);  // the icon is on every workspace, as a tray is
        } else {
            // Trays size an icon by the smallest size its window asks for.
            setMinimumSize(kDockedSide, kDockedSide);
            resize(kDockedSide, kDockedSide);
        }
    }

    void SetIcon(const QIcon& icon) {
        icon_ = icon;
        update();
    }

    // The docked window shows once the notification area has embedded it (XEMBED's
    // EMBEDDED_NOTIFY, message type embedAtom): mapped earlier, some trays give it no width.
    void ShowWhenEmbedded(uint32_t embedAtom) { embedAtom_ = embedAtom; }

    void PlaceInCorner() {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect area = screen->availableGeometry();
        move(area.right() - kSide + 1, area.bottom() - kSide + 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (kind_ == Kind::StandIn) {
            p.fillRect(rect(), palette().window());
            p.setPen(QColor(128, 128, 128));
            p.drawRect(rect().adjusted(0, 0, -1, -1));
            icon_.paint(&p, rect().adjusted(1, 1, -1, -1));
            return;
        }
        if (!testAttribute(Qt::WA_TranslucentBackground)) p.fillRect(rect(), palette().window());
        icon_.paint(&p, rect());
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) notify_(WM_LBUTTONDOWN);
        if (e->button() == Qt::RightButton) notify_(WM_RBUTTONDOWN);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) notify_(WM_LBUTTONUP);
        if (e->button() == Qt::RightButton) notify_(WM_RBUTTONUP);
    }
    // Qt gives a widget the second press of a double click as the double click alone,
    // as the notification area reports it.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) notify_(WM_LBUTTONDBLCLK);
        if (e->button() == Qt::RightButton) notify_(WM_RBUTTONDBLCLK);
    }
    void mouseMoveEvent(QMouseEvent*) override { notify_(WM_MOUSEMOVE); }
    bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override {
        constexpr uint32_t kEmbeddedNotify = 0;
        if (embedAtom_ && type == "xcb_generic_event_t") {
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE && m->type == embedAtom_ &&
                m->format == 32 && m->data.data32[1] == kEmbeddedNotify) {
                // Before Qt maps the window for the message: shown once mapped, Qt would
                // set its window states on a mapped window and warn.
                show();
            }
        }
        return QWidget::nativeEvent(type, message, result);
    }

private:
    Kind kind_;
    uint32_t embedAtom_ = 0;
    std::function<void(UINT)> notify_;
    QIcon icon_;
};

// The name hosts know the item by: the program file's.
QString ItemId() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

}  // namespace

NotifyIcon::NotifyIcon() = default;

NotifyIcon::~NotifyIcon() {
    Remove();
}

bool NotifyIcon::Add(CCmdTarget* notifyTarget, UINT callbackMessage, const QString& tip,
                     const QIcon& icon, UINT id) {
    if (!notifyTarget || added_ || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    target_ = notifyTarget;
    callback_ = callbackMessage;
    tip_ = tip;
    icon_ = icon;
    id_ = id;
    added_ = true;

    item_ = std::make_unique<StatusNotifierItem>(ItemId(), tip, icon);
    if (item_->Exported()) {
        item_->SetMenu(menu_);
        connect(item_.get(), &StatusNotifierItem::HostChanged, this, &NotifyIcon::Follow);
        connect(item_.get(), &StatusNotifierItem::Activated, this,
                [this](const QPoint& at) { Notify(WM_LBUTTONDOWN, at); });
        connect(item_.get(), &StatusNotifierItem::ContextMenuRequested, this,
                [this](const QPoint& at) { Notify(WM_RBUTTONUP, at); });
    } else {
        item_.reset();  // no session bus
    }
    traySelection_ = std::make_unique<TraySelection>();
    connect(traySelection_.get(), &TraySelection::Changed, this, &NotifyIcon::Follow);
    Follow();
    return true;
}

void NotifyIcon::Follow() {
    if (!added_) return;
    if (item_ && item_->HostPresent()) {
        Undock();
        if (standIn_) standIn_->hide();
        return;
    }
    if (traySelection_ && traySelection_->TrayPresent()) {
        // A tray that replaced another knows nothing of the window the old one embedded.
        if (!docked_ || dockedIn_ != traySelection_->Owner()) Dock();
        if (docked_) {
            if (standIn_) standIn_->hide();
            return;
        }
    }
    Undock();
    ShowStandIn();
}

void NotifyIcon::SetMenu(QMenu* menu) {
    menu_ = menu;
    if (item_) item_->SetMenu(menu);
}

bool NotifyIcon::Remove() {
    if (!added_) return false;
    added_ = false;
    // Hosts drop the item when its bus name goes.
    item_.reset();
    traySelection_.reset();
    Undock();
    if (standIn_) standIn_->hide();
    return true;
}

void NotifyIcon::CheckHost() {
    if (!added_) return;
    // The only handle on the program must not stay minimised.
    if (UsesStandIn() && standIn_->isMinimized()) standIn_->showNormal();
    // Where the server tells of the tray, asking it every second would only wake it.
    if (traySelection_ && !traySelection_->Watching()) traySelection_->Poll();
}

bool NotifyIcon::UsesStandIn() const {
    return standIn_ && standIn_->isVisible();
}

QWidget* NotifyIcon::StandInWindow() const {
    return UsesStandIn() ? standIn_.get() : nullptr;
}

QPoint NotifyIcon::ClickPosition() const {
    return clickedAt_.isNull() ? QCursor::pos() : clickedAt_;
}

void NotifyIcon::Notify(UINT mouseMessage, const QPoint& at) {
    if (!added_) return;
    clickedAt_ = at;
    PostMessage(target_, callback_, id_, static_cast<LPARAM>(mouseMessage));
}

void NotifyIcon::Dock() {
    Undock();
    auto window = std::make_unique<IconWindow>(
        IconWindow::Kind::Docked, traySelection_->WantsAlpha(), [this](UINT m) { Notify(m); });
    window->SetIcon(icon_);
    window->setToolTip(tip_);
    window->setWindowTitle(tip_);
    window->ShowWhenEmbedded(X11InternAtom(X11Connection(), "_XEMBED"));
    // Made, not shown: the notification area embeds and maps it.
    if (!traySelection_->RequestDock(static_cast<uint32_t>(window->winId()))) return;
    dockedIn_ = traySelection_->Owner();
    docked_ = std::move(window);
}

void NotifyIcon::Undock() {
    // Destroyed, the window leaves the notification area, which then drops its place.
    docked_.reset();
    dockedIn_ = 0;
}

void NotifyIcon::ShowStandIn() {
    if (!standIn_) {
        auto window = std::make_unique<IconWindow>(IconWindow::Kind::StandIn, false,
                                                   [this](UINT m) { Notify(m); });
        // Panels and screens may change while the stand-in is up.
        auto* w = window.get();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            connect(screen, &QScreen::availableGeometryChanged, w, [w] { w->PlaceInCorner(); });
        connect(qApp, &QGuiApplication::primaryScreenChanged, w, [w](QScreen* screen) {
            if (screen)
                connect(screen, &QScreen::availableGeometryChanged, w, [w] { w->PlaceInCorner(); });
            w->PlaceInCorner();
        });
        standIn_ = std::move(window);
    }
    auto* window = static_cast<IconWindow*>(standIn_.get());
    window->SetIcon(icon_);
    window->setToolTip(tip_);
    window->setWindowTitle(tip_);  // untitled, X would show the application's name
    window->PlaceInCorner();
    window->show();
    window->raise();
}
