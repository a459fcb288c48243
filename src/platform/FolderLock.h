// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

// The lock that keeps the copies of the program sharing one user folder (on this computer,
// or on others that mount it or keep it in step) from reading and replacing its files at the
// same time: an advisory lock (flock, which a network file system passes on to its server)
// on "duduzoz.lock" in the folder. The file is made at the first hold and stays, empty.
//
// A hold waits at most waitMs for another copy to let go. One that never does (a computer
// that died holding it) is given up on: the hold goes on without the lock, gaveUp is told
// once, and until a hold gets the lock again each waits only a moment. A folder where the
// file cannot be made or the system has no locks goes on without the lock, silently.
class FolderLock {
public:
    static constexpr int kWaitMs = 3000;
    static constexpr int kWaitAfterGivingUpMs = 250;
    static inline const QString kFileName = QStringLiteral("duduzoz.lock");

    explicit FolderLock(const QString& folder, int waitMs = kWaitMs);

    // Held from construction to destruction.
    class Hold {
    public:
        explicit Hold(FolderLock* lock);  // a null lock holds nothing
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        // True when the lock is held (false: given up, or no lock to be had).
        bool Locked() const { return fd_ >= 0; }

    private:
        int fd_ = -1;
    };

    // Told once when a wait is given up, and again only after the lock was had since.
    std::function<void()> gaveUp;

private:
    int Acquire();

    QString path_;
    int waitMs_;
    bool givenUp_ = false;
};
