// SPDX-License-Identifier: GPL-3.0-or-later
// The harness itself, against a plain X client made here, so that a failing end-to-end
// test of the program can be told apart from a broken desktop.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DesktopSession.h"

namespace {

constexpr uint32_t kFill = 0x2080e0;  // the test window's background, 0xRRGGBB
const QRect kPlace(100, 120, 300, 200);

// A frameless window like a note: no decorations, its position asked for by the program.
class PlainWindow {
public:
    explicit PlainWindow(const QString& display) {
        connection_ = xcb_connect(display.toLatin1().constData(), nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        id_ = xcb_generate_id(connection_);
        const uint32_t values[] = {kFill, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_KEY_PRESS};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id_, screen->root, kPlace.x(),
                          kPlace.y(), kPlace.width(), kPlace.height(), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const char wmClass[] = "plain\0Plain";
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, sizeof(wmClass), wmClass);
        const uint32_t pid = getpid();
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id_, Atom("_NET_WM_PID"),
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
        // WM_NORMAL_HINTS: USPosition | USSize | PPosition | PSize, then x, y, w, h.
        uint32_t hints[18] = {1 | 2 | 4 | 8, uint32_t(kPlace.x()), uint32_t(kPlace.y()),
                              uint32_t(kPlace.width()), uint32_t(kPlace.height())};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        // _MOTIF_WM_HINTS: decorations given, none.
        const uint32_t motif[5] = {2, 0, 0, 0, 0};
        const uint32_t motifAtom = Atom("_MOTIF_WM_HINTS");
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id_, motifAtom, motifAtom, 32, 5,
                            motif);
        xcb_flush(connection_);
    }
    ~PlainWindow() { xcb_disconnect(connection_); }

    uint32_t Id() const { return id_; }
    void Map() { xcb_map_window(connection_, id_), xcb_flush(connection_); }
    void Unmap() { xcb_unmap_window(connection_, id_), xcb_flush(connection_); }

    // The window-relative position of the next button press, if one came.
    bool TakeButtonPress(QPoint* at, int* button) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const bool press = (event->response_type & 0x7f) == XCB_BUTTON_PRESS;
            if (press) {
                const auto* b = reinterpret_cast<xcb_button_press_event_t*>(event);
                *at = QPoint(b->event_x, b->event_y);
                *button = b->detail;
            }
            std::free(event);
            if (press) return true;
        }
        return false;
    }

private:
    uint32_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
        const uint32_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    }

    xcb_connection_t* connection_;
    uint32_t id_;
};

std::string Describe(const std::vector<e2e::WindowInfo>& windows) {
    std::string text = std::to_string(windows.size()) + " windows:";
    for (const auto& w : windows) {
        const QRect& g = w.geometry;
        text += " " + w.wmInstance.toStdString() + " " + std::to_string(g.width()) + "x" +
                std::to_string(g.height()) + "+" + std::to_string(g.x()) + "+" +
                std::to_string(g.y());
    }
    return text;
}

class SessionTest : public testing::TestWithParam<bool> {};

