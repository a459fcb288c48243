// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A desktop of its own for one end-to-end test: an Xvfb server, the openbox window
// manager, optionally trayer as notification area, and isolated HOME/XDG folders, so the
// real program runs as on a user's desktop and never meets another copy.
//
//     e2e::DesktopSession session;
//     ASSERT_TRUE(session.Start({.trayHost = true}));
//     e2e::Program& program = session.StartProgram();
//     ASSERT_TRUE(session.WaitForCommandSocket(10000)) << program.Stderr();
//     ASSERT_TRUE(session.WaitUntil([&] { return session.WindowsOf(program).size() == 1; }));
//     ASSERT_TRUE(session.SendCommand(32779));  // 끝
//     EXPECT_EQ(program.WaitForExit(10000), 0);
//
// Every function that can fail returns a testing::AssertionResult that names the cause,
// so wrap it in ASSERT_TRUE / EXPECT_TRUE. The destructor ends everything the session
// started and removes its folders; when the test has failed it prints what the program
// wrote to stdout and stderr, and any sanitizer report in that output fails the test.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct xcb_connection_t;

namespace e2e {

struct SessionOptions {
    bool trayHost = false;  // run trayer, an XEmbed notification area at the bottom right
    int width = 1024;
    int height = 768;
    // The desktop: Xvfb with openbox, or a Wayland compositor whose X window manager
    // serves the program through XWayland. The program then gets the compositor's
    // WAYLAND_DISPLAY and QT_QPA_PLATFORM=wayland, as such desktops export (and SWAYSOCK
    // under Sway).
    //   Weston       headless: it has no input devices at all.
    //   WestonOnX11  in a window on the session's own Xvfb, whose pointer and keyboard
    //                are the compositor's: input through xdotool reaches the program as a
    //                user's would, through the compositor.
    //   Sway         the same way (Sway refuses root: as root it runs as nobody).
    //   NoWindowManager  Xvfb alone, for a test that manages the windows itself.
    //   Xfce         Xvfb with xfwm4 and a private session bus; StartXfcePanel brings up
    //                xfce4-panel with Debian's default layout.
    //   GnomeShell   GNOME Shell nested in a window on Xvfb (gnome-shell --nested), with a
    //                private session bus and a system bus of the session's own; the
    //                program runs on mutter's Xwayland, as on a GNOME desktop. Its shell
    //                answers org.gnome.Shell.Eval.
    enum class Desktop {
        Openbox,
        Weston,
        WestonOnX11,
        Sway,
        NoWindowManager,
        Xfce,
        GnomeShell
    } desktop = Desktop::Openbox;
    // Sway only: the number of outputs, side by side, each width x height.
    int outputs = 1;
    // A private session bus (unless the desktop brings one) with the accessibility bus
    // (at-spi-bus-launcher, the registry started on demand) that a screen reader reads.
    bool accessibilityBus = false;
};

// One top-level window as the X server and the window manager see it.
struct WindowInfo {
    uint32_t id = 0;                // the client's own window, not the window manager's frame
    uint32_t topLevel = 0;          // the root's child that holds it: its frame, or id itself
    QRect geometry;                 // absolute screen position and size of the client area
    QString wmInstance;             // WM_CLASS, first string ("duduzoz" for the program)
    QString wmClass;                // WM_CLASS, second string ("duduzoz" as well)
    QString title;                  // _NET_WM_NAME, else WM_NAME
    QStringList netWmState;         // _NET_WM_STATE atom names, e.g. "_NET_WM_STATE_SKIP_TASKBAR"
    QStringList netWmType;          // _NET_WM_WINDOW_TYPE atom names
    bool mapped = false;            // viewable: the window and all its ancestors are mapped
    bool overrideRedirect = false;  // not managed by the window manager (menus, tooltips)
    qint64 pid = 0;                 // _NET_WM_PID, 0 when the client does not set it

    bool HasState(const QString& atom) const { return netWmState.contains(atom); }
};

// One run of the program, with its stdout and stderr collected while the test waits.
class Program {
public:
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    QProcess& Process() { return *process_; }
    qint64 Pid() const { return pid_; }
    bool Running() const;

    // Waits up to ms for the program to end, keeping the test's event loop running.
    // Returns the exit code, 128 + signal number when a signal ended it, or -1 while it
    // still runs (or when it never started).
    int WaitForExit(int ms);
    void Terminate();  // SIGTERM: the program saves and ends as on the exit command
    void Kill();       // SIGKILL: nothing is saved

    // Everything the program has written so far (kept in files, so a program that
    // writes a lot never blocks while the test is busy).
    QByteArray Stdout() const;
    QByteArray Stderr() const;

private:
    friend class DesktopSession;
    Program() = default;

