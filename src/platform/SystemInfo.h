// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

// Facts about the system and the user the program asks for.

// Milliseconds of a steady clock (the tick counter).
std::uint32_t GetTickCount();
// The login name (getpwuid, else $USER, else empty), at most maxChars - 1 characters.
QString LoginName(int maxChars = 255);
// This computer's name (gethostname).
QString ComputerName();
// The folder of the program file, without a trailing slash.
QString ProgramFolder();
// Where the program keeps its files when the profile names no folder:
// $XDG_DATA_HOME/duduzoz/ (created on first use), with a trailing slash.
QString DefaultUserFolder();
// The user's home folder with a trailing slash.
QString HomeFolder();
// $XDG_CONFIG_HOME and $XDG_DATA_HOME when set to a full path, else ~/.config and
// ~/.local/share; no trailing slash.
QString XdgConfigHome();
QString XdgDataHome();
// The primary screen: its whole size, the area less the desktop's panels, and its
// logical vertical DPI (96 when there is no screen).
QSize PrimaryScreenSize();
QRect PrimaryScreenAvailable();
// The size of the desktop that all screens make together (empty when there is none).
QSize VirtualScreenSize();
int ScreenLogicalDpiY();
// Whether the clipboard offers text to paste.
bool ClipboardHasText();
// The text of the primary selection (what is selected on the X display), else, when there
// is none, the clipboard's.
QString SelectedText();
// MulDiv with the platform's rounding: (a * b + c / 2) / c in 64 bits, rounding halves
// away from zero for negative results too; -1 when c is 0 or the result overflows.
int MulDiv(int a, int b, int c);

// With no session bus to be found ($DBUS_SESSION_BUS_ADDRESS unset, no $XDG_RUNTIME_DIR/bus)
// and no dbus-launch to start one, the first use of D-Bus (Qt's tray icon, accessibility)
// would still try to autolaunch a bus, a fork at every start for nothing: this tells
// D-Bus there is none. Called before the application object is made.
void KeepDBusFromAutolaunching();
