// SPDX-License-Identifier: GPL-3.0-or-later
// The crash-safe save every file of the program goes through, and the session's end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <ctime>
#include <functional>

#include "platform/SafeSave.h"
#include "platform/SessionEnd.h"

namespace {

std::string Read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Runs body in a child process whose files may not grow beyond limit bytes; returns its
// wait status. With the default action SIGXFSZ kills the child in the middle of a write.
int InChildWithFileLimit(rlim_t limit, bool ignoreSignal, const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (ignoreSignal) signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        const rlimit files{limit, limit};
        setrlimit(RLIMIT_FSIZE, &files);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Runs body where folder takes no new files while file stays writable, and returns its
// result. Permission bits do not stop root, so a root test runs body as user nobody.
int WithoutNewFilesIn(const QString& folder, const QString& file,
                      const std::function<int()>& body) {
    const QByteArray dir = QFile::encodeName(folder);
    if (geteuid() != 0) {
        chmod(dir.constData(), 0555);
        const int result = body();
        chmod(dir.constData(), 0700);
        return result;
    }
    constexpr uid_t kNobody = 65534;
    chmod(dir.constData(), 0755);
    if (!file.isEmpty()) {
        if (chown(QFile::encodeName(file).constData(), kNobody, kNobody) != 0) return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(99);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SafeSaveTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(name); }
};

TEST_F(SafeSaveTest, ReplacesTheFileKeepingItsModeAndLeavesNothingBehind) {
    const QString path = Path("duduzoz.dsk");
    ASSERT_TRUE(SafeSave(path, "old"));
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0600), 0);
    ASSERT_TRUE(SafeSave(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(Read(path), std::string("new\0bytes", 9));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Entries(dir.path()), QStringList{"duduzoz.dsk"});
    // An empty content is a file too.
    ASSERT_TRUE(SafeSave(path, ""));
    EXPECT_EQ(Read(path), "");
}

TEST_F(SafeSaveTest, ALinkStaysALinkAndItsTargetIsReplaced) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    const QString target = Path("real/notes.dsk");
    ASSERT_TRUE(SafeSave(target, "old"));
    ASSERT_TRUE(QFile::link(target, Path("link.dsk")));
    ASSERT_TRUE(SafeSave(Path("link.dsk"), "new"));
    EXPECT_TRUE(QFileInfo(Path("link.dsk")).isSymLink());
    EXPECT_EQ(Read(target), "new");
}

TEST_F(SafeSaveTest, AFailedSaveLeavesTheOldFile) {
    const QString path = Path("duduzoz.env");
    ASSERT_TRUE(SafeSave(path, "old"));
    QString why;
    // A folder that is a file, and a folder in the file's place.
    EXPECT_FALSE(SafeSave(path + "/x", "new", &why));
    EXPECT_FALSE(why.isEmpty());
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_FALSE(SafeSave(Path("folder"), "new"));
    EXPECT_TRUE(QFileInfo(Path("folder")).isDir());
    // A full disk: the write fails part-way (the size limit stands in for the disk).
    const int status = InChildWithFileLimit(
        1000, true, [&] { return SafeSave(path, std::string(5000, 'n')) ? 0 : 7; });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Entries(dir.path()), (QStringList{"duduzoz.env", "folder"}));
}

TEST_F(SafeSaveTest, OnlyOverTheFileItWasMadeFromAndNotOverOneThatCameMeanwhile) {
    const QString path = Path("duduzoz.dsk");
    FileStamp written;
    ASSERT_TRUE(SafeSave(path, "mine", nullptr, true, &written));
    EXPECT_EQ(written, StampOf(path));
    // Still that file: replaced.
    FileStamp again;
    ASSERT_TRUE(SafeSave(path, "mine 2", nullptr, true, &again, &written));
    EXPECT_EQ(Read(path), "mine 2");
    // Another program put its file there since (by a rename, as sync tools do).
    ASSERT_TRUE(SafeSave(Path("theirs.tmp"), "theirs"));
    ASSERT_EQ(::rename(QFile::encodeName(Path("theirs.tmp")).constData(),
                       QFile::encodeName(path).constData()),
              0);
    QString why;
    EXPECT_FALSE(SafeSave(path, "mine 3", &why, true, nullptr, &again));
    EXPECT_EQ(why, kChangedMeanwhile);
    EXPECT_EQ(Read(path), "theirs");
    EXPECT_EQ(Entries(dir.path()), QStringList{"duduzoz.dsk"});
    // Made from nothing there: only while nothing is there.
    const FileStamp none;
    EXPECT_FALSE(SafeSave(path, "mine 4", &why, true, nullptr, &none));
    ASSERT_TRUE(SafeSave(Path("new.dsk"), "new", nullptr, true, nullptr, &none));
    EXPECT_EQ(Read(Path("new.dsk")), "new");
}

