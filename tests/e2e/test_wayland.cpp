// SPDX-License-Identifier: GPL-3.0-or-later
// The program on Wayland desktops, through their XWayland, as a Wayland desktop starts it
// (WAYLAND_DISPLAY and QT_QPA_PLATFORM=wayland exported): Weston, headless and with a
// pointer, and Sway; and on a compositor without XWayland.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>

#include "ProgramWindows.h"
#include "note/StateFile.h"

namespace {

using namespace e2e;

// Stored notes at these places, folded where asked, for the next start.
testing::AssertionResult StoreNotes(const DesktopSession& s, const std::vector<QRect>& places,
                                    const std::vector<bool>& folded = {}) {
    std::vector<NoteRecord> notes;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const QRect& r = places[i];
        NoteRecord n;
        n.rect = RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
        n.font.lfHeight = -12;
        n.font.lfWeight = 400;
        n.folded = i < folded.size() && folded[i] ? 1 : 0;
        notes.push_back(n);
    }
    QDir().mkpath(s.UserFolder());
    QFile file(s.UserFolder() + "/duduzoz.dsk");
    if (!file.open(QIODevice::WriteOnly)) return testing::AssertionFailure() << "cannot write";
    const std::string bytes = SerializeStateFile(512, 384, notes);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return testing::AssertionSuccess();
}

std::vector<QRect> Places(const DesktopSession& s, const Program& p) {
    std::vector<QRect> places;
    for (const WindowInfo& w : NoteWindows(s, p)) places.push_back(w.geometry);
    std::sort(places.begin(), places.end(),
              [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    return places;
}

std::vector<NoteRecord> Stored(const DesktopSession& s) {
    QFile f(s.UserFolder() + "/duduzoz.dsk");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return ParseStateFile(f.readAll().toStdString()).notes;
}

QRect StoredRect(const NoteRecord& n) {
    return QRect(n.rect.left, n.rect.top, n.rect.Width(), n.rect.Height());
}

std::vector<QRect> SortedByX(std::vector<QRect> places) {
    std::sort(places.begin(), places.end(),
              [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    return places;
}

bool HasStandInAt(const DesktopSession& s, const Program& p, const QRect& place) {
    for (const WindowInfo& w : s.WindowsOf(p))
        if (IsTrayStandIn(w) && w.geometry == place) return true;
    return false;
}

// The note window now at place.
WindowInfo NoteAt(const DesktopSession& s, const Program& p, const QRect& place) {
    for (const WindowInfo& w : NoteWindows(s, p))
        if (w.geometry == place) return w;
    return {};
}

// Presses on the title strip of a note (between the menu icon and the buttons), moves the
// pointer by `by` in steps and lets go, at a person's pace: from its first motion on, the
// window manager moves the window.
testing::AssertionResult DragTitleStrip(DesktopSession& s, const QRect& note, const QPoint& by) {
    const QPoint from(note.x() + 120, note.y() + 8);
    if (auto result = s.MoveMouse(from.x(), from.y()); !result) return result;
    QStringList steps{"mousedown", "1", "sleep", "0.1"};
    for (int step = 1; step <= 8; ++step) {
        const QPoint at = from + by * step / 8;
        steps << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "sleep"
              << "0.04";
    }
    return s.Xdotool(steps + QStringList{"mouseup", "1"});
}

// Waits until the window has left `was` and stayed put for a moment; its place then.
QRect SettledAwayFrom(DesktopSession& s, uint32_t window, const QRect& was) {
    QRect last;
    int still = 0;
    s.WaitUntil([&] {
        const QRect now = s.Window(window).geometry;
        still = now != was && now == last ? still + 1 : 0;
        last = now;
        return still >= 4;
    });
    return still >= 4 ? last : QRect();
}

// The window moved about as far as the pointer: the window manager may take the move
// over from the press or from the first motion after it.
testing::AssertionResult MovedBy(const QRect& was, const QRect& now, const QPoint& by) {
    const QPoint moved = now.topLeft() - was.topLeft();
    const int slack = std::max(std::abs(by.x()), std::abs(by.y())) / 8 + 4;
    if (now.size() == was.size() && std::abs(moved.x() - by.x()) <= slack &&
        std::abs(moved.y() - by.y()) <= slack)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "moved by (" << moved.x() << ", " << moved.y() << ") to " << now.width() << " x "
           << now.height() << " instead of about (" << by.x() << ", " << by.y() << ")";
}

// The container of Sway's tree that holds the X window.
QJsonObject SwayContainer(DesktopSession& s, uint32_t window) {
    QByteArray tree;
    if (!s.Swaymsg({"-t", "get_tree"}, &tree)) return {};
    std::function<QJsonObject(const QJsonObject&)> find = [&](const QJsonObject& node) {
        if (node.value("window").toDouble() == window) return node;
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(children).toArray())
                if (QJsonObject found = find(child.toObject()); !found.isEmpty()) return found;
        return QJsonObject();
    };
    return find(QJsonDocument::fromJson(tree).object());
}

TEST(Wayland, OnWestonStoredNotesComeBackAtTheirPlacesAndSizes) {
    DesktopSession session;
    ASSERT_TRUE(session.Start({.desktop = SessionOptions::Desktop::Weston}));
    const std::vector<QRect> places{
        {100, 120, 240, 210}, {400, 300, 200, 150}, {700, 50, 200, 350}};
    ASSERT_TRUE(StoreNotes(session, places));

    Program& p = session.StartProgram();
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] { return Places(session, p) == places; }))
        << DescribeWindows(session.WindowsOf(p));
    session.Screenshot().save(session.Root() + "/weston.png");

    // A drag is not tried here: this XWayland crashes on XTEST input while the headless
    // compositor has no input devices, and Weston's X manager moves a window only with
    // its own pointer. The test below drags with Weston's pointer.
    ASSERT_TRUE(session.SendCommand(32779));
    ASSERT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
    const std::vector<NoteRecord> stored = Stored(session);
    ASSERT_EQ(stored.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const RECT& r = stored[i].rect;
        EXPECT_EQ(QRect(r.left, r.top, r.Width(), r.Height()), places[i]) << i;
    }
}

