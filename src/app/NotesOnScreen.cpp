// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/NotesOnScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "app/MainFrame.h"

namespace {

// Stored rectangles may lie anywhere in 32 bits: everything is counted in 64.
struct Box {
    std::int64_t left, top, right, bottom;
    std::int64_t Width() const { return right - left; }
    std::int64_t Height() const { return bottom - top; }
};

Box FromArea(const QRect& r) {
    return {r.x(), r.y(), std::int64_t(r.x()) + r.width(), std::int64_t(r.y()) + r.height()};
}

std::int64_t Overlap(const Box& a, const Box& b) {
    const std::int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const std::int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// How far the window's centre lies from the area (0 inside it).
double Distance(const Box& window, const Box& area) {
    const double cx = (double(window.left) + double(window.right)) / 2;
    const double cy = (double(window.top) + double(window.bottom)) / 2;
    const double dx = std::max({double(area.left) - cx, 0.0, cx - double(area.right)});
    const double dy = std::max({double(area.top) - cy, 0.0, cy - double(area.bottom)});
    return std::hypot(dx, dy);
}

}  // namespace

RECT BringOntoScreens(const RECT& window, const std::vector<QRect>& areas) {
    if (areas.empty()) return window;
    const std::int64_t w = std::max<std::int64_t>(0, std::int64_t(window.right) - window.left);
    const std::int64_t h = std::max<std::int64_t>(0, std::int64_t(window.bottom) - window.top);
    // A window of no size counts as its one corner pixel.
    const Box box{window.left, window.top, window.left + std::max<std::int64_t>(w, 1),
                  window.top + std::max<std::int64_t>(h, 1)};
    const std::int64_t size = box.Width() * box.Height();
    const Box* nearest = nullptr;
    std::vector<Box> boxes;
    boxes.reserve(areas.size());
    for (const QRect& a : areas) boxes.push_back(FromArea(a));
    for (const Box& area : boxes) {
        if (area.Width() <= 0 || area.Height() <= 0) continue;
        if (2 * Overlap(box, area) >= size) return window;  // half of it or more shows here
        if (!nearest || Distance(box, area) < Distance(box, *nearest)) nearest = &area;
    }
    if (!nearest) return window;
    const std::int64_t nw = std::min(w, nearest->Width());
    const std::int64_t nh = std::min(h, nearest->Height());
    const std::int64_t left =
        std::clamp<std::int64_t>(window.left, nearest->left, nearest->right - nw);
    const std::int64_t top =
        std::clamp<std::int64_t>(window.top, nearest->top, nearest->bottom - nh);
    return RECT{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                static_cast<std::int32_t>(left + nw), static_cast<std::int32_t>(top + nh)};
}

RECT PlaceStoredNote(const RECT& rect, bool folded, const std::vector<QRect>& areas) {
    if (!folded) return BringOntoScreens(rect, areas);
    const RECT tab{rect.left, rect.top,
                   static_cast<std::int32_t>(std::min<std::int64_t>(
                       std::int64_t(rect.left) + CNote::kFoldedWidth, INT32_MAX)),
                   static_cast<std::int32_t>(std::min<std::int64_t>(
                       std::int64_t(rect.top) + CNote::kFoldedHeight, INT32_MAX))};
    const RECT placed = BringOntoScreens(tab, areas);
    auto saturate = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const std::int64_t dx = std::int64_t(placed.left) - rect.left;
    const std::int64_t dy = std::int64_t(placed.top) - rect.top;
    return RECT{placed.left, placed.top, saturate(rect.right + dx), saturate(rect.bottom + dy)};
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
