// SPDX-License-Identifier: GPL-3.0-or-later
// The real program twice, on two desktops and two networks of their own joined by a
// virtual cable: a note typed on one goes through the send dialog to the other, which
// shows it, names the sender and registers him on request. And the real program alone
// on its real port, against peers written from the wire format: bursts, peers that hold
// connections, hostile names and floods of failed connections.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "DesktopSession.h"
#include "Namespaces.h"
#include "ProgramWindows.h"
#include "common/PeerLoad.h"
#include "net/AddressBook.h"
#include "note/StateFile.h"
#include "platform/Cp949.h"

namespace {

using e2e::DesktopSession;
using e2e::Namespaces;
using e2e::Program;
using e2e::WindowInfo;

const QString kAddressA = "10.213.0.1";
const QString kAddressB = "10.213.0.2";

// Two namespaces joined by a veth pair, each end carrying its namespace's name and one
// address.
class NetworkPair {
public:
    // Empty when both stand; otherwise why they cannot be made here.
    QString Create() {
        if (QString why = ns_.Add("A", &a); !why.isEmpty()) return why;
        if (QString why = ns_.Add("B", &b); !why.isEmpty()) return why;
        if (!ns_.Ip({"link", "add", a, "netns", a, "type", "veth", "peer", "name", b, "netns", b}))
            return "no veth pair: " + ns_.Error();
        return ns_.Steps({
            {"-n", a, "address", "add", kAddressA + "/24", "dev", a},
            {"-n", b, "address", "add", kAddressB + "/24", "dev", b},
            {"-n", a, "link", "set", a, "up"},
            {"-n", b, "link", "set", b, "up"},
        });
    }
    bool SetUpFailed() const { return ns_.SetUpFailed(); }
    QStringList Exec(const QString& name) const { return ns_.Exec(name); }

    QString a, b;

private:
    Namespaces ns_;
};

// The screen point of a spot of a template dialog, given in its dialog units: the
// window's size over the template's size is the unit.
QPoint DialogPoint(const WindowInfo& dialog, QSize units, int x, int y) {
    const QRect g = dialog.geometry;
    return g.topLeft() + QPoint(x * g.width() / units.width(), y * g.height() / units.height());
}

// Pixels of the note's text area (below the title strip, inside the border) whose colour
// differs from the area's first one.
int InkInTextArea(const QImage& screen, const QRect& note) {
    const QImage area = screen.copy(note.adjusted(6, 24, -6, -6));
    const QRgb paper = area.pixel(0, 0);
    int ink = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) ink += area.pixel(x, y) != paper;
    return ink;
}

bool IsHighlight(QRgb p) {
    return qBlue(p) > 120 && qRed(p) < qBlue(p) - 60;
}

// Pixels of the red of the stop icon.
int RedPixels(const QImage& image) {
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            red += qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
        }
    return red;
}

class NetworkE2E : public ::testing::Test {
protected:
    bool Click(DesktopSession& s, QPoint p) { return s.Click(p.x(), p.y()); }

    // Declared first: removed after the sessions have ended their programs.
    NetworkPair net;
    DesktopSession sessionA, sessionB;
};