TEST(Wayland, OnWestonADragWithItsPointerMovesANoteAndTheStateFileHoldsIt) {
    DesktopSession session;
    ASSERT_TRUE(session.Start({.desktop = SessionOptions::Desktop::WestonOnX11}));
    // Below Weston's panel, which covers the top 32 rows.
    const std::vector<QRect> places{
        {100, 120, 240, 210}, {400, 300, 200, 150}, {700, 100, 200, 350}};
    ASSERT_TRUE(StoreNotes(session, places));

    Program& p = session.StartProgram();
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] { return Places(session, p) == places; }))
        << DescribeWindows(session.WindowsOf(p));
    // No notification area here: the stand-in is in the corner, where it asked to be.
    EXPECT_TRUE(session.WaitUntil([&] {
        return HasStandInAt(session, p, {998, 742, 26, 26});
    })) << DescribeWindows(session.WindowsOf(p));

    const WindowInfo note = NoteAt(session, p, places[1]);
    const QPoint by(-250, 200);
    ASSERT_TRUE(DragTitleStrip(session, note.geometry, by));
    const QRect moved = SettledAwayFrom(session, note.id, note.geometry);
    session.Screenshot().save(session.Root() + "/weston-drag.png");
    EXPECT_TRUE(MovedBy(note.geometry, moved, by));

    ASSERT_TRUE(session.SendCommand(32779));
    ASSERT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
    const std::vector<NoteRecord> stored = Stored(session);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(StoredRect(stored[0]), places[0]);
    EXPECT_EQ(StoredRect(stored[1]), moved);
    EXPECT_EQ(StoredRect(stored[2]), places[2]);
}

