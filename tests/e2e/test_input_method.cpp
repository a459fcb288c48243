// SPDX-License-Identifier: GPL-3.0-or-later
// Korean typed through a real input method: fcitx5 with its Hangul engine on a private
// session bus, the program with QT_IM_MODULE=fcitx.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "ProgramWindows.h"
#include "note/StateFile.h"
#include "platform/Cp949.h"

namespace {

using namespace e2e;

// Two input methods, as a Korean user sets them up: the keyboard and Hangul (dubeolsik).
constexpr char kProfile[] = R"([Groups/0]
Name=Default
Default Layout=us
DefaultIM=hangul

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=hangul
Layout=

[GroupOrder]
0=Default
)";

class InputMethod : public ::testing::Test {
protected:
    void TearDown() override {
        for (QProcess* p : {&fcitx, &bus}) {
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill();
        }
        connection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("im-test"));
    }
    // fcitx5's state for the focused input context: 2 while the input method is on.
    int FcitxState() {
        QDBusMessage m = QDBusMessage::createMethodCall("org.fcitx.Fcitx5", "/controller",
                                                        "org.fcitx.Fcitx.Controller1", "State");
        const QDBusMessage reply = connection->call(m, QDBus::Block, 2000);
        return reply.arguments().isEmpty() ? -1 : reply.arguments().first().toInt();
    }

    // fcitx5 with Hangul on a bus of its own, the program started with its one new note,
    // that note clicked and Hangul turned on in it.
    void StartTypingHangul() {
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(QDir().mkpath(session.ConfigHome() + "/fcitx5"));
        QFile profile(session.ConfigHome() + "/fcitx5/profile");
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write(kProfile);
        profile.close();

        bus.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(bus.waitForStarted(10000));
        ASSERT_TRUE(session.WaitUntil([&] { return bus.canReadLine(); }, 10000));
        const QString address = QString::fromLatin1(bus.readLine()).trimmed();
        connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("im-test")));
        ASSERT_TRUE(connection->isConnected());

        QProcessEnvironment env = session.Env();
        env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        fcitx.setProcessEnvironment(env);
        fcitx.setProcessChannelMode(QProcess::MergedChannels);
        fcitx.setStandardOutputFile(session.Root() + "/fcitx5.log");
        fcitx.start("fcitx5", {"--disable=all", "--enable=keyboard,hangul,dbus,dbusfrontend,xim"});
        ASSERT_TRUE(fcitx.waitForStarted(10000));
        ASSERT_TRUE(session.WaitUntil(
            [&] {
                return connection->interface()->isServiceRegistered("org.fcitx.Fcitx5").value();
            },
            20000))
            << "fcitx5 did not start";

        QProcessEnvironment im;
        im.insert("DBUS_SESSION_BUS_ADDRESS", address);
        im.insert("QT_IM_MODULE", "fcitx");
        program = &session.StartProgram({}, im);
        Program& p = *program;
        ASSERT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
        ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 1; }));
        const QRect note = NoteWindows(session, p).front().geometry;
        ASSERT_TRUE(session.Click(note.x() + 100, note.y() + 100));
        // The trigger key turns Hangul on for the note's input context.
        ASSERT_TRUE(session.WaitUntil(
            [&] {
                if (FcitxState() == 2) return true;
                session.KeyPress("ctrl+space");
                return session.WaitUntil([&] { return FcitxState() == 2; }, 1000);
            },
            15000))
            << "Hangul never came on";
    }
    std::vector<NoteRecord> Stored() const {
        QFile state(session.UserFolder() + "/duduzoz.dsk");
        if (!state.open(QIODevice::ReadOnly)) return {};
        return ParseStateFile(state.readAll().toStdString()).notes;
    }

    DesktopSession session;
    QProcess bus;
    QProcess fcitx;
    std::unique_ptr<QDBusConnection> connection;
    Program* program = nullptr;
};

TEST_F(InputMethod, Fcitx5HangulComposesIntoTheNoteAndTheFileHoldsCp949) {
    ASSERT_NO_FATAL_FAILURE(StartTypingHangul());
    Program& p = *program;
    // 한글 on the dubeolsik layout, the space commits the last syllable.
    ASSERT_TRUE(session.TypeText("gksrmf "));
    ASSERT_TRUE(session.SendCommand(32779));
    ASSERT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();

    QFile state(session.UserFolder() + "/duduzoz.dsk");
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    const std::vector<NoteRecord> notes = ParseStateFile(state.readAll().toStdString()).notes;
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, "\xC7\xD1\xB1\xDB ");  // 한글 in CP949
    EXPECT_EQ(notes[0].text, ToCp949(QString::fromUtf8("한글 ")));
}

// However the program is ended, the syllable still being composed is kept with the rest.
enum class Ending { TrayMenuExit, ExitCommand, Sigterm, DisplayLost };

class EndingWhileComposing : public InputMethod, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndingWhileComposing, KeepsTheLastSyllable) {
    ASSERT_NO_FATAL_FAILURE(StartTypingHangul());
    Program& p = *program;
    // 다안녕 on the dubeolsik layout, 녕 still being composed.
    ASSERT_TRUE(session.TypeText("ekdkssud"));
    // What came before it is saved a little later; the syllable itself is not yet text.
    const std::string before = ToCp949(QString::fromUtf8("다안"));
    ASSERT_TRUE(session.WaitUntil(
        [&] {
            const std::vector<NoteRecord> notes = Stored();
            return notes.size() == 1 && notes[0].text == before;
        },
        15000));
    int status = 0;
    switch (GetParam()) {
        case Ending::TrayMenuExit:
            ASSERT_TRUE(session.SendCommand(57674));
            ASSERT_TRUE(session.WaitUntil([&] { return PopupMenus(session, p).size() == 1; }));
            ASSERT_TRUE(session.KeyPress("Up Return"));  // 끝
            break;
        case Ending::ExitCommand:
            ASSERT_TRUE(session.SendCommand(32779));
            break;
        case Ending::Sigterm:
            p.Terminate();
            break;
        case Ending::DisplayLost:
            session.KillDisplay();
            status = 1;
            break;
    }
    ASSERT_EQ(p.WaitForExit(10000), status) << p.Stderr().constData();
    const std::vector<NoteRecord> notes = Stored();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, "\xB4\xD9\xBE\xC8\xB3\xE7");  // 다안녕 in CP949
    EXPECT_EQ(notes[0].text, ToCp949(QString::fromUtf8("다안녕")));
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingWhileComposing,
                         ::testing::Values(Ending::TrayMenuExit, Ending::ExitCommand,
                                           Ending::Sigterm, Ending::DisplayLost),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Ending::TrayMenuExit:
                                     return "TrayMenuExit";
                                 case Ending::ExitCommand:
                                     return "ExitCommand";
                                 case Ending::Sigterm:
                                     return "Sigterm";
                                 case Ending::DisplayLost:
                                     return "DisplayLost";
                             }
                             return "";
                         });

}  // namespace
