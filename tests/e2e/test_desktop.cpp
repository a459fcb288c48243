// SPDX-License-Identifier: GPL-3.0-or-later
// Notes as a desktop treats them: on every workspace, back after being minimised, the
// keyboard going to a new note, the double press on the menu icon.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "ProgramWindows.h"
#include "note/StateFile.h"
#include "platform/Cp949.h"
#include "settings/NoteSettings.h"

namespace {

using namespace e2e;

class Desktop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.Start()); }

    Program& Start(std::size_t notes) {
        Program& p = session.StartProgram();
        EXPECT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
        EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == notes; }))
            << DescribeWindows(session.WindowsOf(p));
        return p;
    }
    // Minimises every note through the window manager, as a minimise key does.
    void MinimiseNotes(const Program& p) {
        for (const WindowInfo& note : NoteWindows(session, p))
            ASSERT_TRUE(session.Xdotool({"windowminimize", QString::number(note.id)}));
        ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).empty(); }));
    }
    std::vector<NoteRecord> StoredNotes() const {
        QFile f(session.UserFolder() + "/duduzoz.dsk");
        if (!f.open(QIODevice::ReadOnly)) return {};
        return ParseStateFile(f.readAll().toStdString()).notes;
    }
    uint32_t ActiveWindow() const {
        return CardinalProperty(session, RootWindow(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, 0);
    }
    uint32_t RootWindow() const {
        return xcb_setup_roots_iterator(xcb_get_setup(session.Connection())).data->root;
    }

    DesktopSession session;
};

TEST_F(Desktop, NotesAreOnEveryWorkspaceAndComeBackWhenMinimised) {
    Program& first = Start(1);
    ASSERT_TRUE(session.SendCommand(32866));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, first).size() == 2; }));
    for (const WindowInfo& note : NoteWindows(session, first)) {
        EXPECT_EQ(CardinalProperty(session, note.id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, 0),
                  0xFFFFFFFFu);
        EXPECT_TRUE(note.HasState("_NET_WM_STATE_SKIP_TASKBAR"));
        EXPECT_TRUE(note.HasState("_NET_WM_STATE_SKIP_PAGER"));
        // An ordinary window, not a tool window transient for Qt's hidden leader.
        EXPECT_EQ(note.netWmType.value(note.netWmType.size() - 1), "_NET_WM_WINDOW_TYPE_NORMAL");
        EXPECT_FALSE(note.netWmType.contains("_NET_WM_WINDOW_TYPE_UTILITY"));
        EXPECT_EQ(CardinalProperty(session, note.id, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW, 0), 0u);
    }

    // On another workspace the notes are there, and so is the icon's stand-in.
    ASSERT_TRUE(session.Xdotool({"set_desktop", "2"}));
    ASSERT_TRUE(session.WaitUntil([&] {
        return CardinalProperty(session, RootWindow(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL,
                                0) == 2;
    }));
    QTest::qWait(300);
    EXPECT_EQ(NoteWindows(session, first).size(), 2u);
    bool standIn = false;
    for (const WindowInfo& w : session.WindowsOf(first))
        standIn = standIn || w.geometry == QRect(998, 742, 26, 26);
    EXPECT_TRUE(standIn) << DescribeWindows(session.WindowsOf(first));

    // Minimised, a second start brings them back here; and so does the tray toggle, whose
    // click would otherwise hide notes nobody sees.
    ASSERT_NO_FATAL_FAILURE(MinimiseNotes(first));
    Program& second = session.StartProgram();
    EXPECT_EQ(second.WaitForExit(20000), 0) << second.Stderr().constData();
    EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, first).size() == 2; }))
        << DescribeWindows(session.WindowsOf(first, true));
    ASSERT_NO_FATAL_FAILURE(MinimiseNotes(first));
    ASSERT_TRUE(session.SendCommand(32869));
    EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, first).size() == 2; }));
    // Folding and unfolding all brings minimised notes back as well.
    ASSERT_NO_FATAL_FAILURE(MinimiseNotes(first));
    ASSERT_TRUE(session.SendCommand(32798));
    EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, first).size() == 2; }));

    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(first.WaitForExit(10000), 0);
}

