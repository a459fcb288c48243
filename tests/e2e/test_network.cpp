// The real program twice, on two desktops and two networks of their own joined by a
// virtual cable: a note typed on one goes through the send dialog to the other, which
// shows it, names the sender and registers him on request.

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "DesktopSession.h"
#include "ProgramWindows.h"
#include "net/AddressBook.h"
#include "note/StateFile.h"
#include "platform/Cp949.h"

namespace {

using e2e::DesktopSession;
using e2e::Program;
using e2e::WindowInfo;

const QString kAddressA = "10.213.0.1";
const QString kAddressB = "10.213.0.2";

// Two network namespaces joined by a veth pair, each with its loopback up and one
// address; removed again on destruction. Named after the test process, so that
// parallel runs never meet, and the ones a killed run left behind can be told apart.
class NetworkPair {
public:
    ~NetworkPair() {
        for (const QString& name : made_) Ip({"netns", "delete", name});
    }

    // Empty when both stand; otherwise why they cannot be made here.
    QString Create() {
        ip_ = QStandardPaths::findExecutable("ip");
        if (ip_.isEmpty()) ip_ = QStandardPaths::findExecutable("ip", {"/usr/sbin", "/sbin"});
        if (ip_.isEmpty()) return "no ip tool";
        RemoveAbandoned();
        const QString pid = QString::number(getpid());
        a = "dzA" + pid;
        b = "dzB" + pid;
        for (const QString& name : {a, b}) {
            if (!Ip({"netns", "add", name})) return "ip netns add: " + error_;
            made_ << name;
        }
        // Each end of the cable carries its namespace's name.
        if (!Ip({"link", "add", a, "netns", a, "type", "veth", "peer", "name", b, "netns", b}))
            return "no veth pair: " + error_;
        const QList<QStringList> steps = {
            {"-n", a, "address", "add", kAddressA + "/24", "dev", a},
            {"-n", b, "address", "add", kAddressB + "/24", "dev", b},
            {"-n", a, "link", "set", "lo", "up"},
            {"-n", b, "link", "set", "lo", "up"},
            {"-n", a, "link", "set", a, "up"},
            {"-n", b, "link", "set", b, "up"},
        };
        for (const QStringList& step : steps) {
            if (!Ip(step)) {
                failed_ = true;
                return step.join(' ') + ": " + error_;
            }
        }
        return QString();
    }
    // True when the namespaces were made but could not be set up: a fault, not a skip.
    bool SetUpFailed() const { return failed_; }

    // The command that runs a program inside the namespace.
    QStringList Exec(const QString& name) const { return {ip_, "netns", "exec", name}; }

    QString a, b;

private:
    bool Ip(const QStringList& args) {
        QProcess ip;
        ip.start(ip_, args);
        const bool ok = ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit &&
                        ip.exitCode() == 0;
        error_ = QString::fromLocal8Bit(ip.readAllStandardError()).trimmed();
        if (!ok && ip.state() != QProcess::NotRunning) {
            ip.kill();
            ip.waitForFinished(1000);
        }
        return ok;
    }
    QString Output(const QStringList& args) {
        QProcess ip;
        ip.start(ip_, args);
        ip.waitForFinished(10000);
        return QString::fromLocal8Bit(ip.readAllStandardOutput());
    }
    void RemoveAbandoned() {
        static const QRegularExpression ours("^dz[AB]([0-9]+)\\b");
        for (const QString& line : Output({"netns", "list"}).split('\n')) {
            const QRegularExpressionMatch match = ours.match(line);
            if (!match.hasMatch()) continue;
            const pid_t owner = match.captured(1).toInt();
            if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH)
                Ip({"netns", "delete", match.captured(0)});
        }
    }

    QString ip_;
    QString error_;
    QStringList made_;
    bool failed_ = false;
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
    ASSERT_TRUE(sessionB.WaitUntil([&] { return !e2e::TitledWindow(sessionB, b, addTitle).id; }));
    CAddressBook book;
    ASSERT_TRUE(book.Load(sessionB.UserFolder() + "/duduzoz.uip"));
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

}  // namespace
