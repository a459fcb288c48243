// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <vector>

#include "platform/Rect.h"

// Where a new note goes when it has no place of its own: the first free cell of a grid
// of note-size cells scanned from the top-right corner of the area (the primary
// screen's available area), column by column; when every cell is taken, a place
// derived from the clock's current second.

// True if some window rectangle equals cell in all four coordinates.
bool IsSlotTaken(const RECT& cell, const std::vector<RECT>& windowRects);
// The place for second (0..59) of the current local time.
RECT FallbackSlot(const QRect& area, int noteWidth, int noteHeight, int second);
// The first free cell, else FallbackSlot.
RECT FindFreeSlot(const QRect& area, int noteWidth, int noteHeight,
                  const std::vector<RECT>& windowRects, int second);