TEST_P(SessionTest, ShowsPlainClientWhereItAskedAndDrivesIt) {
    e2e::DesktopSession session;
    ASSERT_TRUE(session.Start({.trayHost = GetParam()}));
    EXPECT_TRUE(session.Windows(true).empty()) << "the session's own windows are hidden";

    PlainWindow window(session.Display());
    ASSERT_TRUE(session.WaitUntil([&] { return !session.Windows(true).empty(); }));
    EXPECT_FALSE(session.Windows(true).front().mapped);
    EXPECT_TRUE(session.Windows().empty()) << "not mapped yet";

    window.Map();
    ASSERT_TRUE(session.WaitUntil([&] {
        const auto windows = session.Windows();
        return windows.size() == 1 && windows[0].geometry == kPlace;
    })) << Describe(session.Windows());
    const e2e::WindowInfo shown = session.Windows()[0];
    EXPECT_EQ(shown.id, window.Id());
    EXPECT_EQ(shown.wmInstance, "plain");
    EXPECT_EQ(shown.wmClass, "Plain");
    EXPECT_EQ(shown.pid, getpid());
    EXPECT_FALSE(shown.overrideRedirect);

    const QImage screen = session.Screenshot();
    ASSERT_EQ(screen.size(), QSize(1024, 768));
    const QPoint inside = kPlace.center();
    EXPECT_EQ(screen.pixel(inside), 0xff000000u | kFill);
    EXPECT_EQ(session.PixelAt(inside.x(), inside.y()), screen.pixel(inside));
    EXPECT_EQ(screen.pixel(kPlace.topLeft()), 0xff000000u | kFill) << "no frame on the window";
    EXPECT_NE(screen.pixel(kPlace.topLeft() - QPoint(1, 1)), 0xff000000u | kFill);

    ASSERT_TRUE(session.Click(kPlace.x() + 10, kPlace.y() + 20, 3));
    QPoint at;
    int button = 0;
    ASSERT_TRUE(session.WaitUntil([&] { return window.TakeButtonPress(&at, &button); }));
    EXPECT_EQ(at, QPoint(10, 20));
    EXPECT_EQ(button, 3);

    window.Unmap();
    ASSERT_TRUE(session.WaitUntil([&] { return session.Windows().empty(); }));
    const auto hidden = session.Windows(true);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].id, window.Id());
    EXPECT_FALSE(hidden[0].mapped);
}

INSTANTIATE_TEST_SUITE_P(TrayHost, SessionTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "WithTray" : "WithoutTray"; });

TEST(SessionCommandSocket, WaitsForListenerAndWritesOneLinePerCommand) {
    e2e::DesktopSession session;
    ASSERT_TRUE(session.Start());
    EXPECT_FALSE(session.WaitForCommandSocket(200));
    EXPECT_FALSE(session.SendCommand(32866));

    struct stat info {};
    ASSERT_EQ(stat(session.RuntimeDir().toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ASSERT_TRUE(QDir().mkpath(session.RuntimeDir() + "/duduzoz"));
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(session.CommandSocketPath());
    std::memcpy(address.sun_path, path.constData(), path.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 4), 0);

    ASSERT_TRUE(session.WaitForCommandSocket(2000));
    close(accept(listener, nullptr, nullptr));  // the probe's connection
    ASSERT_TRUE(session.SendCommand(32866));
    const int peer = accept(listener, nullptr, nullptr);
    QByteArray received;
    char buffer[64];
    for (ssize_t n; (n = read(peer, buffer, sizeof(buffer))) > 0;) received.append(buffer, n);
    EXPECT_EQ(received, "32866\n");
    close(peer);
    close(listener);
}

// The program handle, with shell commands standing in for the program.
TEST(SessionProgram, ReportsExitAndOutputAndKeepsDeveloperSessionOut) {
    const QByteArray savedProgram = qgetenv("DUDUZOZ_PROGRAM");
    qputenv("DUDUZOZ_PROGRAM", "/bin/sh");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");

    e2e::DesktopSession session;
    ASSERT_TRUE(session.Start());

    e2e::Program& env = session.StartProgram({"-c", "env; echo oops >&2; exit 3"});
    EXPECT_EQ(env.WaitForExit(10000), 3);
    const QByteArray out = env.Stdout();
    EXPECT_TRUE(out.contains("\nDISPLAY=" + session.Display().toLatin1() + "\n") ||
                out.startsWith("DISPLAY=" + session.Display().toLatin1() + "\n"));
    EXPECT_TRUE(out.contains("XDG_RUNTIME_DIR=" + session.RuntimeDir().toLocal8Bit()));
    EXPECT_TRUE(out.contains("QT_QPA_PLATFORM=xcb"));
    EXPECT_FALSE(out.contains("WAYLAND_DISPLAY"));
    EXPECT_FALSE(out.contains("DBUS_SESSION_BUS_ADDRESS"));
    EXPECT_EQ(env.Stderr(), "oops\n");

    e2e::Program& sleeper = session.StartProgram({"-c", "exec sleep 30"});
    EXPECT_EQ(sleeper.WaitForExit(100), -1);
    EXPECT_TRUE(sleeper.Running());
    sleeper.Terminate();
    EXPECT_EQ(sleeper.WaitForExit(10000), 128 + SIGTERM);

    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DUDUZOZ_PROGRAM", savedProgram);
}

}  // namespace
