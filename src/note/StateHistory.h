// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <ctime>
#include <string_view>

// Earlier desktops kept beside the desktop state file, so that a damaged file or a
// mistaken "discard all" can be undone by hand.

inline constexpr int kDamagedCopiesKept = 5;
inline constexpr int kRingSize = 5;
inline constexpr std::time_t kRingInterval = 3600;

// Moves a state file that could not be read completely (or not at all) out of the way,
// to "<statePath>.damaged-YYYYMMDD-HHMMSS" (local time of now), so that no save can
// replace it. Renaming needs no room on the disk and no permission to read the file, and
// moves whatever stands at the name as it is (a link stays a link). A name already taken
// gets "-2", "-3", ...; of the files kept so, only the newest kDamagedCopiesKept stay.
// Returns the new path, or an empty string when nothing could be moved.
QString MoveAsideDamaged(const QString& statePath, std::time_t now);

// The sentence that names where the damaged file went, added to the message about it.
QString KeptAsideNotice(const QString& keptPath);
// The message when the damaged file could not be moved aside: nothing is saved over it.
QString NotKeptNotice(const QString& statePath);

// The ring of earlier good states "<statePath>.1" (newest) to ".5". When the newest is
// at least an hour old (or missing) and desktop (a state file's bytes) differs from it,
// every copy moves one place on (the fifth goes) and desktop becomes ".1". Returns true
// when it did.
bool RotateStateRing(const QString& statePath, std::string_view desktop, std::time_t now);
