// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Acting on a dialog from inside its modal run, as a person would while it is open.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace dialogtest {

// The visible top-level window of type T, or nullptr.
template <class T>
T* VisibleDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// Runs action on the dialog of type T as soon as it is up (inside its modal run).
template <class T>
void WhenShown(std::function<void(T*)> action) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, action] {
        if (T* dialog = VisibleDialog<T>()) {
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

}  // namespace dialogtest