TEST_F(Desktop, WhatIsTypedGoesIntoTheNewNote) {
    Program& p = Start(1);
    const WindowInfo firstNote = NoteWindows(session, p).front();
    ASSERT_TRUE(session.Click(firstNote.geometry.x() + 100, firstNote.geometry.y() + 100));
    ASSERT_TRUE(session.TypeText("one"));

    // The new-note button of the title strip (R - 33, 4), then the tray's "새 쪽지".
    ASSERT_TRUE(session.Click(firstNote.geometry.right() - 28, firstNote.geometry.y() + 9));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 2; }));
    ASSERT_TRUE(session.WaitUntil([&] { return ActiveWindow() != firstNote.id; }));
    ASSERT_TRUE(session.TypeText("two"));
    ASSERT_TRUE(session.SendCommand(32866));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 3; }));
    ASSERT_TRUE(session.WaitUntil([&] {
        const uint32_t active = ActiveWindow();
        for (const WindowInfo& w : NoteWindows(session, p))
            if (w.id == active) return w.geometry.topLeft() == QPoint(784, 420);
        return false;
    }));
    ASSERT_TRUE(session.TypeText("three"));
    QTest::qWait(200);

    ASSERT_TRUE(session.SendCommand(32779));
    ASSERT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
    const std::vector<NoteRecord> notes = StoredNotes();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].text, "one");
    EXPECT_EQ(notes[1].text, "two");
    EXPECT_EQ(notes[2].text, "three");
}

TEST_F(Desktop, ADoublePressOnTheMenuIconFoldsTheNote) {
    Program& p = Start(1);
    const WindowInfo note = NoteWindows(session, p).front();
    ASSERT_TRUE(session.DoubleClick(note.geometry.x() + 9, note.geometry.y() + 9));
    EXPECT_TRUE(session.WaitUntil([&] {
        const std::vector<WindowInfo> notes = NoteWindows(session, p);
        return notes.size() == 1 && notes.front().geometry.size() == QSize(40, 14);
    })) << DescribeWindows(session.WindowsOf(p));
    EXPECT_TRUE(PopupMenus(session, p).empty());
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(p.WaitForExit(10000), 0);
}

// The zoom of a new note is drawn on a window over the note alone, not over the screen,
// and that window is gone once the note is open.
TEST_F(Desktop, TheZoomOfANewNoteCoversOnlyTheNoteAndGoesAfterwards) {
    Program& p = Start(1);
    const uint32_t firstNote = NoteWindows(session, p).front().id;

    // A connection of our own sees windows come and go below the root.
    xcb_connection_t* c = xcb_connect(session.Display().toUtf8().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, RootWindow(), XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    ASSERT_TRUE(session.SendCommand(32866));
    struct Overlay {
        QRect geometry;
        bool mapped = false, destroyed = false;
    };
    std::map<uint32_t, Overlay> overlays;  // the windows that bypass the window manager
    const auto zoomDone = [&] {
        for (const auto& [id, o] : overlays)
            if (o.mapped && o.destroyed) return true;
        return false;
    };
    QElapsedTimer waited;
    waited.start();
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (!zoomDone() && waited.elapsed() < 10000) {
        poll(&fd, 1, 100);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            switch (e->response_type & 0x7f) {
                case XCB_CREATE_NOTIFY: {
                    auto* ev = reinterpret_cast<xcb_create_notify_event_t*>(e);
                    if (ev->override_redirect)
                        overlays[ev->window].geometry = QRect(ev->x, ev->y, ev->width, ev->height);
                    break;
                }
                case XCB_CONFIGURE_NOTIFY: {
                    auto* ev = reinterpret_cast<xcb_configure_notify_event_t*>(e);
                    if (auto it = overlays.find(ev->window); it != overlays.end())
                        it->second.geometry = QRect(ev->x, ev->y, ev->width, ev->height);
                    break;
                }
                case XCB_MAP_NOTIFY: {
                    auto* ev = reinterpret_cast<xcb_map_notify_event_t*>(e);
                    if (auto it = overlays.find(ev->window); it != overlays.end())
                        it->second.mapped = true;
                    break;
                }
                case XCB_DESTROY_NOTIFY: {
                    auto* ev = reinterpret_cast<xcb_destroy_notify_event_t*>(e);
                    if (auto it = overlays.find(ev->window); it != overlays.end())
                        it->second.destroyed = true;
                    break;
                }
            }
            std::free(e);
        }
    }
    xcb_disconnect(c);
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 2; }));
    WindowInfo note;
    for (const WindowInfo& w : NoteWindows(session, p))
        if (w.id != firstNote) note = w;

    std::vector<QRect> shown;
    for (const auto& [id, o] : overlays)
        if (o.mapped) shown.push_back(o.geometry);
    ASSERT_EQ(shown.size(), 1u) << DescribeWindows(session.WindowsOf(p, true));
    EXPECT_TRUE(zoomDone());
    // The outlines grow from the note's centre to nine tenths of it.
    const auto describe = [](const QRect& r) {
        return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    };
    SCOPED_TRACE(
        ("overlay " + describe(shown[0]) + ", note " + describe(note.geometry)).toStdString());
    EXPECT_TRUE(note.geometry.contains(shown[0]));
    EXPECT_TRUE(shown[0].contains(note.geometry.center()));
    EXPECT_GE(shown[0].width() * 10, note.geometry.width() * 8);
    EXPECT_GE(shown[0].height() * 10, note.geometry.height() * 8);

    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(p.WaitForExit(10000), 0);
}

