// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the settings dialog asks of the program around it.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    // The folder of the program file, without a trailing "/": the sound choosers start
    // there, and the autostart entry starts the program file from there.
    virtual QString ProgramFolder() const = 0;
};
