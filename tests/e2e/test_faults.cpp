// SPDX-License-Identifier: GPL-3.0-or-later
// The real program against what goes wrong around it: a kill, a display that goes away,
// notes stored for screens that are gone, panels that come over notes, idle clients on
// the command socket (more of them than it may have descriptors), a note that ends
// while its own question is open, and sound servers that never answer.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>

#include "DesktopSession.h"
#include "ProgramWindows.h"
#include "common/RunTool.h"
#include "common/SoftDescriptorLimit.h"
#include "note/StateFile.h"
#include "settings/NoteSettings.h"

namespace {

using e2e::DesktopSession;
using e2e::NoteWindows;
using e2e::Program;
using e2e::WindowInfo;

const QRect kScreen(0, 0, 1024, 768);
const QString kTitle = QString::fromUtf8("솔마루 쪽지");

class Faults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.Start()); }
    Program& Start(std::size_t notes) {
        Program& p = session.StartProgram();
        EXPECT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
        EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == notes; }))
            << NoteWindows(session, p).size();
        return p;
    }
    // Notes at these places with the texts "a", "b", ..., the one at folded folded.
    void StoreNotes(const std::vector<RECT>& places, int folded = -1) {
        NoteSettings defaults;
        defaults.SetDefaults(96, "user");
        std::vector<NoteRecord> stored(places.size());
        for (std::size_t i = 0; i < places.size(); ++i) {
            stored[i].rect = places[i];
            stored[i].font = defaults.defaultFont;
            stored[i].text = std::string(1, static_cast<char>('a' + i));
            stored[i].folded = static_cast<int>(i) == folded ? 1 : 0;
        }
        ASSERT_TRUE(QDir().mkpath(session.UserFolder()));
        QFile file(session.UserFolder() + "/duduzoz.dsk");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = SerializeStateFile(0, 0, stored);
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    StateFileContents Desktop() const {
        QFile file(session.UserFolder() + "/duduzoz.dsk");
        return ParseStateFile(file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "");
    }
    std::vector<WindowInfo> Boxes(const Program& p) const {
        std::vector<WindowInfo> boxes;
        for (const WindowInfo& w : session.WindowsOf(p))
            if (w.title == kTitle && !e2e::IsTrayStandIn(w)) boxes.push_back(w);
        return boxes;
    }
    // Types into the note whose window is w.
    void TypeInto(const WindowInfo& w, const QString& text) {
        ASSERT_TRUE(session.Click(w.geometry.x() + 100, w.geometry.y() + 100));
        QTest::qWait(100);
        ASSERT_TRUE(session.TypeText(text));
    }

    DesktopSession session;
};

TEST_F(Faults, AChangeIsSavedSoonEnoughToSurviveAKill) {
    Program& first = Start(1);
    ASSERT_TRUE(session.SendCommand(32866));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, first).size() == 2; }));
    TypeInto(NoteWindows(session, first).back(), "kept");
    // Saved a little after the last change, without any exit.
    ASSERT_TRUE(session.WaitUntil(
        [&] {
            const StateFileContents d = Desktop();
            return d.notes.size() == 2 && (d.notes[0].text == "kept" || d.notes[1].text == "kept");
        },
        10000));
    first.Kill();
    first.WaitForExit(5000);

    Program& second = Start(2);
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(second.WaitForExit(10000), 0);
    const StateFileContents d = Desktop();
    ASSERT_EQ(d.notes.size(), 2u);
    EXPECT_TRUE(d.notes[0].text == "kept" || d.notes[1].text == "kept");
}

TEST_F(Faults, AVanishingDisplayLeavesTheLastChangesSaved) {
    Program& p = Start(1);
    ASSERT_TRUE(session.SendCommand(32866));
    ASSERT_TRUE(session.SendCommand(32866));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 3; }));
    ASSERT_FALSE(QFile::exists(session.UserFolder() + "/duduzoz.env"));
    session.KillDisplay();
    // Qt ends the program when its X connection breaks; both files are written first (the
    // settings file is written by nothing else while the program runs).
    EXPECT_EQ(p.WaitForExit(10000), 1) << p.Stderr().constData();
    EXPECT_TRUE(p.Stderr().contains("X11 connection broke"));
    EXPECT_EQ(Desktop().notes.size(), 3u);
    EXPECT_TRUE(QFile::exists(session.UserFolder() + "/duduzoz.env"));
}