// The test as the window manager of a desktop without one: each window is looked at when
// it asks to be mapped, before it is on the screen, and mapped then. A window that is
// withdrawn loses its states, as EWMH has window managers do.
class MapRequests {
public:
    struct Request {
        uint32_t window = 0;
        QSize size;
        QStringList states;    // _NET_WM_STATE when it asked
        uint32_t desktop = 0;  // _NET_WM_DESKTOP when it asked, 0 if none
    };

    explicit MapRequests(const QString& display)
        : c_(xcb_connect(display.toLatin1().constData(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t mask =
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t* error = xcb_request_check(
            c_, xcb_change_window_attributes_checked(c_, root_, XCB_CW_EVENT_MASK, &mask));
        redirected_ = error == nullptr;
        std::free(error);
        state_ = Atom("_NET_WM_STATE");
        desktop_ = Atom("_NET_WM_DESKTOP");
    }
    ~MapRequests() { xcb_disconnect(c_); }

    bool Redirected() const { return redirected_; }
    const std::vector<Request>& Seen() const { return requests_; }
    int Withdrawn() const { return withdrawn_; }

    // Answers what has come: maps, configures, and takes the states of withdrawn windows.
    void Serve() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            switch (event->response_type & 0x7f) {
                case XCB_MAP_REQUEST: {
                    const auto* map = reinterpret_cast<xcb_map_request_event_t*>(event);
                    requests_.push_back(Look(map->window));
                    xcb_map_window(c_, map->window);
                    break;
                }
                case XCB_CONFIGURE_REQUEST: {
                    const auto* r = reinterpret_cast<xcb_configure_request_event_t*>(event);
                    std::vector<uint32_t> values;
                    const std::pair<uint16_t, int32_t> fields[] = {
                        {XCB_CONFIG_WINDOW_X, r->x},
                        {XCB_CONFIG_WINDOW_Y, r->y},
                        {XCB_CONFIG_WINDOW_WIDTH, r->width},
                        {XCB_CONFIG_WINDOW_HEIGHT, r->height},
                        {XCB_CONFIG_WINDOW_BORDER_WIDTH, r->border_width},
                        {XCB_CONFIG_WINDOW_SIBLING, int32_t(r->sibling)},
                        {XCB_CONFIG_WINDOW_STACK_MODE, r->stack_mode}};
                    for (const auto& [bit, value] : fields)
                        if (r->value_mask & bit) values.push_back(uint32_t(value));
                    xcb_configure_window(c_, r->window, r->value_mask, values.data());
                    break;
                }
                case XCB_UNMAP_NOTIFY: {
                    const auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
                    xcb_delete_property(c_, unmap->window, state_);
                    xcb_delete_property(c_, unmap->window, desktop_);
                    if (unmap->event == root_ && !(unmap->response_type & 0x80)) ++withdrawn_;
                    break;
                }
                default:
                    break;
            }
            std::free(event);
        }
        // Everything asked is done before the test goes on.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

private:
    uint32_t Atom(const char* name) {
        auto* reply =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, strlen(name), name), nullptr);
        const uint32_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    }
    Request Look(uint32_t window) {
        Request r;
        r.window = window;
        if (auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr)) {
            r.size = QSize(g->width, g->height);
            std::free(g);
        }
        auto* states = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, state_, XCB_ATOM_ATOM, 0, 64), nullptr);
        if (states) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(states));
            for (int i = 0; i < xcb_get_property_value_length(states) / 4; ++i) {
                auto* name = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, atoms[i]), nullptr);
                if (!name) continue;
                r.states.append(QString::fromLatin1(xcb_get_atom_name_name(name),
                                                    xcb_get_atom_name_name_length(name)));
                std::free(name);
            }
            std::free(states);
        }
        auto* desktop = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, desktop_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (desktop && xcb_get_property_value_length(desktop) >= 4)
            r.desktop = *static_cast<const uint32_t*>(xcb_get_property_value(desktop));
        std::free(desktop);
        return r;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    bool redirected_ = false;
    uint32_t state_ = 0, desktop_ = 0;
    std::vector<Request> requests_;
    int withdrawn_ = 0;
};

