// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/ManagerRules.h"

#include <QFileInfo>
#include <algorithm>
#include <climits>

#include "platform/Profile.h"
#include "platform/SafeSave.h"

namespace {

// X windows cannot be larger; a rectangle beyond it was not written by us.
constexpr long long kMaxSide = 32767;
// A window must show at least this much of itself on some screen to be reachable.
constexpr int kMinVisible = 40;
// No position file of ours is anywhere near this; a larger one is not read.
constexpr qint64 kMaxFileBytes = 64 * 1024;

const QString kSection = QStringLiteral("MEMO WIN POS");

}  // namespace

ManagerLayoutRects ManagerLayout(int cx, int cy) {
    const int listWidth = cx * 35 / 100;
    const int height = std::max(0, cy - kManagerBarSpace);
    return {QRect(0, kManagerBarSpace, listWidth, height),
            QRect(listWidth + 2, kManagerBarSpace, std::max(0, cx - (listWidth + 2)), height)};
}

QSize ManagerMinimumClientSize(QMargins frame) {
    return QSize(std::max(0, kManagerMinTrackSize - frame.left() - frame.right()),
                 std::max(0, kManagerMinTrackSize - frame.top() - frame.bottom()));
}

int ProfileInt(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::optional<QRect> RestoredManagerRect(const StoredWindowRect& r, QSize primary,
                                         const QList<QRect>& screens) {
    if (r.right == 0 || r.bottom == 0) return std::nullopt;
    const QRect centred((primary.width() - kFallbackWidth) / 2,
                        (primary.height() - kFallbackHeight) / 2, kFallbackWidth, kFallbackHeight);
    if (r.left > primary.width() || r.top > primary.height()) return centred;

    const long long width = static_cast<long long>(r.right) - r.left;
    const long long height = static_cast<long long>(r.bottom) - r.top;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return centred;
    const QRect rect(r.left, r.top, static_cast<int>(width), static_cast<int>(height));

    const QList<QRect> all =
        screens.isEmpty() ? QList<QRect>{QRect(QPoint(0, 0), primary)} : screens;
    const int needX = std::min<int>(kMinVisible, rect.width());
    const int needY = std::min<int>(kMinVisible, rect.height());
    for (const QRect& screen : all) {
        const QRect seen = screen.intersected(rect);
        if (seen.width() >= needX && seen.height() >= needY) return rect;
    }
    return centred;
}

StoredWindowRect ReadManagerPosition(const QString& filePath) {
    const QFileInfo info(filePath);
    if (!info.isFile() || info.size() > kMaxFileBytes) return {};
    auto value = [&](const char* key) {
        return ProfileInt(GetPrivateProfileString(kSection, key, QString(), 20, filePath));
    };
    StoredWindowRect r;
    r.left = value("Left");
    r.right = value("Right");
    r.top = value("Top");
    r.bottom = value("Bottom");
    return r;
}

bool WriteManagerPosition(const QString& filePath, const QRect& outer) {
    // An oversized file is nothing of ours: it is replaced, or it would never be read.
    const QFileInfo info(filePath);
    if (info.isFile() && info.size() > kMaxFileBytes && !SafeSave(filePath, std::string_view()))
        return false;
    const std::pair<const char*, int> keys[] = {{"Left", outer.left()},
                                                {"Right", outer.left() + outer.width()},
                                                {"Top", outer.top()},
                                                {"Bottom", outer.top() + outer.height()}};
    bool ok = true;
    for (const auto& [key, number] : keys)
        ok = WritePrivateProfileString(kSection, key, QString::number(number), filePath) && ok;
    return ok;
}