TEST_F(Faults, NotesStoredOffEveryScreenComeBackWhollyOnIt) {
    const RECT places[3] = {{-5000, -5000, -4760, -4790},
                            {40000, 40000, 40240, 40210},
                            {-96, 300, 144, 510}};  // 60 % on the screen
    ASSERT_NO_FATAL_FAILURE(StoreNotes({places, places + 3}));

    Program& p = Start(3);
    std::vector<QRect> shown;
    ASSERT_TRUE(session.WaitUntil([&] {
        shown.clear();
        for (const WindowInfo& w : NoteWindows(session, p)) shown.push_back(w.geometry);
        return shown.size() == 3;
    }));
    const QRect partly(-96, 300, 240, 210);
    int whollyOn = 0;
    for (const QRect& r : shown) {
        EXPECT_EQ(r.size(), QSize(240, 210));
        if (r != partly) whollyOn += kScreen.contains(r) ? 1 : 0;
    }
    EXPECT_EQ(whollyOn, 2);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), partly), 1);

    // Those places are what the file keeps now.
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(p.WaitForExit(10000), 0);
    const StateFileContents d = Desktop();
    ASSERT_EQ(d.notes.size(), 3u);
    EXPECT_TRUE(kScreen.contains(ToQRect(d.notes[0].rect)));
    EXPECT_TRUE(kScreen.contains(ToQRect(d.notes[1].rect)));
    EXPECT_EQ(d.notes[2].rect, places[2]);
}

// A panel of the test's own: a dock window that reserves rows at the top or the bottom of
// the screen (_NET_WM_STRUT_PARTIAL), as xfce4-panel does when it comes up late.
class Panel {
public:
    Panel(xcb_connection_t* c, const QRect& place, bool top) : c_(c), id_(xcb_generate_id(c)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const uint32_t values[] = {0x303030};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id_, screen->root, place.x(), place.y(),
                          place.width(), place.height(), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, values);
        const uint32_t dock = Atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, Atom("_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &dock);
        // left, right, top, bottom, then the start and end of each side's extent.
        uint32_t strut[12] = {};
        strut[top ? 2 : 3] = static_cast<uint32_t>(place.height());
        strut[top ? 8 : 10] = static_cast<uint32_t>(place.left());
        strut[top ? 9 : 11] = static_cast<uint32_t>(place.right());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, Atom("_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, 12, strut);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, Atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL,
                            32, 4, strut);
        xcb_map_window(c, id_);
        xcb_flush(c);
    }
    ~Panel() {
        xcb_destroy_window(c_, id_);
        xcb_flush(c_);
    }

private:
    uint32_t Atom(const char* name) {
        auto* reply =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
        const uint32_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    }

    xcb_connection_t* c_;
    uint32_t id_;
};

// Panels that come up after the program cover the title strips of two notes, the only
// place a note can be dragged by: those two move just far enough to be held again, and
// nothing else moves. A note stored one pixel high comes back as high as a note can be
// made.
TEST_F(Faults, ANotePanelsComeOverComesOutFromUnderThem) {
    const RECT places[4] = {
        {100, 0, 340, 210},     // its strip where the top panel comes
        {400, 300, 640, 510},   // free
        {700, 720, 940, 930},   // folded: its tab partly where the bottom one comes
        {100, 400, 340, 401}};  // one pixel high
    ASSERT_NO_FATAL_FAILURE(StoreNotes({places, places + 4}, 2));

    Program& p = Start(4);
    // Where the notes show, from the top down (the windows come in no set order).
    auto Shown = [&] {
        std::vector<QRect> shown;
        for (const WindowInfo& w : NoteWindows(session, p)) shown.push_back(w.geometry);
        std::sort(shown.begin(), shown.end(), [](const QRect& a, const QRect& b) {
            return std::make_pair(a.top(), a.left()) < std::make_pair(b.top(), b.left());
        });
        return shown;
    };
    const std::vector<QRect> before{QRect(100, 0, 240, 210), QRect(400, 300, 240, 210),
                                    QRect(100, 400, 240, 60), QRect(700, 720, 40, 14)};
    ASSERT_TRUE(session.WaitUntil([&] { return Shown() == before; }))
        << DescribeWindows(NoteWindows(session, p));

    Panel top(session.Connection(), QRect(0, 0, 1024, 30), true);
    Panel bottom(session.Connection(), QRect(0, 728, 1024, 40), false);
    const std::vector<QRect> after{QRect(100, 30, 240, 210), QRect(400, 300, 240, 210),
                                   QRect(100, 400, 240, 60), QRect(700, 714, 40, 14)};
    EXPECT_TRUE(session.WaitUntil([&] { return Shown() == after; }))
        << DescribeWindows(NoteWindows(session, p));

    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(p.WaitForExit(10000), 0);
    const StateFileContents d = Desktop();
    ASSERT_EQ(d.notes.size(), 4u);
    EXPECT_EQ(d.notes[0].rect, (RECT{100, 30, 340, 240}));
    EXPECT_EQ(d.notes[1].rect, places[1]);
    EXPECT_EQ(d.notes[2].rect, (RECT{700, 714, 940, 924}));  // moved with its tab
    EXPECT_EQ(d.notes[3].rect, (RECT{100, 400, 340, 460}));
}

