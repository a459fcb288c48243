// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file "duduzoz.env": its bytes, what the reader refuses, files written by
// the Windows program, and the main frame reading and writing it.

#include <gtest/gtest.h>
#include <stdio.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "app/MainFrame.h"
#include "common/RecordingSounds.h"
#include "platform/Cp949.h"
#include "platform/LogFont.h"
#include "platform/Sound.h"
#include "platform/SystemInfo.h"
#include "settings/SettingsFile.h"

namespace {

// Little-endian pieces for files assembled by hand.
std::string Le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}
std::string Str(const std::string& text) {
    return Le32(text.size() + 1) + text + '\0';
}
std::uint32_t At32(const std::string& b, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[offset + i]);
    return v;
}

const std::string kGulim = "\xB1\xBC\xB8\xB2";
const std::string kAlarmWav = "C:\\WINDOWS\\MEDIA\\\xBE\xCB\xB6\xF7.wav";     // 알람.wav
const std::string kHong = "\xC8\xAB\xB1\xE6\xB5\xBF";                         // 홍길동
const std::string kWinAddress = "C:\\\xBC\xD6\xB8\xB6\xB7\xE7\\duduzoz.uip";  // C:\솔마루\...

// The 60 bytes of a bold italic 12-point 굴림 as the Windows program stores it: the
// bytes after the face name's zero are whatever the record held.
std::string WindowsFont() {
    std::string f = Le32(static_cast<std::uint32_t>(-16)) + Le32(0) + Le32(0) + Le32(0) +
                    Le32(700) + std::string("\x01\x00\x00\x81\x03\x02\x01\x31", 8);
    std::string face = kGulim + '\0';
    face.resize(32, '\xCC');
    return f + face;
}

// A settings file written on Windows, field by field as the file table lays it out.
std::string WindowsSettingsFile(std::int32_t snooze, const std::string& userName,
                                std::int32_t width, std::int32_t height,
                                const std::string& address = kWinAddress) {
    return Le32(2) + Le32(0) + Le32(0x00FF0000) + Le32(0x00FF0000) + Le32(1) + Le32(snooze) +
           Le32(0) + WindowsFont() + Str(kAlarmWav) + Str("zoop.wav") + Str("") + Str(userName) +
           Str(address) + Le32(width) + Le32(height) + Le32(0) + Le32(1);
}

NoteSettings Defaults() {
    NoteSettings s;
    s.SetDefaults(96, "login");
    return s;
}

TEST(SettingsFile, DefaultsAt96DpiAreLaidOutAsTheFileTableSays) {
    const std::string b = SerializeSettings(Defaults(), "/home/u/duduzoz.uip");
    EXPECT_EQ(At32(b, 0), 0u);                               // fixedColor
    EXPECT_EQ(At32(b, 4), 1u);                               // rotateColors
    EXPECT_EQ(At32(b, 20), 3u);                              // snoozeAmount
    EXPECT_EQ(At32(b, 24), 1u);                              // soundsOn
    EXPECT_EQ(static_cast<std::int32_t>(At32(b, 28)), -12);  // lfHeight
    EXPECT_EQ(static_cast<unsigned char>(b[28 + 23]), 129);  // lfCharSet
    EXPECT_EQ(b.substr(56, 5), kGulim + '\0');
    EXPECT_EQ(b.substr(88, 16), Le32(12) + std::string("bigring.wav", 12));
    const std::string tail = Str("zoop.wav") + Str("whiz.wav") + Str("login") +
                             Str("/home/u/duduzoz.uip") + Le32(240) + Le32(210) + Le32(1) + Le32(0);
    EXPECT_EQ(b.substr(104), tail);
}

