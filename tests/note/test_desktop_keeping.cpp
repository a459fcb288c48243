// SPDX-License-Identifier: GPL-3.0-or-later
// What keeps the desktop from being lost: the autosave after every kind of change, the
// copy of a damaged state file, the ring of earlier desktops, the user folder of any
// length and the leftovers of killed saves.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>

#include "NoteTestSupport.h"
#include "app/DesktopAutosave.h"
#include "common/ActingAsNobody.h"
#include "common/ZeroDevice.h"
#include "note/StateFile.h"
#include "note/StateHistory.h"
#include "platform/ModalLoop.h"
#include "platform/Profile.h"
#include "platform/SafeSave.h"
#include "res/CommandIds.h"
#include "res/Strings.h"

namespace {

using notetest::NoteTest;

std::string Record(const RECT& r, const std::string& text, int sizeCheckError = 0) {
    NoteRecord note;
    note.rect = r;
    note.text = text;
    std::string bytes;
    AppendNoteRecord(&bytes, note);
    if (sizeCheckError) bytes[20] = static_cast<char>(bytes[20] + sizeCheckError);
    return bytes;
}

std::string Header(std::uint16_t count) {
    return std::string("\0\0\0\0", 4) + std::string{static_cast<char>(count), '\0'};
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Write(const QString& path, const std::string& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void Age(const QString& path, std::time_t seconds) {
    const std::time_t then = std::time(nullptr) - seconds;
    const timespec times[2] = {{then, 0}, {then, 0}};
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// A main frame whose user folder is a folder of the test's own ("ZEL Path", ZELUSER).
class UserFolderFrame : public ::testing::Test {
protected:
    void SetUp() override {
        SetModalServices(&modal);
        SetSoundPlayer(&sounds);
        folder = root.path() + "/user";
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    void TearDown() override {
        if (frame) {
            frame->DestroyAllNotes(true);
            frame.reset();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(WinIniPath());
        SetModalServices(nullptr);
        SetSoundPlayer(nullptr);
    }
    void Start() {
        ASSERT_TRUE(WriteProfileString("ZEL Path", "ZELUSER", folder));
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->Create());
    }
    QString State() const { return folder + "/duduzoz.dsk"; }
    QStringList Files() const {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir root;
    QString folder;
    RecordingSounds sounds;
    ScriptedModalServices modal;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(UserFolderFrame, ADamagedStateFileIsKeptBesideItAndTheMessageNamesTheCopy) {
    const std::string file = Header(3) + Record({10, 10, 250, 220}, "first") +
                             Record({300, 10, 540, 220}, "second", 1) +
                             Record({600, 10, 840, 220}, "third");
    Write(State(), file);
    Start();
    ASSERT_EQ(frame->allNotes.size(), 1);
    EXPECT_EQ(CopyText(frame->allNotes[0]->Edit()), "first");

    const QStringList copies = QDir(folder).entryList({"duduzoz.dsk.damaged-*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(
        QRegularExpression("^duduzoz\\.dsk\\.damaged-\\d{8}-\\d{6}$").match(copies[0]).hasMatch())
        << copies[0].toStdString();
    const QString copy = folder + "/" + copies[0];
    EXPECT_EQ(Read(copy), QByteArray::fromStdString(file));
    ASSERT_EQ(modal.messages().size(), 1);
    EXPECT_EQ(modal.messages()[0].text, LoadString(57374) + " " + KeptAsideNotice(copy));
    EXPECT_TRUE(modal.messages()[0].text.contains(copy));

    // The next save replaces the damaged file; the copy stays as it was.
    frame->SaveDesktopState();
    EXPECT_EQ(ParseStateFile(Read(State()).toStdString()).notes.size(), 1u);
    EXPECT_EQ(Read(copy), QByteArray::fromStdString(file));
}

TEST_F(UserFolderFrame, AStateFileThatCannotBeReadIsMovedAsideNotSavedOver) {
    Start();
    const std::string stored = Header(1) + Record({10, 10, 250, 220}, "keep me");
    Write(State(), stored);
    // The folder lets anybody in and the file lets nobody read it.
    ASSERT_EQ(chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0777), 0);
    ASSERT_EQ(chmod(QFile::encodeName(State()).constData(), 0), 0);
    modal.Clear();
    {
        ActingAsNobody nobody;
        EXPECT_TRUE(frame->stateFile.ReadStateFile(State()));
    }
    const QStringList copies = QDir(folder).entryList({"duduzoz.dsk.damaged-*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    const QString copy = folder + "/" + copies[0];
    EXPECT_FALSE(QFileInfo::exists(State()));
    ASSERT_EQ(chmod(QFile::encodeName(copy).constData(), 0600), 0);
    EXPECT_EQ(Read(copy), QByteArray::fromStdString(stored));
    ASSERT_EQ(modal.messages().size(), 1);
    EXPECT_TRUE(modal.messages()[0].text.contains(copy));

    // The next save makes a new file; the kept one stays as it was.
    frame->SaveDesktopState();
    EXPECT_TRUE(QFileInfo::exists(State()));
    EXPECT_EQ(Read(copy), QByteArray::fromStdString(stored));
}

// The one file of what was kept: its path, or empty when there is none or several.
QString KeptFile(const QString& folder) {
    const QStringList kept =
        QDir(folder).entryList({"duduzoz.dsk.damaged-*"}, QDir::Files | QDir::System | QDir::Dirs |
                                                              QDir::Hidden | QDir::NoDotAndDotDot);
    return kept.size() == 1 ? folder + "/" + kept[0] : QString();
}

ino_t Inode(const QString& path) {
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A file system of 64 KiB of its own, mounted while this lives.
class SmallDisk {
public:
    explicit SmallDisk(const QString& at) : at_(QFile::encodeName(at)) {
        mounted_ = mount("tmpfs", at_.constData(), "tmpfs", 0, "size=64k,mode=0755") == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(at_.constData(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    // Takes every byte left.
    void Fill(const QString& path) {
        const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        while (write(fd, block.data(), 1) > 0) {
        }
        close(fd);
    }

private:
    QByteArray at_;
    bool mounted_ = false;
};

// On a disk that has no room left, the damaged file is kept whole (moved aside, never
// copied), and neither a failed save nor the next good one touches it.
TEST_F(UserFolderFrame, ADamagedStateFileOnAFullDiskIsKeptWhole) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    SmallDisk disk(folder);
    ASSERT_TRUE(disk.Mounted()) << std::strerror(errno);
    // Its third note is good, behind a damaged second one.
    std::string file = Header(3) + Record({10, 10, 250, 220}, std::string(12000, 'a')) +
                       Record({300, 10, 540, 220}, std::string(8000, 'b'), 1);
    file += Record({600, 10, 840, 220}, std::string(30719 - file.size() - 96, 'c'));
    ASSERT_EQ(file.size(), 30719u);
    Write(State(), file);
    const ino_t inode = Inode(State());
    disk.Fill(folder + "/filler");

    Start();
    ASSERT_EQ(frame->allNotes.size(), 1);
    const QString kept = KeptFile(folder);
    ASSERT_FALSE(kept.isEmpty()) << Files().join(' ').toStdString();
    EXPECT_EQ(Inode(kept), inode);  // the file itself, not a copy
    EXPECT_EQ(Read(kept), QByteArray::fromStdString(file));
    ASSERT_EQ(modal.messages().size(), 1);
    EXPECT_EQ(modal.messages()[0].text, LoadString(57374) + " " + KeptAsideNotice(kept));

    // The save finds no room and says so; what was kept stays as it was.
    modal.Clear();
    frame->stateFile.autosave->Flush();
    ASSERT_EQ(modal.messages().size(), 1);
    EXPECT_EQ(modal.messages()[0].text, LoadString(57361));
    EXPECT_EQ(Read(kept), QByteArray::fromStdString(file));

    // With room again the next save writes the desktop beside it.
    QFile::remove(folder + "/filler");
    frame->stateFile.autosave->Flush();
    EXPECT_FALSE(frame->stateFile.autosave->Pending());
    EXPECT_EQ(ParseStateFile(Read(State()).toStdString()).notes.size(), 1u);
    EXPECT_EQ(Read(kept), QByteArray::fromStdString(file));
}

// When the damaged file cannot be moved aside (its folder takes no new names, though the
// file itself may be written), nothing is saved over it until it can be.
TEST_F(UserFolderFrame, ADamagedStateFileThatCannotBeMovedAsideIsNeverSavedOver) {
    Start();
    const std::string file =
        Header(2) + Record({10, 10, 250, 220}, "first") + Record({300, 10, 540, 220}, "bad", 1);
    Write(State(), file);
    ASSERT_EQ(chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(State()).constData(), 0666), 0);
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0555), 0);
    modal.Clear();
    {
        ActingAsNobody nobody;
        EXPECT_TRUE(frame->stateFile.ReadStateFile(State()));
        ASSERT_EQ(modal.messages().size(), 1);
        EXPECT_EQ(modal.messages()[0].text, LoadString(57374) + " " + NotKeptNotice(State()));
        modal.Clear();
        frame->SaveDesktopState();
        ASSERT_EQ(modal.messages().size(), 1);
        EXPECT_EQ(modal.messages()[0].text, LoadString(57361));
        EXPECT_EQ(Read(State()), QByteArray::fromStdString(file));
    }
    // Once it can be moved aside, it is, and the desktop is saved.
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0755), 0);
    modal.Clear();
    frame->SaveDesktopState();
    EXPECT_TRUE(modal.messages().isEmpty());
    const QString kept = KeptFile(folder);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(Read(kept), QByteArray::fromStdString(file));
    EXPECT_EQ(ParseStateFile(Read(State()).toStdString()).notes.size(), 2u);
}

TEST_F(UserFolderFrame, WhatCouldNotBeMovedAsideIsToldOfOnceNotAgainByTheWatch) {
    Start();
    ASSERT_EQ(mkfifo(QFile::encodeName(State()).constData(), 0666), 0);
    ASSERT_EQ(chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0555), 0);
    modal.Clear();
    {
        ActingAsNobody nobody;
        EXPECT_TRUE(frame->stateFile.ReadStateFile(State()));
        frame->stateFile.TakeInOutsideChange();
        QTest::qWait(0);
    }
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(modal.messages().size(), 1);
    EXPECT_TRUE(modal.messages()[0].text.endsWith(NotKeptNotice(State())));
}

// Something that is no plain file in the state file's place is unreadable: it is moved
// aside as it is, never opened, and the start goes on as a first start.
TEST_F(UserFolderFrame, WhatIsNoPlainFileInPlaceOfTheStateFileIsMovedAsideUnread) {
    const struct {
        const char* what;
        std::function<void(const QByteArray&)> make;
        mode_t kind;
    } table[] = {
        {"FIFO", [](const QByteArray& p) { ASSERT_EQ(mkfifo(p.constData(), 0600), 0); }, S_IFIFO},
        {"link to a zero device",
         [&](const QByteArray& p) {
             const QByteArray device = QFile::encodeName(ZeroDevice(root.path()));
             ASSERT_EQ(symlink(device.constData(), p.constData()), 0);
         },
         S_IFLNK},
        {"folder", [](const QByteArray& p) { ASSERT_EQ(mkdir(p.constData(), 0700), 0); }, S_IFDIR},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        row.make(QFile::encodeName(State()));
        modal.Clear();
        Start();
        const QString kept = KeptFile(folder);
        ASSERT_FALSE(kept.isEmpty()) << Files().join(' ').toStdString();
        struct stat st {};
        ASSERT_EQ(lstat(QFile::encodeName(kept).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, row.kind);
        ASSERT_EQ(modal.messages().size(), 1);
        EXPECT_EQ(modal.messages()[0].text,
                  QString("\"%1\" 파일을 읽을 수 없습니다. ").arg(State()) + KeptAsideNotice(kept));
        EXPECT_EQ(frame->allNotes.size(), 1);  // the note of a first start
        frame->SaveDesktopState();
        EXPECT_EQ(ParseStateFile(Read(State()).toStdString()).notes.size(), 1u);
        frame->DestroyAllNotes(true);
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(State());
        if (!QFile::remove(kept)) QDir().rmdir(kept);
    }
}

// A file larger than the format has room for is damaged: its notes load, as the records
// go, the message says so and the file is kept whole without being read to its end.
TEST_F(UserFolderFrame, AStateFileLargerThanTheFormatHoldsIsDamagedAndKeptUnread) {
    const std::string start = Header(1) + Record({10, 10, 250, 220}, "first");
    Write(State(), start);
    // Sparse: it takes no room on the disk.
    ASSERT_EQ(truncate(QFile::encodeName(State()).constData(),
                       static_cast<off_t>(kMaxStateFileBytes + 1)),
              0);
    const ino_t inode = Inode(State());
    Start();
    ASSERT_EQ(frame->allNotes.size(), 1);
    EXPECT_EQ(CopyText(frame->allNotes[0]->Edit()), "first");
    const QString kept = KeptFile(folder);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(Inode(kept), inode);
    EXPECT_EQ(QFileInfo(kept).size(), static_cast<qint64>(kMaxStateFileBytes + 1));
    ASSERT_EQ(modal.messages().size(), 1);
    EXPECT_EQ(modal.messages()[0].text, LoadString(57374) + " " + KeptAsideNotice(kept));

    // One byte less is a file the format can hold: only its notes count, silently.
    EXPECT_EQ(ParseStateFile(start + std::string(20, '\0')).status, StateFileContents::Complete);
}

TEST_F(UserFolderFrame, EveryIncompleteReadIsKeptButOnlyTheMessagesOfThePartSpeak) {
    const std::string two =
        Header(2) + Record({10, 10, 250, 220}, "a") + Record({300, 10, 540, 220}, "b");
    const struct {
        const char* what;
        std::string bytes;
        unsigned message;  // 0: none
    } table[] = {
        {"whole", two, 0},
        {"3 bytes", two.substr(0, 3), 57360},
        {"trailing bytes", two + "xyz", 0},
        {"text cut short", two.substr(0, two.size() - 1), 0},
        {"ends inside a record", two.substr(0, 6 + 96 + 1 + 40), 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        for (const QString& name : Files()) QFile::remove(folder + "/" + name);
        Write(State(), row.bytes);
        modal.Clear();
        Start();
        const QStringList copies = QDir(folder).entryList({"duduzoz.dsk.damaged-*"}, QDir::Files);
        if (row.bytes == two) {
            EXPECT_TRUE(copies.isEmpty());
        } else {
            ASSERT_EQ(copies.size(), 1);
            EXPECT_EQ(Read(folder + "/" + copies[0]), QByteArray::fromStdString(row.bytes));
        }
        if (row.message == 0) {
            EXPECT_TRUE(modal.messages().isEmpty());
        } else {
            ASSERT_EQ(modal.messages().size(), 1);
            EXPECT_EQ(modal.messages()[0].text, FormatString1(57360, State()) + " " +
                                                    KeptAsideNotice(folder + "/" + copies[0]));
        }
        frame->DestroyAllNotes(true);
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(UserFolderFrame, AGoodDesktopAtStartUpJoinsTheRingByteForByte) {
    std::string file =
        Header(2) + Record({10, 10, 250, 220}, "a") + Record({300, 10, 540, 220}, "b");
    file[0] = '\x90';  // the header's fields, which readers skip, are kept too
    file[3] = '\x01';
    file[6 + 62 + 10] = '\x7F';  // and what follows the end of a face name
    Write(State(), file);
    Start();
    ASSERT_EQ(frame->allNotes.size(), 2);
    EXPECT_EQ(Read(State() + ".1"), QByteArray::fromStdString(file));
}

TEST_F(UserFolderFrame, DiscardingAllKeepsTheDesktopBeforeItInTheRing) {
    Start();
    InsertText(frame->allNotes[0]->Edit(), "keep me", -1);
    frame->CreateNote(nullptr, -1);
    modal.QueueAnswer(IDYES);
    frame->OnCommand(ID_DISCARD_ALL);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->allNotes.isEmpty());
    // Taken before the notes went, though nothing had saved them yet.
    const StateFileContents before = ParseStateFile(Read(State() + ".1").toStdString());
    ASSERT_EQ(before.notes.size(), 2u);
    EXPECT_EQ(before.notes[0].text, "keep me");
    EXPECT_FALSE(QFileInfo::exists(State()));  // discarding itself saves nothing
}

TEST_F(UserFolderFrame, AFolderNamedByMoreThan259CharactersIsTheUserFolder) {
    folder = root.path() + "/" + QString(100, u'a') + "/" + QString(100, u'b') + "/" +
             QString(100, u'c');
    ASSERT_GT(folder.size(), 300);
    ASSERT_TRUE(QDir().mkpath(folder));
    // Leftovers of saves killed half-way go; a fresh one (a save under way) stays.
    Write(folder + "/.duduzoz.dsk.k1ll3d00.tmp", "half");
    Age(folder + "/.duduzoz.dsk.k1ll3d00.tmp", 3600);
    Write(folder + "/.duduzoz.env.n0w00000.tmp", "busy");
    Start();
    EXPECT_EQ(frame->userFolder, folder + "/");
    EXPECT_EQ(frame->stateFile.stateFilePath, folder + "/duduzoz.dsk");
    EXPECT_EQ(Files(), QStringList{".duduzoz.env.n0w00000.tmp"});
    ASSERT_TRUE(frame->WriteStateFile(frame->stateFile.stateFilePath));
    EXPECT_TRUE(QFileInfo::exists(folder + "/duduzoz.dsk"));
}

TEST(StateRing, RotatesAtMostHourlyAndOnlyForSomethingNew) {
    QTemporaryDir dir;
    const QString state = dir.filePath("duduzoz.dsk");
    const std::time_t now = std::time(nullptr);
    EXPECT_TRUE(RotateStateRing(state, "v1", now));
    EXPECT_EQ(Read(state + ".1"), "v1");
    EXPECT_FALSE(RotateStateRing(state, "v2", now + 600));  // within the hour
    EXPECT_EQ(Read(state + ".1"), "v1");
    EXPECT_TRUE(RotateStateRing(state, "v2", now + 3600));
    EXPECT_EQ(Read(state + ".1"), "v2");
    EXPECT_EQ(Read(state + ".2"), "v1");
    EXPECT_FALSE(RotateStateRing(state, "v2", now + 3 * 3600));  // the same desktop again
    // Five are kept, newest first.
    for (int v = 3; v <= 8; ++v)
        ASSERT_TRUE(RotateStateRing(state, "v" + std::to_string(v), now + v * 2 * 3600)) << v;
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(Read(state + "." + QString::number(n)), "v" + QByteArray::number(9 - n));
    EXPECT_FALSE(QFileInfo::exists(state + ".6"));
    EXPECT_FALSE(QFileInfo::exists(state));  // the state file itself is never touched
}

TEST(DamagedCopies, NeverReplacedAndOnlyTheNewestFewKept) {
    QTemporaryDir dir;
    const QString state = dir.filePath("duduzoz.dsk");
    const std::time_t now = std::time(nullptr);
    QStringList made;
    for (int i = 0; i < kDamagedCopiesKept + 2; ++i) {
        // The same second each time: the names still differ.
        Write(state, "bad" + std::to_string(i));
        const QString copy = MoveAsideDamaged(state, now);
        ASSERT_FALSE(copy.isEmpty());
        EXPECT_FALSE(made.contains(copy)) << copy.toStdString();
        made.append(copy);
        EXPECT_EQ(Read(copy), "bad" + QByteArray::number(i));
    }
    for (int i = 0; i < made.size(); ++i)
        EXPECT_EQ(QFileInfo::exists(made[i]), i >= 2) << made[i].toStdString();
    EXPECT_FALSE(QFileInfo::exists(state));
    EXPECT_EQ(MoveAsideDamaged(dir.filePath("no/such/folder/duduzoz.dsk"), now), QString());
}

// Every kind of change the state file keeps asks for a save.
class AutosaveHooks : public NoteTest {};

TEST_F(AutosaveHooks, EveryChangeTheStateFileKeepsIsSavedSoon) {
    const struct {
        const char* what;
        std::function<void(CMainFrame*, CNote*)> change;
    } table[] = {
        {"move", [](CMainFrame*, CNote* n) { n->move(n->x() + 7, n->y()); }},
        {"resize", [](CMainFrame*, CNote* n) { n->resize(n->width() + 9, n->height()); }},
        {"fold", [](CMainFrame*, CNote* n) { n->Fold(); }},
        {"unfold", [](CMainFrame*, CNote* n) { n->Unfold(); }},
        {"colour", [](CMainFrame*, CNote* n) { n->ChangeColor((n->colorIndex + 1) % 4); }},
        {"font", [](CMainFrame*, CNote* n) { n->ChooseNoteFont(); }},  // answered below
        {"alarm",
         [](CMainFrame* f, CNote* n) {
             n->alarmTime = 2000000000;
             n->SetAlarmState(AlarmSet);
             f->alarms.AddAlarmNote(n);
         }},
        {"text", [](CMainFrame*, CNote* n) { InsertText(n->Edit(), "x", -1); }},
        {"typing", [](CMainFrame*, CNote* n) { QTest::keyClicks(n->Edit(), "y"); }},
        {"new note", [](CMainFrame* f, CNote*) { f->CreateNote(nullptr, -1); }},
        {"discard", [](CMainFrame* f, CNote*) { f->allNotes.last()->DestroyNote(); }},
    };
    ASSERT_TRUE(frame->stateFile.autosave);
    for (const auto& row : table) {
        LogFont bigger = note->logFont;
        bigger.lfHeight = -20;
        if (std::string(row.what) == "font") modal.QueueFont(bigger, 0x00FF0000);
        frame->stateFile.autosave->Saved();
        ASSERT_FALSE(frame->stateFile.autosave->Pending());
        row.change(frame.get(), note);
        EXPECT_TRUE(frame->stateFile.autosave->Pending()) << row.what;
    }
    // Saving by other means leaves nothing waiting; activation alone changes nothing.
    frame->SaveDesktopState();
    EXPECT_FALSE(frame->stateFile.autosave->Pending());
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(note, &activate);
    EXPECT_FALSE(frame->stateFile.autosave->Pending());
}

// The desktop as another copy of the program, sharing the user folder, wrote it: put in
// place by a rename, as every save and every sync tool does.
void Replace(const QString& path, const std::string& bytes) {
    Write(path + ".elsewhere", bytes);
    ASSERT_EQ(::rename(QFile::encodeName(path + ".elsewhere").constData(),
                       QFile::encodeName(path).constData()),
              0);
}

std::vector<std::string> NoteTexts(const QList<CNote*>& notes) {
    std::vector<std::string> texts;
    for (const CNote* note : notes)
        if (!note->IsDestroyed()) texts.push_back(CopyText(note->Edit()));
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::vector<std::string> FileTexts(const QString& path) {
    std::vector<std::string> texts;
    for (const NoteRecord& r : ParseStateFile(Read(path).toStdString()).notes)
        texts.push_back(r.text);
    std::sort(texts.begin(), texts.end());
    return texts;
}

CNote* NoteWithText(const QList<CNote*>& notes, const std::string& text) {
    for (CNote* note : notes)
        if (CopyText(note->Edit()) == text) return note;
    return nullptr;
}

using Texts = std::vector<std::string>;

TEST_F(UserFolderFrame, AChangeFromElsewhereComesInSilentlyAndWhatChangedHereStays) {
    Write(State(), Header(3) + Record({10, 10, 250, 220}, "one") +
                       Record({300, 10, 540, 220}, "two") + Record({600, 10, 840, 220}, "three"));
    Start();
    ASSERT_EQ(frame->allNotes.size(), 3);
    ASSERT_TRUE(frame->allNotes[1]->Edit()->SetStoredText("two here"));
    sounds.played.clear();

    // Elsewhere "one" was changed, "two" and "three" discarded and "four" made.
    Replace(State(), Header(2) + Record({10, 10, 250, 220}, "one far") +
                         Record({10, 300, 250, 510}, "four"));
    frame->stateFile.TakeInOutsideChange();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(NoteTexts(frame->allNotes), (Texts{"four", "one far", "two here"}));
    EXPECT_TRUE(sounds.played.isEmpty());
    EXPECT_TRUE(modal.messages().isEmpty());
    // The note that came stands where it was stored.
    EXPECT_EQ(NoteWithText(frame->allNotes, "four")->noteRect, (RECT{10, 300, 250, 510}));

    frame->SaveDesktopState();
    EXPECT_EQ(FileTexts(State()), (Texts{"four", "one far", "two here"}));
}

TEST_F(UserFolderFrame, ANoteInUseHereIsNotClosedUnderTheUser) {
    Write(State(), Header(3) + Record({10, 10, 250, 220}, "x") + Record({300, 10, 540, 220}, "y") +
                       Record({600, 10, 840, 220}, "z"));
    Start();
    // A window open on its behalf (the discard question, the alarm dialog) blocks y; a press
    // on the title strip of z, about to move it, is not let go yet.
    BlockInput(frame->allNotes[1], true);
    CNote* held = frame->allNotes[2];
    CNote::lastTitlePress = 0;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 5), held->mapToGlobal(QPointF(100, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(held, &press);
    ASSERT_TRUE(held->IsHeld());
    const RECT place = held->noteRect;

    Replace(State(), Header(1) + Record({10, 10, 250, 220}, "x"));
    frame->stateFile.TakeInOutsideChange();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(NoteTexts(frame->allNotes), (Texts{"x", "y", "z"}));
    EXPECT_EQ(held->noteRect, place);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(100, 5),
                        held->mapToGlobal(QPointF(100, 5)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(held, &release);
    BlockInput(frame->allNotes[1], false);
}

TEST_F(UserFolderFrame, ANoteEditedOnBothSidesIsKeptInBothVersionsBySaveAlone) {
    Write(State(), Header(1) + Record({10, 10, 250, 220}, "plan"));
    Start();
    ASSERT_TRUE(frame->allNotes[0]->Edit()->SetStoredText("plan here"));
    Replace(State(), Header(1) + Record({10, 10, 250, 220}, "plan far"));
    // No watch told of it yet: the save looks first.
    frame->SaveDesktopState();
    EXPECT_EQ(FileTexts(State()), (Texts{"plan far", "plan here"}));
    QTest::qWait(0);
    EXPECT_EQ(NoteTexts(frame->allNotes), (Texts{"plan far", "plan here"}));
}

TEST_F(UserFolderFrame, AReplacementThatCannotBeReadLosesNoNoteHere) {
    const struct {
        const char* what;
        std::string bytes;
        Texts comes;  // what could be read of it and is new
        int messages;
    } cases[] = {
        {"garbage", std::string(200, '\x7f'), {}, 1},
        {"too short", "\1\2", {}, 1},
        {"cut short",
         (Header(2) + Record({10, 300, 250, 510}, "new") + Record({300, 300, 540, 510}, "lost"))
             .substr(0, 6 + 96 + 3 + 50),
         {"new"},
         0},
    };
    Write(State(), Header(2) + Record({10, 10, 250, 220}, "a") + Record({300, 10, 540, 220}, "b"));
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        modal.Clear();
        const QStringList keptBefore = QDir(folder).entryList({"duduzoz.dsk.damaged-*"});
        const Texts before = NoteTexts(frame->allNotes);
        Replace(State(), c.bytes);
        frame->stateFile.TakeInOutsideChange();
        QTest::qWait(0);
        Texts expected = before;
        expected.insert(expected.end(), c.comes.begin(), c.comes.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(NoteTexts(frame->allNotes), expected);
        EXPECT_EQ(modal.messages().size(), c.messages);
        // Kept aside as at start-up, and the desktop saved whole in its place.
        EXPECT_EQ(QDir(folder).entryList({"duduzoz.dsk.damaged-*"}).size(), keptBefore.size() + 1);
        frame->stateFile.autosave->Flush();
        EXPECT_EQ(FileTexts(State()), expected);
    }
}

TEST_F(UserFolderFrame, AFolderThatVanishesClosesNoNoteAndIsSavedToOnceItIsBack) {
    Write(State(), Header(2) + Record({10, 10, 250, 220}, "a") + Record({300, 10, 540, 220}, "b"));
    Start();
    ASSERT_TRUE(QDir(folder).removeRecursively());  // unmounted
    frame->stateFile.TakeInOutsideChange();
    QTest::qWait(0);
    EXPECT_EQ(NoteTexts(frame->allNotes), (Texts{"a", "b"}));
    frame->SaveDesktopState();
    ASSERT_EQ(modal.messages().size(), 1);
    EXPECT_EQ(modal.messages()[0].text, LoadString(57361));

    ASSERT_TRUE(QDir().mkpath(folder));
    frame->SaveDesktopState();
    EXPECT_EQ(FileTexts(State()), (Texts{"a", "b"}));
    // Watched again: a note made elsewhere comes.
    Replace(State(), Header(3) + Record({10, 10, 250, 220}, "a") +
                         Record({300, 10, 540, 220}, "b") + Record({600, 10, 840, 220}, "c"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->allNotes.size() == 3; }, 10000));
}

TEST_F(UserFolderFrame, ALockNeverLetGoIsWaitedForOnceThenTheSaveGoesOnAndSaysSo) {
    Start();
    const int elsewhere = ::open(QFile::encodeName(folder + "/duduzoz.lock").constData(),
                                 O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(elsewhere, 0);
    ASSERT_EQ(::flock(elsewhere, LOCK_EX | LOCK_NB), 0);
    frame->CreateNote(nullptr, 0);
    frame->SaveDesktopState();
    frame->SaveDesktopState();
    EXPECT_EQ(ParseStateFile(Read(State()).toStdString()).notes.size(), 2u);
    QTest::qWait(0);
    ASSERT_EQ(modal.messages().size(), 1);
    EXPECT_EQ(modal.messages()[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    ::close(elsewhere);
}

TEST_F(UserFolderFrame, ASyncToolsConflictCopyLeftBeforeStartUpIsTakenInAndKept) {
    Write(State(), Header(1) + Record({10, 10, 250, 220}, "mine"));
    const std::string copy =
        Header(2) + Record({10, 10, 250, 220}, "mine") + Record({300, 10, 540, 220}, "theirs");
    const QString copyPath = folder + "/duduzoz (conflicted copy 2027-01-04 081500).dsk";
    Write(copyPath, copy);
    Start();
    EXPECT_EQ(NoteTexts(frame->allNotes), (Texts{"mine", "theirs"}));
    EXPECT_FALSE(QFile::exists(copyPath));
    const QStringList kept = QDir(folder).entryList({"duduzoz.dsk.merged-*"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(Read(folder + "/" + kept[0]), QByteArray::fromStdString(copy));
}

}  // namespace