TEST(DesktopHints, NotesAskToBeMappedWithTheirStatesAlreadySet) {
    DesktopSession session;
    ASSERT_TRUE(session.Start({.desktop = SessionOptions::Desktop::NoWindowManager}));
    // One open note and one folded, as the desktop state file keeps them.
    NoteSettings defaults;
    defaults.SetDefaults(96, "user");
    NoteRecord open;
    open.rect = RECT{100, 100, 340, 310};
    open.textColor = defaults.textColor;
    open.font = defaults.defaultFont;
    open.text = "open";
    NoteRecord folded = open;
    folded.rect = RECT{400, 100, 640, 310};
    folded.folded = 1;
    ASSERT_TRUE(QDir().mkpath(session.UserFolder()));
    QFile file(session.UserFolder() + "/duduzoz.dsk");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const std::string bytes = SerializeStateFile(0, 0, {open, folded});
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();

    MapRequests manager(session.Display());
    ASSERT_TRUE(manager.Redirected());
    const auto notes = [&] {
        std::vector<MapRequests::Request> seen;
        for (const MapRequests::Request& r : manager.Seen())
            if (r.size == QSize(240, 210) || r.size == QSize(40, 14)) seen.push_back(r);
        return seen;
    };
    const auto expectStates = [](const std::vector<MapRequests::Request>& seen) {
        for (const MapRequests::Request& r : seen) {
            const std::string states = r.states.join(' ').toStdString();
            EXPECT_TRUE(r.states.contains("_NET_WM_STATE_SKIP_TASKBAR")) << states;
            EXPECT_TRUE(r.states.contains("_NET_WM_STATE_SKIP_PAGER")) << states;
            EXPECT_TRUE(r.states.contains("_NET_WM_STATE_STICKY")) << states;
            EXPECT_EQ(r.desktop, 0xFFFFFFFFu);
        }
    };

    Program& p = session.StartProgram();
    ASSERT_TRUE(session.WaitUntil([&] {
        manager.Serve();
        return notes().size() == 2;
    })) << p.Stderr().constData();
    ASSERT_NO_FATAL_FAILURE(expectStates(notes()));
    EXPECT_EQ(notes()[0].size, QSize(240, 210));
    EXPECT_EQ(notes()[1].size, QSize(40, 14));

    // Hidden, the notes are withdrawn and lose their states; shown again, they have them
    // once more before they ask.
    ASSERT_TRUE(session.WaitForCommandSocket(20000));
    const int withdrawnBefore = manager.Withdrawn();
    ASSERT_TRUE(session.SendCommand(32869));
    ASSERT_TRUE(session.WaitUntil([&] {
        manager.Serve();
        return manager.Withdrawn() >= withdrawnBefore + 2;
    }));
    ASSERT_TRUE(session.SendCommand(32869));
    ASSERT_TRUE(session.WaitUntil([&] {
        manager.Serve();
        return notes().size() == 4;
    }));
    const std::vector<MapRequests::Request> all = notes();
    expectStates({all.begin() + 2, all.end()});

    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
}

}  // namespace
