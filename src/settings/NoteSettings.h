// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "platform/LogFont.h"

// The user's preferences, held by value in the main frame. Texts are CP949 bytes, as
// they are stored in the settings file.
struct NoteSettings {
    LogFont defaultFont;
    std::uint32_t textColor = 0;  // 0x00BBGGRR
    std::int32_t fixedColor = 0;
    std::int32_t rotateColors = 1;
    std::int32_t skipAlarmDiscardConfirm = 0;
    std::int32_t snoozeAmount = 3;
    std::int32_t snoozeUnit = 0;  // 0 minutes, 1 hours, 2 days
    std::int32_t soundsOn = 1;
    std::string alarmSound = "bigring.wav";
    std::string newNoteSound = "zoop.wav";
    std::string discardSound = "whiz.wav";
    std::string userName;
    std::int32_t noteWidth = 240;
    std::int32_t noteHeight = 210;
    std::int32_t notesShown = 1;
    std::int32_t managerByDefault = 0;

    // Start-up defaults: a 9-point "굴림" at the screen's vertical DPI, and the login
    // name (CP949) as the user name.
    void SetDefaults(int dpiY, const std::string& loginNameCp949);
};

// The default font of new notes: all zero but its height, character set and face.
LogFont DefaultNoteFont(int dpiY);
