// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DesktopAutosave.h"

#include <algorithm>
#include <utility>

DesktopAutosave::DesktopAutosave(std::function<bool()> save, std::function<void()> failed,
                                 int delayMs, int longestWaitMs)
    : save_(std::move(save)),
      failed_(std::move(failed)),
      delayMs_(delayMs),
      longestWaitMs_(longestWaitMs) {
    timer_.setSingleShot(true);
    // A timer handler opens no dialog (a failed save may): the save is posted.
    connect(&timer_, &QTimer::timeout, this, [this] {
        QMetaObject::invokeMethod(this, &DesktopAutosave::Save, Qt::QueuedConnection);
    });
}

void DesktopAutosave::Changed() {
    if (stopped_) return;
    if (!pending_) {
        pending_ = true;
        firstChange_.start();
    }
    const qint64 left = longestWaitMs_ - firstChange_.elapsed();
    timer_.start(static_cast<int>(std::clamp<qint64>(left, 0, delayMs_)));
}

void DesktopAutosave::Flush() {
    if (pending_) Save();
}

void DesktopAutosave::Saved() {
    pending_ = false;
    failureTold_ = false;
    timer_.stop();
}

void DesktopAutosave::Stop() {
    stopped_ = true;
    pending_ = false;
    timer_.stop();
}

void DesktopAutosave::Save() {
    if (!pending_ || stopped_) return;
    timer_.stop();
    pending_ = false;
    if (save_ && save_()) {
        Saved();
        return;
    }
    // Tried again with the next change; the user hears of it once.
    pending_ = true;
    if (!std::exchange(failureTold_, true) && failed_) failed_();
}
