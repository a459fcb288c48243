// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Message and command numbers the program's own logic speaks in. They keep the
// values of the platform the program was designed on, so that commands from
// outside, posted messages and stored numbers stay the same everywhere.
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using BOOL = int;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
inline constexpr UINT WM_ENDSESSION = 0x0016;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr UINT SC_CLOSE = 0xF060;

constexpr UINT LOWORD(WPARAM v) {
    return static_cast<UINT>(v & 0xFFFF);
}
constexpr UINT HIWORD(WPARAM v) {
    return static_cast<UINT>((v >> 16) & 0xFFFF);
}

// A socket event as its message carries it: the event in the low word of lParam, the error
// number in the high word.
constexpr LPARAM WSAMAKESELECTREPLY(long event, int error) {
    return static_cast<LPARAM>((event & 0xFFFF) | ((static_cast<long>(error) & 0xFFFF) << 16));
}
constexpr long WSAGETSELECTEVENT(LPARAM l) {
    return static_cast<long>(l & 0xFFFF);
}
constexpr int WSAGETSELECTERROR(LPARAM l) {
    return static_cast<int>((l >> 16) & 0xFFFF);
}
