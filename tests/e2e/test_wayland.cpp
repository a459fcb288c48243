// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a Wayland desktop: Weston running headless, the program through its
// XWayland, as a Wayland desktop starts it (WAYLAND_DISPLAY and QT_QPA_PLATFORM=wayland
// exported); and on a compositor without XWayland.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>

#include "ProgramWindows.h"
#include "note/StateFile.h"

namespace {

using namespace e2e;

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

TEST(Wayland, OnWestonStoredNotesComeBackAtTheirPlacesAndSizes) {
    DesktopSession session;
    ASSERT_TRUE(session.Start({.desktop = SessionOptions::Desktop::Weston}));
    const std::vector<QRect> places{
        {100, 120, 240, 210}, {400, 300, 200, 150}, {700, 50, 200, 350}};
    std::vector<NoteRecord> notes;
    for (const QRect& r : places) {
        NoteRecord n;
        n.rect = RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
        n.font.lfHeight = -12;
        n.font.lfWeight = 400;
        notes.push_back(n);
    }
    ASSERT_TRUE(QDir().mkpath(session.UserFolder()));
    QFile file(session.UserFolder() + "/duduzoz.dsk");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const std::string bytes = SerializeStateFile(512, 384, notes);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();

    Program& p = session.StartProgram();
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] { return Places(session, p) == places; }))
        << DescribeWindows(session.WindowsOf(p));
    session.Screenshot().save(session.Root() + "/weston.png");

    // A drag is not tried here: this XWayland crashes on XTEST input while the headless
    // compositor has no input devices, and Weston's X manager moves a window only with
    // its own pointer.
    ASSERT_TRUE(session.SendCommand(32779));
    ASSERT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
    const std::vector<NoteRecord> stored = Stored(session);
    ASSERT_EQ(stored.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const RECT& r = stored[i].rect;
        EXPECT_EQ(QRect(r.left, r.top, r.Width(), r.Height()), places[i]) << i;
    }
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
