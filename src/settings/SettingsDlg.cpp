// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsDlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "platform/Autostart.h"
#include "platform/Cp949.h"
#include "platform/FontDialog.h"
#include "platform/MessageBox.h"
#include "platform/ModalLoop.h"
#include "platform/Sound.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"
#include "res/CommandIds.h"
#include "res/Pictures.h"
#include "res/Strings.h"
#include "settings/AlarmTime.h"
#include "settings/ChooseFile.h"
#include "settings/NoteColors.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsHost.h"

namespace {

constexpr int kFontButton = 1034;
constexpr int kFirstColorButton = 1035;  // 1035 to 1038: colours 0 to 3
constexpr int kAnyColorRadio = 1033;
constexpr int kFixedColorRadio = 1032;
constexpr int kSnoozeAmountEdit = 1039;
constexpr int kAlarmSoundCombo = 1040;
constexpr int kAlarmSoundChoose = 1041;
constexpr int kSoundsOffRadio = 1042;
constexpr int kSoundsOnRadio = 1043;
constexpr int kNewNoteSoundCombo = 1046;
constexpr int kNewNoteSoundChoose = 1047;
constexpr int kDiscardSoundCombo = 1048;
constexpr int kDiscardSoundChoose = 1049;
constexpr int kConfirmRadio = 1051;
constexpr int kNoConfirmRadio = 1052;
constexpr int kFaceName = 1055;
constexpr int kPointSize = 1056;
constexpr int kSnoozeUnitCombo = 1064;
constexpr int kUserNameEdit = 1076;
constexpr int kNewNoteSoundPlay = 1090;
constexpr int kDiscardSoundPlay = 1091;
constexpr int kSizeCombo = 1092;
constexpr int kAlarmSoundPlay = 1093;
constexpr int kUseFixedColorCheck = 1107;
constexpr int kConfirmAlarmDiscardCheck = 1108;
constexpr int kManagerByDefaultCheck = 1113;
constexpr int kStartupCheck = 1117;

constexpr unsigned kChooseIcon = 219;
constexpr unsigned IDS_SOUND_FILTER = 57347;
constexpr unsigned IDS_ALARM_SOUND_TITLE = 57348;
constexpr unsigned IDS_NEW_NOTE_SOUND_TITLE = 57349;
constexpr unsigned IDS_DISCARD_SOUND_TITLE = 57350;
constexpr unsigned IDS_SNOOZE_NOT_POSITIVE = 57351;
constexpr unsigned IDS_STARTUP_TITLE = 57415;

// The program file the autostart entry starts.
const char* const kProgramFile = "duduzoz";

constexpr std::size_t kLongestSoundName = kSettingsStringBuffer - 1;

// A flag the user left as it was keeps its stored value (any non-zero value means on);
// a changed one becomes 0 or 1.
std::int32_t KeepMeaning(std::int32_t stored, bool on) {
    return (stored != 0) == on ? stored : (on ? 1 : 0);
}

void Check(QAbstractButton* button, bool checked) {
    if (button) button->setChecked(checked);
}

void Enable(QWidget* widget, bool enable) {
    if (widget) widget->setEnabled(enable);
}

}  // namespace

int NoteSizePresetIndex(int width, int height) {
    for (std::size_t i = 0; i < kNoteSizePresets.size(); ++i) {
        if (kNoteSizePresets[i].width == width && kNoteSizePresets[i].height == height)
            return static_cast<int>(i);
    }
    return 0;
}

QString SoundNameProblem(const QString& name) {
    if (RestrictToCp949(name) != name)
        return QStringLiteral(
                   "소리 파일의 이름에 설정 파일에 저장할 수 없는 글자가 있습니다.\n\n%1\n\n"
                   "한글 완성형(CP949)에 있는 글자로 된 이름의 파일을 골라 주십시오.")
            .arg(name);
    const std::size_t bytes = ToCp949(name).size();
    if (bytes > kLongestSoundName)
        return QStringLiteral(
                   "소리 파일의 경로가 너무 깁니다 (%1바이트).\n\n%2\n\n"
                   "설정 파일에는 %3바이트까지 저장할 수 있습니다. 더 짧은 경로에 있는 "
                   "파일을 골라 주십시오.")
            .arg(QString::number(bytes), name, QString::number(kLongestSoundName));
    return {};
}

