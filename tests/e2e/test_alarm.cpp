// SPDX-License-Identifier: GPL-3.0-or-later
// The real program rings a stored alarm whose time has passed: the notice, the blinking
// alarm picture and the answer dialog on a click; F1 opens the alarm list. With a
// notification server of the test's own on a session bus of its own, each ring is also a
// notification there, answered there or by its notice.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <ctime>
#include <memory>

#include "ProgramWindows.h"
#include "common/NotificationServer.h"
#include "common/PrivateBus.h"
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

// Which ringing picture the alarm spot of the note at left shows now: 182, 183 or 0.
unsigned RingPicture(const DesktopSession& s, int left = kLeft) {
    const QImage shot = s.Screenshot();
    const QImage spot = shot.copy(left + kWidth - 53, kTop + 3, 13, 12);
    for (unsigned id : {182u, 183u})
        if (spot == LoadPicture(id).convertToFormat(QImage::Format_RGB32)) return id;
    return 0;
}

// Whether the spot of the note at left shows both ringing pictures in turn.
bool Blinks(DesktopSession& s, int left = kLeft) {
    bool seen182 = false, seen183 = false;
    s.WaitUntil(
        [&] {
            const unsigned shown = RingPicture(s, left);
            seen182 |= shown == 182;
            seen183 |= shown == 183;
            return seen182 && seen183;
        },
        5000);
    return seen182 && seen183;
}

// A stored note at left with text, waiting for its alarm at alarmTime.
NoteRecord AlarmNote(int left, const QString& text, std::int32_t alarmTime) {
    NoteSettings defaults;
    defaults.SetDefaults(96, "user");
    NoteRecord note;
    note.rect = RECT{left, kTop, left + kWidth, kTop + kHeight};
    note.textColor = defaults.textColor;
    note.font = defaults.defaultFont;
    note.alarmState = 1;
    note.alarmTime = alarmTime;
    note.text = ToCp949(text, true);
    return note;
}

class AlarmE2E : public ::testing::Test {
protected:
    void WriteNotes(const std::vector<NoteRecord>& notes) {
        ASSERT_TRUE(QDir().mkpath(session.UserFolder()));
        QFile file(session.UserFolder() + "/duduzoz.dsk");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = SerializeStateFile(0, 0, notes);
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    std::vector<NoteRecord> StoredNotes() const {
        QFile file(session.UserFolder() + "/duduzoz.dsk");
        if (!file.open(QIODevice::ReadOnly)) return {};
        return ParseStateFile(file.readAll().toStdString()).notes;
    }
    void WriteDesktop(std::int32_t alarmTime) {
        NoteRecord note = AlarmNote(kLeft, QStringLiteral("회의 시작"), alarmTime);
        note.alarmState = 2;  // stored while ringing: comes back waiting
        // A second note waits an hour longer; the list shows it.
        NoteRecord later = AlarmNote(600, QString(), alarmTime + 3600 + 120);
        later.text = "later\r\nsecond line";
        WriteNotes({note, later});
    }
    Program& Start(QProcessEnvironment env = {}) {
        env.insert("TZ", "Asia/Seoul");
        Program& p = session.StartProgram({}, env);
        EXPECT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
        return p;
    }
    // The notices open now, in the order they came (kept in seen).
    std::vector<uint32_t> Notices(const Program& p, std::vector<uint32_t>& seen) const {
        std::vector<uint32_t> open;
        for (const WindowInfo& w : Titled(session, p, QStringLiteral("솔마루 쪽지")))
            open.push_back(w.id);
        for (uint32_t id : open)
            if (std::find(seen.begin(), seen.end(), id) == seen.end()) seen.push_back(id);
        std::vector<uint32_t> ordered;
        for (uint32_t id : seen)
            if (std::find(open.begin(), open.end(), id) != open.end()) ordered.push_back(id);
        return ordered;
    }
    testing::AssertionResult Answer(uint32_t window) {
        if (auto r = session.Xdotool({"windowactivate", "--sync", QString::number(window)}); !r)
            return r;
        return session.KeyPress("Return");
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
    ASSERT_TRUE(Answer(notice.id));
    ASSERT_TRUE(session.WaitUntil([&] { return Titled(session, program, title).empty(); }));

    // The alarm spot alternates between the two ringing pictures.
    EXPECT_TRUE(Blinks(session));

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

class AlarmNotificationE2E : public AlarmE2E {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.Start());
        if (!bus.Start()) GTEST_SKIP() << bus.Problem().toStdString();
    }
    QProcessEnvironment OnBus() const {
        QProcessEnvironment env;
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.Address());
        return env;
    }
    // What the program said on standard error, the missing sound device aside (the ring's
    // sound finds none under the test).
    static QString Said(const Program& p) {
        QStringList lines = QString::fromUtf8(p.Stderr()).split('\n', Qt::SkipEmptyParts);
        lines.removeIf([](const QString& l) { return l.contains("no sound device"); });
        return lines.join('\n');
    }

