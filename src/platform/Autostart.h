// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>

// Starting a program with the desktop session: an XDG autostart entry, a desktop entry
// file in $XDG_CONFIG_HOME/autostart that the session starts at login.

// $XDG_CONFIG_HOME/autostart (default ~/.config/autostart), without a trailing slash.
QString AutostartFolder();

// One argument of an Exec line, quoted as the Desktop Entry rules want it: in double
// quotes, with '"', '`', '$' and '\' escaped by a backslash and '%' doubled.
QString QuoteExecArgument(const QString& argument);

// A string value as the desktop entry file holds it: '\' , newline, tab and carriage
// return written as the escapes "\\", "\n", "\t" and "\r".
QString EscapeEntryValue(const QString& value);

// The text (UTF-8) of an autostart entry called name that starts programPath. Its TryExec
// names the program file too, so that the session passes the entry over once the
// program is gone.
std::string AutostartEntryText(const QString& name, const QString& programPath);

// Writes the entry as <folder>/<name>.desktop through the crash-safe save, making the
// folder when it is missing and replacing an entry of that name. A '/' in name becomes
// '_', so the name never reaches another folder. False, with the reason in *error, when
// it cannot be written.
bool WriteAutostartEntry(const QString& folder, const QString& name, const QString& programPath,
                         QString* error = nullptr);
