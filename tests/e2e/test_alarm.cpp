// SPDX-License-Identifier: GPL-3.0-or-later
// The real program rings a stored alarm whose time has passed: the notice, the blinking
// alarm picture and the answer dialog on a click; F1 opens the alarm list.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <ctime>

#include "ProgramWindows.h"
#include "note/StateFile.h"
#include "platform/Cp949.h"
#include "res/Pictures.h"
#include "settings/NoteSettings.h"

namespace {

using e2e::DesktopSession;
using e2e::Program;
using e2e::WindowInfo;

constexpr int kLeft = 200, kTop = 150, kWidth = 240, kHeight = 210;

std::vector<WindowInfo> Titled(const DesktopSession& s, const Program& p, const QString& title) {
    std::vector<WindowInfo> found;
    for (const WindowInfo& w : s.WindowsOf(p))
        if (w.title == title && !e2e::IsTrayStandIn(w)) found.push_back(w);
    return found;
}

// Which ringing picture the note's alarm spot shows now: 182, 183 or 0.
unsigned RingPicture(const DesktopSession& s) {
    const QImage shot = s.Screenshot();
    const QImage spot = shot.copy(kLeft + kWidth - 53, kTop + 3, 13, 12);
    for (unsigned id : {182u, 183u})
        if (spot == LoadPicture(id).convertToFormat(QImage::Format_RGB32)) return id;
    return 0;
}

class AlarmE2E : public ::testing::Test {
protected:
    void WriteDesktop(std::int32_t alarmTime) {
        NoteSettings defaults;
        defaults.SetDefaults(96, "user");
        NoteRecord note;
        note.rect = RECT{kLeft, kTop, kLeft + kWidth, kTop + kHeight};
        note.textColor = defaults.textColor;
        note.font = defaults.defaultFont;
        note.alarmState = 2;  // stored while ringing: comes back waiting
        note.alarmTime = alarmTime;
        note.text = ToCp949(QStringLiteral("회의 시작"), true);
        ASSERT_TRUE(QDir().mkpath(session.UserFolder()));
        // A second note waits an hour longer; the list shows it.
        NoteRecord later = note;
        later.rect = RECT{600, kTop, 600 + kWidth, kTop + kHeight};
        later.alarmState = 1;
        later.alarmTime = alarmTime + 3600 + 120;
        later.text = "later\r\nsecond line";
        QFile file(session.UserFolder() + "/duduzoz.dsk");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = SerializeStateFile(0, 0, {note, later});
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    Program& Start() {
        QProcessEnvironment env;
        env.insert("TZ", "Asia/Seoul");
        Program& p = session.StartProgram({}, env);
        EXPECT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
        return p;
    }

    DesktopSession session;
};

TEST_F(AlarmE2E, APassedStoredAlarmRingsBlinksAndAClickAnswersIt) {
    ASSERT_TRUE(session.Start());
    WriteDesktop(static_cast<std::int32_t>(std::time(nullptr) - 120));
    Program& program = Start();

    // It rings by itself, with nobody touching anything.
    const QString title = QStringLiteral("솔마루 쪽지");
    ASSERT_TRUE(session.WaitUntil([&] { return !Titled(session, program, title).empty(); }, 20000))
        << program.Stderr().constData();
    const WindowInfo notice = Titled(session, program, title).front();
    // Before its notice is closed the note does not blink.
    EXPECT_EQ(RingPicture(session), 0u);
    ASSERT_TRUE(session.Xdotool({"windowactivate", "--sync", QString::number(notice.id)}));
    ASSERT_TRUE(session.KeyPress("Return"));
    ASSERT_TRUE(session.WaitUntil([&] { return Titled(session, program, title).empty(); }));

    // The alarm spot alternates between the two ringing pictures.
    bool seen182 = false, seen183 = false;
    session.WaitUntil(
        [&] {
            const unsigned shown = RingPicture(session);
            seen182 |= shown == 182;
            seen183 |= shown == 183;
            return seen182 && seen183;
        },
        5000);
    EXPECT_TRUE(seen182);
    EXPECT_TRUE(seen183);

    // A click anywhere in the note answers the ring.
    ASSERT_TRUE(session.Click(kLeft + kWidth / 2, kTop + kHeight / 2));
    const QString answer = QStringLiteral("알람 작동");
    ASSERT_TRUE(session.WaitUntil([&] { return !Titled(session, program, answer).empty(); }));
    const WindowInfo dialog = Titled(session, program, answer).front();
    // Centred on the note.
    EXPECT_NEAR(dialog.geometry.center().x(), kLeft + kWidth / 2, 12);
    ASSERT_TRUE(session.Xdotool({"windowactivate", "--sync", QString::number(dialog.id)}));
    ASSERT_TRUE(session.KeyPress("Escape"));
    ASSERT_TRUE(session.WaitUntil([&] { return Titled(session, program, answer).empty(); }));
    // No more blinking: the note shows its greyed indicator.
    QTest::qWait(1200);
    EXPECT_EQ(RingPicture(session), 0u);

    // F1 in the note opens the alarm list; nothing is listed now.
    ASSERT_TRUE(session.Click(kLeft + kWidth / 2, kTop + kHeight / 2));
    ASSERT_TRUE(session.KeyPress("F1"));
    const QString list = QStringLiteral("알람설정된 쪽지들");
    ASSERT_TRUE(session.WaitUntil([&] { return !Titled(session, program, list).empty(); }));
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(program.WaitForExit(10000), 0) << program.Stderr().constData();
}

}  // namespace
