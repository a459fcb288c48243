// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DisplayLoss.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/X11.h"

namespace {

QtMessageHandler g_former = nullptr;
xcb_connection_t* g_connection = nullptr;
std::function<void()>* g_work = nullptr;

void WatchMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Only the user-interface thread may save; the loss is reported there before the end.
    if (g_work && *g_work && g_connection && xcb_connection_has_error(g_connection) &&
        QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        const std::function<void()> work = std::exchange(*g_work, nullptr);
        work();
        if (g_former) g_former(type, context, text);
        // Qt calls exit() next, from inside the loop: static objects would be torn down
        // under windows and sockets still in use. End as it would, but at once.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    if (g_former) g_former(type, context, text);
}

}  // namespace

DisplayLossWatch::DisplayLossWatch(std::function<void()> work) {
    if (g_work || !X11Connection()) return;
    g_connection = X11Connection();
    g_work = new std::function<void()>(std::move(work));
    g_former = qInstallMessageHandler(WatchMessages);
}

DisplayLossWatch::~DisplayLossWatch() {
    if (!g_work) return;
    qInstallMessageHandler(g_former);
    delete g_work;
    g_work = nullptr;
    g_connection = nullptr;
    g_former = nullptr;
}