TEST_F(NetworkE2E, ANoteTypedOnOneComputerArrivesOnTheOther) {
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    if (const QString why = net.Create(); !why.isEmpty()) {
        ASSERT_FALSE(net.SetUpFailed()) << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    ASSERT_TRUE(sessionA.Start());
    ASSERT_TRUE(sessionB.Start());
    Program& a = sessionA.StartProgram({}, {}, net.Exec(net.a));
    Program& b = sessionB.StartProgram({}, {}, net.Exec(net.b));
    ASSERT_TRUE(sessionA.WaitForCommandSocket(20000)) << a.Stderr().constData();
    ASSERT_TRUE(sessionB.WaitForCommandSocket(20000)) << b.Stderr().constData();
    ASSERT_TRUE(sessionA.WaitUntil([&] { return e2e::NoteWindows(sessionA, a).size() == 1; }));
    ASSERT_TRUE(sessionB.WaitUntil([&] { return e2e::NoteWindows(sessionB, b).size() == 1; }));
    const WindowInfo firstNoteB = e2e::NoteWindows(sessionB, b).front();

    // A: two lines of text in the note, then Ctrl+S there opens the send dialog.
    const QRect noteA = e2e::NoteWindows(sessionA, a).front().geometry;
    ASSERT_TRUE(Click(sessionA, noteA.center()));
    ASSERT_TRUE(e2e::WaitForFocus(sessionA, e2e::NoteWindows(sessionA, a).front().id));
    ASSERT_TRUE(sessionA.TypeText(QStringLiteral("안녕하세요")));
    ASSERT_TRUE(sessionA.KeyPress("Return"));
    ASSERT_TRUE(sessionA.TypeText("hello 123"));
    ASSERT_TRUE(sessionA.KeyPress("ctrl+s"));
    const QString sendTitle = QStringLiteral("네트워크  전송");
    const WindowInfo send = e2e::SettledWindow(sessionA, a, sendTitle);
    ASSERT_TRUE(send.id) << e2e::DescribeWindows(sessionA.WindowsOf(a));
    const QSize sendUnits(305, 153);

    // "추가": the recipient editor, name first, Tab to the address, Enter for OK.
    ASSERT_TRUE(Click(sessionA, DialogPoint(send, sendUnits, 11 + 20, 125 + 8)));
    const QString addTitle = QStringLiteral("받을사람 추가");
    const WindowInfo add = e2e::SettledWindow(sessionA, a, addTitle);
    ASSERT_TRUE(add.id) << e2e::DescribeWindows(sessionA.WindowsOf(a));
    ASSERT_TRUE(e2e::WaitForFocus(sessionA, add.id));
    ASSERT_TRUE(sessionA.TypeText(QStringLiteral("친구")));
    ASSERT_TRUE(sessionA.KeyPress("Tab"));
    ASSERT_TRUE(sessionA.TypeText(kAddressB));
    ASSERT_TRUE(sessionA.KeyPress("Return"));
    ASSERT_TRUE(sessionA.WaitUntil([&] { return !e2e::TitledWindow(sessionA, a, addTitle).id; }));

    // Select the new (first) line (the dialog takes clicks again once the editor's run
    // has ended) and press "전송".
    const QPoint firstLine = DialogPoint(send, sendUnits, 10 + 60, 20) + QPoint(0, 8);
    const QPoint lineEnd = DialogPoint(send, sendUnits, 10 + 200, 20) + QPoint(0, 8);
    // Selected lines are painted in the highlight; the caret line only in a light tint.
    auto lineSelected = [&] { return IsHighlight(sessionA.PixelAt(lineEnd.x(), lineEnd.y())); };
    for (int attempt = 0; attempt < 10 && !lineSelected(); ++attempt) {
        ASSERT_TRUE(Click(sessionA, firstLine));
        sessionA.WaitUntil(lineSelected, 600);
    }
    ASSERT_TRUE(lineSelected());
    ASSERT_TRUE(Click(sessionA, DialogPoint(send, sendUnits, 246 + 25, 7 + 12)));

    // The summary: the one box without the stop icon that every failure carries, and
    // the line stays selected, as the lines of those reached do.
    const QString box = QStringLiteral("솔마루 쪽지");
    ASSERT_TRUE(sessionA.WaitUntil([&] { return e2e::TitledWindow(sessionA, a, box).id; }))
        << a.Stderr().constData();
    const WindowInfo summary = e2e::SettledWindow(sessionA, a, box);
    ASSERT_TRUE(summary.id);
    EXPECT_EQ(RedPixels(sessionA.Screenshot().copy(summary.geometry)), 0);
    ASSERT_TRUE(e2e::WaitForFocus(sessionA, summary.id));
    ASSERT_TRUE(sessionA.KeyPress("Return"));
    ASSERT_TRUE(sessionA.WaitUntil([&] { return !e2e::TitledWindow(sessionA, a, box).id; }));
    EXPECT_TRUE(lineSelected());

    // B: a second note that shows text, and the notice.
    ASSERT_TRUE(sessionB.WaitUntil([&] {
        return e2e::NoteWindows(sessionB, b).size() == 2 &&
               e2e::TitledWindow(sessionB, b, box).id != 0;
    })) << e2e::DescribeWindows(sessionB.WindowsOf(b))
        << b.Stderr().constData();
    WindowInfo received;
    for (const WindowInfo& w : e2e::NoteWindows(sessionB, b))
        if (w.id != firstNoteB.id) received = w;
    ASSERT_TRUE(sessionB.WaitUntil([&] {
        const QImage screen = sessionB.Screenshot();
        return InkInTextArea(screen, received.geometry) >
               InkInTextArea(screen, firstNoteB.geometry) + 100;
    }));

    // The notice's default button "주소 등록" opens the editor with the sender's name
    // (A's login name: nobody set another) and A's address; OK registers him.
    const passwd* user = getpwuid(getuid());
    ASSERT_TRUE(user && user->pw_name);
    ASSERT_TRUE(e2e::WaitForFocus(sessionB, e2e::TitledWindow(sessionB, b, box).id));
    ASSERT_TRUE(sessionB.KeyPress("Return"));
    const WindowInfo registering = e2e::SettledWindow(sessionB, b, addTitle);
    ASSERT_TRUE(registering.id) << e2e::DescribeWindows(sessionB.WindowsOf(b));
    ASSERT_TRUE(e2e::WaitForFocus(sessionB, registering.id));
    ASSERT_TRUE(sessionB.KeyPress("Return"));
    // The address file is written once the editor has gone: wait for the file itself.
    CAddressBook book;
    ASSERT_TRUE(sessionB.WaitUntil([&] {
        book.RemoveAll();
        return book.Load(sessionB.UserFolder() + "/duduzoz.uip") && book.Count() > 0;
    })) << e2e::DescribeWindows(sessionB.WindowsOf(b));
    ASSERT_EQ(book.Count(), 1);
    EXPECT_EQ(book.At(0)->name, user->pw_name);
    EXPECT_EQ(book.At(0)->address, kAddressA.toStdString());

    // B's desktop, as it saves it on exit, holds the exact text.
    ASSERT_TRUE(sessionB.SendCommand(32779));
    ASSERT_EQ(b.WaitForExit(10000), 0) << b.Stderr().constData();
    QFile state(sessionB.UserFolder() + "/duduzoz.dsk");
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    const StateFileContents desktop = ParseStateFile(state.readAll().toStdString());
    ASSERT_EQ(desktop.status, StateFileContents::Complete);
    std::vector<std::string> texts;
    for (const NoteRecord& note : desktop.notes) texts.push_back(note.text);
    std::sort(texts.begin(), texts.end());
    const std::string sent = ToCp949(QStringLiteral("안녕하세요")) + "\r\nhello 123";
    EXPECT_EQ(texts, (std::vector<std::string>{"", sent}));

    ASSERT_TRUE(sessionA.SendCommand(32779));
    EXPECT_EQ(a.WaitForExit(10000), 0) << a.Stderr().constData();
}

// The real program alone in a namespace, listening on its real port; its default route
// goes out through an interface of its own with kOwnAddress. Peers written from the
// wire format reach it from threads of the test that joined the namespace.
const QString kOwnAddress = "10.213.1.1";

class NetworkLoadE2E : public ::testing::Test {
protected:
    // Empty when the program runs (run by wrapper inside the namespace, when given);
    // otherwise why it cannot here. The namespace and the desktop are made once.
    QString StartProgram(const QStringList& wrapper = {}) {
        if (name.isEmpty()) {
            if (QString why = MakeNamespaceAndDesktop(); !why.isEmpty()) return why;
        }
        program = &session.StartProgram({}, {}, ns.Exec(name) + wrapper);
        if (!session.WaitForCommandSocket(20000) ||
            !session.WaitUntil([&] { return e2e::NoteWindows(session, *program).size() == 1; }))
            return "the program did not start: " + QString::fromLocal8Bit(program->Stderr());
        return QString();
    }
    QString MakeNamespaceAndDesktop() {
        if (geteuid() != 0) return "network namespaces need root";
        if (QString why = ns.Add("R", &name); !why.isEmpty()) return why;
        const QString out = name + "o", back = name + "i";
        if (!ns.Ip({"link", "add", out, "netns", name, "type", "veth", "peer", "name", back,
                    "netns", name}))
            return "no veth pair: " + ns.Error();
        if (QString why = ns.Steps({{"-n", name, "address", "add", kOwnAddress + "/24", "dev", out},
                                    {"-n", name, "link", "set", out, "up"},
                                    {"-n", name, "link", "set", back, "up"},
                                    {"-n", name, "route", "add", "default", "dev", out}});
            !why.isEmpty())
            return why;
        return session.Start() ? QString() : "no desktop session";
    }

    // Runs work on a thread inside the namespace.
    template <class F>
    auto InNamespace(F work) {
        return std::async(std::launch::async, [work, ns = name] {
            if (!Namespaces::Enter(ns)) return decltype(work())();
            return work();
        });
    }
    template <class T>
    static bool Ready(const std::future<T>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    std::function<void()> EnterNamespace() const {
        return [ns = name] { Namespaces::Enter(ns); };
    }

    size_t Notes() const { return e2e::NoteWindows(session, *program).size(); }
    // The program's notices and message boxes, all titled with the program's name.
    int Boxes() const {
        int n = 0;
        for (const WindowInfo& w : session.WindowsOf(*program))
            n += w.title == kTitle && !e2e::IsTrayStandIn(w);
        return n;
    }
    // Presses Return in the window titled so, once it has the focus.
    bool Answer(const QString& title) {
        const WindowInfo w = e2e::SettledWindow(session, *program, title);
        return w.id && e2e::WaitForFocus(session, w.id) && session.KeyPress("Return");
    }
    // The texts of the notes as the program saves them when it ends.
    std::vector<std::string> TextsAtExit() {
        std::vector<std::string> texts;
        if (!session.SendCommand(32779) || program->WaitForExit(60000) != 0) return texts;
        QFile state(session.UserFolder() + "/duduzoz.dsk");
        if (!state.open(QIODevice::ReadOnly)) return texts;
        for (const NoteRecord& note : ParseStateFile(state.readAll().toStdString()).notes)
            texts.push_back(note.text);
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    const QString kTitle = QStringLiteral("솔마루 쪽지");
    const sockaddr_in kProgram = peerload::Ipv4("127.0.0.1", 2999);
    // Declared first: removed after the session has ended the program.
    Namespaces ns;
    QString name;
    DesktopSession session;
    Program* program = nullptr;
};

#define START_PROGRAM_OR_SKIP(...)                                           \
    do {                                                                     \
        if (const QString why = StartProgram(__VA_ARGS__); !why.isEmpty()) { \
            ASSERT_FALSE(ns.SetUpFailed()) << why.toStdString();             \
            GTEST_SKIP() << why.toStdString();                               \
        }                                                                    \
    } while (0)

TEST_F(NetworkLoadE2E, ThreeHundredSendersAtOnceGiveThreeHundredNotes) {
    START_PROGRAM_OR_SKIP();
    std::vector<std::string> streams, expected{""};
    for (int i = 0; i < 300; ++i) {
        const std::string text = "note " + std::to_string(i) + "\r\n" + std::string(i * 3, 'z');
        streams.push_back(text + "v.o.l.k.a.m.i.r.e.s" + "p" + std::to_string(i));
        expected.push_back(text);
    }
    std::sort(expected.begin(), expected.end());
    auto sending = InNamespace([&] { return peerload::SendAtOnce(kProgram, streams, 200000); });
    ASSERT_TRUE(session.WaitUntil([&] { return Ready(sending); }, 220000));
    const std::vector<peerload::Outcome> outcomes = sending.get();
    ASSERT_EQ(outcomes.size(), 300u) << "the test could not join the namespace";
    int closed = 0;
    for (peerload::Outcome o : outcomes) closed += o == peerload::Outcome::Closed;
    EXPECT_EQ(closed, 300) << "every sender's connection ends in order, none is reset";
    EXPECT_TRUE(session.WaitUntil([&] { return Notes() == 301; }, 30000)) << Notes();
    EXPECT_EQ(TextsAtExit(), expected);
}

TEST_F(NetworkLoadE2E, PeersThatHoldConnectionsHoldUpNoNote) {
    START_PROGRAM_OR_SKIP();
    // 50 peers that never send and 50 that send a byte a second, each connecting again
    // whenever it is dropped.
    peerload::HoldingPeers holders(kProgram, 50, 50, 1000, EnterNamespace());
    ASSERT_TRUE(session.WaitUntil([&] { return holders.Connected() == 100; }, 20000));
    // More of them than the program gathers at once: it pushes idle ones out.
    ASSERT_TRUE(session.WaitUntil([&] { return holders.Dropped() >= 20; }, 20000));
    const std::string text = "good " + std::string(1000, 'g');
    const auto closedAt = std::make_shared<std::chrono::steady_clock::time_point>();
    auto sending = InNamespace([&, closedAt] {
        const auto outcomes =
            peerload::SendAtOnce(kProgram, {text + "v.o.l.k.a.m.i.r.e.skim"}, 20000);
        *closedAt = std::chrono::steady_clock::now();
        return outcomes;
    });
    // Well inside the 30 s a silent peer may stay: the note waits for none of them.
    ASSERT_TRUE(session.WaitUntil([&] { return Notes() == 2; }, 10000))
        << e2e::DescribeWindows(session.WindowsOf(*program));
    const auto shownAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(session.WaitUntil([&] { return Ready(sending); }, 10000));
    const std::vector<peerload::Outcome> outcomes = sending.get();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0], peerload::Outcome::Closed);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(shownAt - *closedAt).count();
    RecordProperty("note_shown_after_close_ms", static_cast<int>(ms));
    EXPECT_GT(holders.Connected(), 50);
    holders.Stop();
    const std::vector<std::string> texts = TextsAtExit();
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end());
}