CSettingsDlg::CSettingsDlg(const NoteSettings& s, SettingsHost& host)
    : CNoteDialog(IDD_SETTINGS, nullptr),
      soundFolder(host.ProgramFolder()),
      fixedColor(s.fixedColor),
      rotateColors(s.rotateColors),
      defaultFont(s.defaultFont),
      textColor(s.textColor),
      skipAlarmDiscardConfirm(s.skipAlarmDiscardConfirm),
      snoozeAmount(s.snoozeAmount),
      snoozeUnit(s.snoozeUnit),
      alarmSound(s.alarmSound),
      soundsOn(s.soundsOn),
      newNoteSound(s.newNoteSound),
      discardSound(s.discardSound),
      userName(s.userName),
      noteWidth(s.noteWidth),
      noteHeight(s.noteHeight),
      mainFrame(host),
      managerByDefault(s.managerByDefault),
      openedAlarmSound_(s.alarmSound),
      openedNewNoteSound_(s.newNoteSound),
      openedDiscardSound_(s.discardSound),
      openedUserName_(s.userName) {
    for (int i = 0; i < 4; ++i) {
        // Only a swatch shows: named as the colour menu names it.
        if (QWidget* button = GetDlgItem(kFirstColorButton + i))
            button->setAccessibleName(NoteColorName(i));
        SetOwnerDraw(kFirstColorButton + i,
                     [this, i](QPainter& painter, const QRect& rect, bool, bool focused) {
                         PaintColorButton(i, painter, rect, focused);
                     });
    }
    const std::pair<int, unsigned> chooseButtons[] = {
        {kNewNoteSoundChoose, IDS_NEW_NOTE_SOUND_TITLE},
        {kDiscardSoundChoose, IDS_DISCARD_SOUND_TITLE},
        {kAlarmSoundChoose, IDS_ALARM_SOUND_TITLE}};
    for (const auto& [id, titleId] : chooseButtons) {
        if (auto* button = Item<QAbstractButton>(id)) {
            button->setIcon(LoadAppIcon(kChooseIcon));
            button->setIconSize(QSize(16, 16));
            // The button shows only its icon: say in words what it does.
            button->setToolTip(LoadString(titleId));
            button->setAccessibleName(LoadString(titleId));
        }
    }
}

void CSettingsDlg::CopyTo(NoteSettings* s) const {
    s->fixedColor = fixedColor;
    s->rotateColors = rotateColors;
    s->defaultFont = defaultFont;
    s->textColor = textColor;
    s->skipAlarmDiscardConfirm = skipAlarmDiscardConfirm;
    s->snoozeAmount = snoozeAmount;
    s->soundsOn = soundsOn;
    s->snoozeUnit = snoozeUnit;
    s->alarmSound = alarmSound;
    s->newNoteSound = newNoteSound;
    s->discardSound = discardSound;
    s->userName = userName;
    s->noteWidth = noteWidth;
    s->noteHeight = noteHeight;
    s->managerByDefault = managerByDefault;
}

bool CSettingsDlg::IsChecked(int id) const {
    const auto* button = Item<QAbstractButton>(id);
    return button && button->isChecked();
}