    PrivateBus bus;
};

TEST_F(AlarmNotificationE2E, EachRingIsANotificationAnsweredThereOrByItsNotice) {
    NotificationServer server(bus.Connect("server"), {"actions", "body", "body-markup"});
    ASSERT_TRUE(server.Serving());
    // Four notes whose alarms are a minute ahead: their notices come one over the other.
    const auto due = static_cast<std::int32_t>(std::time(nullptr) + 60);
    const int left[] = {20, 270, 520, 770};
    WriteNotes({AlarmNote(left[0], QStringLiteral("버릴 쪽지"), due),
                AlarmNote(left[1], QStringLiteral("다시 알릴 쪽지"), due),
                AlarmNote(left[2], QStringLiteral("확인할 쪽지"), due),
                AlarmNote(left[3], QStringLiteral("회의 <3층> & 점심\r\n둘째 줄"), due)});
    Program& program = Start(OnBus());

    std::vector<uint32_t> seen;
    ASSERT_TRUE(session.WaitUntil(
        [&] { return server.posts.size() == 4 && Notices(program, seen).size() == 4; }, 90000))
        << server.posts.size() << " posts; " << program.Stderr().constData();
    const NotifyCall last = server.posts[3];
    EXPECT_EQ(last.summary, QStringLiteral("알람"));
    EXPECT_EQ(last.body, QStringLiteral("회의 &lt;3층&gt; &amp; 점심"));  // the server reads markup
    EXPECT_EQ(last.appName, QStringLiteral("솔마루 쪽지"));
    EXPECT_EQ(last.appIcon, "duduzoz");
    EXPECT_EQ(last.hints.value("desktop-entry").toString(), "io.github.duduzoz.duduzoz");
    EXPECT_TRUE(last.hints.contains("image-data"));
    EXPECT_EQ(last.hints.value("urgency").toInt(), 2);
    EXPECT_EQ(last.expireTimeout, 0);
    EXPECT_EQ(last.replacesId, 0u);
    EXPECT_EQ(last.actions,
              QStringList({"snooze", QStringLiteral("다시 알림"), "ok", QStringLiteral("확인")}));
    for (const NotifyCall& post : server.posts) EXPECT_NE(post.id, 0u);

    // The topmost notice answered with its OK: its notification is withdrawn, it rings.
    ASSERT_TRUE(Answer(Notices(program, seen).back()));
    ASSERT_TRUE(session.WaitUntil([&] { return server.closed == QList<uint>{last.id}; }));
    EXPECT_TRUE(Blinks(session, left[3]));

    // 확인 on the desktop closes its notice, and the note rings.
    server.Invoke(server.posts[2].id, "ok");
    ASSERT_TRUE(session.WaitUntil([&] { return Notices(program, seen).size() == 2; }));
    EXPECT_TRUE(Blinks(session, left[2]));

    // 다시 알림 closes its notice and sets the alarm again three minutes on.
    const std::int64_t before = std::time(nullptr);
    server.Invoke(server.posts[1].id, "snooze");
    ASSERT_TRUE(session.WaitUntil([&] { return Notices(program, seen).size() == 1; }));
    const std::int64_t after = std::time(nullptr);
    ASSERT_TRUE(session.WaitUntil([&] {
        const std::vector<NoteRecord> stored = StoredNotes();
        return stored.size() == 4 && stored[1].alarmState == 1 && stored[1].alarmTime > due;
    })) << "the snooze was not stored";
    const NoteRecord snoozed = StoredNotes()[1];
    EXPECT_GE(snoozed.alarmTime, before + 180);
    EXPECT_LE(snoozed.alarmTime, after + 180);
    EXPECT_EQ(RingPicture(session, left[1]), 0u);
    EXPECT_EQ(server.closed, QList<uint>{last.id}) << "an answered one needs no withdrawing";

    // The first note discarded while its notice is open: its notification goes at once.
    ASSERT_TRUE(session.SendCommand(32797));  // 쪽지 모두 버리기, which asks first
    uint32_t question = 0;
    ASSERT_TRUE(session.WaitUntil([&] {
        const std::vector<uint32_t> open = Notices(program, seen);
        question = open.size() == 2 ? open.back() : 0;
        return question != 0;
    }));
    ASSERT_TRUE(Answer(question));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, program).empty(); }));
    ASSERT_TRUE(session.WaitUntil([&] { return server.closed.size() == 2; }));
    EXPECT_EQ(server.closed.last(), server.posts[0].id);

    for (uint32_t open : Notices(program, seen)) ASSERT_TRUE(Answer(open));
    ASSERT_TRUE(session.WaitUntil([&] { return Notices(program, seen).empty(); }));
    EXPECT_EQ(server.posts.size(), 4);
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(program.WaitForExit(10000), 0) << program.Stderr().constData();
    EXPECT_EQ(Said(program), QString());
}

