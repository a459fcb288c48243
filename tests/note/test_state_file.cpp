// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop state file "duduzoz.dsk": the record's bytes, the failure table, files
// written by the Windows program, and notes going out to a file and coming back.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <limits>
#include <random>

#include "app/MainFrame.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "note/StateFile.h"
#include "note/TextFile.h"
#include "platform/Bytes.h"
#include "platform/Cp949.h"
#include "platform/FontDialog.h"
#include "platform/LogFont.h"
#include "platform/MessageBox.h"
#include "platform/Sound.h"
#include "platform/SystemInfo.h"
#include "res/Strings.h"
#include "settings/NoteColors.h"

namespace {

// Low byte first: 400 is 0x0190 and comes out as 90 01. The braces build the string from a list of
// two characters, so a zero byte is kept like any other.
std::string Le16(std::uint16_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
// The low half goes first, so the four bytes run from least to most significant. A negative
// argument arrives as its two's complement: -12 becomes F4 FF FF FF.
std::string Le32(std::uint32_t v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

const std::string kGulim = "\xB1\xBC\xB8\xB2";
// "첫째 줄\r\n둘째" and "안녕하세요 쪽지" in CP949.
const std::string kTextA = "\xC3\xB9\xC2\xB0 \xC1\xD9\r\n\xB5\xD1\xC2\xB0";
const std::string kTextB = "\xBE\xC8\xB3\xE7\xC7\xCF\xBC\xBC\xBF\xE4 \xC2\xCA\xC1\xF6";

// A 9-point 굴림 as the Windows program stores it, the face followed by leftovers.
std::string WindowsFont(std::int32_t height = -12, std::int32_t weight = 400) {
    // Five 32-bit numbers and eight single bytes make 28 bytes. The literal starts with a zero
    // byte, so its length is given explicitly; without it the string would end up empty.
    std::string f = Le32(height) + Le32(0) + Le32(0) + Le32(0) + Le32(weight) +
                    std::string("\x00\x00\x00\x81\x03\x02\x01\x31", 8);
    // The name takes four bytes and its terminator one, leaving 27 filler bytes in the 32-byte
    // face field. They are deliberately not zero: the byte-for-byte comparisons then show whether
    // what follows the terminator survives loading and saving.
    std::string face = kGulim + '\0';
    face.resize(32, '\xCC');
    return f + face;
}

// Filled by position throughout the tests, so the order of the members matters. It follows the
// order in the record, except that the size check is computed and the last two members are put in
// by name when a test needs them.
struct Fields {
    std::int32_t left, top, right, bottom;
    std::int32_t colour = 0;
    std::uint32_t textColor = 0;
    std::uint16_t alarm = 0;
    std::int32_t alarmTime = 0;
    std::uint16_t folded = 0;
    // Raw CP949 bytes with CR LF breaks, as they stand in the file. Record() writes their count in
    // 16 bits, so a test may give at most 65,535 of them.
    std::string text;
    // Added to the correct size check; any value that is not a multiple of 65,536 makes the
    // record's check wrong.
    int sizeCheckError = 0;
    std::int32_t fontHeight = -12;
};

// One record assembled from the record table, by hand.
std::string Record(const Fields& f) {
    // In unsigned arithmetic: any four values are legal in a record.
    const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    // The check is width plus height, cut to 16 bits. For kFirst it is 240 + 210 = 450; kSecond
    // gives 300 + 280 = 580, or 581 with a sizeCheckError of 1.
    const std::uint16_t check = static_cast<std::uint16_t>(u(f.right) - u(f.left) + u(f.bottom) -
                                                           u(f.top) + u(f.sizeCheckError));
    // The numbers up to the folded flag take 34 bytes, the font 60 and the text length 2, so the
    // text starts at offset 96. The truncated cases below count back from these offsets.
    return Le32(f.left) + Le32(f.top) + Le32(f.right) + Le32(f.bottom) + Le32(f.colour) +
           Le16(check) + Le32(f.textColor) + Le16(f.alarm) + Le32(f.alarmTime) + Le16(f.folded) +
           WindowsFont(f.fontHeight) + Le16(static_cast<std::uint16_t>(f.text.size())) + f.text;
}

// Six bytes: the main window's left and top, then the number of records. The count is a free
// argument so that tests can make it disagree with the records that follow.
std::string Header(std::uint16_t count) {
    return Le16(400) + Le16(300) + Le16(count);
}

// Wholly on the test screen (800 x 800): a note off every screen would be moved onto it.
const Fields kFirst{544, 0, 784, 210, 0, 0x000000FF, 0, 0, 0, kTextA};
const Fields kSecond{100, 120, 400, 400, 2, 0, 0, 0, 0, kTextB};

// Gives each test a real main frame with no notes, scripted message boxes, a sound player that
// only counts, and a temporary folder for the files. Tests put bytes into a file, have the frame's
// stateFile read it, and then look at the notes, the recorded messages or the file written back.
class StateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The replacements are in place before the frame exists, so whatever it shows or plays
        // while being created already goes to them. TearDown takes the frame down first and
        // detaches them last, for the same reason.
        SetModalServices(&modal);
        SetSoundPlayer(&silence);
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->Create());
        frame->DestroyAllNotes(true);
        Settle();
        // Sounds played while the frame was set up do not count; a test sees only its own.
        silence.plays = 0;
    }
    void TearDown() override {
        frame->DestroyAllNotes(true);
        frame.reset();
        Settle();
        SetModalServices(nullptr);
        SetSoundPlayer(nullptr);
    }
    // Objects given to deleteLater() go only when their DeferredDelete event is delivered. The
    // tests do not run the application's event loop, so the events are sent here by hand;
    // otherwise the old widgets would linger into the next step.
    static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    QString Put(const char* name, const std::string& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        // A gtest ASSERT can only be used in a function returning void, hence EXPECT here. The
        // file is closed, and so flushed, when f goes out of scope, before the caller reads the
        // path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    std::string Get(const QString& path) {
        QFile f(path);
        // The marker keeps a file that cannot be opened apart from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
    }
    // The notes' texts in list order, decoded from CP949. The expected strings in the tests have a
    // plain \n where the note's own bytes have CR LF.
    QStringList Texts() const {
        QStringList texts;
        for (CNote* n : frame->allNotes) texts.append(FromCp949(CopyText(n->Edit()), true));
        return texts;
    }

