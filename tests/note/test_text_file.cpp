// SPDX-License-Identifier: GPL-3.0-or-later
// Text files in and out of a note: byte for byte in CP949, appended after the note's
// text, bounded in size, and refused with the right message when they cannot be.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "NoteTestSupport.h"
#include "common/ActingAsNobody.h"
#include "note/TextFile.h"
#include "platform/Cp949.h"
#include "res/CommandIds.h"
#include "res/Strings.h"

namespace {

using notetest::NoteTest;

// Moves text between files and a note, and checks the bytes that arrive, the note's modified mark
// and the message shown. The TextFile fixture gives each test its own folder and CP949 access to
// the note's text, and Messages turns recorded boxes back into string ids. The earlier tests call
// LoadTextFile and SaveTextFile directly. The later ones go through the note's commands, for which
// the chooser's answer must be queued beforehand. The last test swaps in DiscardingChooser to end
// the note while its chooser is up.
std::string Cp(const char* utf8) {
    return ToCp949(QString::fromUtf8(utf8), true);
}

class TextFile : public NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Open to everyone, so that acting as nobody still reaches the files in it.
        ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    }
    QString Path(const QString& name) const { return dir.path() + "/" + name; }
    // Opening for writing only also empties an existing file. The file is closed when f leaves
    // scope, so the caller can load the returned path at once.
    QString Write(const QString& name, const std::string& bytes) {
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return Path(name);
    }
    static std::string Read(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        return f.readAll().toStdString();
    }
    std::string Text() const { return CopyText(note->edit); }
    // The mark is cleared after the text is set, so a later modified of 1 can only come from the
    // step under test.
    void SetText(const std::string& cp949) {
        note->edit->setPlainText(FromCp949(cp949, true));
        note->modified = 0;
    }
    // The message ids shown since the last call, in order.
    std::vector<unsigned> Messages() {
        std::vector<unsigned> ids;
        for (const auto& asked : modal.messages()) {
            // A box is recognised by its whole text, so one outside these five ids adds nothing to
            // the list; its icon is checked all the same.
            for (unsigned id : {57377u, 57382u, 57383u, 57384u, 57385u})
                if (asked.text == LoadString(id)) ids.push_back(id);
            EXPECT_EQ(asked.type & MB_ICONMASK, MB_ICONSTOP) << asked.text.toStdString();
        }
        modal.Clear();
        return ids;
    }

    QTemporaryDir dir;
};

TEST_F(TextFile, TenThousandBytesLoadAndOneMoreIsRefused) {
    SetText("ab");
    // The limit of 10,000 counts the file's bytes alone: with "ab" already there the note ends up
    // with 10,002.
    EXPECT_TRUE(LoadTextFile(note, Write("exact.txt", std::string(10000, 'x'))));
    EXPECT_EQ(Text(), "ab" + std::string(10000, 'x'));
    EXPECT_EQ(note->modified, 1);
    EXPECT_TRUE(Messages().empty());

    SetText("ab");
    EXPECT_FALSE(LoadTextFile(note, Write("over.txt", std::string(10001, 'x'))));
    EXPECT_EQ(Messages(), std::vector<unsigned>{57382});
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(note->modified, 0);
}

