#pragma once

class QWidget;

// Window-manager facts Qt does not set by itself (X11; nothing elsewhere).

// Keeps a top-level window out of task bars and pagers
// (_NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER), before and after mapping.
void SetSkipTaskbar(QWidget* window);
// Brings a window to the front (showing it if it is hidden or minimized) and gives it
// the input focus, as far as the window manager allows.
void SetForegroundWindow(QWidget* window);
