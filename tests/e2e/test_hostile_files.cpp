// SPDX-License-Identifier: GPL-3.0-or-later
// The real program against what a hostile or broken folder holds in place of its files: a
// FIFO, a link to a device, a state file larger than any desktop.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>

#include "DesktopSession.h"
#include "ProgramWindows.h"
#include "common/ZeroDevice.h"
#include "note/StateFile.h"
#include "settings/NoteSettings.h"

namespace {

using namespace e2e;

const QString kTitle = QString::fromUtf8("솔마루 쪽지");
const QString kManagerTitle = QString::fromUtf8("쪽지 관리하기");

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(QDir().mkpath(session.UserFolder()));
        ASSERT_TRUE(QDir().mkpath(session.ConfigHome() + "/duduzoz"));
    }
    // The message boxes the program shows (captioned with its title).
    std::vector<WindowInfo> Boxes(const Program& p) const {
        return TitledWindows(session, p, kTitle);
    }
    // What was moved aside in the user folder: "duduzoz.dsk.damaged-*".
    QStringList Kept() const {
        return QDir(session.UserFolder())
            .entryList({"duduzoz.dsk.damaged-*"}, QDir::Files | QDir::System | QDir::Hidden);
    }
    // The peak of the program's resident memory, in bytes (0 when it cannot be told).
    static qint64 PeakMemory(const Program& p) {
        QFile status(QStringLiteral("/proc/%1/status").arg(p.Pid()));
        if (!status.open(QIODevice::ReadOnly)) return 0;
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(status.readAll());
        return m.hasMatch() ? m.captured(1).toLongLong() * 1024 : 0;
    }
    // Ends the program through the exit command, as a user would.
    void Exit(Program& p) {
        ASSERT_TRUE(session.SendCommand(32779));
        EXPECT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
    }

    DesktopSession session;
};

// Each of the files the program reads, made a FIFO that nobody writes to (which a plain
// open would wait on for ever), or a link to a device that never ends: the program starts,
// tells what it tells of a file it cannot read, and takes commands.
TEST_F(HostileFiles, NothingInPlaceOfAFileHoldsTheProgramUp) {
    const auto fifo = [](const QString& path) {
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    };
    const QString device = ZeroDevice(session.Root());
    const auto zero = [&](const QString& path) {
        return symlink(QFile::encodeName(device).constData(),
                       QFile::encodeName(path).constData()) == 0;
    };
    const QString user = session.UserFolder();
    const struct {
        const char* what;
        QString path;
        std::function<bool(const QString&)> make;
        // The state file's stand-in gets a message that it cannot be read and is moved
        // aside as it is (of this kind); of the others nothing is said, as of a missing one.
        mode_t keptKind;
    } table[] = {
        {"duduzoz.dsk a FIFO", user + "/duduzoz.dsk", fifo, S_IFIFO},
        {"duduzoz.dsk a link to /dev/zero", user + "/duduzoz.dsk", zero, S_IFLNK},
        {"duduzoz.env a FIFO", user + "/duduzoz.env", fifo, 0},
        {"duduzoz.env a link to /dev/zero", user + "/duduzoz.env", zero, 0},
        {"duduzoz.uip a FIFO", user + "/duduzoz.uip", fifo, 0},
        {"win.ini a FIFO", session.ConfigHome() + "/duduzoz/win.ini", fifo, 0},
        {"ZUVEVEVE.INI a FIFO", user + "/ZUVEVEVE.INI", fifo, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        for (const QString& name : QDir(user).entryList(QDir::Files | QDir::System))
            QFile::remove(user + "/" + name);
        QFile::remove(session.ConfigHome() + "/duduzoz/win.ini");
        ASSERT_TRUE(row.make(row.path));

        Program& p = session.StartProgram();
        if (row.keptKind) {
            ASSERT_TRUE(session.WaitUntil([&] { return Boxes(p).size() == 1; }, 20000))
                << p.Stderr().constData();
            ASSERT_TRUE(WaitForFocus(session, Boxes(p).front().id));
            ASSERT_TRUE(session.KeyPress("Return"));
        }
        ASSERT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
        // A first start's note; the address book and the profile were read as missing.
        ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 1; }));
        EXPECT_TRUE(Boxes(p).empty());
        EXPECT_EQ(NoteWindows(session, p).front().geometry, QRect(784, 0, 240, 210));
        // The manager reads its place from ZUVEVEVE.INI when it opens, and writes it when
        // it closes.
        ASSERT_TRUE(session.SendCommand(32867));
        WindowInfo manager;
        ASSERT_TRUE(session.WaitUntil(
            [&] { return (manager = TitledWindow(session, p, kManagerTitle)).id != 0; }));
        ASSERT_TRUE(WaitForFocus(session, manager.id));
        ASSERT_TRUE(session.KeyPress("Escape"));
        ASSERT_TRUE(session.WaitUntil([&] { return !TitledWindow(session, p, kManagerTitle).id; }));
        ASSERT_TRUE(session.SendCommand(32866));
        EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 2; }));
        ASSERT_NO_FATAL_FAILURE(Exit(p));

        // The state file's stand-in is kept as it was; the desktop is saved beside it.
        const QStringList kept = Kept();
        ASSERT_EQ(kept.size(), row.keptKind ? 1 : 0) << kept.join(' ').toStdString();
        if (row.keptKind) {
            struct stat st {};
            ASSERT_EQ(lstat(QFile::encodeName(user + "/" + kept[0]).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & S_IFMT, row.keptKind);
        }
        QFile state(user + "/duduzoz.dsk");
        ASSERT_TRUE(state.open(QIODevice::ReadOnly));
        EXPECT_EQ(ParseStateFile(state.readAll().toStdString()).notes.size(), 2u);
    }
}