    class Silence : public SoundPlayer {
    public:
        void Play(const QString&) override { ++plays; }
        void Stop() override {}
        int plays = 0;
    } silence;
    ScriptedModalServices modal;
    QTemporaryDir dir;
    std::unique_ptr<CMainFrame> frame;
};

TEST(NoteRecordBytes, TheWriterLaysARecordOutAsTheTableSays) {
    NoteRecord r;
    r.rect = RECT{544, 0, 784, 210};
    r.colorIndex = 0;
    r.textColor = 0x000000FF;
    r.text = kTextA;
    const std::string fontBytes = WindowsFont();
    // The font is read from raw bytes instead of being filled in member by member, so the record
    // also carries the filler behind the face name and can match Record() exactly.
    ByteReader font(fontBytes);
    ASSERT_TRUE(font.Font(&r.font));
    std::string bytes;
    AppendNoteRecord(&bytes, r);
    EXPECT_EQ(bytes, Record(kFirst));
    // An empty text is a 96-byte record ending in a zero length.
    r.text.clear();
    // AppendNoteRecord adds to the string it is given, so the first record has to be cleared away
    // before the size is measured.
    bytes.clear();
    AppendNoteRecord(&bytes, r);
    ASSERT_EQ(bytes.size(), 96u);
    EXPECT_EQ(bytes.substr(94), Le16(0));
    // The header: main window left and top, then the count.
    EXPECT_EQ(SerializeStateFile(-2, 70000, {}), Le16(0xFFFE) + Le16(70000 & 0xFFFF) + Le16(0));
}

