// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Finding the program's own windows among those of a desktop session.

#include "DesktopSession.h"

namespace e2e {

// The title of every note window.
inline const QString kNoteTitle = QStringLiteral("쪽지");

// The note windows (tabs of folded notes included): the program's windows of class
// "duduzoz" titled as notes are.
std::vector<WindowInfo> NoteWindows(const DesktopSession& session, const Program& program);
// Pop-up menus of the program at least minHeight pixels high.
std::vector<WindowInfo> PopupMenus(const DesktopSession& session, const Program& program,
                                   int minHeight = 40);
// Whether the window is the 26 x 26 stand-in of the tray icon (titled as the tip reads,
// "솔마루 쪽지", as message boxes are captioned).
bool IsTrayStandIn(const WindowInfo& window);
// The program's windows with that title, the tray stand-in aside.
std::vector<WindowInfo> TitledWindows(const DesktopSession& session, const Program& program,
                                      const QString& title);
// The first of those, or one with id 0.
WindowInfo TitledWindow(const DesktopSession& session, const Program& program,
                        const QString& title);
// The program's window whose title begins with start, once it has come to rest where it
// is shown (a dialog maps first and is centred afterwards); one with id 0 when none came.
WindowInfo SettledWindow(DesktopSession& session, const Program& program, const QString& start);
// Waits until the window has the keyboard focus: until then keys go elsewhere.
bool WaitForFocus(DesktopSession& session, uint32_t window);
// Opens the menu of note from its menu icon and chooses the entry that so many presses
// of Down reach (the first press reaches the first entry).
testing::AssertionResult ChooseFromNoteMenu(DesktopSession& session, const Program& program,
                                            const WindowInfo& note, int downs);
// Clicks into the text of note and, once it has the focus, types the lines with Return
// between them.
testing::AssertionResult TypeIntoNote(DesktopSession& session, const WindowInfo& note,
                                      const QStringList& lines);
// One 32-bit property of a window (a cardinal, a window, an atom), or fallback when it has
// none.
uint32_t CardinalProperty(const DesktopSession& session, uint32_t window, const char* name,
                          uint32_t type, uint32_t fallback);
// The sizes of the images a window's _NET_WM_ICON holds, in their order.
std::vector<QSize> WindowIconSizes(const DesktopSession& session, uint32_t window);
// The outer rectangle of a window as the window manager framed it: its top-level window's.
QRect FrameGeometry(const DesktopSession& session, const WindowInfo& window);
// One line per window: instance, geometry, title, pid (for failure messages).
std::string DescribeWindows(const std::vector<WindowInfo>& windows);

}  // namespace e2e