TEST_F(Faults, ASecondStartReachesTheFirstPastIdleClients) {
    Program& first = Start(1);
    ASSERT_TRUE(session.SendCommand(32869));  // hide the notes
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, first).empty(); }));
    std::vector<int> idle;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = session.CommandSocketPath().toLocal8Bit();
    std::memcpy(address.sun_path, path.constData(), path.size());
    for (int i = 0; i < 20; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        idle.push_back(fd);
    }
    Program& second = session.StartProgram();
    EXPECT_EQ(second.WaitForExit(5000), 0) << second.Stderr().constData();
    EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, first).size() == 1; }));
    for (int fd : idle) ::close(fd);
}

TEST_F(Faults, ElevenHundredIdleClientsLeaveRoomForANewNote) {
    const QString prlimit = QStandardPaths::findExecutable("prlimit");
    if (prlimit.isEmpty()) GTEST_SKIP() << "no prlimit (util-linux)";
    // The test holds the idle clients itself.
    rlimit own{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_max < 1200) GTEST_SKIP() << "the test may open only " << own.rlim_max;
    const SoftDescriptorLimit room(own.rlim_max);
    ASSERT_TRUE(room.ok);
    // 1,024 descriptors and not one more, as on a system whose hard limit is the default.
    Program& p = session.StartProgram({}, {}, {prlimit, "--nofile=1024:1024", "--"});
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 1; }));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = session.CommandSocketPath().toLocal8Bit();
    std::memcpy(address.sun_path, path.constData(), path.size());
    std::vector<int> idle;
    for (int i = 0; i < 1100; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << i;
        idle.push_back(fd);
    }
    // A fresh client's new note, whose window needs descriptors of its own.
    ASSERT_TRUE(session.SendCommand(32866));
    EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 2; }))
        << p.Stderr().constData();
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(p.WaitForExit(20000), 0) << p.Stderr().constData();
    EXPECT_EQ(Desktop().notes.size(), 2u);
    for (int fd : idle) ::close(fd);
}

TEST_F(Faults, DiscardingAllFromOutsideWhileAClosingNoteAsks) {
    Program& p = Start(1);
    TypeInto(NoteWindows(session, p).front(), "text");
    ASSERT_TRUE(session.KeyPress("alt+F4"));
    ASSERT_TRUE(session.WaitUntil([&] { return Boxes(p).size() == 1; }));  // 57379
    ASSERT_TRUE(session.SendCommand(32797));
    ASSERT_TRUE(session.WaitUntil([&] { return Boxes(p).size() == 2; }));  // 57363
    ASSERT_TRUE(session.KeyPress("Return"));                               // 예
    // The note has gone, and its question with it; the program goes on.
    ASSERT_TRUE(session.WaitUntil(
        [&] { return Boxes(p).empty() && NoteWindows(session, p).empty(); }, 10000))
        << p.Stderr().constData();
    ASSERT_TRUE(session.SendCommand(32866));
    EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 1; }));
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
}

TEST_F(Faults, ThousandsOfDiscardAllCommandsAskOnce) {
    Program& p = Start(1);
    // 4,774 times "discard all", from seven clients of 4,092 bytes each.
    QByteArray lines;
    for (int i = 0; i < 682; ++i) lines += "32797\n";
    for (int client = 0; client < 7; ++client) ASSERT_TRUE(session.SendToCommandSocket(lines));
    // A note made after them shows they have all been handled.
    ASSERT_TRUE(session.SendCommand(32866));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 2; }, 30000))
        << p.Stderr().constData();
    ASSERT_EQ(Boxes(p).size(), 1u) << e2e::DescribeWindows(session.WindowsOf(p));
    const WindowInfo box = Boxes(p).front();
    ASSERT_TRUE(session.Click(box.geometry.x() + 8, box.geometry.y() + 8));
    ASSERT_TRUE(e2e::WaitForFocus(session, box.id));
    ASSERT_TRUE(session.KeyPress("Return"));  // 예
    ASSERT_TRUE(session.WaitUntil(
        [&] { return Boxes(p).empty() && NoteWindows(session, p).empty(); }, 10000))
        << e2e::DescribeWindows(session.WindowsOf(p));
    // None of them was kept for later: the next note stays, and no question comes.
    ASSERT_TRUE(session.SendCommand(32866));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 1; }));
    EXPECT_TRUE(Boxes(p).empty());
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
    EXPECT_EQ(Desktop().notes.size(), 1u);
}