// Each case is a whole file, what the notes hold after reading it, and the message expected. A bad
// size check stops the reading with a message but keeps the notes before it; a file that merely
// ends early keeps its complete records silently, and also the last one if only its text was cut.
TEST_F(StateFileTest, FailureTable) {
    // The file most cases are cut from: 6 bytes of header, 109 of the first record and 111 of the
    // second, whose last 15 bytes are kTextB. Dropping 5 bytes leaves five whole characters;
    // dropping 6 leaves four and a lone lead byte, which shows as "?".
    const std::string two = Header(2) + Record(kFirst) + Record(kSecond);
    Fields badCheck = kSecond;
    badCheck.sizeCheckError = 1;
    Fields empty = kSecond;
    empty.text.clear();
    const QString tooShort = LoadString(57360);
    struct Case {
        const char* what;
        std::string bytes;  // "<none>": no file at all
        QStringList texts;
        unsigned message;  // 0: none
    };
    const Case cases[] = {
        {"0 bytes", "", {}, 57360},
        {"5 bytes", two.substr(0, 5), {}, 57360},
        {"6 bytes, count 0", Header(0), {}, 0},
        {"no file", "<none>", {}, 0},
        {"complete", two, {"첫째 줄\n둘째", "안녕하세요 쪽지"}, 0},
        {"size check off by one",
         Header(3) + Record(kFirst) + Record(badCheck) + Record(kSecond),
         {"첫째 줄\n둘째"},
         57374},
        {"text cut short", two.substr(0, two.size() - 5), {"첫째 줄\n둘째", "안녕하세요"}, 0},
        {"text cut inside a character",
         two.substr(0, two.size() - 6),
         {"첫째 줄\n둘째", "안녕하세?"},
         0},
        {"stops inside the font",
         two.substr(0, two.size() - kTextB.size() - 30),
         {"첫째 줄\n둘째"},
         0},
        {"stops before the length",
         two.substr(0, two.size() - kTextB.size() - 2),
         {"첫째 줄\n둘째"},
         0},
        {"stops inside the fixed fields",
         two.substr(0, 6 + Record(kFirst).size() + 20),
         {"첫째 줄\n둘째"},
         0},
        {"count larger than the records", Header(9) + Record(kFirst), {"첫째 줄\n둘째"}, 0},
        {"count smaller than the records",
         Header(1) + Record(kFirst) + Record(kSecond),
         {"첫째 줄\n둘째"},
         0},
        {"empty text", Header(1) + Record(empty), {""}, 0},
    };
    for (const Case& c : cases) {
        // The description becomes part of the file name, so it must be unique and hold no slash.
        // For "no file" nothing is written and the path names a file that does not exist.
        const QString path = dir.filePath(QString("case %1.dsk").arg(c.what));
        if (c.bytes != "<none>") Put(qPrintable(QString("case %1.dsk").arg(c.what)), c.bytes);
        modal.Clear();
        frame->stateFile.ReadStateFile(path);
        EXPECT_EQ(Texts(), c.texts) << c.what;
        if (c.message == 0) {
            EXPECT_TRUE(modal.messages().isEmpty()) << c.what;
        } else {
            ASSERT_EQ(modal.messages().size(), 1) << c.what;
            // Message 57360 has the file's path filled in; the other one is shown as it stands in
            // the string table.
            const QString expected =
                c.message == 57360 ? FormatString1(57360, path) : LoadString(c.message);
            EXPECT_EQ(modal.messages()[0].text, expected) << c.what;
            EXPECT_EQ(modal.messages()[0].type, MB_OK | MB_ICONSTOP) << c.what;
        }
        // Abandoned records leave nothing behind: no sound, no alarm, no window.
        EXPECT_EQ(silence.plays, 0) << c.what;
        // Texts() walks every note of the frame, so each case has to start with none left from the
        // one before.
        frame->DestroyAllNotes(true);
        Settle();
    }
    EXPECT_TRUE(frame->alarms.alarmNotes.isEmpty());
}

