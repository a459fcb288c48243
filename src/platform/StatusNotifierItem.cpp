// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon as a StatusNotifierItem on the session bus.
#include "platform/StatusNotifierItem.h"

#include <unistd.h>

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QtEndian>

#include "platform/DBusMenuExporter.h"
#include "platform/StartupNotification.h"

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
// A watcher that does not answer must not hold up the start for long.
constexpr int kCallTimeoutMs = 2000;

// (iiay): one picture of the icon, ARGB32 in network byte order.
struct IconPixmap {
    int width = 0;
    int height = 0;
    QByteArray pixels;
};
using IconPixmapList = QList<IconPixmap>;
// (sa(iiay)ss)
struct ItemToolTip {
    QString iconName;
    IconPixmapList pixmaps;
    QString title;
    QString description;
};

}  // namespace

Q_DECLARE_METATYPE(IconPixmap)
Q_DECLARE_METATYPE(ItemToolTip)

namespace {

QDBusArgument& operator<<(QDBusArgument& arg, const IconPixmap& pixmap) {
    arg.beginStructure();
    arg << pixmap.width << pixmap.height << pixmap.pixels;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, IconPixmap& pixmap) {
    arg.beginStructure();
    arg >> pixmap.width >> pixmap.height >> pixmap.pixels;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const ItemToolTip& tip) {
    arg.beginStructure();
    arg << tip.iconName << tip.pixmaps << tip.title << tip.description;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, ItemToolTip& tip) {
    arg.beginStructure();
    arg >> tip.iconName >> tip.pixmaps >> tip.title >> tip.description;
    arg.endStructure();
    return arg;
}

// The icon at the sizes panels draw, as the item hands it over.
IconPixmapList Pixmaps(const QIcon& icon) {
    QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty()) sizes = {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}};
    IconPixmapList list;
    for (const QSize& size : sizes) {
        const QImage image =
            icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32).scaled(size);
        if (image.isNull()) continue;
        IconPixmap pixmap{image.width(), image.height(), {}};
        pixmap.pixels.reserve(image.width() * image.height() * 4);
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const quint32 argb = qToBigEndian<quint32>(line[x]);
                pixmap.pixels.append(reinterpret_cast<const char*>(&argb), 4);
            }
        }
        list << pixmap;
    }
    return list;
}

}  // namespace

// The D-Bus face of the item.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ Category)
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(int WindowId READ WindowId)
    Q_PROPERTY(QString IconThemePath READ Empty)
    Q_PROPERTY(QDBusObjectPath Menu READ Menu)
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
    Q_PROPERTY(QString IconName READ Empty)
    Q_PROPERTY(IconPixmapList IconPixmap READ IconPixmaps)
    Q_PROPERTY(QString OverlayIconName READ Empty)
    Q_PROPERTY(IconPixmapList OverlayIconPixmap READ NoPixmaps)
    Q_PROPERTY(QString AttentionIconName READ Empty)
    Q_PROPERTY(IconPixmapList AttentionIconPixmap READ NoPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ Empty)
    Q_PROPERTY(ItemToolTip ToolTip READ Tip)
public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item)
        : QDBusAbstractAdaptor(item), item_(item), pixmaps_(Pixmaps(item->Icon())) {}

    QString Category() const { return QStringLiteral("ApplicationStatus"); }
    QString Id() const { return item_->Id(); }
    QString Title() const { return item_->Title(); }
    QString Status() const { return QStringLiteral("Active"); }
    int WindowId() const { return 0; }
    QString Empty() const { return {}; }
    QDBusObjectPath Menu() const { return QDBusObjectPath(item_->MenuPath()); }
    bool ItemIsMenu() const { return false; }
    IconPixmapList IconPixmaps() const { return pixmaps_; }
    IconPixmapList NoPixmaps() const { return {}; }
    ItemToolTip Tip() const { return {QString(), {}, item_->Title(), QString()}; }

public slots:
    void ContextMenu(int x, int y) { item_->ContextMenu(x, y); }
    void Activate(int x, int y) { item_->Activate(x, y); }
    void SecondaryActivate(int, int) {}
    void Scroll(int, const QString&) {}
    void ProvideXdgActivationToken(const QString& token) { item_->ProvideActivationToken(token); }

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem* item_;
    IconPixmapList pixmaps_;
};

