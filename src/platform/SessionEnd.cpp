// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SessionEnd.h"

#include <fcntl.h>
#include <unistd.h>

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int g_pipe[2] = {-1, -1};
struct sigaction g_former[3];

extern "C" void OnSessionSignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    // A full pipe already holds a signal the loop has still to read.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

SessionEnd::SessionEnd(std::function<void()> save, std::function<void()> end)
    : save_(std::move(save)), end_(std::move(end)) {
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
    }
    if (g_pipe[0] >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnSignal(); });
        struct sigaction action {};
        action.sa_handler = OnSessionSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &g_former[i]);
        installed_ = true;
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(
            app, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) {
                if (save_) save_();
            },
            Qt::DirectConnection);
        app->installEventFilter(this);
    }
}

SessionEnd::~SessionEnd() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    if (installed_) {
        for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_former[i], nullptr);
    }
    notifier_.reset();
    // The pipe stays open: a signal already under way may still write to it.
}

void SessionEnd::OnSignal() {
    char bytes[64];
    bool any = false;
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) any = true;
    if (any && end_) end_();
}

bool SessionEnd::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        if (end_) end_();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