TEST_F(StateFileTest, AWindowsFileLoadsAndIsWrittenBackIdenticalButItsHeader) {
    Fields folded{500, 300, 800, 560, 3, 0x00123456, 0, 0, 1, kTextA};
    Fields alarm{10, 20, 250, 230, 1, 0x00FF0000, 1, 1700000000, 0, ""};
    Fields strangeColour{30, 40, 300, 300, 7, 0, 0, 0, 0, "x"};
    Fields colourZero{330, 40, 600, 300, 0, 0, 0, 0, 0, "x"};
    // The order matters below: the tests pick the notes by index. The records with colours 7 and 0
    // have the same size, 270 x 260, and the same text, so their two pictures can differ only
    // through the colour.
    const std::string file = Header(6) + Record(kFirst) + Record(folded) + Record(alarm) +
                             Record(strangeColour) + Record(kSecond) + Record(colourZero);
    frame->stateFile.ReadStateFile(Put("windows.dsk", file));
    ASSERT_EQ(frame->allNotes.size(), 6);
    EXPECT_TRUE(modal.messages().isEmpty());

    CNote* first = frame->allNotes[0];
    EXPECT_EQ(first->WindowRect(), (RECT{544, 0, 784, 210}));
    EXPECT_EQ(FromCp949(first->logFont.FaceBytes()), QStringLiteral("굴림"));
    EXPECT_EQ(first->logFont.lfHeight, -12);
    EXPECT_EQ(first->textColor, 0x000000FFu);
    EXPECT_TRUE(first->isVisible());
    // Loading fills in the text and the font, yet must not leave the note marked as changed.
    EXPECT_EQ(first->modified, 0);

    // A folded note is a tab at the stored corner and unfolds to the stored size.
    CNote* tab = frame->allNotes[1];
    EXPECT_TRUE(tab->IsFolded());
    EXPECT_EQ(tab->WindowRect(), (RECT{500, 300, 540, 314}));
    EXPECT_EQ(tab->noteRect, (RECT{500, 300, 800, 560}));

    CNote* set = frame->allNotes[2];
    EXPECT_EQ(set->alarmState, AlarmSet);
    EXPECT_EQ(set->alarmTime, 1700000000);
    EXPECT_EQ(frame->alarms.alarmNotes, QList<CNote*>{set});

    // Colour 7 paints as colour 0 and stays 7.
    CNote* strange = frame->allNotes[3];
    EXPECT_EQ(strange->colorIndex, 7);
    EXPECT_EQ(strange->grab().toImage(), frame->allNotes[5]->grab().toImage());

    const QString back = dir.filePath("back.dsk");
    ASSERT_TRUE(frame->WriteStateFile(back));
    const std::string written = Get(back);
    ASSERT_EQ(written.size(), file.size());
    // Skips the four bytes of the main window's left and top, which come from this frame and not
    // from the file. The count and all six records are compared, the font filler and the unknown
    // colour 7 included.
    EXPECT_EQ(written.substr(4), file.substr(4));

    tab->Unfold();
    EXPECT_EQ(tab->WindowRect(), (RECT{500, 300, 800, 560}));
}

// Alarm state 2 with a time long past comes back as AlarmSet: the note is in the alarm list but
// not in the ring queue. With notesShown at 0 the note exists without being visible.
TEST_F(StateFileTest, ANoteStoredRingingComesBackSetAndAreHiddenWhenNotesAre) {
    Fields ringing{10, 20, 250, 230, 0, 0, 2, 1000, 0, "ring"};
    frame->settings.notesShown = 0;
    frame->stateFile.ReadStateFile(Put("ringing.dsk", Header(1) + Record(ringing)));
    ASSERT_EQ(frame->allNotes.size(), 1);
    CNote* note = frame->allNotes[0];
    EXPECT_EQ(note->alarmState, AlarmSet);
    EXPECT_EQ(frame->alarms.alarmNotes, QList<CNote*>{note});
    EXPECT_TRUE(frame->alarms.ringQueue.isEmpty());
    EXPECT_FALSE(note->isVisible());
}