TEST(SettingsFile, AWindowsFileLoadsAndIsWrittenBackAsRead) {
    const std::string file = WindowsSettingsFile(7, kHong, 300, 250);
    NoteSettings s = Defaults();
    ASSERT_TRUE(ParseSettings(file, &s, "login"));
    EXPECT_EQ(s.fixedColor, 2);
    EXPECT_EQ(s.rotateColors, 0);
    EXPECT_EQ(s.textColor, 0x00FF0000u);
    EXPECT_EQ(s.skipAlarmDiscardConfirm, 1);
    EXPECT_EQ(s.snoozeAmount, 3);  // not read back
    EXPECT_EQ(s.soundsOn, 0);
    EXPECT_EQ(s.defaultFont.lfHeight, -16);
    EXPECT_EQ(s.defaultFont.lfWeight, 700);
    EXPECT_EQ(s.defaultFont.lfItalic, 1);
    EXPECT_EQ(FromCp949(s.defaultFont.FaceBytes()), QStringLiteral("굴림"));
    EXPECT_EQ(FromCp949(s.alarmSound), QStringLiteral("C:\\WINDOWS\\MEDIA\\알람.wav"));
    EXPECT_EQ(s.newNoteSound, "zoop.wav");
    EXPECT_EQ(s.discardSound, "");
    EXPECT_EQ(FromCp949(s.userName), QStringLiteral("홍길동"));
    EXPECT_EQ(s.noteWidth, 300);
    EXPECT_EQ(s.noteHeight, 250);
    EXPECT_EQ(s.notesShown, 0);
    EXPECT_EQ(s.managerByDefault, 1);

    // Back out: the same bytes but the snooze amount and the address file path of now.
    const std::string ours = "/home/u/.local/share/duduzoz/duduzoz.uip";
    std::string expected = WindowsSettingsFile(3, kHong, 300, 250, ours);
    EXPECT_EQ(SerializeSettings(s, ours), expected);
}

TEST(SettingsFile, NameAndSizeRules) {
    struct Case {
        const char* what;
        std::string storedName;
        std::int32_t width, height;
        std::string name;
        std::int32_t wantWidth, wantHeight;
    };
    const Case cases[] = {
        {"a name with a space", "Hong Gil", 300, 250, "login", 300, 250},
        {"an empty name", "", 300, 250, "login", 300, 250},
        {"a Korean name", kHong, 300, 250, kHong, 300, 250},
        {"90 x 300", kHong, 90, 300, kHong, 240, 210},
        {"600 x 100", kHong, 600, 100, kHong, 600, 100},
        {"100 x 601", kHong, 100, 601, kHong, 240, 210},
        {"negative", kHong, -300, 200, kHong, 240, 210},
    };
    for (const Case& c : cases) {
        NoteSettings s = Defaults();
        ASSERT_TRUE(
            ParseSettings(WindowsSettingsFile(99, c.storedName, c.width, c.height), &s, "login"))
            << c.what;
        EXPECT_EQ(s.userName, c.name) << c.what;
        EXPECT_EQ(s.noteWidth, c.wantWidth) << c.what;
        EXPECT_EQ(s.noteHeight, c.wantHeight) << c.what;
        EXPECT_EQ(s.snoozeAmount, 3) << c.what;
    }
}

TEST(SettingsFile, FilesThatEndEarlyOrOverflowABufferAreRefusedWhole) {
    const NoteSettings before = Defaults();
    const std::string good = WindowsSettingsFile(3, kHong, 300, 250);
    for (std::size_t length = 0; length < good.size(); ++length) {
        NoteSettings s = before;
        EXPECT_FALSE(ParseSettings(good.substr(0, length), &s, "login")) << length;
        EXPECT_EQ(SerializeSettings(s, ""), SerializeSettings(before, "")) << length;
    }
    // Counts at and beyond the buffers (512 for the first four strings, 260 for the fifth).
    const std::string head = good.substr(0, 88);
    const std::string rest = Str("b") + Str("c") + Str("d");
    const std::string sizes = Le32(300) + Le32(250) + Le32(1) + Le32(0);
    auto file = [&](std::size_t first, std::size_t fifth) {
        return head + Le32(first) + std::string(first, 'a') + rest + Le32(fifth) +
               std::string(fifth, 'p') + sizes;
    };
    NoteSettings s = before;
    EXPECT_TRUE(ParseSettings(file(512, 260), &s, "login"));
    EXPECT_EQ(s.alarmSound, std::string(512, 'a'));  // no zero: the whole buffer
    EXPECT_FALSE(ParseSettings(file(513, 260), &s, "login"));
    EXPECT_FALSE(ParseSettings(file(512, 261), &s, "login"));
    EXPECT_FALSE(ParseSettings(head + Le32(0xFFFFFFFF) + "x", &s, "login"));
    // A zero count is an empty text.
    EXPECT_TRUE(ParseSettings(file(0, 0), &s, "login"));
    EXPECT_EQ(s.alarmSound, "");
}

