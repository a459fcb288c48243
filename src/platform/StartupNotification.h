// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The freedesktop.org startup notification on X11. A desktop that begins one for a click
// on the tray icon (GNOME hands its id to the icon as an activation token) shows a busy
// pointer until the program says the start is complete, or until its own time-out.

// Tells the desktop that the start with this id is complete. Nothing off X11 or for an
// empty id.
void CompleteStartupNotification(const QString& id);
// The message that says so: "remove: ID=" and the id, quoted and escaped where it holds a
// space, a quotation mark or a backslash.
QByteArray StartupRemoveMessage(const QString& id);