// Stored texts whose lone CR or LF bytes grow to CR LF keep as much as fits, and bytes
// that do not decode come back as one "?" each; what the note holds is written back.
TEST_F(StateFileTest, StoredTextsKeepWhatFitsOnceTheirBreaksGrow) {
    // 16,383 lines of 4 bytes and a last one of 3 make exactly 65,535 bytes. Once each LF becomes
    // CR LF a line takes 5 bytes, so 13,107 lines fill the limit exactly, and the empty line after
    // the last break makes 13,108 blocks.
    std::string lines;
    for (int i = 0; i < 16383; ++i) lines += "abc\n";
    lines += "abc";
    std::string fitted;
    for (int i = 0; i < 13107; ++i) fitted += "abc\r\n";
    // 65,535 lone CRs would need twice that many bytes. 32,767 pairs take 65,534, and the one byte
    // left over cannot hold half a break.
    std::string crlfs;
    for (int i = 0; i < 32767; ++i) crlfs += "\r\n";
    struct Case {
        const char* what;
        std::string stored, held;
        int lines;
    };
    const Case cases[] = {
        {"an unknown pair at the end", "abc\xA2\xE8", "abc??", 1},
        {"an unknown pair after 4,094 bytes", std::string(4094, 'x') + "\xA2\xE8",
         std::string(4094, 'x') + "??", 1},
        {"65,535 lone CRs", std::string(65535, '\r'), crlfs, 32768},
        {"65,535 bytes of LF lines", lines, fitted, 13108},
    };
    for (const Case& c : cases) {
        Fields f = kSecond;
        f.text = c.stored;
        frame->stateFile.ReadStateFile(Put("grown.dsk", Header(1) + Record(f)));
        ASSERT_EQ(frame->allNotes.size(), 1) << c.what;
        CNoteEdit* edit = frame->allNotes[0]->Edit();
        EXPECT_EQ(CopyText(edit), c.held) << c.what;
        EXPECT_EQ(edit->document()->blockCount(), c.lines) << c.what;
        EXPECT_TRUE(modal.messages().isEmpty()) << c.what;
        const QString back = dir.filePath("grown back.dsk");
        ASSERT_TRUE(frame->WriteStateFile(back));
        // Reading the saved file with the parser alone shows the bytes in it, without a note in
        // between that could change them again.
        const StateFileContents written = ParseStateFile(Get(back));
        ASSERT_EQ(written.notes.size(), 1u) << c.what;
        EXPECT_EQ(written.notes[0].text, c.held) << c.what;
        frame->DestroyAllNotes(true);
        Settle();
    }
}

// Rectangles and font heights at the ends of what a record holds: the sanitizer build
// starts on them, a note's window is at most the desktop's size, fonts are shown at a
// sane height, and what the windows have is written back.
TEST_F(StateFileTest, ExtremeStoredValuesLoadAndAreHeldToTheScreen) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // An empty note at a place, folded or with a font height of its own.
    const auto at = [](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
                       std::uint16_t folded = 0, std::int32_t fontHeight = -12) {
        Fields f{l, t, r, b, 0, 0, 0, 0, folded, ""};
        f.fontHeight = fontHeight;
        return f;
    };
    // Every row has a valid size check, so none is refused for that. In the fourth, the width of
    // 4,000,000,000 and the height of 294,967,596 add up to 2^32 + 300, and the check comes out as
    // 300.
    const Fields records[] = {
        at(0, 0, 32767, 32767),                           // legal: its check is 65,534
        at(kMin, kMin, kMin + 200, kMin + 150),           // at the far left and top
        at(kMax - 100, kMax - 100, kMax, kMax),           // at the far right and bottom
        at(-2000000000, 0, 2000000000, 294967296 + 300),  // sides 32 bits cannot hold
        at(500, 0, 400, 300),                             // negative width
        at(10, 10, 32767, 32767, 1),                      // folded
        at(10, 10, 250, 220, 0, kMin),                    // font heights
        at(10, 10, 250, 220, 0, kMax),
        at(10, 10, 250, 220, 0, -kMax),
    };
    std::string file = Header(std::size(records));
    for (const Fields& f : records) file += Record(f);
    frame->stateFile.ReadStateFile(Put("extreme.dsk", file));
    ASSERT_EQ(frame->allNotes.size(), static_cast<qsizetype>(std::size(records)));
    EXPECT_TRUE(modal.messages().isEmpty());
    const QSize desktop = VirtualScreenSize();
    for (CNote* note : frame->allNotes) {
        EXPECT_LE(note->width(), desktop.width());
        EXPECT_LE(note->height(), desktop.height());
        // Checked apart from the window because a folded note's window is only its tab; noteRect
        // is the size it will unfold to.
        EXPECT_LE(note->noteRect.Width(), desktop.width());
        EXPECT_LE(note->noteRect.Height(), desktop.height());
        if (!note->IsFolded()) {
            EXPECT_EQ(note->noteRect, note->WindowRect());
        }
        const int pixels = note->Edit()->font().pixelSize();
        EXPECT_GE(pixels, 1);
        EXPECT_LE(pixels, kMaxFontPixels);
    }
    // The stored corner is kept and only the size is cut down. The folded note below shows the
    // same from (10, 10): it unfolds to the full desktop size and so reaches 10 pixels past the
    // edges.
    EXPECT_EQ(frame->allNotes[0]->WindowRect(), (RECT{0, 0, desktop.width(), desktop.height()}));
    CNote* folded = frame->allNotes[5];
    folded->Unfold();
    EXPECT_EQ(folded->WindowRect(), (RECT{10, 10, 10 + desktop.width(), 10 + desktop.height()}));
    // The magnitude of the smallest 32-bit number does not fit in 32 signed bits, so plainly
    // negating it would overflow. At 96 dpi it would be over 1.6 billion points; the result is
    // held to 1638.
    EXPECT_EQ(FontHeightToPoints(kMin, 96), 1638);

    const QString back = dir.filePath("extreme back.dsk");
    ASSERT_TRUE(frame->WriteStateFile(back));
    const StateFileContents written = ParseStateFile(Get(back));
    ASSERT_EQ(written.status, StateFileContents::Complete);
    ASSERT_EQ(written.notes.size(), std::size(records));
    for (std::size_t i = 0; i < written.notes.size(); ++i) {
        EXPECT_EQ(written.notes[i].rect, frame->allNotes[static_cast<qsizetype>(i)]->noteRect) << i;
        // The limit on the font applies to the display only: the stored height goes back into the
        // file unchanged, while the rectangle is saved as it was corrected.
        EXPECT_EQ(written.notes[i].font.lfHeight, records[i].fontHeight) << i;
    }
}