TEST(SettingsFile, TooLongTextsAreWrittenSoThatTheReaderTakesThem) {
    NoteSettings s = Defaults();
    // 300 two-byte characters (600 bytes) and a 301-byte path (the fifth buffer is 260).
    std::string longName;
    for (int i = 0; i < 300; ++i) longName += kGulim.substr(0, 2);
    s.alarmSound = "x" + longName;
    const std::string longPath(301, 'p');
    const std::string bytes = SerializeSettings(s, longPath);
    NoteSettings back = Defaults();
    ASSERT_TRUE(ParseSettings(bytes, &back, "login"));
    // 511 bytes and the zero: "x" and 255 whole characters.
    EXPECT_EQ(back.alarmSound, s.alarmSound.substr(0, 511));
    EXPECT_EQ(back.newNoteSound, "zoop.wav");
    EXPECT_EQ(back.noteWidth, 240);
}

TEST(SettingsFile, RandomBytesNeverCrashTheReader) {
    std::mt19937 random(4);
    const std::string good = WindowsSettingsFile(3, kHong, 300, 250);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = good.substr(0, random() % (good.size() + 1));
        for (int flips = random() % 6; flips > 0 && !bytes.empty(); --flips)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        NoteSettings s = Defaults();
        if (ParseSettings(bytes, &s, "login")) {
            EXPECT_GE(s.noteWidth, 100);
            EXPECT_LE(s.noteWidth, 600);
        }
    }
}

// Another copy of the program, sharing the user folder, wrote the file: put in place by a
// rename, as every save does.
void ReplaceFile(const QString& path, const std::string& bytes) {
    QFile f(path + ".new");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    f.close();
    ASSERT_EQ(
        ::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()),
        0);
}

std::string FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

