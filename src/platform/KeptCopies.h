// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <ctime>
#include <string_view>

// Copies kept beside a file of the user folder for the user to take back by hand, named
// "<file>.<kind>-YYYYMMDD-HHMMSS" (the local time of now), with "-2", "-3", ... for more of
// one kind in one second. A name that is taken is never replaced.

// Moves whatever stands at from (a file of any kind, a link as a link) to the next kept name
// of file and kind, in file's folder. Renaming needs no room on the disk and no permission
// to read. keepNewest above 0: of the copies of that kind only the newest so many stay.
// Returns the new path, or an empty string when nothing could be moved.
QString MoveToKeptCopy(const QString& from, const QString& file, const QString& kind,
                       std::time_t now, int keepNewest = 0);

// A new kept copy of file and kind holding bytes, flushed to disk. Returns its path, or an
// empty string when none could be written (then nothing is left of it).
QString WriteKeptCopy(std::string_view bytes, const QString& file, const QString& kind,
                      std::time_t now);
