// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/NotesOnScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/MainFrame.h"

namespace {

// A window of no size counts as its one corner pixel (which may lie past the 32-bit
// range: the far sides are counted in 64 bits).
std::int64_t FarRight(const RECT& window) {
    return std::int64_t{window.left} + std::max(window.Width(), 1);
}
std::int64_t FarBottom(const RECT& window) {
    return std::int64_t{window.top} + std::max(window.Height(), 1);
}

// The pixels of the window that show on the area.
std::int64_t Overlap(const RECT& window, const RECT& area) {
    const std::int64_t w =
        std::min<std::int64_t>(FarRight(window), area.right) - std::max(window.left, area.left);
    const std::int64_t h =
        std::min<std::int64_t>(FarBottom(window), area.bottom) - std::max(window.top, area.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// How far the window's centre lies from the area (0 inside it).
double Distance(const RECT& window, const RECT& area) {
    const double cx = (double(window.left) + double(FarRight(window))) / 2;
    const double cy = (double(window.top) + double(FarBottom(window))) / 2;
    const double dx = std::max({double(area.left) - cx, 0.0, cx - double(area.right)});
    const double dy = std::max({double(area.top) - cy, 0.0, cy - double(area.bottom)});
    return std::hypot(dx, dy);
}

}  // namespace

RECT BringOntoScreens(const RECT& window, const std::vector<QRect>& areas) {
    if (areas.empty()) return window;
    const std::int32_t w = std::max(window.Width(), 0);
    const std::int32_t h = std::max(window.Height(), 0);
    const std::int64_t size = std::int64_t{std::max(w, 1)} * std::max(h, 1);
    std::vector<RECT> rects;
    rects.reserve(areas.size());
    for (const QRect& a : areas) rects.push_back(ToRECT(a));
    const RECT* nearest = nullptr;
    for (const RECT& area : rects) {
        if (area.Width() <= 0 || area.Height() <= 0) continue;
        if (2 * Overlap(window, area) >= size) return window;  // half of it or more shows here
        if (!nearest || Distance(window, area) < Distance(window, *nearest)) nearest = &area;
    }
    if (!nearest) return window;
    const std::int32_t nw = std::min(w, nearest->Width());
    const std::int32_t nh = std::min(h, nearest->Height());
    return RectAt(std::clamp(window.left, nearest->left, nearest->right - nw),
                  std::clamp(window.top, nearest->top, nearest->bottom - nh), nw, nh);
}

RECT FreeTitleStrip(const RECT& window, int stripHeight, const std::vector<ScreenSpace>& screens) {
    const std::int64_t top = window.top;
    const std::int64_t bottom = top + stripHeight;
    for (const ScreenSpace& s : screens) {
        const RECT screen = ToRECT(s.screen);
        const RECT area = ToRECT(s.available);
        if (area.Height() < stripHeight) continue;  // no room for the strip anywhere
        // The strip's columns over the available area's, and its rows over the panels
        // above and below it on this screen.
        if (std::min<std::int64_t>(FarRight(window), area.right) <=
            std::max(window.left, area.left))
            continue;
        if (std::max<std::int64_t>(top, screen.top) < std::min<std::int64_t>(bottom, area.top))
            return RectAt(window.left, area.top, window.Width(), window.Height());
        if (std::max<std::int64_t>(top, area.bottom) <
            std::min<std::int64_t>(bottom, screen.bottom))
            return RectAt(window.left, area.bottom - stripHeight, window.Width(), window.Height());
    }
    return window;
}

RECT ReachableNoteWindow(const RECT& window, bool folded, const std::vector<ScreenSpace>& screens) {
    std::vector<QRect> areas;
    areas.reserve(screens.size());
    for (const ScreenSpace& s : screens) areas.push_back(s.available);
    const RECT onScreen = BringOntoScreens(window, areas);
    const int strip =
        std::clamp(onScreen.Height(), 0, folded ? CNote::kFoldedHeight : CNote::kTitleStripHeight);
    return FreeTitleStrip(onScreen, strip, screens);
}

RECT PlaceStoredNote(const RECT& rect, bool folded, const std::vector<ScreenSpace>& screens) {
    // Smaller than a resize can make a note, it could not be seen or held. (At the far end
    // of 32 bits it grows toward the start: it is off every screen there anyway.)
    const std::int32_t w = std::max(rect.Width(), CNote::kMinWidth);
    const std::int32_t h = std::max(rect.Height(), CNote::kMinHeight);
    const RECT sized =
        RectAt(std::min(rect.left, INT32_MAX - w), std::min(rect.top, INT32_MAX - h), w, h);
    if (!folded) return ReachableNoteWindow(sized, false, screens);
    const RECT placed = ReachableNoteWindow(
        RectAt(sized.left, sized.top, CNote::kFoldedWidth, CNote::kFoldedHeight), true, screens);
    // The unfolded rectangle moves with its tab.
    const std::int64_t dx = std::int64_t{placed.left} - sized.left;
    const std::int64_t dy = std::int64_t{placed.top} - sized.top;
    return RECT{placed.left, placed.top, PinToInt32(sized.right + dx),
                PinToInt32(sized.bottom + dy)};
}

std::vector<ScreenSpace> ScreenSpaces() {
    std::vector<ScreenSpace> spaces;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) spaces.emplace_back(primary->geometry(), primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary) spaces.emplace_back(screen->geometry(), screen->availableGeometry());
    return spaces;
}

ScreenWatch::ScreenWatch(std::function<void()> onChange) : onChange_(std::move(onChange)) {
    // Screens change in bursts (a monitor unplugged resizes the others, panels move).
    settle_.setSingleShot(true);
    settle_.setInterval(500);
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (onChange_) onChange_();
    });
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        Watch(screen);
        settle_.start();
    });
    connect(app, &QGuiApplication::screenRemoved, this, [this] { settle_.start(); });
    connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { settle_.start(); });
    for (QScreen* screen : QGuiApplication::screens()) Watch(screen);
}

void ScreenWatch::Watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { settle_.start(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { settle_.start(); });
}

void CMainFrame::BringNotesOnScreen() {
    const std::vector<ScreenSpace> screens = ScreenSpaces();
    for (CNote* note : allNotes) {
        const RECT window = note->WindowRect();
        const RECT placed = ReachableNoteWindow(window, note->IsFolded(), screens);
        if (placed == window) continue;
        if (note->IsFolded())
            note->move(placed.left, placed.top);  // the tab; the note keeps its size
        else
            note->setGeometry(ToQRect(placed));
    }
}
