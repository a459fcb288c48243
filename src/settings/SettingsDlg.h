// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <string>

#include "platform/LogFont.h"
#include "platform/Messages.h"
#include "settings/NoteDialog.h"
#include "settings/NoteSettings.h"

class SettingsHost;

// One size a new note can be given.
struct NoteSizePreset {
    const char* label;
    int width;
    int height;
};
inline constexpr std::array<NoteSizePreset, 8> kNoteSizePresets{{
    {"130 X 510", 130, 510},
    {"150 X 120", 150, 120},
    {"180 X 140", 180, 140},
    {"240 X 210", 240, 210},
    {"260 X 110", 260, 110},
    {"330 X 360", 330, 360},
    {"430 X 150", 430, 150},
    {"530 X 360", 530, 360},
}};
// The first preset of exactly that size, else 0.
int NoteSizePresetIndex(int width, int height);

// Why a sound name cannot go into the settings file, or an empty string when it can:
// the file holds CP949 text of up to kSettingsStringBuffer - 1 bytes.
QString SoundNameProblem(const QString& name);

// The settings dialog (template 129): edits a copy of the settings, which the caller
// takes back with CopyTo after OK. Hidden controls still carry their fields through.
class CSettingsDlg : public CNoteDialog {
    Q_OBJECT
public:
    CSettingsDlg(const NoteSettings& settings, SettingsHost& host);

    // Every field the dialog edits, into *settings.
    void CopyTo(NoteSettings* settings) const;

    // Makes the program start with the desktop session: an autostart entry named by
    // string titleId that starts programFile from the program folder. A failure to
    // write it is shown with a stop icon.
    BOOL RegisterAtStartup(const QString& programFile, unsigned titleId);

    QString soundFolder;
    std::int32_t fixedColor = 0;
    std::int32_t rotateColors = 1;
    LogFont defaultFont;
    std::uint32_t textColor = 0;
    std::int32_t skipAlarmDiscardConfirm = 0;
    std::int32_t snoozeAmount = 3;
    std::int32_t snoozeUnit = 0;
    std::string alarmSound;  // CP949, as the settings hold them
    std::int32_t soundsOn = 1;
    std::string newNoteSound;
    std::string discardSound;
    std::string userName;
    std::int32_t noteWidth = 240;
    std::int32_t noteHeight = 210;
    SettingsHost& mainFrame;
    std::int32_t managerByDefault = 0;
    int useFixedColorCheck = 0;
    int confirmAlarmDiscardCheck = 0;
    int managerByDefaultCheck = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnControlClicked(int id) override;

private:
    void ShowFont();
    void EnableColorButtons(bool enable);
    void EnableSoundRows(bool enable);
    void PaintColorButton(int index, QPainter& painter, const QRect& rect, bool focused);
    void PickColor(int index);
    void ChooseFont();
    void ChooseSound(int comboId, unsigned titleId, std::string* field);
    void PlaySound(int comboId);
    // The CP949 bytes a text control gives on OK: what it was opened with while its text
    // is unchanged (bytes CP949 cannot show survive), else the text encoded.
    std::string TextBytes(int id, const std::string& opened) const;
    bool IsChecked(int id) const;

    // The strings as the dialog opened with them.
    std::string openedAlarmSound_, openedNewNoteSound_, openedDiscardSound_, openedUserName_;
};
