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

RECT PlaceStoredNote(const RECT& rect, bool folded, const std::vector<QRect>& areas) {
    if (!folded) return BringOntoScreens(rect, areas);
    const RECT placed = BringOntoScreens(
        RectAt(rect.left, rect.top, CNote::kFoldedWidth, CNote::kFoldedHeight), areas);
    // The unfolded rectangle moves with its tab.
    const std::int64_t dx = std::int64_t{placed.left} - rect.left;
    const std::int64_t dy = std::int64_t{placed.top} - rect.top;
    return RECT{placed.left, placed.top, PinToInt32(rect.right + dx), PinToInt32(rect.bottom + dy)};
}

std::vector<QRect> ScreenAreas() {
    std::vector<QRect> areas;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        areas.push_back(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas.push_back(screen->availableGeometry());
    return areas;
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
    const std::vector<QRect> areas = ScreenAreas();
    for (CNote* note : allNotes) {
        const RECT window = note->WindowRect();
        const RECT placed = BringOntoScreens(window, areas);
        if (placed == window) continue;
        if (note->IsFolded())
            note->move(placed.left, placed.top);  // the tab; the note keeps its size
        else
            note->setGeometry(ToQRect(placed));
    }
}