// A note stored smaller than a resize can make one (128 x 60) could not be seen or held:
// it comes back at that size, and what is saved is what its window has.
TEST_F(StateFileTest, ANoteStoredTooSmallComesBackAtTheLeastSizeAndIsSavedSo) {
    // Each side is raised on its own and the top left corner stays. The narrow note goes from 100
    // to 128 wide, right edge 228, and keeps its height of 300; a width of -100 from 500 gives a
    // right edge of 628.
    const struct {
        const char* what;
        Fields stored;
        RECT window;  // the unfolded note's
    } table[] = {
        {"one pixel high", {100, 100, 340, 101, 0, 0, 0, 0, 0, "a"}, {100, 100, 340, 160}},
        {"one pixel", {100, 100, 101, 101, 0, 0, 0, 0, 0, "b"}, {100, 100, 228, 160}},
        {"narrow", {100, 100, 200, 400, 0, 0, 0, 0, 0, "c"}, {100, 100, 228, 400}},
        {"negative width", {500, 0, 400, 300, 0, 0, 0, 0, 0, "d"}, {500, 0, 628, 300}},
        {"of the least size", {10, 10, 138, 70, 0, 0, 0, 0, 0, "e"}, {10, 10, 138, 70}},
        {"folded, one pixel high", {300, 500, 540, 501, 0, 0, 0, 0, 1, "f"}, {300, 500, 540, 560}},
    };
    std::string file = Header(std::size(table));
    for (const auto& row : table) file += Record(row.stored);
    // The return value tells the caller that what was loaded differs from the file and needs
    // saving.
    EXPECT_TRUE(frame->stateFile.ReadStateFile(Put("small.dsk", file)));  // to be saved
    ASSERT_EQ(frame->allNotes.size(), static_cast<qsizetype>(std::size(table)));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        CNote* note = frame->allNotes[static_cast<qsizetype>(i)];
        // The table gives the unfolded rectangle, and until it is unfolded a folded note's window
        // is just the tab.
        if (note->IsFolded()) note->Unfold();
        EXPECT_EQ(note->WindowRect(), table[i].window) << table[i].what;
        EXPECT_EQ(note->noteRect, table[i].window) << table[i].what;
    }
    const QString back = dir.filePath("small back.dsk");
    ASSERT_TRUE(frame->WriteStateFile(back));
    const StateFileContents written = ParseStateFile(Get(back));
    ASSERT_EQ(written.notes.size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i)
        EXPECT_EQ(written.notes[i].rect, table[i].window) << table[i].what;
}

