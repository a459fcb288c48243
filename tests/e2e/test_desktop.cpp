// SPDX-License-Identifier: GPL-3.0-or-later
// Notes as a desktop treats them: on every workspace, back after being minimised, the
// keyboard going to a new note, the double press on the menu icon.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <cstdlib>
#include <map>

#include "ProgramWindows.h"
#include "note/StateFile.h"
#include "platform/Cp949.h"

namespace {

using namespace e2e;

// One 32-bit property of a window, or fallback when it has none.
uint32_t CardinalProperty(const DesktopSession& s, uint32_t window, const char* name, uint32_t type,
                          uint32_t fallback) {
    xcb_connection_t* c = s.Connection();
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
    if (!atom) return fallback;
    auto* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, type, 0, 1), nullptr);
    std::free(atom);
    uint32_t value = fallback;
    if (reply && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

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

}  // namespace