TEST_F(TextFile, LoadingAppendsUpToTheFirstZeroByteWithLineBreaksAsTheNoteKeepsThem) {
    // The zero-byte case needs its explicit length of 7, or the string would end before the zero.
    // In the CP949 case each of the two undecodable bytes gives its own "?", so four bytes stay
    // four.
    const struct {
        const char* what;
        std::string note, file, after;
    } cases[] = {
        {"appended directly after the text", Cp("장보기"), Cp("우유\r\n빵"),
         Cp("장보기우유\r\n빵")},
        {"a zero byte ends the text", "abc", std::string("def\0ghi", 7), "abcdef"},
        {"lone CR and LF become CR LF", "", "a\nb\rc\r\n", "a\r\nb\r\nc\r\n"},
        {"bytes that are no CP949 show as ?", "", "x\xa2\xe8y", "x??y"},
        {"an empty file adds nothing", "abc", "", "abc"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetText(c.note);
        EXPECT_TRUE(LoadTextFile(note, Write(QString("f%1.txt").arg(n++), c.file)));
        EXPECT_EQ(Text(), c.after);
        // Even an empty file marks the note as modified, though the text stays the same.
        EXPECT_EQ(note->modified, 1);
        EXPECT_TRUE(Messages().empty());
    }
}

TEST_F(TextFile, SavingWritesTheBytesAndLoadingThemBackDoublesTheNote) {
    const std::string text = Cp("첫째 줄 한글\r\n\tsecond line\r\n셋째");
    SetText(text);
    const QString path = Path("note.txt");
    EXPECT_TRUE(SaveTextFile(note, path));
    EXPECT_EQ(Read(path), text);   // no zero, no byte-order mark, CR LF kept
    EXPECT_EQ(note->modified, 0);  // saving marks nothing

    // Over an old, longer file; the note stays marked as it was.
    note->modified = 1;
    // The old file is longer than the new text, so any bytes not cut off would show up in the
    // comparison.
    Write("old.txt", std::string(5000, 'o'));
    EXPECT_TRUE(SaveTextFile(note, Path("old.txt")));
    EXPECT_EQ(Read(Path("old.txt")), text);
    EXPECT_EQ(note->modified, 1);

    // Loading adds no break between old and new text, so the last line of the note and the first
    // line of the file become one line.
    EXPECT_TRUE(LoadTextFile(note, path));
    EXPECT_EQ(Text(), text + text);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TextFile, WhatCannotBeReadLeavesTheNoteAsItWas) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const QString locked = Write("locked.txt", "secret");
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0), 0);
    ASSERT_TRUE(QFile::link(Path("gone.txt"), Path("broken.txt")));
    // Opening a FIFO for reading blocks until a writer comes, and none ever does here. The link to
    // it checks that the kind of file is judged by the target.
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("fifo")).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(Path("fifo"), Path("fifo-link.txt")));

    const struct {
        const char* what;
        QString path;
        unsigned message;
    } cases[] = {
        {"a folder", Path("folder"), 57383},
        {"no permission", locked, 57383},
        {"a broken link", Path("broken.txt"), 57383},
        {"a missing file", Path("gone.txt"), 57383},
        {"a FIFO, never opened: nothing hangs", Path("fifo"), 57383},
        {"a link to a FIFO", Path("fifo-link.txt"), 57383},
        {"a device", "/dev/zero", 57383},
        {"a huge file", Write("huge.txt", std::string(1 << 20, 'h')), 57382},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetText("keep");
        {
            // Root may read a file whatever its mode, so the row without permission depends on the
            // load running as nobody. The inner scope keeps this to the load itself.
            ActingAsNobody nobody;
            EXPECT_FALSE(LoadTextFile(note, c.path));
        }
        EXPECT_EQ(Messages(), std::vector<unsigned>{c.message});
        EXPECT_EQ(Text(), "keep");
        EXPECT_EQ(note->modified, 0);
    }
}

TEST_F(TextFile, AResultPastTheNoteLimitIsRefusedAndNotMarked) {
    SetText(std::string(60000, 'n'));
    // 5,000 lone line feeds grow into 10,000 bytes of CR LF: 70,000 in all.
    std::string file(5000, '\n');
    // The file's 5,000 bytes are within the 10,000 allowed for a file, so it is the grown result
    // that is refused, with 57384 instead of 57382.
    EXPECT_FALSE(LoadTextFile(note, Write("lf.txt", file)));
    EXPECT_EQ(Messages(), std::vector<unsigned>{57384});
    EXPECT_EQ(Text(), std::string(60000, 'n'));
    EXPECT_EQ(note->modified, 0);

    // Up to the limit exactly, it goes in.
    EXPECT_TRUE(LoadTextFile(note, Write("fits.txt", std::string(5535, 'f'))));
    // 60,000 + 5,535 = 65,535. The sum also shows that the refused load before it left nothing
    // behind.
    EXPECT_EQ(Text().size(), 65535u);
}