TEST_F(StateFileTest, ASetOfNotesGoesOutAndComesBackByteIdentical) {
    // Notes made the ordinary way, then changed in every field the record holds.
    for (int i = 0; i < 4; ++i) frame->CreateNote(nullptr, i);
    CNote* n0 = frame->allNotes[0];
    n0->move(123, 45);
    n0->resize(300, 280);
    InsertText(n0->Edit(), kTextA, -1);
    CNote* n1 = frame->allNotes[1];
    n1->textColor = 0x00FF00FF;
    n1->logFont.lfWeight = 700;
    n1->logFont.lfItalic = 1;
    n1->logFont.lfHeight = -20;
    InsertText(n1->Edit(), kTextB + "\r\n\r\n" + kTextA, -1);
    CNote* n2 = frame->allNotes[2];
    n2->Fold();
    InsertText(n2->Edit(), "folded", -1);
    CNote* n3 = frame->allNotes[3];
    // Setting the state and the time does not put the note into the frame's alarm list;
    // AddAlarmNote does that.
    n3->alarmState = AlarmSet;
    n3->alarmTime = 1750000000;
    frame->alarms.AddAlarmNote(n3);

    const QString first = dir.filePath("first.dsk");
    ASSERT_TRUE(frame->WriteStateFile(first));
    const std::string out = Get(first);
    const StateFileContents parsed = ParseStateFile(out);
    ASSERT_EQ(parsed.status, StateFileContents::Complete);
    ASSERT_EQ(parsed.notes.size(), 4u);
    // Moved to (123, 45) and resized to 300 x 280, which gives 423 and 325 for the right and
    // bottom edges.
    EXPECT_EQ(parsed.notes[0].rect, (RECT{123, 45, 423, 325}));
    EXPECT_EQ(parsed.notes[0].text, kTextA);
    EXPECT_EQ(parsed.notes[1].font, n1->logFont);
    EXPECT_EQ(parsed.notes[2].folded, 1);
    EXPECT_EQ(parsed.notes[2].rect, n2->noteRect);
    // The record of a folded note holds its full width, not the 40 pixels of the tab.
    EXPECT_EQ(parsed.notes[2].rect.Width(), frame->settings.noteWidth);
    EXPECT_EQ(parsed.notes[3].alarmState, AlarmSet);

    // With the original notes gone, the second file can only come from what the first one held.
    // The frame stays where it is, so even the header has to match.
    frame->DestroyAllNotes(true);
    Settle();
    frame->stateFile.ReadStateFile(first);
    ASSERT_EQ(frame->allNotes.size(), 4);
    EXPECT_EQ(frame->allNotes[2]->IsFolded(), true);
    EXPECT_EQ(frame->alarms.alarmNotes, QList<CNote*>{frame->allNotes[3]});
    const QString second = dir.filePath("second.dsk");
    ASSERT_TRUE(frame->WriteStateFile(second));
    EXPECT_EQ(Get(second), out);
}

// A note's text is kept encoded between saves: whatever changes it, the next save holds
// the text as it is then.
TEST_F(StateFileTest, ASaveAfterAnyChangeOfTheTextHoldsTheNewText) {
    CNote* note = frame->CreateNote(nullptr, 0);
    CNoteEdit* edit = note->Edit();
    const QString textFile = Put("load.txt", kTextA);
    const QString path = dir.filePath("kept.dsk");
    // Saves the frame and returns the text of the single note in the file. Should there not be
    // exactly one, the marker makes the comparisons fail instead of reading past the list.
    auto saved = [&] {
        EXPECT_TRUE(frame->WriteStateFile(path));
        const StateFileContents c = ParseStateFile(Get(path));
        return c.notes.size() == 1 ? c.notes[0].text : std::string("<not one note>");
    };
    // The changes build on each other and their order counts: undo takes back the step before it,
    // redo brings it back, and the deletion comes last because it needs text to remove.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"typing",
         [&] {
             edit->moveCursor(QTextCursor::End);
             QTest::keyClicks(edit, "ab");
         }},
        {"line break", [&] { QTest::keyClick(edit, Qt::Key_Return); }},
        {"undo", [&] { edit->undo(); }},
        {"redo", [&] { edit->redo(); }},
        {"insert", [&] { InsertText(edit, kTextB, 0); }},
        {"text file", [&] { LoadTextFile(note, textFile); }},
        {"paste",
         [&] {
             QGuiApplication::clipboard()->setText(QString::fromUtf8("붙여\n넣기"));
             edit->paste();
         }},
        {"outside CP949",
         [&] {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                           QString::fromUtf8("😀"));
             QCoreApplication::sendEvent(edit, &key);
         }},
        {"everything deleted",
         [&] {
             edit->selectAll();
             QTest::keyClick(edit, Qt::Key_Delete);
         }},
    };
    for (const auto& [what, change] : changes) {
        const std::string before = saved();
        // The second save finds no change since the first and must still write the same text, so
        // the kept encoding has to stay valid after being used.
        EXPECT_EQ(saved(), before) << what;  // saved again unchanged
        change();
        // The expected bytes are encoded afresh from the document, independently of the encoding
        // the note keeps.
        const std::string now = ToCp949(edit->document()->toRawText(), true);
        // Guards the test itself: a change that did nothing would let an outdated encoding pass
        // the next check.
        EXPECT_NE(now, before) << what;
        EXPECT_EQ(saved(), now) << what;
    }
    EXPECT_TRUE(modal.messages().isEmpty());
}