TEST_F(NetworkLoadE2E, NamesArriveWholeAndRegisterAsOneLine) {
    START_PROGRAM_OR_SKIP();
    const std::string delimiter = "v.o.l.k.a.m.i.r.e.s";
    auto send = [&](const std::string& stream, const char* from) {
        return InNamespace(
            [&, stream, from] { return peerload::SendAtOnce(kProgram, {stream}, 20000, from); });
    };
    // The address file's lines, once it holds that many entries.
    QStringList lines;
    auto entries = [&](int count) {
        return session.WaitUntil([&] {
            QFile file(session.UserFolder() + "/duduzoz.uip");
            if (!file.open(QIODevice::ReadOnly)) return false;
            lines = FromCp949(file.readAll().toStdString()).split("\r\n");
            return lines.size() == count + 1;
        });
    };
    // A text of 81 bytes: text and delimiter fill one 100-byte read, the name follows.
    auto first = send(std::string(81, 'a') + delimiter + "kimchulsoo", "127.0.0.1");
    ASSERT_TRUE(Answer(kTitle)) << e2e::DescribeWindows(session.WindowsOf(*program));
    const QString addTitle = QStringLiteral("받을사람 추가");
    ASSERT_TRUE(Answer(addTitle));
    ASSERT_TRUE(entries(1)) << lines.join('|').toStdString();
    // A name with line breaks and a comma, from another address.
    auto second = send("b" + delimiter + "x\r\nEvil,10.9.9.9\r\nBoss", "127.0.0.2");
    ASSERT_TRUE(Answer(kTitle));
    ASSERT_TRUE(Answer(addTitle));
    ASSERT_TRUE(entries(2)) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "kimchulsoo,localhost");
    EXPECT_EQ(lines[1], QStringLiteral("x  Evil，10.9.9.9  Boss,127.0.0.2"));
    EXPECT_EQ(lines[2], "");

    // The send dialog names this computer by its default route's address.
    const WindowInfo note = e2e::NoteWindows(session, *program).front();
    ASSERT_TRUE(session.Click(note.geometry.center().x(), note.geometry.center().y()));
    ASSERT_TRUE(e2e::WaitForFocus(session, note.id))
        << e2e::DescribeWindows(session.WindowsOf(*program));
    ASSERT_TRUE(session.KeyPress("ctrl+s"));
    const QString sendTitle = QStringLiteral("네트워크  전송 (") + kOwnAddress + ")";
    EXPECT_TRUE(session.WaitUntil([&] {
        return e2e::TitledWindow(session, *program, sendTitle).id;
    })) << e2e::DescribeWindows(session.WindowsOf(*program));
}