TEST_F(AlarmNotificationE2E, EndingTheProgramWhileANoticeIsOpenTakesItsNotificationDown) {
    NotificationServer server(bus.Connect("server"));
    ASSERT_TRUE(server.Serving());
    WriteNotes({AlarmNote(kLeft, QStringLiteral("회의 시작"),
                          static_cast<std::int32_t>(std::time(nullptr) - 120))});
    Program& program = Start(OnBus());
    std::vector<uint32_t> seen;
    ASSERT_TRUE(session.WaitUntil([&] {
        return Notices(program, seen).size() == 1 && server.posts.size() == 1 &&
               server.posts[0].id != 0;
    })) << program.Stderr().constData();
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(program.WaitForExit(10000), 0) << program.Stderr().constData();
    EXPECT_TRUE(session.WaitUntil([&] { return !server.closed.isEmpty(); }))
        << "the notification outlived the program";
    EXPECT_EQ(server.closed, QList<uint>{server.posts[0].id});
}

TEST_F(AlarmNotificationE2E, AServerThatNeverAnswersHoldsUpNoRing) {
    NotificationServer server(bus.Connect("server"));
    ASSERT_TRUE(server.Serving());
    server.holdCapabilities = true;
    server.holdPosts = true;
    WriteNotes({AlarmNote(kLeft, QStringLiteral("회의 시작"),
                          static_cast<std::int32_t>(std::time(nullptr) - 120))});
    Program& program = Start(OnBus());
    std::vector<uint32_t> seen;
    ASSERT_TRUE(session.WaitUntil([&] { return Notices(program, seen).size() == 1; }, 20000))
        << program.Stderr().constData();
    EXPECT_EQ(server.capabilityQuestions, 1);
    ASSERT_TRUE(Answer(Notices(program, seen).front()));
    EXPECT_TRUE(Blinks(session));
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(program.WaitForExit(10000), 0) << program.Stderr().constData();
    EXPECT_TRUE(server.posts.isEmpty());
    EXPECT_EQ(Said(program), QString());
}

TEST_F(AlarmNotificationE2E, WithoutAServerOrABusTheAlarmRingsAndNothingIsSaid) {
    const struct {
        const char* name;
        QString address;
    } cases[] = {
        {"a bus where nobody serves notifications", bus.Address()},
        {"a bus that is not there", "unix:path=" + session.Root() + "/no-bus"},
        {"no bus named", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteNotes({AlarmNote(kLeft, QStringLiteral("회의 시작"),
                              static_cast<std::int32_t>(std::time(nullptr) - 120))});
        QProcessEnvironment env;
        if (!c.address.isEmpty()) env.insert("DBUS_SESSION_BUS_ADDRESS", c.address);
        Program& program = Start(env);
        std::vector<uint32_t> seen;
        ASSERT_TRUE(session.WaitUntil([&] { return Notices(program, seen).size() == 1; }, 20000))
            << program.Stderr().constData();
        ASSERT_TRUE(Answer(Notices(program, seen).front()));
        EXPECT_TRUE(Blinks(session));
        ASSERT_TRUE(session.SendCommand(32779));
        EXPECT_EQ(program.WaitForExit(10000), 0) << program.Stderr().constData();
        EXPECT_EQ(Said(program), QString());
    }
}

}  // namespace