    std::unique_ptr<QProcess> process_;
    qint64 pid_ = 0;
    QString stdoutPath_;
    QString stderrPath_;
};

class DesktopSession {
public:
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Makes the folders, starts Xvfb and openbox (and trayer) and waits until the window
    // manager handles new windows (and the notification area is docked). Once per session.
    // Also removes folders that crashed test processes left in /tmp.
    testing::AssertionResult Start(const SessionOptions& options = {});

    // Starts trayer now, as a panel that comes up after the program would, and waits
    // until it owns the notification area. Start({.trayHost = true}) does this itself.
    testing::AssertionResult StartTrayHost();
    // Ends trayer, as a panel that quits; nothing when it does not run.
    void StopTrayHost();

    // Xfce only: starts xfce4-panel now and waits until it owns the notification area and
    // its StatusNotifierItem watcher, with a host, is on the session bus.
    testing::AssertionResult StartXfcePanel();
    // Kills xfce4-panel (SIGKILL), as a panel that crashes; nothing when it does not run.
    void KillXfcePanel();

    // The address of the session's own session bus, empty when it has none (Xfce and
    // GnomeShell have one; Env() gives it to the program).
    QString SessionBusAddress() const { return sessionBus_; }
    // The address of the accessibility bus, empty unless the session was started with
    // accessibilityBus.
    QString AccessibilityBusAddress() const { return accessibilityBus_; }

    // The display name, e.g. ":3".
    QString Display() const { return display_; }
    QString Root() const;        // the temporary folder that holds everything below
    QString Home() const;        // HOME
    QString ConfigHome() const;  // XDG_CONFIG_HOME (win.ini is in duduzoz/ below it)
    QString DataHome() const;    // XDG_DATA_HOME (the default user folder is duduzoz/)
    QString RuntimeDir() const;  // XDG_RUNTIME_DIR, mode 0700
    QString UserFolder() const { return DataHome() + "/duduzoz"; }
    QString CommandSocketPath() const { return RuntimeDir() + "/duduzoz/command"; }

    // The environment the program gets: DISPLAY, the isolated HOME and XDG folders,
    // QT_QPA_PLATFORM=xcb, PATH, LANG=C.UTF-8 and the sanitizer options of the test's own
    // environment; nothing else from the developer's session.
    QProcessEnvironment Env() const;

    // The program file StartProgram starts from now on, instead of DUDUZOZ_PROGRAM.
    void SetProgram(const QString& path) { program_ = path; }

    // Starts the program (see SetProgram). overrides are set on top of Env()
    // (e.g. TZ). Several programs may run at once (a second copy); the session owns them.
    // When it cannot start, the current test fails and the handle's Pid() is 0.
    // A non-empty prefix is a command that runs the program, e.g.
    // {"/usr/sbin/ip", "netns", "exec", "dzA"}; it must exec the program in its own
    // process (as `ip netns exec` does), so that Pid() stays the program's.
    Program& StartProgram(const QStringList& args = {},
                          const QProcessEnvironment& overrides = QProcessEnvironment(),
                          const QStringList& prefix = {});

    // Writes "id\n" to the program's command socket.
    testing::AssertionResult SendCommand(unsigned id);
    // Writes raw bytes to the command socket, then closes it.
    testing::AssertionResult SendToCommandSocket(const QByteArray& bytes);
    // Writes raw bytes to the command socket and reads into *answer what the program
    // sends back until it closes the connection.
    testing::AssertionResult AskCommandSocket(const QByteArray& bytes, QByteArray* answer);
    // Waits until the command socket accepts connections (the program has started up).
    testing::AssertionResult WaitForCommandSocket(int ms);

    // Top-level windows of the clients, mapped ones only unless includeUnmapped, bottom to
    // top in stacking order. Windows of the session itself (openbox, trayer) are left out;
    // override-redirect windows (pop-up menus) are included.
    std::vector<WindowInfo> Windows(bool includeUnmapped = false) const;
    // Those of Windows() whose _NET_WM_PID is the program's.
    std::vector<WindowInfo> WindowsOf(const Program& program, bool includeUnmapped = false) const;
    // The program's window embedded in a notification area (trayer's, a panel's): a mapped
    // window of the program no larger than 48 x 48 inside another client's window. Its
    // screen rectangle, empty when there is none.
    QRect EmbeddedWindowOf(const Program& program) const;
    // The window with that id as Windows() would show it, mapped or not; id 0 if gone.
    WindowInfo Window(uint32_t id) const;

    // Calls predicate every 50 ms, keeping the event loop running, until it holds
    // (true) or timeoutMs has passed (false).
    bool WaitUntil(const std::function<bool()>& predicate, int timeoutMs = 10000);

    // The screen as it is now, width x height, format RGB32 (under a compositor in a
    // window on Xvfb, what the compositor shows).
    QImage Screenshot() const;
    // One pixel of the screen as it is now (qRgb), 0 when outside the screen.
    QRgb PixelAt(int x, int y) const;