TEST_F(NetworkLoadE2E, AFloodOfFailedConnectionsLeavesOneMessageAtATime) {
    START_PROGRAM_OR_SKIP();
    auto flood = InNamespace([&] { return peerload::ConnectAndClose(kProgram, 300); });
    int most = 0;
    session.WaitUntil(
        [&] {
            most = std::max(most, Boxes());
            return Ready(flood) && Boxes() == 1;
        },
        60000);
    ASSERT_EQ(flood.get(), 300);
    // The person closes what comes: the first message, then one standing for the rest.
    int messages = 0;
    while (messages < 300 && session.WaitUntil(
                                 [&] {
                                     most = std::max(most, Boxes());
                                     return Boxes() > 0;
                                 },
                                 3000)) {
        const WindowInfo box = e2e::SettledWindow(session, *program, kTitle);
        ASSERT_TRUE(box.id && e2e::WaitForFocus(session, box.id) && session.KeyPress("Return"));
        ASSERT_TRUE(session.WaitUntil([&] { return !session.Window(box.id).mapped; }, 5000));
        ++messages;
    }
    EXPECT_LE(most, 1);
    EXPECT_GE(messages, 1);
    EXPECT_LE(messages, 10);
    // A good note afterwards is answered as ever.
    auto good = InNamespace([&] {
        return peerload::SendAtOnce(
            kProgram, {"after the flood" + std::string("v.o.l.k.a.m.i.r.e.s") + "kim"}, 20000);
    });
    EXPECT_TRUE(session.WaitUntil([&] { return Notes() == 2 && Boxes() == 1; }, 20000));
    ASSERT_TRUE(session.WaitUntil([&] { return Ready(good); }, 20000));
    const std::vector<std::string> texts = TextsAtExit();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "after the flood"), texts.end());
}