bool CSettingsDlg::OnInitDialog() {
    // 1. The wave files are listed from the program folder.
    QStringList waves;
    if (!soundFolder.isEmpty())
        waves = QDir(soundFolder).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);

    // 2. The font.
    ShowFont();

    // 3. The colour choice.
    const bool rotating = rotateColors != 0;
    Check(Item<QAbstractButton>(kAnyColorRadio), rotating);
    Check(Item<QAbstractButton>(kFixedColorRadio), !rotating);
    Check(Item<QAbstractButton>(kUseFixedColorCheck), !rotating);
    EnableColorButtons(!rotating);

    // 4.
    Check(Item<QAbstractButton>(kManagerByDefaultCheck), managerByDefault != 0);

    // 5. The alarm-discard question.
    Check(Item<QAbstractButton>(kNoConfirmRadio), skipAlarmDiscardConfirm != 0);
    Check(Item<QAbstractButton>(kConfirmRadio), skipAlarmDiscardConfirm == 0);
    Check(Item<QAbstractButton>(kConfirmAlarmDiscardCheck), skipAlarmDiscardConfirm == 0);

    // 6. The alarm sound and the snooze defaults.
    if (auto* combo = Item<QComboBox>(kAlarmSoundCombo)) combo->addItems(waves);
    SetDlgItemText(kAlarmSoundCombo, FromCp949(alarmSound));
    SetDlgItemText(kSnoozeAmountEdit, QString::number(snoozeAmount));
    if (auto* units = Item<QComboBox>(kSnoozeUnitCombo)) {
        units->addItems({QStringLiteral("분"), QStringLiteral("시간"), QStringLiteral("일")});
        units->setCurrentIndex(snoozeUnit >= 0 && snoozeUnit < units->count() ? snoozeUnit : -1);
    }

    // 7. The creation and discard sounds, which play only while sounds are on.
    for (int id : {kNewNoteSoundCombo, kDiscardSoundCombo})
        if (auto* combo = Item<QComboBox>(id)) combo->addItems(waves);
    Check(Item<QAbstractButton>(kSoundsOnRadio), soundsOn != 0);
    Check(Item<QAbstractButton>(kSoundsOffRadio), soundsOn == 0);
    EnableSoundRows(soundsOn != 0);
    SetDlgItemText(kNewNoteSoundCombo, FromCp949(newNoteSound));
    SetDlgItemText(kDiscardSoundCombo, FromCp949(discardSound));
    SetDlgItemText(kUserNameEdit, FromCp949(userName));

    // 9. The size presets.
    if (auto* sizes = Item<QComboBox>(kSizeCombo)) {
        for (const NoteSizePreset& preset : kNoteSizePresets)
            sizes->addItem(QString::fromLatin1(preset.label));
        sizes->setCurrentIndex(NoteSizePresetIndex(noteWidth, noteHeight));
    }
    return true;
}

void CSettingsDlg::ShowFont() {
    const QString face = FromCp949(defaultFont.FaceBytes());
    SetDlgItemText(kFaceName, face);
    // The label is narrow: a long face name is cut there, the tip shows it whole.
    if (QWidget* label = GetDlgItem(kFaceName)) label->setToolTip(face);
    SetDlgItemText(kPointSize,
                   QString::number(FontHeightToPoints(defaultFont.lfHeight, ScreenLogicalDpiY())));
}

void CSettingsDlg::EnableColorButtons(bool enable) {
    for (int i = 0; i < 4; ++i) Enable(GetDlgItem(kFirstColorButton + i), enable);
}

void CSettingsDlg::EnableSoundRows(bool enable) {
    for (int id :
         {kNewNoteSoundCombo, kDiscardSoundCombo, kNewNoteSoundChoose, kDiscardSoundChoose})
        Enable(GetDlgItem(id), enable);
}

