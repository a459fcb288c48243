// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include "res/CommandIds.h"

namespace {

class MessageEvent : public QEvent {
public:
    static QEvent::Type Type() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    MessageEvent(UINT m, WPARAM w, LPARAM l) : QEvent(Type()), message(m), wParam(w), lParam(l) {}
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The queue end of a target: Qt drops pending events of an object when it is
// deleted, so messages to a target that has gone are never delivered.
class Port : public QObject {
public:
    explicit Port(CCmdTarget* owner) : owner_(owner) {}
    bool event(QEvent* e) override {
        if (e->type() == MessageEvent::Type()) {
            auto* m = static_cast<MessageEvent*>(e);
            owner_->WindowProc(m->message, m->wParam, m->lParam);
            return true;
        }
        return QObject::event(e);
    }

private:
    CCmdTarget* owner_;
};

}  // namespace

CCmdTarget::CCmdTarget() : port_(std::make_unique<Port>(this)) {}

CCmdTarget::~CCmdTarget() {
    for (auto& [id, timer] : timers_) delete timer;
}

void CCmdTarget::MapCommand(UINT id, CommandHandler handler, UpdateHandler update) {
    commands_[id] = Entry{std::move(handler), std::move(update)};
}

bool CCmdTarget::HandlesCommand(UINT id) const {
    auto it = commands_.find(id);
    return it != commands_.end() && it->second.handler;
}

bool CCmdTarget::OnCommand(UINT id) {
    auto it = commands_.find(id);
    if (it != commands_.end() && it->second.handler) {
        // Copy: the handler may remap commands or end this target.
        CommandHandler handler = it->second.handler;
        handler();
        return true;
    }
    if (CCmdTarget* next = NextCommandTarget()) return next->OnCommand(id);
    return false;
}

bool CCmdTarget::IsCommandEnabled(UINT id) const {
    auto it = commands_.find(id);
    if (it != commands_.end()) {
        if (it->second.update) return it->second.update();
        if (it->second.handler) return true;
    }
    if (HandlesCommand(id)) return true;
    if (CCmdTarget* next = NextCommandTarget()) return next->IsCommandEnabled(id);
    return false;
}

LRESULT CCmdTarget::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            return OnCommand(LOWORD(wParam)) ? 1 : 0;
        case WM_TIMER:
            OnTimer(static_cast<UINT>(wParam));
            return 0;
        case WM_SYSCOMMAND:
            OnSysCommand(static_cast<UINT>(wParam & 0xFFF0));
            return 0;
        case WM_SOCKET_EVENT:
        case WM_SOCKET_READ:
            OnSocketEvent(static_cast<int>(wParam), WSAGETSELECTEVENT(lParam),
                          WSAGETSELECTERROR(lParam));
            return 0;
        case WM_TRAY_NOTIFY:
            // The mouse message is in the low word.
            OnTrayNotify(static_cast<UINT>(wParam), LOWORD(static_cast<WPARAM>(lParam)));
            return 0;
        default:
            return 0;
    }
}

void CCmdTarget::OnTimer(UINT) {}

void CCmdTarget::OnSysCommand(UINT) {}

void CCmdTarget::OnSocketEvent(int, long, int) {}

void CCmdTarget::OnTrayNotify(UINT, UINT) {}

void CCmdTarget::SetTimer(UINT timerId, int periodMs) {
    QTimer*& timer = timers_[timerId];
    if (!timer) {
        timer = new QTimer(port_.get());
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, port_.get(),
                         [this, timerId] { WindowProc(WM_TIMER, timerId, 0); });
    }
    timer->start(periodMs);
}

void CCmdTarget::KillTimer(UINT timerId) {
    auto it = timers_.find(timerId);
    if (it != timers_.end() && it->second) it->second->stop();
}

bool CCmdTarget::IsTimerRunning(UINT timerId) const {
    auto it = timers_.find(timerId);
    return it != timers_.end() && it->second && it->second->isActive();
}

QObject* CCmdTarget::MessagePort() const {
    return port_.get();
}

void PostMessage(CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!target) return;
    QCoreApplication::postEvent(target->MessagePort(), new MessageEvent(message, wParam, lParam));
}

LRESULT SendMessage(CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam) {
    return target ? target->WindowProc(message, wParam, lParam) : 0;
}