TEST_F(NetworkLoadE2E, AtSixtyFourDescriptorsAHundredIdlePeersLeaveRoomForNotesAndTheEnd) {
    const QString prlimit = QStandardPaths::findExecutable("prlimit");
    if (prlimit.isEmpty()) GTEST_SKIP() << "no prlimit (util-linux)";
    const std::string text = "after the idle ones";
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "32779");
        // Each run starts from no notes.
        if (!name.isEmpty()) {
            ASSERT_TRUE(QFile::remove(session.UserFolder() + "/duduzoz.dsk"));
        }
        // As after `ulimit -n 64`: the hard limit is the soft one, nothing to raise.
        START_PROGRAM_OR_SKIP({prlimit, "--nofile=64:64", "--"});
        // A hundred peers that connect and never send, each back at once when dropped.
        peerload::HoldingPeers holders(kProgram, 100, 0, 1000, EnterNamespace());
        ASSERT_TRUE(session.WaitUntil([&] { return holders.Connected() == 100; }, 20000));
        ASSERT_TRUE(session.WaitUntil([&] { return holders.Dropped() >= 20; }, 20000));

        ASSERT_TRUE(session.SendCommand(32866));
        ASSERT_TRUE(session.WaitUntil([&] { return Notes() == 2; }))
            << program->Stderr().constData();
        auto sending = InNamespace([&] {
            return peerload::SendAtOnce(kProgram, {text + "v.o.l.k.a.m.i.r.e.skim"}, 60000);
        });
        ASSERT_TRUE(session.WaitUntil([&] { return Ready(sending); }, 70000));
        const std::vector<peerload::Outcome> outcomes = sending.get();
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0], peerload::Outcome::Closed);
        ASSERT_TRUE(session.WaitUntil([&] { return Notes() == 3 && Boxes() >= 1; }, 20000));
        EXPECT_EQ(Boxes(), 1) << "the notice alone, no failure: "
                              << e2e::DescribeWindows(session.WindowsOf(*program));

        // Still under the peers' pressure, the program ends as asked, saving first.
        if (bySignal) {
            program->Terminate();
        } else {
            ASSERT_TRUE(session.SendCommand(32779));
        }
        ASSERT_EQ(program->WaitForExit(30000), 0) << program->Stderr().constData();
        holders.Stop();
        QFile file(session.UserFolder() + "/duduzoz.dsk");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        std::vector<std::string> texts;
        for (const NoteRecord& note : ParseStateFile(file.readAll().toStdString()).notes)
            texts.push_back(note.text);
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, (std::vector<std::string>{"", "", text}));
    }
}

}  // namespace
