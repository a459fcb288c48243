// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

// The note manager's rules that need no window: the layout of the list and the editor,
// and where the window goes. The titles of its lines are the notes' own (NoteListTitle).

// The list and the editor inside a client area of cx x cy below the menu bar.
struct ManagerLayoutRects {
    QRect list;
    QRect editor;
};
inline constexpr int kManagerBarSpace = 41;  // list and editor begin below the tool bar
ManagerLayoutRects ManagerLayout(int cx, int cy);

// The smallest inner area that keeps the window with its frame at least 120 x 120 pixels.
inline constexpr int kManagerMinTrackSize = 120;
QSize ManagerMinimumClientSize(QMargins frame);

// A profile value as a number: leading blanks, an optional sign and the digits that
// follow; anything else (empty, letters) counts as 0, values beyond int are clamped.
int ProfileInt(const QString& text);

// The window rectangle kept in "ZUVEVEVE.INI", section "MEMO WIN POS".
struct StoredWindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
inline constexpr int kFallbackWidth = 400;
inline constexpr int kFallbackHeight = 330;

// Where a stored rectangle puts the window (outer rectangle), given the primary screen's
// size and every screen's geometry: nothing when Right or Bottom is 0 (the window stays
// centred where it is); a centred 400 x 330 when Left or Top lies beyond the primary
// screen, or when the rectangle is empty, absurdly large or would leave the window off
// every screen; otherwise the rectangle itself.
std::optional<QRect> RestoredManagerRect(const StoredWindowRect& stored, QSize primaryScreen,
                                         const QList<QRect>& screens);

// The position file: read with the profile rules (a missing, unreadable or oversized file
// reads as all zeros) and written through the program's crash-safe save.
StoredWindowRect ReadManagerPosition(const QString& filePath);
bool WriteManagerPosition(const QString& filePath, const QRect& outer);
