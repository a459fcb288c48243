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

// Keeps the bytes of a state file that did not read completely as
// "<statePath>.damaged-YYYYMMDD-HHMMSS" (local time of now) before anything is saved over
// it. A copy is never replaced: a name already taken gets "-2", "-3", ...; of the copies
// only the newest kDamagedCopiesKept stay. Returns the copy's path, or an empty string
// when it could not be written.
QString KeepDamagedCopy(const QString& statePath, std::string_view bytes, std::time_t now);

// Moves a state file that exists but cannot be opened out of the way, under the same
// name a damaged copy would get, so that the next save cannot replace it. Returns the new
// path, or an empty string when it could not be moved.
QString MoveAsideUnreadable(const QString& statePath, std::time_t now);

// The sentence that names the kept copy, appended to the message about the damage.
QString DamagedCopyNotice(const QString& copyPath);

// The ring of earlier good states "<statePath>.1" (newest) to ".5". When the newest is
// at least an hour old (or missing) and desktop (a state file's bytes) differs from it,
// every copy moves one place on (the fifth goes) and desktop becomes ".1". Returns true
// when it did.
bool RotateStateRing(const QString& statePath, std::string_view desktop, std::time_t now);