TEST(SettingsFile, AChangeFromElsewhereIsTakenInUnlessTheSettingsChangedHereThenItIsKept) {
    QTemporaryDir dir;
    SettingsFile file;
    file.settingsFilePath = dir.filePath("duduzoz.env");
    ReplaceFile(file.settingsFilePath, WindowsSettingsFile(3, kHong, 300, 250));
    NoteSettings s = Defaults();
    ASSERT_TRUE(file.ReadSettings(file.settingsFilePath, &s));
    s.notesShown = 1;  // shown here, whatever the file says
    EXPECT_EQ(file.TakeInOutsideChange(&s), SettingsFile::Outside::Nothing);

    // Nothing changed here: what came is taken, but whether the notes are shown.
    ReplaceFile(file.settingsFilePath, WindowsSettingsFile(3, kHong, 310, 250));
    EXPECT_EQ(file.TakeInOutsideChange(&s), SettingsFile::Outside::Read);
    EXPECT_EQ(s.noteWidth, 310);
    EXPECT_EQ(s.notesShown, 1);
    // The program's own write is no change from elsewhere.
    ASSERT_TRUE(file.WriteSettings(s, ""));
    EXPECT_EQ(file.TakeInOutsideChange(&s), SettingsFile::Outside::Nothing);

    // Changed here: the settings here stay and what came is kept beside the file.
    s.noteWidth = 350;
    const std::string came = WindowsSettingsFile(3, kHong, 320, 250);
    ReplaceFile(file.settingsFilePath, came);
    EXPECT_EQ(file.TakeInOutsideChange(&s), SettingsFile::Outside::Kept);
    EXPECT_EQ(s.noteWidth, 350);
    const QStringList kept = QDir(dir.path()).entryList({"duduzoz.env.outside-*"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(FileBytes(dir.filePath(kept[0])), came);
    ASSERT_TRUE(file.WriteSettings(s, ""));
    EXPECT_EQ(FileBytes(file.settingsFilePath), SerializeSettings(s, ""));

    // A change that comes just before a write with nothing changed here stays as it came;
    // one with a change here is kept as a copy first.
    const std::string first = WindowsSettingsFile(3, kHong, 330, 250);
    ReplaceFile(file.settingsFilePath, first);
    ASSERT_TRUE(file.WriteSettings(s, ""));
    EXPECT_EQ(FileBytes(file.settingsFilePath), first);
    s.noteWidth = 360;
    const std::string second = WindowsSettingsFile(3, kHong, 340, 250);
    ReplaceFile(file.settingsFilePath, second);
    ASSERT_TRUE(file.WriteSettings(s, ""));
    EXPECT_EQ(FileBytes(file.settingsFilePath), SerializeSettings(s, ""));
    EXPECT_EQ(QDir(dir.path()).entryList({"duduzoz.env.outside-*"}).size(), 2);
}

// The main frame: read at start-up from the user folder, written when it is destroyed.
class SettingsOfTheFrame : public ::testing::Test {
protected:
    void TearDown() override {
        if (frame) frame->DestroyAllNotes(true);
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(Path());
    }
    static QString Path() { return DefaultUserFolder() + "duduzoz.env"; }
    static void Put(const std::string& bytes) {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    static std::string Get() {
        QFile f(Path());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll().toStdString();
    }
    void Start() {
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->Create());
    }
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(SettingsOfTheFrame, NoFileKeepsTheDefaultsAndShutdownWritesThem) {
    QFile::remove(Path());
    Start();
    EXPECT_EQ(frame->settings.notesShown, 1);
    EXPECT_EQ(frame->settings.defaultFont, DefaultNoteFont(ScreenLogicalDpiY()));
    EXPECT_TRUE(frame->allNotes.first()->isVisible());
    frame->settings.snoozeAmount = 5;
    frame->settings.noteWidth = 321;
    frame->DestroyAllNotes(true);
    frame.reset();
    const std::string written = Get();
    NoteSettings expected = Defaults();
    expected.defaultFont = DefaultNoteFont(ScreenLogicalDpiY());
    expected.userName = ToCp949(LoginName(255));
    expected.snoozeAmount = 5;
    expected.noteWidth = 321;
    EXPECT_EQ(written, SerializeSettings(expected, ToCp949(DefaultUserFolder() + "duduzoz.uip")));
}

TEST_F(SettingsOfTheFrame, AWindowsFileIsTakenAtStartUpAndABrokenOneIsNot) {
    Put(WindowsSettingsFile(7, "Hong Gil", 300, 250));
    Start();
    EXPECT_EQ(frame->settings.fixedColor, 2);
    EXPECT_EQ(frame->settings.userName, ToCp949(LoginName(255)));
    EXPECT_EQ(frame->settings.snoozeAmount, 3);
    EXPECT_EQ(frame->settings.notesShown, 0);
    frame->DestroyAllNotes(true);
    frame.reset();

    // A file that ends early: every default, silently.
    const std::string good = WindowsSettingsFile(7, kHong, 300, 250);
    Put(good.substr(0, good.size() - 1));
    Start();
    EXPECT_EQ(frame->settings.fixedColor, 0);
    EXPECT_EQ(frame->settings.noteWidth, 240);
    EXPECT_EQ(frame->settings.notesShown, 1);
}

// A font face and a sound name that end in a pair the code page does not know (A2 E8):
// each of its bytes shows as "?" and nothing is read past the text.
TEST_F(SettingsOfTheFrame, TextsEndingInAnUnknownPairShowAsQuestionMarks) {
    std::string font = WindowsFont();
    font.replace(28, 5, std::string("\xB1\xBC\xA2\xE8\0", 5));  // 굴 and A2 E8
    const std::string sound = "zoop\xA2\xE8";
    Put(Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(3) + Le32(1) + font +
        Str("ring\xA2\xE8") + Str(sound) + Str("") + Str("kim") + Str("") + Le32(240) + Le32(210) +
        Le32(1) + Le32(0));
    RecordingSounds sounds;
    SetSoundPlayer(&sounds);
    Start();
    SetSoundPlayer(nullptr);
    EXPECT_EQ(frame->settings.newNoteSound, sound);
    EXPECT_EQ(ToQFont(frame->settings.defaultFont).family(), u"굴??"_qs);
    ASSERT_EQ(sounds.played.size(), 1);  // the first start's new note
    EXPECT_TRUE(sounds.played[0].endsWith(u"/zoop??"_qs)) << sounds.played[0].toStdString();
}

}  // namespace