// A state file larger than 65,535 notes of 65,535 bytes could fill is damaged. The notes
// it begins with come back, the message says where the file went, and the file is
// neither read to its end nor copied.
TEST_F(HostileFiles, AStateFileLargerThanAnyDesktopIsDamagedAndNeverHeld) {
    NoteSettings defaults;
    defaults.SetDefaults(96, "user");
    NoteRecord note;
    note.rect = RECT{100, 100, 340, 310};
    note.font = defaults.defaultFont;
    note.text = "first";
    const QString path = session.UserFolder() + "/duduzoz.dsk";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = SerializeStateFile(0, 0, {note});
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    // Sparse, past the format's bound: it takes no room on the disk.
    const qint64 size = static_cast<qint64>(kMaxStateFileBytes) + 1;
    ASSERT_EQ(truncate(QFile::encodeName(path).constData(), size), 0);

    Program& p = session.StartProgram();
    ASSERT_TRUE(session.WaitUntil([&] { return Boxes(p).size() == 1; }, 20000))
        << p.Stderr().constData();
    // Reading all of it would have taken as much memory as the file is large.
    const qint64 peak = PeakMemory(p);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, size / 4);
    ASSERT_TRUE(WaitForFocus(session, Boxes(p).front().id));
    ASSERT_TRUE(session.KeyPress("Return"));
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 1; }));
    EXPECT_EQ(NoteWindows(session, p).front().geometry, QRect(100, 100, 240, 210));

    const QStringList kept = Kept();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(QFileInfo(session.UserFolder() + "/" + kept[0]).size(), size);
    ASSERT_NO_FATAL_FAILURE(Exit(p));
    QFile state(path);
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    const StateFileContents saved = ParseStateFile(state.readAll().toStdString());
    ASSERT_EQ(saved.notes.size(), 1u);
    EXPECT_EQ(saved.notes[0].text, "first");
    EXPECT_EQ(QFileInfo(session.UserFolder() + "/" + kept[0]).size(), size);
}

}  // namespace
