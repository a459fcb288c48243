// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, sanitizers and all, starts on a desktop state file that holds legal
// values at their extremes: huge and far-away notes, font heights of any size, texts that
// end in bytes that do not decode or that grow when their line breaks become CR LF. It
// shows every note within the screen and writes back what the windows have.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <limits>

#include "DesktopSession.h"
#include "note/StateFile.h"

namespace {

using e2e::DesktopSession;
using e2e::Program;
using e2e::WindowInfo;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

NoteRecord Note(RECT rect, std::string text = "x", std::int32_t fontHeight = -12) {
    NoteRecord r;
    r.rect = rect;
    r.text = std::move(text);
    r.font.lfHeight = fontHeight;
    r.font.lfWeight = 400;
    r.font.lfCharSet = 129;
    return r;
}

TEST(StoredValues, TheProgramStartsOnExtremeValuesAndKeepsWhatItShows) {
    DesktopSession session;
    ASSERT_TRUE(session.Start());
    const std::vector<NoteRecord> stored = {
        Note({0, 0, 32767, 32767}),  // legal: its size check is 65,534
        Note({kMin, kMin, kMin + 200, kMin + 150}),
        Note({kMax - 100, kMax - 100, kMax, kMax}),
        Note({500, 300, 400, 500}),  // negative width
        Note({10, 10, 250, 220}, "abc\xA2\xE8", kMin),
        Note({300, 10, 540, 220}, std::string(65535, '\r'), kMax),
    };
    {
        ASSERT_TRUE(QDir().mkpath(session.UserFolder()));
        QFile file(session.UserFolder() + "/duduzoz.dsk");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = SerializeStateFile(0, 0, stored);
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    Program& program = session.StartProgram();
    ASSERT_TRUE(session.WaitForCommandSocket(30000)) << program.Stderr().constData();
    const auto notes = [&] {
        std::vector<WindowInfo> found;
        for (const WindowInfo& w : session.WindowsOf(program, true))
            if (!w.overrideRedirect && w.geometry.size() != QSize(26, 26)) found.push_back(w);
        return found;
    };
    ASSERT_TRUE(session.WaitUntil([&] { return notes().size() == stored.size(); }))
        << notes().size();
    for (const WindowInfo& w : notes()) {
        EXPECT_LE(w.geometry.width(), 1024);
        EXPECT_LE(w.geometry.height(), 768);
    }
    ASSERT_TRUE(session.SendCommand(32779));  // 끝
    ASSERT_EQ(program.WaitForExit(30000), 0) << program.Stderr().constData();

    QFile file(session.UserFolder() + "/duduzoz.dsk");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const StateFileContents written =
        ParseStateFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    ASSERT_EQ(written.status, StateFileContents::Complete);
    ASSERT_EQ(written.notes.size(), stored.size());
    for (const NoteRecord& r : written.notes) {
        EXPECT_LE(r.rect.Width(), 1024);
        EXPECT_LE(r.rect.Height(), 768);
    }
    EXPECT_EQ(written.notes[0].rect.Width(), 1024);
    EXPECT_EQ(written.notes[0].rect.Height(), 768);
    EXPECT_EQ(written.notes[4].text, "abc??");
    EXPECT_EQ(written.notes[4].font.lfHeight, kMin);
    std::string crlfs;
    for (int i = 0; i < 32767; ++i) crlfs += "\r\n";
    EXPECT_EQ(written.notes[5].text, crlfs);
}

}  // namespace
