// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramWindows.h"

#include <xcb/xcb.h>

#include <QTest>
#include <cstdlib>
#include <cstring>

#include "note/Note.h"

namespace e2e {

std::vector<WindowInfo> NoteWindows(const DesktopSession& session, const Program& program) {
    std::vector<WindowInfo> notes;
    for (const WindowInfo& w : session.WindowsOf(program))
        if (!w.overrideRedirect && w.wmClass == "duduzoz" && w.title == kNoteTitle)
            notes.push_back(w);
    return notes;
}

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

std::vector<QSize> WindowIconSizes(const DesktopSession& s, uint32_t window) {
    xcb_connection_t* c = s.Connection();
    const char name[] = "_NET_WM_ICON";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
    if (!atom) return {};
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1u << 20), nullptr);
    std::free(atom);
    std::vector<QSize> sizes;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        const std::size_t count = xcb_get_property_value_length(reply) / 4;
        // Width, height, then width x height pixels; one image after another.
        for (std::size_t i = 0;
             i + 2 <= count && i + 2 + std::size_t{data[i]} * data[i + 1] <= count;
             i += 2 + std::size_t{data[i]} * data[i + 1])
            sizes.emplace_back(static_cast<int>(data[i]), static_cast<int>(data[i + 1]));
    }
    std::free(reply);
    return sizes;
}

QRect FrameGeometry(const DesktopSession& s, const WindowInfo& window) {
    xcb_connection_t* c = s.Connection();
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window.topLevel), nullptr);
    if (!geometry) return QRect();
    // A child of the root: its place is on the screen.
    const QRect outer(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                      geometry->height + 2 * geometry->border_width);
    std::free(geometry);
    return outer;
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

namespace {
WindowInfo WindowTitledFrom(const DesktopSession& s, const Program& p, const QString& start) {
    for (const WindowInfo& w : s.WindowsOf(p))
        if (w.title.startsWith(start) && !IsTrayStandIn(w)) return w;
    return {};
}
}  // namespace

WindowInfo SettledWindow(DesktopSession& s, const Program& p, const QString& start) {
    WindowInfo last;
    int still = 0;
    s.WaitUntil([&] {
        const WindowInfo now = WindowTitledFrom(s, p, start);
        still = now.id && now.id == last.id && now.geometry == last.geometry ? still + 1 : 0;
        last = now;
        return still >= 4;
    });
    return still >= 4 ? last : WindowInfo();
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

testing::AssertionResult ChooseFromNoteMenu(DesktopSession& session, const Program& program,
                                            const WindowInfo& note, int downs) {
    // Apart from any earlier press on the title strip, which would make a double press
    // and fold the note.
    QTest::qWait(CNote::kDoublePressMs + 100);
    const QPoint icon = note.geometry.topLeft() + QPoint(8, 8);
    if (auto clicked = session.Click(icon.x(), icon.y()); !clicked) return clicked;
    if (!session.WaitUntil([&] { return PopupMenus(session, program).size() == 1; }))
        return testing::AssertionFailure() << "no note menu";
    for (int i = 0; i < downs; ++i)
        if (auto pressed = session.KeyPress("Down"); !pressed) return pressed;
    if (auto pressed = session.KeyPress("Return"); !pressed) return pressed;
    if (!session.WaitUntil([&] { return PopupMenus(session, program).empty(); }))
        return testing::AssertionFailure() << "the note menu stays open";
    return testing::AssertionSuccess();
}

testing::AssertionResult TypeIntoNote(DesktopSession& session, const WindowInfo& note,
                                      const QStringList& lines) {
    const QPoint text = note.geometry.center();
    if (auto clicked = session.Click(text.x(), text.y()); !clicked) return clicked;
    if (!WaitForFocus(session, note.id)) return testing::AssertionFailure() << "no focus";
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            if (auto pressed = session.KeyPress("Return"); !pressed) return pressed;
        if (auto typed = session.TypeText(lines[i]); !typed) return typed;
    }
    return testing::AssertionSuccess();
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