StatusNotifierItem::StatusNotifierItem(const QString& id, const QString& title, const QIcon& icon)
    : bus_(QDBusConnection::sessionBus()), id_(id), title_(title), icon_(icon) {
    qDBusRegisterMetaType<IconPixmap>();
    qDBusRegisterMetaType<IconPixmapList>();
    qDBusRegisterMetaType<ItemToolTip>();
    if (!bus_.isConnected() || !bus_.interface()) return;
    static int count = 0;
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(getpid()).arg(++count);
    new StatusNotifierItemAdaptor(this);
    menu_ = std::make_unique<DBusMenuExporter>(bus_, kMenuPath);
    // The objects first: a host reads them as soon as the item is registered.
    if (!menu_->Exported() ||
        !bus_.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors))
        return;
    if (!bus_.registerService(service_)) {
        bus_.unregisterObject(kItemPath);
        return;
    }
    exported_ = true;

    watcher_ = std::make_unique<QDBusServiceWatcher>(kWatcher, bus_,
                                                     QDBusServiceWatcher::WatchForOwnerChange);
    connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // A new watcher knows nothing of the item; a watcher gone takes the host along.
                SetState(false, false);
                if (!newOwner.isEmpty()) Register(false);
            });
    // Signals of whichever process owns the watcher's name.
    bus_.connect(kWatcher, kWatcherPath, kWatcher, QStringLiteral("StatusNotifierHostRegistered"),
                 this, SLOT(OnHostRegistered()));
    bus_.connect(kWatcher, kWatcherPath, kWatcher, QStringLiteral("StatusNotifierHostUnregistered"),
                 this, SLOT(OnHostUnregistered()));
    if (bus_.interface()->isServiceRegistered(kWatcher).value()) Register(true);
}

StatusNotifierItem::~StatusNotifierItem() {
    if (!exported_) return;
    watcher_.reset();
    bus_.unregisterService(service_);
    bus_.unregisterObject(kItemPath);
}

void StatusNotifierItem::SetMenu(QMenu* menu) {
    if (menu_) menu_->SetMenu(menu);
}

QString StatusNotifierItem::MenuPath() const {
    return kMenuPath;
}

void StatusNotifierItem::ProvideActivationToken(const QString& token) {
    // On X11 the token is a startup notification's id. Nothing here waits for a window to
    // carry it: what the click does may show none. Ids are short; a longer one is no
    // desktop's and would only flood the X server with messages.
    constexpr qsizetype kLongestId = 512;
    if (token.size() <= kLongestId) CompleteStartupNotification(token);
}

void StatusNotifierItem::Register(bool wait) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kWatcher, kWatcherPath, kWatcher, QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    const unsigned generation = ++generation_;
    Call(call, wait, [this, generation, wait](const QDBusMessage& reply) {
        if (generation != generation_) return;
        const bool ok = reply.type() == QDBusMessage::ReplyMessage;
        SetState(ok, false);
        if (ok) ReadHostRegistered(wait);
    });
}

void StatusNotifierItem::ReadHostRegistered(bool wait) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kWatcher, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const unsigned generation = generation_;
    Call(call, wait, [this, generation](const QDBusMessage& reply) {
        if (generation != generation_ || !registered_) return;
        const bool host = reply.type() == QDBusMessage::ReplyMessage &&
                          !reply.arguments().isEmpty() &&
                          reply.arguments().first().value<QDBusVariant>().variant().toBool();
        SetState(true, host);
    });
}

void StatusNotifierItem::Call(const QDBusMessage& call, bool wait,
                              std::function<void(const QDBusMessage&)> answered) {
    if (wait) {
        answered(bus_.call(call, QDBus::Block, kCallTimeoutMs));
        return;
    }
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [answered = std::move(answered)](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                answered(done->reply());
            });
}

void StatusNotifierItem::OnHostRegistered() {
    if (registered_) SetState(true, true);
}

void StatusNotifierItem::OnHostUnregistered() {
    // Another host may remain: the watcher says.
    if (registered_) ReadHostRegistered(false);
}

void StatusNotifierItem::SetState(bool registered, bool hostRegistered) {
    const bool was = HostPresent();
    registered_ = registered;
    hostRegistered_ = hostRegistered;
    if (HostPresent() != was) emit HostChanged(HostPresent());
}

#include "StatusNotifierItem.moc"
