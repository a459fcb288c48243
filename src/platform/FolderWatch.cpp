// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's notices of a folder (inotify) turned into the names that changed.
#include "platform/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <utility>

FolderWatch::FolderWatch(std::function<bool(const QString&)> wanted,
                         std::function<void(const QStringList&)> changed, int settleMs)
    : wanted_(std::move(wanted)), changed_(std::move(changed)) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, [this] { Tell(); });
}

FolderWatch::~FolderWatch() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

bool FolderWatch::Watch(const QString& name) {
    // "/a/b/" and "/a/b" are one folder.
    const QString folder = QDir::cleanPath(name);
    if (watch_ >= 0 && folder == folder_) return true;
    if (fd_ < 0) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) return false;
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { ReadEvents(); });
    }
    Forget();
    folder_ = folder;
    // Only what gives a name new contents, and what takes the folder away.
    constexpr std::uint32_t kMask =
        IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    watch_ = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), kMask);
    return watch_ >= 0;
}

void FolderWatch::Forget() {
    if (watch_ >= 0) ::inotify_rm_watch(fd_, watch_);
    watch_ = -1;
}

void FolderWatch::ReadEvents() {
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                // Notices were lost: every name there may have changed.
                for (const QString& entry : QDir(folder_).entryList(QDir::Files))
                    if (wanted_(entry)) Note(entry);
                continue;
            }
            if (event.wd != watch_) continue;
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
                // The folder is gone from its name: a watch of the moved folder would tell of
                // the wrong place.
                if (!(event.mask & IN_IGNORED)) Forget();
                watch_ = -1;
                continue;
            }
            if (event.len == 0) continue;
            const QString entry =
                QFile::decodeName(QByteArray(name, static_cast<int>(::strnlen(name, event.len))));
            if (wanted_(entry)) Note(entry);
        }
    }
}

void FolderWatch::Note(const QString& name) {
    // Only the few wanted names are ever pending.
    if (!pending_.contains(name)) pending_.append(name);
    settle_.start();
}

void FolderWatch::Tell() {
    const QStringList names = std::exchange(pending_, {});
    if (changed_ && !names.isEmpty()) changed_(names);
}
