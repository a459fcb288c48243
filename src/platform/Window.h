// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QRect;
class QWidget;

// Window-manager facts Qt does not set by itself (X11; nothing elsewhere).

// Keeps a top-level window out of task bars and pagers (_NET_WM_STATE_SKIP_TASKBAR,
// _NET_WM_STATE_SKIP_PAGER), and with allDesktops on every workspace as well
// (_NET_WM_STATE_STICKY, _NET_WM_DESKTOP 0xFFFFFFFF). The states are written before
// each mapping, so the window manager never sees the window without them.
void SetSkipTaskbar(QWidget* window, bool allDesktops = false);
// Fixes the X window class (WM_CLASS) of every window of the run at the application name
// as it is now: Qt reads the name once, when it makes its first native window. Desktops
// match windows to their desktop entry by that class, a Latin-1 string.
void SettleWindowClass();
// Moves a top-level window, without resizing it, so that its outer frame's top-left corner
// lies where its inner area's size centres it on area (CenteredOrigin). Called before its
// native window exists (before it is first shown): only then does the window manager put
// the frame, not the inner area, where the program asks.
void CenterOn(QWidget* window, const QRect& area);
// The same on the primary screen.
void CenterOnScreen(QWidget* window);
// While refused, the window manager cannot give a top-level window the input focus, as the
// platform activates no disabled window: a click on it leaves the active window active. The
// window says it takes no input (WM_HINTS) and leaves the window manager's WM_TAKE_FOCUS
// unanswered. Kept through hiding and showing; nothing on other platforms.
void RefuseFocus(QWidget* window, bool refuse);
// Brings a window to the front (showing it if it is hidden or minimized) and gives it
// the input focus, as far as the window manager allows.
void SetForegroundWindow(QWidget* window);
