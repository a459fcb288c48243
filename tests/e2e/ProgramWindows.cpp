#include "ProgramWindows.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace e2e {

std::vector<WindowInfo> NoteWindows(const DesktopSession& session, const Program& program) {
    std::vector<WindowInfo> notes;
    for (const WindowInfo& w : session.WindowsOf(program))
        if (!w.overrideRedirect && w.wmClass == "duduzoz" && w.title == kNoteTitle)
            notes.push_back(w);
    return notes;
}

std::vector<WindowInfo> PopupMenus(const DesktopSession& session, const Program& program,
                                   int minHeight) {
    std::vector<WindowInfo> menus;
    for (const WindowInfo& w : session.WindowsOf(program))
        if (w.overrideRedirect && w.geometry.height() >= minHeight) menus.push_back(w);
    return menus;
}

bool IsTrayStandIn(const WindowInfo& window) {
    return !window.overrideRedirect && window.geometry.size() == QSize(26, 26);
}

std::vector<WindowInfo> TitledWindows(const DesktopSession& session, const Program& program,
                                      const QString& title) {
    std::vector<WindowInfo> found;
    for (const WindowInfo& w : session.WindowsOf(program))
        if (w.title == title && !IsTrayStandIn(w)) found.push_back(w);
    return found;
}

WindowInfo TitledWindow(const DesktopSession& session, const Program& program,
                        const QString& title) {
    const std::vector<WindowInfo> found = TitledWindows(session, program, title);
    return found.empty() ? WindowInfo() : found.front();
}

bool WaitForFocus(DesktopSession& session, uint32_t window) {
    return session.WaitUntil(
        [&] {
            xcb_connection_t* c = session.Connection();
            xcb_get_input_focus_reply_t* reply =
                xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
            const bool focused = reply && reply->focus == window;
            std::free(reply);
            return focused;
        },
        5000);
}

std::string DescribeWindows(const std::vector<WindowInfo>& windows) {
    std::string out;
    for (const WindowInfo& w : windows) {
        out += QString("%1 %2x%3+%4+%5 '%6' pid %7\n")
                   .arg(w.wmInstance)
                   .arg(w.geometry.width())
                   .arg(w.geometry.height())
                   .arg(w.geometry.x())
                   .arg(w.geometry.y())
                   .arg(w.title)
                   .arg(w.pid)
                   .toStdString();
    }
    return out;
}

}  // namespace e2e