void CSettingsDlg::PaintColorButton(int index, QPainter& painter, const QRect& rect, bool focused) {
    const QWidget* button = GetDlgItem(kFirstColorButton + index);
    QColor face = NoteColor(index);
    if (button && !button->isEnabled()) {
        // Greyed with the check box: the colour half faded into the dialog's face.
        const QColor back = palette().color(QPalette::Window);
        face = QColor((face.red() + back.red()) / 2, (face.green() + back.green()) / 2,
                      (face.blue() + back.blue()) / 2);
    }
    painter.fillRect(rect, face);

    // One-pixel frame: sunken for the chosen colour, raised for the others.
    const bool sunken = index == fixedColor;
    const QColor topLeft = sunken ? Qt::black : Qt::white;
    const QColor bottomRight = sunken ? Qt::white : Qt::black;
    const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    painter.setPen(topLeft);
    painter.drawLine(l, t, r - 1, t);
    painter.drawLine(l, t, l, b - 1);
    painter.setPen(bottomRight);
    painter.drawLine(l, b, r, b);
    painter.drawLine(r, t, r, b);

    if (focused && button) {
        QStyleOptionFocusRect option;
        option.initFrom(button);
        option.rect = rect.adjusted(3, 3, -3, -3);
        button->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, button);
    }
}

void CSettingsDlg::PickColor(int index) {
    const int previous = fixedColor;
    fixedColor = index;
    if (QWidget* old = GetDlgItem(kFirstColorButton + previous)) old->update();
    if (QWidget* now = GetDlgItem(kFirstColorButton + index)) now->update();
}

void CSettingsDlg::OnControlClicked(int id) {
    if (id >= kFirstColorButton && id < kFirstColorButton + 4) {
        PickColor(id - kFirstColorButton);
        return;
    }
    switch (id) {
        case kUseFixedColorCheck: {
            const bool fixed = IsChecked(kUseFixedColorCheck);
            EnableColorButtons(fixed);
            rotateColors = KeepMeaning(rotateColors, !fixed);
            break;
        }
        case kFixedColorRadio:
            EnableColorButtons(true);
            break;
        case kAnyColorRadio:
            EnableColorButtons(false);
            break;
        case kSoundsOffRadio:
            EnableSoundRows(false);
            break;
        case kSoundsOnRadio:
            EnableSoundRows(true);
            break;
        case kConfirmAlarmDiscardCheck:
            skipAlarmDiscardConfirm =
                KeepMeaning(skipAlarmDiscardConfirm, !IsChecked(kConfirmAlarmDiscardCheck));
            break;
        case kFontButton:
            ChooseFont();
            break;
        case kAlarmSoundChoose:
            ChooseSound(kAlarmSoundCombo, IDS_ALARM_SOUND_TITLE, &alarmSound);
            break;
        case kNewNoteSoundChoose:
            ChooseSound(kNewNoteSoundCombo, IDS_NEW_NOTE_SOUND_TITLE, &newNoteSound);
            break;
        case kDiscardSoundChoose:
            ChooseSound(kDiscardSoundCombo, IDS_DISCARD_SOUND_TITLE, &discardSound);
            break;
        case kAlarmSoundPlay:
            PlaySound(kAlarmSoundCombo);
            break;
        case kNewNoteSoundPlay:
            PlaySound(kNewNoteSoundCombo);
            break;
        case kDiscardSoundPlay:
            PlaySound(kDiscardSoundCombo);
            break;
        default:
            break;
    }
}

void CSettingsDlg::ChooseFont() {
    LogFont font = defaultFont;
    std::uint32_t color = textColor;
    bool chosen = false;
    {
        ModalDepthGuard depth;
        chosen = Modal().ChooseFont(this, &font, &color);
    }
    if (!chosen) return;
    defaultFont = font;
    textColor = color;
    ShowFont();
}

void CSettingsDlg::ChooseSound(int comboId, unsigned titleId, std::string* field) {
    QString path;
    BOOL chosen = FALSE;
    {
        // The chooser has no owner: this dialog waits for it all the same.
        BlockInput(this, true);
        chosen = ChooseFile(TRUE, LoadString(IDS_SOUND_FILTER), QStringLiteral("WAV"), &path,
                            LoadString(titleId), soundFolder);
        BlockInput(this, false);
    }
    if (!chosen) return;
    *field = ToCp949(path);
    SetDlgItemText(comboId, path);
}

void CSettingsDlg::PlaySound(int comboId) {
    PlaySoundFile(GetDlgItemText(comboId));
}

