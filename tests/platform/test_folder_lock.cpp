// SPDX-License-Identifier: GPL-3.0-or-later
// The lock of a shared user folder: one holder at a time, and a holder that never lets go
// (another computer that died with it) is given up on and said once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/FolderLock.h"

namespace {

// The lock as another copy of the program holds it.
int HoldElsewhere(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder + "/duduzoz.lock").constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(FolderLock, OneHolderAtATimeAndOneThatNeverLetsGoIsGivenUpOnOnce) {
    QTemporaryDir dir;
    FolderLock lock(dir.path(), 100);
    int toldGaveUp = 0;
    lock.gaveUp = [&] { ++toldGaveUp; };
    {
        FolderLock::Hold hold(&lock);
        ASSERT_TRUE(hold.Locked());
        EXPECT_EQ(HoldElsewhere(dir.path()), -1);  // held: nobody else gets it
    }
    const int elsewhere = HoldElsewhere(dir.path());
    ASSERT_GE(elsewhere, 0);  // let go at the end of the hold
    for (int i = 0; i < 3; ++i) {
        FolderLock::Hold hold(&lock);
        EXPECT_FALSE(hold.Locked());
    }
    EXPECT_EQ(toldGaveUp, 1);
    ::close(elsewhere);
    {
        FolderLock::Hold hold(&lock);
        EXPECT_TRUE(hold.Locked());
    }
    // Had again, so a new wait that is given up is told again.
    const int again = HoldElsewhere(dir.path());
    ASSERT_GE(again, 0);
    { FolderLock::Hold hold(&lock); }
    EXPECT_EQ(toldGaveUp, 2);
    ::close(again);
}

TEST(FolderLock, AFolderThatIsGoneHoldsNothingAndWaitsForNothing) {
    FolderLock lock("/nonexistent/folder");
    bool told = false;
    lock.gaveUp = [&] { told = true; };
    FolderLock::Hold hold(&lock);
    EXPECT_FALSE(hold.Locked());
    EXPECT_FALSE(told);
    FolderLock::Hold none(nullptr);
    EXPECT_FALSE(none.Locked());
}

}  // namespace