// A save replaces a plain file only: a FIFO, or a device behind a link (as /dev/zero
// would be, were a user folder's file a link to it), stays what it is.
TEST_F(SafeSaveTest, NothingButAPlainFileIsReplaced) {
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
    QStringList places{Path("fifo")};
    if (geteuid() == 0) {
        // A zero device of the test's own, so that a failure harms no device of the system.
        ASSERT_EQ(mknod(QFile::encodeName(Path("zero")).constData(), S_IFCHR | 0666, makedev(1, 5)),
                  0);
        ASSERT_TRUE(QFile::link(Path("zero"), Path("link to zero")));
        places.append(Path("link to zero"));
    }
    for (const QString& place : places) {
        QString why;
        EXPECT_FALSE(SafeSave(place, "new", &why)) << place.toStdString();
        EXPECT_FALSE(why.isEmpty());
    }
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(Path("fifo")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (geteuid() == 0) {
        ASSERT_EQ(lstat(QFile::encodeName(Path("zero")).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(SafeSaveTest, AProcessKilledInTheMiddleOfASaveLeavesTheOldFile) {
    const QString path = Path("duduzoz.dsk");
    const std::string old(3000, 'o');
    ASSERT_TRUE(SafeSave(path, old));
    const int status = InChildWithFileLimit(4096, false, [&] {
        SafeSave(path, std::string(1 << 20, 'n'));
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(Read(path), old);
}

TEST_F(SafeSaveTest, AFolderThatTakesNoNewFilesHasItsFileWrittenInPlace) {
    const QString path = Path("duduzoz.dsk");
    ASSERT_TRUE(SafeSave(path, "the old and longer content"));
    struct stat before {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &before), 0);
    EXPECT_EQ(WithoutNewFilesIn(dir.path(), path, [&] { return SafeSave(path, "new") ? 0 : 7; }),
              0);
    EXPECT_EQ(Read(path), "new");
    struct stat after {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Entries(dir.path()), QStringList{"duduzoz.dsk"});

    // A file that may not be written either, or none at all: the save fails, nothing moves.
    const QString locked = Path("duduzoz.env");
    ASSERT_TRUE(SafeSave(locked, "old"));
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0444), 0);
    EXPECT_EQ(WithoutNewFilesIn(
                  dir.path(), QString(),
                  [&] { return SafeSave(locked, "new") || SafeSave(Path("x"), "new") ? 0 : 7; }),
              7);
    EXPECT_EQ(Read(locked), "old");
    EXPECT_EQ(Entries(dir.path()), (QStringList{"duduzoz.dsk", "duduzoz.env"}));
}

TEST_F(SafeSaveTest, TemporariesLeftByKilledSavesGoOnceTheyAreOld) {
    const struct {
        const char* name;
        bool old;
        bool removed;
    } table[] = {
        {".duduzoz.dsk.a1b2c3d4.tmp", true, true},
        {".bundle.dsk.zzzzzzzz.tmp", true, true},
        {".duduzoz.dsk.a1b2c3d4.tmp.x", true, false},  // not the pattern
        {".duduzoz.dsk.A1B2C3D4.tmp", true, false},
        {".duduzoz.dsk.a1b2c3.tmp", true, false},
        {"duduzoz.dsk.a1b2c3d4.tmp", true, false},    // not hidden
        {"..00000000.tmp", true, false},              // no name
        {".duduzoz.env.00000000.tmp", false, false},  // a save may be under way
    };
    for (const auto& row : table) {
        ASSERT_TRUE(SafeSave(Path(row.name), "x"));
        if (row.old) {
            const timespec times[2] = {{std::time(nullptr) - 120, 0},
                                       {std::time(nullptr) - 120, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(Path(row.name)).constData(), times, 0),
                      0);
        }
    }
    // A folder or a link of the pattern is none of a save's leftovers.
    ASSERT_TRUE(QDir(dir.path()).mkdir(".dir.00000000.tmp"));
    ASSERT_TRUE(QFile::link(Path("duduzoz.dsk.a1b2c3d4.tmp"), Path(".link.00000000.tmp")));

    EXPECT_EQ(RemoveStaleTemporaries(dir.path()), 2);
    for (const auto& row : table)
        EXPECT_EQ(QFileInfo::exists(Path(row.name)), !row.removed) << row.name;
    EXPECT_TRUE(QFileInfo(Path(".dir.00000000.tmp")).isDir());
    EXPECT_TRUE(QFileInfo(Path(".link.00000000.tmp")).isSymLink());
    EXPECT_EQ(RemoveStaleTemporaries(dir.path() + "/none"), 0);
}

// Signals reach the program through its event loop, never inside the handler.
TEST(SessionEndTest, SignalsAndQuitEndTheProgramThroughTheLoop) {
    struct sigaction former {};
    sigaction(SIGHUP, nullptr, &former);
    int saves = 0;
    int ends = 0;
    {
        SessionEnd session([&] { ++saves; }, [&] { ++ends; });
        ASSERT_TRUE(session.Installed());
        for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
            const int before = ends;
            ASSERT_EQ(raise(sig), 0);
            EXPECT_EQ(ends, before) << "no work inside the handler";
            EXPECT_TRUE(QTest::qWaitFor([&] { return ends == before + 1; }, 2000)) << sig;
        }
        // Two signals before the loop runs are one end request.
        raise(SIGTERM);
        raise(SIGTERM);
        QTest::qWait(100);
        EXPECT_EQ(ends, 4);
        // The session manager's die request arrives as a quit event: it ends the program
        // through the exit path and is used up, so the loop goes on.
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        EXPECT_TRUE(QTest::qWaitFor([&] { return ends == 5; }, 2000));
        QTest::qWait(50);
        EXPECT_EQ(saves, 0);
    }
    // Gone: the former action is back.
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, former.sa_handler);
}

}  // namespace