std::string CSettingsDlg::TextBytes(int id, const std::string& opened) const {
    const QString text = GetDlgItemText(id);
    if (text == FromCp949(opened)) return opened;
    return ToCp949(text);
}

void CSettingsDlg::OnOK() {
    // 1. Collect.
    rotateColors = KeepMeaning(rotateColors, !IsChecked(kUseFixedColorCheck));
    skipAlarmDiscardConfirm =
        KeepMeaning(skipAlarmDiscardConfirm, !IsChecked(kConfirmAlarmDiscardCheck));
    snoozeAmount = ParseWholeNumber(GetDlgItemText(kSnoozeAmountEdit)).value_or(0);
    if (const auto* units = Item<QComboBox>(kSnoozeUnitCombo); units && units->currentIndex() >= 0)
        snoozeUnit = units->currentIndex();
    soundsOn = KeepMeaning(soundsOn, IsChecked(kSoundsOnRadio));
    userName = TextBytes(kUserNameEdit, openedUserName_);
    if (const auto* sizes = Item<QComboBox>(kSizeCombo); sizes && sizes->currentIndex() >= 0) {
        const NoteSizePreset& preset = kNoteSizePresets[sizes->currentIndex()];
        noteWidth = preset.width;
        noteHeight = preset.height;
    }

    // 2. The snooze amount (hidden: only a stored value can be wrong).
    if (snoozeAmount <= 0) {
        MessageBoxText(LoadString(IDS_SNOOZE_NOT_POSITIVE), MB_OK | MB_ICONSTOP, this);
        return;
    }

    // The sounds as chosen, whole: a path the settings file cannot hold is refused here
    // rather than stored cut or garbled.
    const struct {
        int comboId;
        const std::string& opened;
        std::string* field;
    } sounds[] = {{kAlarmSoundCombo, openedAlarmSound_, &alarmSound},
                  {kNewNoteSoundCombo, openedNewNoteSound_, &newNoteSound},
                  {kDiscardSoundCombo, openedDiscardSound_, &discardSound}};
    for (const auto& sound : sounds) {
        const std::string bytes = TextBytes(sound.comboId, sound.opened);
        if (bytes != sound.opened) {
            const QString problem = SoundNameProblem(GetDlgItemText(sound.comboId));
            if (!problem.isEmpty()) {
                MessageBoxText(problem, MB_OK | MB_ICONSTOP, this);
                if (QWidget* combo = GetDlgItem(sound.comboId)) combo->setFocus();
                return;
            }
        }
        *sound.field = bytes;
    }

    // 3. The start-up entry; its failure does not keep the dialog open.
    if (IsChecked(kStartupCheck))
        RegisterAtStartup(QString::fromLatin1(kProgramFile), IDS_STARTUP_TITLE);

    // 4. The check boxes once more, then close.
    useFixedColorCheck = IsChecked(kUseFixedColorCheck) ? 1 : 0;
    confirmAlarmDiscardCheck = IsChecked(kConfirmAlarmDiscardCheck) ? 1 : 0;
    managerByDefaultCheck = IsChecked(kManagerByDefaultCheck) ? 1 : 0;
    managerByDefault = KeepMeaning(managerByDefault, managerByDefaultCheck != 0);
    EndDialog(IDOK);
}

BOOL CSettingsDlg::RegisterAtStartup(const QString& programFile, unsigned titleId) {
    QString name = LoadString(titleId);
    if (name.isEmpty()) name = programFile.section(u'.', 0, 0).toUpper();
    const QString program = mainFrame.ProgramFolder() + u'/' + programFile;
    QString error;
    if (WriteAutostartEntry(AutostartFolder(), name, program, &error)) return TRUE;
    MessageBoxText(QStringLiteral("시작 프로그램에 등록하지 못했습니다.\n\n%1").arg(error),
                   MB_OK | MB_ICONSTOP, this);
    return FALSE;
}
