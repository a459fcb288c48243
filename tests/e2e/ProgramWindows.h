#pragma once

// Finding the program's own windows among those of a desktop session.

#include "DesktopSession.h"

namespace e2e {

// The note windows (tabs of folded notes included): untitled windows of the program (X
// shows the program's name for them) other than the 26 x 26 stand-in of the tray icon.
std::vector<WindowInfo> NoteWindows(const DesktopSession& session, const Program& program);
// Pop-up menus of the program at least minHeight pixels high.
std::vector<WindowInfo> PopupMenus(const DesktopSession& session, const Program& program,
                                   int minHeight = 40);
// The program's window with that title, or one with id 0.
WindowInfo TitledWindow(const DesktopSession& session, const Program& program,
                        const QString& title);
// Waits until the window has the keyboard focus: until then keys go elsewhere.
bool WaitForFocus(DesktopSession& session, uint32_t window);
// One line per window: instance, geometry, title, pid (for failure messages).
std::string DescribeWindows(const std::vector<WindowInfo>& windows);

}  // namespace e2e
