// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NotifyIcon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>

#include "platform/Dispatch.h"
#include "platform/TraySelection.h"
#include "platform/Window.h"

namespace {

// The stand-in for a missing notification area: the icon in a small framed square.
class CornerWindow : public QWidget {
public:
    static constexpr int kSide = 26;  // a 24-pixel icon and a one-pixel frame

    explicit CornerWindow(std::function<void(UINT)> notify) : notify_(std::move(notify)) {
        setObjectName(QStringLiteral("NotifyIconStandIn"));
        // Showing it must not take the focus from a note being written in. Not a tool
        // window: the X managers of XWayland compositors ignore where those ask to be.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Qt shows tips only over active windows, and this one never is.
        setAttribute(Qt::WA_AlwaysShowToolTips);
        setFixedSize(kSide, kSide);
        setMouseTracking(true);
        SetSkipTaskbar(this, true);  // the icon is on every workspace, as a tray is
    }

    void SetIcon(const QIcon& icon) {
        icon_ = icon;
        update();
    }

    void PlaceInCorner() {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect area = screen->availableGeometry();
        move(area.right() - kSide + 1, area.bottom() - kSide + 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(QColor(128, 128, 128));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        icon_.paint(&p, rect().adjusted(1, 1, -1, -1));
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

private:
    std::function<void(UINT)> notify_;
    QIcon icon_;
};

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

}  // namespace

bool StatusNotifierHostPresent() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(kWatcherService).value())
        return false;
    // Read through introspection, as Qt reads it.
    QDBusInterface watcher(kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
                           kWatcherService, bus);
    return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
}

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
    // Qt makes the same choice once, when it makes its first tray icon.
    statusNotifier_ = StatusNotifierHostPresent();
    if (statusNotifier_) {
        WatchStatusNotifierWatcher();
    } else {
        WatchTraySelection();
        if (traySelection_->Watching()) {
            // Known already: no need to ask the server again.
            FollowTray(traySelection_->TrayPresent());
            return true;
        }
    }
    if (QSystemTrayIcon::isSystemTrayAvailable())
        ShowInTray();
    else
        ShowStandIn();
    return true;
}

void NotifyIcon::WatchTraySelection() {
    if (traySelection_) return;
    traySelection_ = std::make_unique<TraySelection>();
    connect(traySelection_.get(), &TraySelection::Changed, this, [this](bool present) {
        if (added_ && !statusNotifier_) FollowTray(present);
    });
}

void NotifyIcon::FollowTray(bool trayAvailable) {
    if (trayAvailable && (UsesStandIn() || !tray_ || !tray_->isVisible()))
        ShowInTray();
    else if (!trayAvailable && !UsesStandIn())
        ShowStandIn();
}

void NotifyIcon::WatchStatusNotifierWatcher() {
    // A host that ends (its panel restarts) takes the icon with it; the stand-in shows the
    // icon until a watcher is back, and Qt then registers the icon with it anew.
    watcher_ = std::make_unique<QDBusServiceWatcher>(kWatcherService, QDBusConnection::sessionBus(),
                                                     QDBusServiceWatcher::WatchForOwnerChange);
    connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (!added_) return;
                if (newOwner.isEmpty())
                    ShowStandIn();
                else
                    ShowInTray();
            });
}

void NotifyIcon::SetMenu(QMenu* menu) {
    menu_ = menu;
    if (tray_ && statusNotifier_) tray_->setContextMenu(menu);
}

bool NotifyIcon::Remove() {
    if (!added_) return false;
    added_ = false;
    if (tray_) tray_->hide();
    if (standIn_) standIn_->hide();
    return true;
}

void NotifyIcon::CheckHost() {
    if (!added_) return;
    // The only handle on the program must not stay minimised.
    if (UsesStandIn() && standIn_->isMinimized()) standIn_->showNormal();
    // Where the server tells of the tray, asking it every second would only wake it.
    if (statusNotifier_ || (traySelection_ && traySelection_->Watching())) return;
    const bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    if (trayAvailable && UsesStandIn())
        ShowInTray();
    else if (!trayAvailable && !UsesStandIn())
        ShowStandIn();
}

bool NotifyIcon::UsesStandIn() const {
    return standIn_ && standIn_->isVisible();
}

QWidget* NotifyIcon::StandInWindow() const {
    return UsesStandIn() ? standIn_.get() : nullptr;
}

void NotifyIcon::Notify(UINT mouseMessage) {
    if (added_) PostMessage(target_, callback_, id_, static_cast<LPARAM>(mouseMessage));
}

void NotifyIcon::ShowInTray() {
    if (standIn_) standIn_->hide();
    if (!tray_) {
        tray_ = std::make_unique<QSystemTrayIcon>();
        // On XEmbed no context menu on purpose: the program opens its menu itself, and
        // only when no dialog of it is open. A StatusNotifierItem host opens it itself.
        if (statusNotifier_ && menu_) tray_->setContextMenu(menu_);
        connect(tray_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    switch (reason) {
                        case QSystemTrayIcon::Trigger:
                            Notify(WM_LBUTTONDOWN);
                            break;
                        case QSystemTrayIcon::Context:
                            Notify(WM_RBUTTONUP);
                            break;
                        case QSystemTrayIcon::DoubleClick:
                            Notify(WM_LBUTTONDBLCLK);
                            break;
                        default:
                            break;
                    }
                });
    }
    tray_->setIcon(icon_);
    tray_->setToolTip(tip_);
    tray_->show();
}

void NotifyIcon::ShowStandIn() {
    // An XEmbed icon docks again by itself when a tray comes back; hidden, it waits
    // until the tray is found again.
    if (tray_) tray_->hide();
    if (!standIn_) {
        auto window = std::make_unique<CornerWindow>([this](UINT m) { Notify(m); });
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
    auto* window = static_cast<CornerWindow*>(standIn_.get());
    window->SetIcon(icon_);
    window->setToolTip(tip_);
    window->setWindowTitle(tip_);  // untitled, X would show the application's name
    window->PlaceInCorner();
    window->show();
    window->raise();
}