TEST_F(StateFileTest, WhatTheFormatCannotHoldIsWrittenReadably) {
    NoteRecord big;
    // Width and height add up to 70,000, more than the 16-bit size check can hold, so the writer
    // has to shrink the rectangle for the record to be readable.
    big.rect = RECT{10, 20, 10 + 40000, 20 + 30000};
    big.text = "x";
    // The single "x" shifts the two-byte characters by one, so the limit of 65,535 falls right
    // behind a whole character: 1 + 2 x 32,767.
    for (int i = 0; i < 40000; ++i) big.text += kGulim.substr(0, 2);  // 80,001 bytes
    NoteRecord inverted;
    inverted.rect = RECT{300, 300, 100, 250};
    const StateFileContents back = ParseStateFile(SerializeStateFile(0, 0, {big, inverted}));
    ASSERT_EQ(back.status, StateFileContents::Complete);
    ASSERT_EQ(back.notes.size(), 2u);
    EXPECT_EQ(back.notes[0].text, big.text.substr(0, 65535));  // 32,767 whole characters
    EXPECT_EQ(back.notes[0].rect.left, 10);
    EXPECT_EQ(back.notes[0].rect.top, 20);
    EXPECT_LE(back.notes[0].rect.Width() + back.notes[0].rect.Height(), 65535);
    // Both sides are negative, -200 and -50. Each becomes zero and the left top corner stays.
    EXPECT_EQ(back.notes[1].rect, (RECT{300, 300, 300, 300}));
    // What the format holds passes unchanged.
    EXPECT_EQ(StorableRect(RECT{-50, -60, 64000, 475}), (RECT{-50, -60, 64000, 475}));
}

TEST_F(StateFileTest, AFailedWriteShowsTheMessageAndLeavesTheOldFile) {
    frame->CreateNote(nullptr, 0);
    const QString path = Put("kept.dsk", Header(0));
    Put("file", "not a folder");
    // "file" is an ordinary file, so nothing can be created below it. Unlike a folder without
    // write permission, this fails for root as well.
    EXPECT_FALSE(frame->WriteStateFile(dir.filePath("file/x.dsk")));
    ASSERT_EQ(modal.messages().size(), 1);
    EXPECT_EQ(modal.messages()[0].text, LoadString(57361));
    EXPECT_EQ(modal.messages()[0].type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(Get(path), Header(0));
    // A failed save must not cost the user the notes on the screen.
    EXPECT_EQ(frame->allNotes.size(), 1);
}

// Cuts a good file at a random length, overwrites up to seven bytes and parses the result. The
// seed is fixed and the generator's sequence is set by the C++ standard, so a failing round comes
// up again on the next run.
TEST(StateFileParser, RandomBytesNeverCrashIt) {
    const std::string good = Header(3) + Record(kFirst) + Record(kSecond) +
                             Record(Fields{1, 2, 3, 4, 0, 0, 0, 0, 0, ""});
    std::mt19937 random(7);
    for (int round = 0; round < 5000; ++round) {
        // The + 1 lets the cut fall anywhere from an empty string to the whole file.
        std::string bytes = good.substr(0, random() % (good.size() + 1));
        // The test for an empty string protects the line below from a remainder by zero.
        for (int flips = random() % 8; flips > 0 && !bytes.empty(); --flips)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        const StateFileContents c = ParseStateFile(bytes);
        // The notes returned may not account for more bytes than were given: 6 for the header,
        // then 96 and the text for each. With no notes the sum is taken as 0, since the input may
        // be shorter than a header.
        std::size_t total = 6;
        for (const NoteRecord& r : c.notes) total += 96 + r.text.size();
        EXPECT_LE(c.notes.empty() ? 0 : total, bytes.size());
    }
}

}  // namespace
