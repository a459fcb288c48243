// SPDX-License-Identifier: GPL-3.0-or-later
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <mutex>
#include <vector>

#include "net/NetDialogs.h"
#include "platform/ModalLoop.h"
#include "res/Strings.h"

namespace {

// Services whose hosts are computers a person sits at or reaches.
const char* const kServiceTypes[] = {"_workstation._tcp", "_ssh._tcp",         "_sftp-ssh._tcp",
                                     "_smb._tcp",         "_device-info._tcp", "_rfb._tcp"};

// DNS-SD browsing on Avahi's own thread; every host found is handed to the dialog's
// thread through a queued call on `sink`.
class MdnsBrowser {
public:
    explicit MdnsBrowser(QObject* sink, std::function<void(QString)> found)
        : sink_(sink), found_(std::move(found)) {
        poll_ = avahi_threaded_poll_new();
        if (!poll_) return;
        int error = 0;
        client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AVAHI_CLIENT_NO_FAIL,
                                   &MdnsBrowser::OnClient, this, &error);
        if (!client_) return;
        avahi_threaded_poll_lock(poll_);
        avahi_threaded_poll_start(poll_);
        avahi_threaded_poll_unlock(poll_);
        started_ = true;
    }
    ~MdnsBrowser() {
        if (poll_ && started_) avahi_threaded_poll_stop(poll_);
        for (AvahiServiceResolver* r : resolvers_) avahi_service_resolver_free(r);
        for (AvahiServiceBrowser* b : browsers_) avahi_service_browser_free(b);
        if (client_) avahi_client_free(client_);
        if (poll_) avahi_threaded_poll_free(poll_);
    }

private:
    static void OnClient(AvahiClient* client, AvahiClientState state, void* data) {
        auto* self = static_cast<MdnsBrowser*>(data);
        if (state != AVAHI_CLIENT_S_RUNNING || !self->browsers_.empty()) return;
        for (const char* type : kServiceTypes) {
            if (AvahiServiceBrowser* b = avahi_service_browser_new(
                    client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, type, nullptr,
                    static_cast<AvahiLookupFlags>(0), &MdnsBrowser::OnService, self))
                self->browsers_.push_back(b);
        }
    }
    static void OnService(AvahiServiceBrowser* b, AvahiIfIndex interface, AvahiProtocol protocol,
                          AvahiBrowserEvent event, const char* name, const char* type,
                          const char* domain, AvahiLookupResultFlags, void* data) {
        auto* self = static_cast<MdnsBrowser*>(data);
        if (event != AVAHI_BROWSER_NEW) return;
        if (AvahiServiceResolver* r = avahi_service_resolver_new(
                avahi_service_browser_get_client(b), interface, protocol, name, type, domain,
                AVAHI_PROTO_INET, static_cast<AvahiLookupFlags>(0), &MdnsBrowser::OnResolved, self))
            self->resolvers_.push_back(r);
    }
    static void OnResolved(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol,
                           AvahiResolverEvent event, const char*, const char*, const char*,
                           const char* host, const AvahiAddress*, uint16_t, AvahiStringList*,
                           AvahiLookupResultFlags, void* data) {
        auto* self = static_cast<MdnsBrowser*>(data);
        if (event != AVAHI_RESOLVER_FOUND || !host) return;
        const QString name = QString::fromUtf8(host);
        auto found = self->found_;
        QMetaObject::invokeMethod(
            self->sink_, [found, name] { found(name); }, Qt::QueuedConnection);
    }

    QObject* sink_;
    std::function<void(QString)> found_;
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    bool started_ = false;
    std::vector<AvahiServiceBrowser*> browsers_;
    std::vector<AvahiServiceResolver*> resolvers_;
};

}  // namespace

QString PickComputer(QWidget* owner, const QStringList& bookComputers) {
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("컴퓨터 선택"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("확인"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("취소"), QDialogButtonBox::RejectRole);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.resize(300, 320);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    ok->setEnabled(false);
    QObject::connect(list, &QListWidget::currentRowChanged, ok,
                     [ok](int row) { ok->setEnabled(row >= 0); });

    auto add = [list](const QString& name) {
        const QString shown = name.toLower();
        if (shown.isEmpty() || !list->findItems(shown, Qt::MatchExactly).isEmpty()) return;
        auto* item = new QListWidgetItem(shown);
        item->setData(Qt::UserRole, shown);
        list->addItem(item);
    };
    for (const QString& name : bookComputers) add(name);
    // Without an Avahi daemon the browser finds nothing and the book's computers remain.
    MdnsBrowser browser(&dialog, add);

    const int result = RunModal(&dialog, owner);
    if (result != QDialog::Accepted || !list->currentItem()) return QString();
    return list->currentItem()->data(Qt::UserRole).toString();
}
