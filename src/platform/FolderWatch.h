// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QSocketNotifier;

// Tells which files of one folder another program has given new contents: a file renamed
// into a name (as sync tools and the program's own saves replace files), or one written and
// closed. The kernel tells (inotify); nothing is looked at while nothing happens. What
// happens to one name in a quick run (a sync tool's steps) is told once, after the folder
// has been quiet for settleMs, each name once, in the order they first changed.
//
// A folder that goes (removed, moved away, unmounted) is watched no longer; Watch again
// takes it up once it is back.
class FolderWatch : public QObject {
public:
    static constexpr int kSettleMs = 200;

    // wanted picks the names to tell of; changed is told them.
    FolderWatch(std::function<bool(const QString&)> wanted,
                std::function<void(const QStringList&)> changed, int settleMs = kSettleMs);
    ~FolderWatch() override;

    // Watches folder from now on, unless it is watched already; false when it cannot be
    // watched (it is not there, or the system has no watches left).
    bool Watch(const QString& folder);
    bool Watching() const { return watch_ >= 0; }

private:
    void ReadEvents();
    void Note(const QString& name);
    void Forget();
    void Tell();

    std::function<bool(const QString&)> wanted_;
    std::function<void(const QStringList&)> changed_;
    int fd_ = -1;
    int watch_ = -1;
    QString folder_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer settle_;
    QStringList pending_;
};