    // Input through XTEST (xdotool), on Xvfb also under a compositor in a window there.
    // button: 1 left, 2 middle, 3 right, 4/5 wheel.
    testing::AssertionResult MoveMouse(int x, int y);
    testing::AssertionResult Click(int x, int y, int button = 1);
    testing::AssertionResult DoubleClick(int x, int y, int button = 1);
    testing::AssertionResult MouseDown(int button = 1);
    testing::AssertionResult MouseUp(int button = 1);
    // Keys in xdotool's notation, e.g. "ctrl+n", "alt+F4", "Return"; several at once
    // are pressed one after another.
    testing::AssertionResult KeyPress(const QString& keys);
    // Types text (Unicode, Korean included) into the window that has the focus.
    // Characters outside the keymap get spare keycodes of their own for the rest of the
    // session: xdotool would rebind one keycode per character, and a client that reads
    // the keymap late then types the next character's binding, or none.
    testing::AssertionResult TypeText(const QString& text);
    // Runs xdotool with these arguments on the session's display.
    testing::AssertionResult Xdotool(const QStringList& args);

    // The session's own X connection, for tests that make windows or read properties.
    xcb_connection_t* Connection() const { return connection_; }

    // Runs swaymsg with these arguments on the session's Sway; its standard output goes to
    // *output when given.
    testing::AssertionResult Swaymsg(const QStringList& args, QByteArray* output = nullptr);

    // Kills the X server (SIGKILL) under whatever runs on it, as a display that goes away
    // does; the window manager and the tray end with it. Nothing of the screen is left
    // to look at afterwards.
    void KillDisplay();

private:
    testing::AssertionResult StartHelper(const QString& program, const QStringList& args);
    // The same in env, its process handed back in started (the session keeps it);
    // childSetup runs in the child before the program, in place of asking to die with us.
    testing::AssertionResult StartHelper(const QString& program, const QStringList& args,
                                         const QProcessEnvironment& env,
                                         QProcess** started = nullptr,
                                         std::function<void()> childSetup = {});
    // Starts Xvfb, or the compositor, and sets display_.
    testing::AssertionResult StartXvfb();
    testing::AssertionResult StartWeston(bool onX11);
    testing::AssertionResult StartSway();
    testing::AssertionResult StartGnomeShell();
    // A dbus-daemon of the session's own: the session bus, or with a system bus's
    // configuration the system bus; its address goes to *address.
    testing::AssertionResult StartBus(bool system, QString* address);
    // at-spi-bus-launcher on the session bus, and the address of its bus.
    testing::AssertionResult StartAccessibilityBus();
    // The compositor in a window on Xvfb now serves the program on display: input and
    // screenshots stay with Xvfb.
    testing::AssertionResult NestIn(const QString& display);
    // The connection and root window that input and screenshots go through.
    xcb_connection_t* ScreenConnection() const;
    uint32_t ScreenRoot() const;
    QStringList MoveArgs(int x, int y) const;
    // Binds keysym to a keycode that has nothing bound, unless a keycode carries it.
    testing::AssertionResult BindKeysym(uint32_t keysym);
    testing::AssertionResult WaitForWindowManager(int ms);
    testing::AssertionResult WaitForTrayHost(int ms);
    void ReportProgram(Program& program);
    void StopHelpers();
    bool IsSessionWindow(const WindowInfo& window) const;
    std::vector<WindowInfo> AllWindows(bool includeUnmapped) const;
    WindowInfo Describe(uint32_t client) const;
    uint32_t Atom(const char* name) const;
    QString AtomName(uint32_t atom) const;

    std::unique_ptr<QTemporaryDir> root_;
    QString display_;
    xcb_connection_t* connection_ = nullptr;
    uint32_t rootWindow_ = 0;
    SessionOptions options_;
    std::vector<std::unique_ptr<QProcess>> helpers_;  // Xvfb first, then openbox, trayer
    QProcess* trayer_ = nullptr;                      // one of helpers_ while it runs
    std::vector<std::unique_ptr<Program>> programs_;
    std::vector<uint32_t> sessionWindows_;  // top-level windows of openbox and trayer
    int programCount_ = 0;
    QString waylandDisplay_;  // the compositor's socket, empty under openbox
    QString hostDisplay_;     // Xvfb under a compositor in a window there, else empty
    xcb_connection_t* hostConnection_ = nullptr;
    uint32_t hostRoot_ = 0;
    QString swaySocket_;
    QString sessionBus_;
    QString systemBus_;
    QString accessibilityBus_;
    QString xauthority_;         // mutter's Xwayland lets in only who shows its cookie
    QProcess* panel_ = nullptr;  // xfce4-panel, one of helpers_ while it runs
    int buttonsHeld_ = 0;
    QString program_;
};

}  // namespace e2e