// A sound server that takes the program's connection and then holds it: one that never
// answers at all (libpulse gives up after half a minute, and tries again), or pipewire-pulse
// without a session manager, where a stream never starts and Qt Multimedia waits for good.
enum class HoldingServer { Silent, PipewireAlone };

const char* NameOf(HoldingServer server) {
    return server == HoldingServer::Silent ? "Silent" : "PipewireAlone";
}
void PrintTo(HoldingServer server, std::ostream* out) {
    *out << NameOf(server);
}

class SoundServerFaults : public Faults, public ::testing::WithParamInterface<HoldingServer> {
protected:
    void TearDown() override {
        if (listener >= 0) ::close(listener);
        for (QProcess* p : {&pipewirePulse, &pipewire}) {
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill();
        }
    }
    QString SocketPath() const { return session.Root() + "/pulse-native"; }

    // The silent one: a socket that takes connections and never reads them.
    void StartSilent() {
        listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = SocketPath().toLocal8Bit();
        ASSERT_LT(std::size_t(path.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), path.size());
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener, 8), 0);
    }
    bool SilentWasReached() const {
        pollfd waiting{listener, POLLIN, 0};
        return poll(&waiting, 1, 0) == 1;
    }

    // PipeWire and its PulseAudio server in a folder of their own, and no WirePlumber.
    void StartPipewireAlone() {
        for (const char* tool : {"pipewire", "pipewire-pulse", "pw-cli"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        const QString folder = session.Root() + "/pipewire";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        pipewireEnv.insert("XDG_RUNTIME_DIR", folder);
        pipewireEnv.insert("HOME", session.Home());
        pipewireEnv.insert("PATH", "/usr/bin:/bin");
        // No session bus, and none started for them.
        pipewireEnv.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder + "/no-bus");
        for (QProcess* p : {&pipewire, &pipewirePulse}) {
            p->setProcessEnvironment(pipewireEnv);
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->setStandardOutputFile(session.Root() + "/" + (p == &pipewire ? "pw" : "pw-pulse") +
                                     ".log");
        }
        pipewire.start("pipewire", {});
        ASSERT_TRUE(session.WaitUntil([&] { return QFile::exists(folder + "/pipewire-0"); }))
            << "pipewire did not start";
        pipewirePulse.start("pipewire-pulse", {});
        if (!session.WaitUntil([&] { return QFile::exists(folder + "/pulse/native"); }))
            GTEST_SKIP() << "pipewire-pulse did not start";
        ASSERT_TRUE(QFile::link(folder + "/pulse/native", SocketPath()));
    }
    // Qt Multimedia's stream for the program stands in PipeWire's graph, never linked.
    bool PipewireWasReached(const Program& p) const {
        const ToolRun nodes = RunTool("pw-cli", {"ls", "Node"}, pipewireEnv, 10000);
        return nodes.output.contains("\"QtPulseAudio:" + QByteArray::number(p.Pid()) + "\"");
    }

    int listener = -1;
    QProcess pipewire;
    QProcess pipewirePulse;
    QProcessEnvironment pipewireEnv;
};

TEST_P(SoundServerFaults, AHeldSoundHoldsNeitherCommandsNorTheEnd) {
    if (GetParam() == HoldingServer::Silent)
        ASSERT_NO_FATAL_FAILURE(StartSilent());
    else
        ASSERT_NO_FATAL_FAILURE(StartPipewireAlone());
    if (IsSkipped()) return;
    QProcessEnvironment sound;
    sound.insert("PULSE_SERVER", "unix:" + SocketPath());
    // The first note plays its sound at the start.
    Program& p = session.StartProgram({}, sound);
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] {
        return GetParam() == HoldingServer::Silent ? SilentWasReached() : PipewireWasReached(p);
    })) << "the sound never reached the server";
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 1; }));
    // A new note, whose sound waits behind the first.
    ASSERT_TRUE(session.SendCommand(32866));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 2; }))
        << p.Stderr().constData();
    p.Terminate();
    EXPECT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
    EXPECT_EQ(Desktop().notes.size(), 2u);
    // Nothing of the audio stack's own; its failure, if the silent server was given up on
    // meanwhile, in the program's one line.
    const QByteArray err = p.Stderr();
    EXPECT_TRUE(err.isEmpty() || err == "duduzoz: no sound device, so sounds are not played\n")
        << err.constData();
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundServerFaults,
                         ::testing::Values(HoldingServer::Silent, HoldingServer::PipewireAlone),
                         [](const ::testing::TestParamInfo<HoldingServer>& info) {
                             return std::string(NameOf(info.param));
                         });

}  // namespace
