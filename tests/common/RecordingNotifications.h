// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

#include "platform/DesktopNotifier.h"

// Stands in for the desktop's notification server: records what the program posts and
// withdraws, and takes an action as the user would there.
class RecordingNotifications : public DesktopNotifier {
public:
    struct Posted {
        Id id = 0;
        DesktopNotification notification;
        ActionHandler onAction;
        bool withdrawn = false;  // the program took it down
        bool answered = false;   // the user took an action
    };

    Id Post(const DesktopNotification& notification, ActionHandler onAction) override {
        posted.append({++lastId_, notification, std::move(onAction)});
        return lastId_;
    }
    void Withdraw(Id id) override {
        if (Posted* p = Find(id)) {
            p->withdrawn = true;
            p->onAction = nullptr;
        }
    }
    // The user takes action key of the index-th notification, if it is still up.
    void Take(int index, const QString& key) {
        Posted& p = posted[index];
        if (p.withdrawn || p.answered) return;
        p.answered = true;
        ActionHandler onAction = std::move(p.onAction);
        if (onAction) onAction(key);
    }
    // Posted and neither withdrawn nor answered.
    int Up() const {
        int n = 0;
        for (const Posted& p : posted) n += !p.withdrawn && !p.answered ? 1 : 0;
        return n;
    }

    QList<Posted> posted;

private:
    Posted* Find(Id id) {
        for (Posted& p : posted)
            if (p.id == id) return &p;
        return nullptr;
    }
    Id lastId_ = 0;
};