TEST(Wayland, OnSwayNotesFloatWhereTheyWereOnEveryWorkspaceAndKeepWhatTheUserDoes) {
    if (QStandardPaths::findExecutable("sway").isEmpty()) GTEST_SKIP() << "sway is not installed";
    DesktopSession session;
    ASSERT_TRUE(session.Start({.desktop = SessionOptions::Desktop::Sway}));
    // The last one folded: a tab of 40 x 14, below Sway's smallest floating window.
    const std::vector<QRect> places{
        {100, 120, 240, 210}, {400, 300, 200, 150}, {700, 50, 200, 350}, {60, 600, 240, 100}};
    ASSERT_TRUE(StoreNotes(session, places, {false, false, false, true}));
    std::vector<QRect> shown = places;
    shown[3].setSize({40, 14});

    Program& p = session.StartProgram();
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] { return Places(session, p) == SortedByX(shown); }))
        << DescribeWindows(session.WindowsOf(p));
    EXPECT_TRUE(session.WaitUntil([&] {
        return HasStandInAt(session, p, {998, 742, 26, 26});
    })) << DescribeWindows(session.WindowsOf(p));
    // Floating, without Sway's border, on every workspace: there on the next one too.
    for (const WindowInfo& w : NoteWindows(session, p)) {
        const QJsonObject container = SwayContainer(session, w.id);
        EXPECT_EQ(container.value("type").toString(), "floating_con")
            << w.id << " " << QJsonDocument(container).toJson().toStdString();
        // Sway draws nothing around a window that draws its own frame.
        const QString border = container.value("border").toString();
        EXPECT_TRUE(border == "none" || border == "csd") << border.toStdString();
        EXPECT_TRUE(container.value("sticky").toBool());
    }
    const QPoint inside = places[0].center();
    const QRgb noteColour = session.PixelAt(inside.x(), inside.y());
    ASSERT_TRUE(session.Swaymsg({"workspace", "2"}));
    ASSERT_TRUE(session.WaitUntil([&] {
        for (const WindowInfo& w : NoteWindows(session, p))
            if (!SwayContainer(session, w.id).value("visible").toBool()) return false;
        return true;
    }));
    EXPECT_TRUE(
        session.WaitUntil([&] { return session.PixelAt(inside.x(), inside.y()) == noteColour; }));
    session.Screenshot().save(session.Root() + "/sway-workspace-2.png");

    // Folding and unfolding by a double press on the strip: the program resizes the note
    // itself, and it stays where it is.
    const WindowInfo second = NoteAt(session, p, places[1]);
    ASSERT_TRUE(session.DoubleClick(places[1].x() + 100, places[1].y() + 9));
    EXPECT_TRUE(session.WaitUntil([&] {
        return session.Window(second.id).geometry == QRect(places[1].topLeft(), QSize(40, 14));
    })) << DescribeWindows(session.WindowsOf(p));
    ASSERT_TRUE(session.DoubleClick(places[1].x() + 20, places[1].y() + 7));
    EXPECT_TRUE(session.WaitUntil([&] { return session.Window(second.id).geometry == places[1]; }))
        << DescribeWindows(session.WindowsOf(p));

    // A drag is Sway's own, and the note keeps where it was left. First a click in the
    // note: here Sway keeps from a window the press that focuses it.
    const WindowInfo third = NoteAt(session, p, places[2]);
    ASSERT_TRUE(session.Click(places[2].center().x(), places[2].center().y()));
    ASSERT_TRUE(session.WaitUntil(
        [&] { return SwayContainer(session, third.id).value("focused").toBool(); }));
    const QPoint by(-300, 200);
    ASSERT_TRUE(DragTitleStrip(session, third.geometry, by));
    const QRect moved = SettledAwayFrom(session, third.id, third.geometry);
    EXPECT_TRUE(MovedBy(third.geometry, moved, by));

    // A new note takes what is typed next.
    std::vector<uint32_t> before;
    for (const WindowInfo& w : NoteWindows(session, p)) before.push_back(w.id);
    ASSERT_TRUE(session.SendCommand(32866));
    uint32_t added = 0;
    ASSERT_TRUE(session.WaitUntil([&] {
        for (const WindowInfo& w : NoteWindows(session, p))
            if (std::find(before.begin(), before.end(), w.id) == before.end()) added = w.id;
        return added && SwayContainer(session, added).value("focused").toBool();
    }));
    ASSERT_TRUE(session.TypeText("sway"));
    QTest::qWait(300);  // the keys reach the note before the exit command
    session.Screenshot().save(session.Root() + "/sway.png");

    ASSERT_TRUE(session.SendCommand(32779));
    ASSERT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
    const std::vector<NoteRecord> stored = Stored(session);
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(StoredRect(stored[0]), places[0]);
    EXPECT_EQ(StoredRect(stored[1]), places[1]);
    EXPECT_EQ(StoredRect(stored[2]), moved);
    EXPECT_EQ(StoredRect(stored[3]), places[3]);
    EXPECT_EQ(stored[3].folded, 1);
    EXPECT_EQ(stored[4].text, "sway");
}

TEST(Wayland, WithoutXWaylandTheProgramSaysItNeedsAnXDisplay) {
    DesktopSession session;
    ASSERT_TRUE(session.Start());
    // A notes file that must stay as it is.
    ASSERT_TRUE(QDir().mkpath(session.UserFolder()));
    QFile file(session.UserFolder() + "/duduzoz.dsk");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept", 4);
    file.close();
    QProcessEnvironment env;
    env.insert("DISPLAY", "");
    env.insert("WAYLAND_DISPLAY", "wayland-none");
    env.insert("QT_QPA_PLATFORM", "wayland");
    Program& p = session.StartProgram({}, env);
    EXPECT_EQ(p.WaitForExit(10000), 1);
    EXPECT_TRUE(p.Stderr().contains("needs an X display")) << p.Stderr().constData();
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), QByteArray("kept"));
    EXPECT_EQ(QDir(session.UserFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"duduzoz.dsk"});
}

}  // namespace