TEST_F(TextFile, ASaveThatCannotBeMadeSaysSoAndLeavesNoFile) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("readonly"));
    ASSERT_EQ(chmod(QFile::encodeName(Path("readonly")).constData(), 0555), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("fifo")).constData(), 0644), 0);
    SetText(Cp("내용"));
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"a folder without write permission", Path("readonly/note.txt")},
        {"a name that is a folder", Path("folder")},
        {"a FIFO is not replaced", Path("fifo")},
        {"a folder that is not there", Path("nowhere/note.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            ActingAsNobody nobody;
            EXPECT_FALSE(SaveTextFile(note, c.path));
        }
        EXPECT_EQ(Messages(), std::vector<unsigned>{57385});
    }
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would be
    // found.
    EXPECT_TRUE(QDir(Path("readonly"))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
    EXPECT_TRUE(QFileInfo(Path("folder")).isDir());
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(Path("fifo")).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(TextFile, TheCommandsChooseTheFileFromTheNotesWorkFolder) {
    note->workFolder = dir.path();
    SetText(Cp("메모"));
    modal.QueueFile(Path("saved"));  // the chooser adds the extension
    note->OnCommand(ID_SAVE_TEXT);
    ASSERT_EQ(modal.fileRequests().size(), 1);
    const FileChooserRequest save = modal.fileRequests().first();
    EXPECT_FALSE(save.open);
    EXPECT_EQ(save.title, "저장하기");
    EXPECT_EQ(save.filter, LoadString(57386));
    EXPECT_EQ(save.defaultExtension, "TXT");
    EXPECT_EQ(save.initialFolder, dir.path());
    // The queued name had no extension, and the file is looked up with a lower-case one although
    // the request says "TXT".
    EXPECT_EQ(Read(Path("saved.txt")), Cp("메모"));
    modal.Clear();

    modal.QueueFile(Path("saved.txt"));
    note->OnCommand(ID_LOAD_TEXT);
    ASSERT_EQ(modal.fileRequests().size(), 1);
    const FileChooserRequest load = modal.fileRequests().first();
    EXPECT_TRUE(load.open);
    EXPECT_EQ(load.title, "불러오기");
    EXPECT_EQ(load.filter, LoadString(57386));
    EXPECT_EQ(load.defaultExtension, "TXT");
    EXPECT_EQ(load.initialFolder, dir.path());
    EXPECT_EQ(Text(), Cp("메모메모"));
    EXPECT_EQ(note->modified, 1);
    modal.Clear();

    // Cancel changes nothing.
    note->modified = 0;
    // With no file queued, the chooser answers as if cancelled.
    note->OnCommand(ID_LOAD_TEXT);
    note->OnCommand(ID_SAVE_TEXT);
    EXPECT_EQ(modal.fileRequests().size(), 2);
    EXPECT_EQ(Text(), Cp("메모메모"));
    EXPECT_EQ(note->modified, 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TextFile, WithoutAWorkFolderTheChoosersStartAtHome) {
    note->OnCommand(ID_SAVE_TEXT);
    ASSERT_EQ(modal.fileRequests().size(), 1);
    // Compared as QDir, so two spellings of the same folder count as equal.
    EXPECT_EQ(QDir(modal.fileRequests().first().initialFolder), QDir(HomeFolder()));
}

TEST_F(TextFile, ANoteHoldingMoreThanTenThousandBytesOpensNoChooser) {
    // This limit is on the text already in the note and belongs to the command: LoadTextFile
    // itself accepts a note of 60,000 bytes above. At exactly 10,000 the command goes ahead, and
    // the one-byte file brings the note to 10,001.
    SetText(std::string(10001, 'x'));
    modal.QueueFile(Write("small.txt", "y"));
    note->OnCommand(ID_LOAD_TEXT);
    EXPECT_EQ(Messages(), std::vector<unsigned>{57377});
    EXPECT_TRUE(modal.fileRequests().isEmpty());
    EXPECT_EQ(Text().size(), 10001u);

    SetText(std::string(10000, 'x'));
    modal.QueueFile(Path("small.txt"));
    note->OnCommand(ID_LOAD_TEXT);
    EXPECT_EQ(Text().size(), 10001u);
}

// A chooser during which the note goes: the file is not loaded into anything.
class DiscardingChooser : public notetest::WatchingServices {
public:
    bool ChooseFileName(QWidget* owner, const FileChooserRequest& request, QString* path) override {
        // Runs before the base class answers, so a path still comes back to a command whose note
        // is already gone.
        if (whileChoosing) whileChoosing();
        return WatchingServices::ChooseFileName(owner, request, path);
    }
    std::function<void()> whileChoosing;
};

TEST_F(TextFile, ANoteEndedWhileTheChooserIsUpIsLeftAlone) {
    DiscardingChooser chooser;
    SetModalServices(&chooser);
    const QString path = Write("in.txt", "text");
    for (UINT command : {ID_LOAD_TEXT, ID_SAVE_TEXT}) {
        CNote* doomed = frame->CreateNote(nullptr, 0);
        ASSERT_NE(doomed, nullptr);
        chooser.QueueFile(command == ID_LOAD_TEXT ? path : Path("out.txt"));
        // Captures doomed by reference, which lives for one round of the loop, so the callback is
        // set anew for each command.
        chooser.whileChoosing = [&] {
            doomed->DestroyNote();
            // As a nested loop would: the note is really gone before the chooser returns.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        doomed->OnCommand(command);
    }
    EXPECT_FALSE(QFile::exists(Path("out.txt")));
    // The global must point away from chooser before it goes out of scope, because the tear-down
    // still runs after the test body.
    SetModalServices(&modal);
}

}  // namespace
