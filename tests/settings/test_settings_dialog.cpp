// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog on the offscreen platform: what it shows, what each control
// changes, what OK checks and stores, and the main frame's run of it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

#include "app/MainFrame.h"
#include "common/AccessibleNames.h"
#include "common/FrameFixture.h"
#include "common/WhenShown.h"
#include "platform/Cp949.h"
#include "platform/ModalLoop.h"
#include "platform/ModalServices.h"
#include "platform/SystemInfo.h"
#include "res/CommandIds.h"
#include "res/Strings.h"
#include "settings/NoteColors.h"
#include "settings/SettingsDlg.h"
#include "settings/SettingsFile.h"

namespace {

using dialogtest::VisibleDialog;
using dialogtest::WhenShown;

constexpr int kOk = 1, kCancel = 2;

// The size and the font.
constexpr int kSizeCombo = 1092, kFaceName = 1055, kPointSize = 1056, kFontButton = 1034;
// The colours.
constexpr int kColor0 = 1035, kUseFixedColor = 1107;
// The sound rows: list, choose, play.
constexpr int kNewNoteCombo = 1046, kNewNoteChoose = 1047, kNewNotePlay = 1090;
constexpr int kDiscardCombo = 1048, kDiscardChoose = 1049, kDiscardPlay = 1091;
constexpr int kAlarmCombo = 1040, kAlarmChoose = 1041, kAlarmPlay = 1093;
constexpr int kStartup = 1117;

const std::string kHong = "\xC8\xAB\xB1\xE6\xB5\xBF";  // 홍길동 in CP949

class SettingsDialog : public frametest::FrameFixture<> {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        if (HasFatalFailure()) return;
        frame->KillTimer(TIMER_CLOCK);
        QFile::remove(frame->settingsFile.settingsFilePath);
        // A program folder of the test's own: three wave files, one in capitals, and a
        // file that is no wave file.
        ASSERT_TRUE(programFolder.isValid());
        for (const char* name : {"zoop.wav", "whiz.wav", "bigring.wav", "Chime.WAV", "readme.txt"})
            QFile(programFolder.filePath(name)).open(QIODevice::WriteOnly);
        frame->programFolder = programFolder.path();
        sounds.played.clear();
    }

    // The dialog over s, shown (and so initialised) without a modal run.
    std::unique_ptr<CSettingsDlg> Open(const NoteSettings& s) {
        auto dialog = std::make_unique<CSettingsDlg>(s, *frame);
        dialog->show();
        return dialog;
    }
    static void Press(CSettingsDlg& dialog, int id) { dialog.Item<QAbstractButton>(id)->click(); }
    // OK: true when the dialog closed with it.
    static bool PressOk(CSettingsDlg& dialog) {
        Press(dialog, kOk);
        return dialog.result() == IDOK && !dialog.isVisible();
    }
    static NoteSettings Taken(const CSettingsDlg& dialog, NoteSettings s) {
        dialog.CopyTo(&s);
        return s;
    }
    static QStringList Items(CSettingsDlg& dialog, int id) {
        QStringList items;
        const auto* combo = dialog.Item<QComboBox>(id);
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        return items;
    }
    static bool Enabled(CSettingsDlg& dialog, int id) { return dialog.GetDlgItem(id)->isEnabled(); }

    QTemporaryDir programFolder;
};

TEST_F(SettingsDialog, SizePresetsInOrderSelectTheStoredSizeOrTheFirst) {
    struct Row {
        int width, height;
        const char* shown;
        int storedWidth, storedHeight;
    };
    const Row rows[] = {
        {240, 210, "240 X 210", 240, 210}, {530, 360, "530 X 360", 530, 360},
        {130, 510, "130 X 510", 130, 510}, {250, 210, "130 X 510", 130, 510},  // not a preset
        {210, 240, "130 X 510", 130, 510},  // width and height both count
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        NoteSettings s = frame->settings;
        s.noteWidth = row.width;
        s.noteHeight = row.height;
        auto dialog = Open(s);
        EXPECT_EQ(Items(*dialog, kSizeCombo),
                  (QStringList{"130 X 510", "150 X 120", "180 X 140", "240 X 210", "260 X 110",
                               "330 X 360", "430 X 150", "530 X 360"}));
        EXPECT_EQ(dialog->GetDlgItemText(kSizeCombo), QString(row.shown));
        ASSERT_TRUE(PressOk(*dialog));
        EXPECT_EQ(dialog->noteWidth, row.storedWidth);
        EXPECT_EQ(dialog->noteHeight, row.storedHeight);
    }
}

TEST_F(SettingsDialog, UseFixedColorGreysTheColourButtonsAndStoresRotation) {
    for (int startRotating : {1, 0}) {
        SCOPED_TRACE(startRotating);
        NoteSettings s = frame->settings;
        s.rotateColors = startRotating;
        auto dialog = Open(s);
        auto* check = dialog->Item<QAbstractButton>(kUseFixedColor);
        EXPECT_EQ(check->isChecked(), startRotating == 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Enabled(*dialog, kColor0 + i), startRotating == 0);

        check->click();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Enabled(*dialog, kColor0 + i), startRotating != 0);
        ASSERT_TRUE(PressOk(*dialog));
        EXPECT_EQ(Taken(*dialog, s).rotateColors, startRotating == 0 ? 1 : 0);
    }
}

TEST_F(SettingsDialog, APickedColourIsSunkenAndThePreviousOneRaisedAgain) {
    NoteSettings s = frame->settings;
    s.rotateColors = 0;
    s.fixedColor = 0;
    auto dialog = Open(s);
    // The frame's corners and the face's middle of colour button i.
    auto frameOf = [&](int i) {
        const QImage image = dialog->GetDlgItem(kColor0 + i)->grab().toImage();
        const int r = image.width() - 1, b = image.height() - 1;
        return std::tuple(QColor(image.pixel(1, 0)), QColor(image.pixel(0, 1)),
                          QColor(image.pixel(r - 1, b)), QColor(image.pixel(r, b - 1)),
                          QColor(image.pixel(r / 2, b / 2)));
    };
    const QColor white(Qt::white), black(Qt::black);
    auto expectFrame = [&](int i, bool sunken) {
        SCOPED_TRACE(i);
        const auto [top, left, bottom, right, face] = frameOf(i);
        EXPECT_EQ(top, sunken ? black : white);
        EXPECT_EQ(left, sunken ? black : white);
        EXPECT_EQ(bottom, sunken ? white : black);
        EXPECT_EQ(right, sunken ? white : black);
        EXPECT_EQ(face, NoteColor(i));
    };
    expectFrame(0, true);
    expectFrame(2, false);

    Press(*dialog, kColor0 + 2);
    expectFrame(0, false);
    expectFrame(2, true);
    expectFrame(3, false);
    ASSERT_TRUE(PressOk(*dialog));
    EXPECT_EQ(Taken(*dialog, s).fixedColor, 2);
}

TEST_F(SettingsDialog, WithSoundsOffOnlyTheAlarmRowIsChosenButAllThreePlay) {
    NoteSettings s = frame->settings;
    s.soundsOn = 0;
    auto dialog = Open(s);
    for (int id : {kNewNoteCombo, kNewNoteChoose, kDiscardCombo, kDiscardChoose})
        EXPECT_FALSE(Enabled(*dialog, id)) << id;
    for (int id : {kAlarmCombo, kAlarmChoose, kNewNotePlay, kDiscardPlay, kAlarmPlay})
        EXPECT_TRUE(Enabled(*dialog, id)) << id;

    for (int id : {kNewNotePlay, kDiscardPlay, kAlarmPlay}) Press(*dialog, id);
    EXPECT_EQ(sounds.played,
              (QStringList{ProgramFolder() + "/zoop.wav", ProgramFolder() + "/whiz.wav",
                           ProgramFolder() + "/bigring.wav"}));
    // What the list shows now is what plays, also a full path.
    dialog->SetDlgItemText(kAlarmCombo, "/no/such/folder/ring.wav");
    Press(*dialog, kAlarmPlay);
    EXPECT_EQ(sounds.played.last(), QString("/no/such/folder/ring.wav"));
    ASSERT_TRUE(PressOk(*dialog));
    EXPECT_EQ(Taken(*dialog, s).soundsOn, 0);
}

TEST_F(SettingsDialog, SoundsChosenElsewhereKeepTheirWholePathListedOnesTheirName) {
    // Deeper than the 99 characters the dialog once kept.
    const QString deep = "/media/음악/" + QString("깊은 폴더/").repeated(20) + "딩동.wav";
    ASSERT_GT(deep.size(), 99);
    struct Row {
        int choose, combo;
        unsigned title;
        std::string NoteSettings::*field;
    };
    const Row rows[] = {{kAlarmChoose, kAlarmCombo, 57348, &NoteSettings::alarmSound},
                        {kNewNoteChoose, kNewNoteCombo, 57349, &NoteSettings::newNoteSound},
                        {kDiscardChoose, kDiscardCombo, 57350, &NoteSettings::discardSound}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        modal.Clear();
        auto dialog = Open(frame->settings);
        // The wave files of the program folder, letters of either case, in order.
        EXPECT_EQ(Items(*dialog, row.combo),
                  (QStringList{"bigring.wav", "Chime.WAV", "whiz.wav", "zoop.wav"}));
        modal.QueueFile(deep);
        Press(*dialog, row.choose);
        ASSERT_EQ(modal.fileRequests().size(), 1);
        const FileChooserRequest& asked = modal.fileRequests().first();
        EXPECT_TRUE(asked.open);
        EXPECT_EQ(asked.filter, LoadString(57347));
        EXPECT_EQ(asked.defaultExtension, QString("WAV"));
        EXPECT_EQ(asked.title, LoadString(row.title));
        EXPECT_EQ(asked.initialFolder, programFolder.path());
        EXPECT_EQ(dialog->GetDlgItemText(row.combo), deep);
        ASSERT_TRUE(PressOk(*dialog));
        EXPECT_EQ(Taken(*dialog, frame->settings).*row.field, ToCp949(deep));
    }

    // A name picked from the list is stored bare.
    auto dialog = Open(frame->settings);
    auto* list = dialog->Item<QComboBox>(kNewNoteCombo);
    list->setCurrentIndex(list->findText("Chime.WAV"));
    ASSERT_TRUE(PressOk(*dialog));
    EXPECT_EQ(dialog->newNoteSound, "Chime.WAV");
}

TEST_F(SettingsDialog, ASoundPathTheSettingsFileCannotHoldIsRefusedAndTheDialogStays) {
    const QString longest = "/" + QString("가").repeated(253) + ".wav";  // 511 bytes
    ASSERT_EQ(ToCp949(longest).size(), kSettingsStringBuffer - 1);
    const QString tooLong = "/" + QString("가").repeated(254) + ".wav";
    const QString notCp949 = "/home/u/\U0001F514 bell.wav";
    for (const QString& path : {tooLong, notCp949}) {
        SCOPED_TRACE(path.toStdString());
        modal.Clear();
        auto dialog = Open(frame->settings);
        dialog->SetDlgItemText(kDiscardCombo, path);
        EXPECT_FALSE(PressOk(*dialog));
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(modal.messages().size(), 1);
        EXPECT_EQ(modal.messages().first().type, MB_OK | MB_ICONSTOP);
        EXPECT_TRUE(modal.messages().first().text.contains(path));
        // Mended, OK goes through.
        dialog->SetDlgItemText(kDiscardCombo, longest);
        ASSERT_TRUE(PressOk(*dialog));
        EXPECT_EQ(dialog->discardSound, ToCp949(longest));
    }
}

TEST_F(SettingsDialog, ASnoozeAmountNotAboveZeroKeepsTheDialogOpen) {
    for (int amount : {0, -4}) {
        SCOPED_TRACE(amount);
        modal.Clear();
        NoteSettings s = frame->settings;
        s.snoozeAmount = amount;
        auto dialog = Open(s);
        EXPECT_FALSE(PressOk(*dialog));
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(modal.messages().size(), 1);
        EXPECT_EQ(modal.messages().first().text, LoadString(57351));
        EXPECT_EQ(modal.messages().first().type, MB_OK | MB_ICONSTOP);
    }
}

TEST_F(SettingsDialog, OkWithoutChangesHandsBackEveryFieldAsItCame) {
    // Hidden fields, odd values, a face that is not installed, strings at the file's
    // bound and bytes that are no CP949 text.
    NoteSettings s = frame->settings;
    s.fixedColor = 3;
    s.rotateColors = 0;
    s.textColor = 0x00123456;
    s.skipAlarmDiscardConfirm = 5;  // any non-zero value means "do not ask"
    s.snoozeAmount = 7;
    s.snoozeUnit = 2;
    s.soundsOn = 0;
    s.defaultFont.SetFaceBytes("\xBE\xF8\xB4\xC2\xB1\xDB\xB2\xC3");  // 없는글꼴
    s.defaultFont.lfHeight = -16;
    s.alarmSound = "/" + std::string(kSettingsStringBuffer - 6, 'a') + ".wav";
    s.newNoteSound = "\xFF\xFE.wav";
    s.discardSound.clear();
    s.userName = kHong;
    s.noteWidth = 430;
    s.noteHeight = 150;
    s.managerByDefault = 3;
    auto dialog = Open(s);
    EXPECT_EQ(dialog->GetDlgItemText(kFaceName), QString("없는글꼴"));
    EXPECT_EQ(dialog->GetDlgItemText(1076), QString("홍길동"));
    EXPECT_EQ(dialog->GetDlgItemText(1039), QString("7"));
    EXPECT_EQ(dialog->GetDlgItemText(1064), QString("일"));
    ASSERT_TRUE(PressOk(*dialog));
    const NoteSettings taken = Taken(*dialog, frame->settings);
    EXPECT_EQ(SerializeSettings(taken, ""), SerializeSettings(s, ""));
    EXPECT_EQ(taken.snoozeUnit, 2);  // not in the file
    EXPECT_EQ(taken.userName, kHong);
    EXPECT_EQ(taken.skipAlarmDiscardConfirm, 5);
}

TEST_F(SettingsDialog, TheFontShowsItsFaceAndPointsAndTheFontDialogChangesIt) {
    ASSERT_EQ(ScreenLogicalDpiY(), 96);
    const std::pair<int, const char*> heights[] = {{-12, "9"}, {-16, "12"}, {-13, "10"}};
    for (const auto& [height, points] : heights) {
        NoteSettings s = frame->settings;
        s.defaultFont.lfHeight = height;
        auto dialog = Open(s);
        EXPECT_EQ(dialog->GetDlgItemText(kFaceName), QString("굴림"));
        EXPECT_EQ(dialog->GetDlgItemText(kPointSize), QString(points)) << height;
    }

    NoteSettings s = frame->settings;
    s.textColor = 0x00000080;
    auto dialog = Open(s);
    LogFont chosen = s.defaultFont;
    chosen.SetFaceBytes("\xB5\xB8\xBF\xF2");  // 돋움
    chosen.lfHeight = -24;
    chosen.lfUnderline = 1;
    chosen.lfStrikeOut = 1;
    modal.QueueFont(chosen, 0x00FF0000);
    Press(*dialog, kFontButton);
    ASSERT_EQ(modal.fontRequests().size(), 1);
    EXPECT_EQ(modal.fontRequests().first().font, s.defaultFont);
    EXPECT_EQ(modal.fontRequests().first().color, 0x00000080u);
    EXPECT_EQ(dialog->GetDlgItemText(kFaceName), QString("돋움"));
    EXPECT_EQ(dialog->GetDlgItemText(kPointSize), QString("18"));

    // A cancelled font dialog changes nothing.
    Press(*dialog, kFontButton);
    ASSERT_TRUE(PressOk(*dialog));
    const NoteSettings taken = Taken(*dialog, s);
    EXPECT_EQ(taken.defaultFont, chosen);
    EXPECT_EQ(taken.textColor, 0x00FF0000u);
}

TEST_F(SettingsDialog, ManagerByDefaultFollowsItsCheckBox) {
    for (int start : {0, 1}) {
        NoteSettings s = frame->settings;
        s.managerByDefault = start;
        auto dialog = Open(s);
        auto* check = dialog->Item<QAbstractButton>(1113);
        EXPECT_EQ(check->isChecked(), start == 1);
        check->click();
        ASSERT_TRUE(PressOk(*dialog));
        EXPECT_EQ(Taken(*dialog, s).managerByDefault, 1 - start);
    }
}

// The main frame's run: counted, notes blocked, one at a time, Cancel keeps everything.
TEST_F(SettingsDialog, CancelAfterTheFontDialogAndAChooserChangesNothing) {
    CNote* note = frame->allNotes.first();
    const std::string before = SerializeSettings(frame->settings, "");
    LogFont other = frame->settings.defaultFont;
    other.lfHeight = -40;
    modal.QueueFont(other, 0x00FF00FF);
    modal.QueueFile("/elsewhere/ring.wav");

    int depth = 0, dialogOpen = 0, openDialogs = 0;
    bool noteBlocked = false;
    WhenShown<CSettingsDlg>([&](CSettingsDlg* d) {
        depth = g_modalDepth;
        dialogOpen = frame->noteDialogOpen;
        noteBlocked = IsInputBlocked(note);
        // The command again (from outside): the open dialog only comes forward.
        frame->OnCommand(ID_SETTINGS);
        for (QWidget* w : QApplication::topLevelWidgets())
            openDialogs += qobject_cast<CSettingsDlg*>(w) && w->isVisible();
        Press(*d, kFontButton);
        Press(*d, kAlarmChoose);
        d->Item<QComboBox>(kSizeCombo)->setCurrentIndex(5);
        Press(*d, kStartup);
        Press(*d, kCancel);
    });
    frame->OnCommand(ID_SETTINGS);
    EXPECT_EQ(depth, -1);
    EXPECT_EQ(dialogOpen, 1);
    EXPECT_TRUE(noteBlocked);
    EXPECT_EQ(openDialogs, 1);
    EXPECT_EQ(modal.fontRequests().size(), 1);
    EXPECT_EQ(modal.fileRequests().size(), 1);

    EXPECT_EQ(SerializeSettings(frame->settings, ""), before);
    EXPECT_FALSE(QFile::exists(frame->settingsFile.settingsFilePath));
    EXPECT_FALSE(QDir(XdgConfigHome() + "/autostart").exists());
    EXPECT_EQ(g_modalDepth, 0);
    EXPECT_EQ(frame->noteDialogOpen, 0);
    EXPECT_FALSE(IsInputBlocked(note));
    EXPECT_EQ(VisibleDialog<CSettingsDlg>(), nullptr);
}

TEST_F(SettingsDialog, OkTakesTheSettingsBackAndWritesTheFileAtOnce) {
    WhenShown<CSettingsDlg>([&](CSettingsDlg* d) {
        d->Item<QComboBox>(kSizeCombo)->setCurrentIndex(5);  // 330 X 360
        Press(*d, kOk);
    });
    frame->OnCommand(ID_SETTINGS);
    EXPECT_EQ(frame->settings.noteWidth, 330);
    EXPECT_EQ(frame->settings.noteHeight, 360);

    QFile file(frame->settingsFile.settingsFilePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    NoteSettings read;
    ASSERT_TRUE(ParseSettings(std::string_view(bytes.constData(), bytes.size()), &read, "x"));
    EXPECT_EQ(read.noteWidth, 330);
    EXPECT_EQ(read.noteHeight, 360);

    CNote* note = frame->CreateNote(nullptr, -1);
    EXPECT_EQ(note->noteRect.Width(), 330);
    EXPECT_EQ(note->noteRect.Height(), 360);
}

// The start-up entry: in the autostart folder, named by string 57415, starting the
// program file of the program folder; replaced by a second OK; a failure is said and
// does not keep the dialog open.
class StartupEntry : public SettingsDialog {
protected:
    void SetUp() override {
        SettingsDialog::SetUp();
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        ASSERT_TRUE(config.isValid());
    }
    void TearDown() override {
        qputenv("XDG_CONFIG_HOME", oldConfig);
        SettingsDialog::TearDown();
    }
    QByteArray oldConfig;
    QTemporaryDir config;
};

TEST_F(StartupEntry, CheckedAndOkWritesTheEntryAndASecondOkReplacesIt) {
    // Dots, a space and Korean in the configuration folder's path.
    const QString home = config.filePath("설정 v1.5.d/.config");
    qputenv("XDG_CONFIG_HOME", home.toUtf8());
    const QString entry = home + "/autostart/솔마루 쪽지.desktop";

    auto dialog = Open(frame->settings);
    EXPECT_FALSE(dialog->Item<QAbstractButton>(kStartup)->isChecked());
    ASSERT_TRUE(PressOk(*dialog));
    EXPECT_FALSE(QFile::exists(entry));  // unchecked: nothing

    QByteArray first;
    for (int round = 0; round < 2; ++round) {
        dialog = Open(frame->settings);
        Press(*dialog, kStartup);
        ASSERT_TRUE(PressOk(*dialog));
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << entry.toStdString();
        const QByteArray text = file.readAll();
        file.close();
        EXPECT_TRUE(text.contains("\nName=솔마루 쪽지\n"));
        EXPECT_TRUE(text.contains("\nExec=\"" + programFolder.path().toUtf8() + "/duduzoz\"\n"));
        EXPECT_TRUE(text.contains("\nTryExec=" + programFolder.path().toUtf8() + "/duduzoz\n"));
        if (round == 0) {
            first = text;
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("[Desktop Entry]\nType=Application\nName=old\nExec=/old\n");
        } else {
            EXPECT_EQ(text, first);
        }
    }
    EXPECT_TRUE(modal.messages().isEmpty());
}

TEST_F(StartupEntry, AnEntryThatCannotBeWrittenIsSaidAndOkStillCloses) {
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QFile(config.filePath("autostart")).open(QIODevice::WriteOnly);  // a file, no folder
    auto dialog = Open(frame->settings);
    Press(*dialog, kStartup);
    dialog->Item<QComboBox>(kSizeCombo)->setCurrentIndex(1);
    EXPECT_TRUE(PressOk(*dialog));
    ASSERT_EQ(modal.messages().size(), 1);
    EXPECT_EQ(modal.messages().first().type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(dialog->noteWidth, 150);
}

TEST_F(SettingsDialog, AScreenReaderFindsEveryControlNamed) {
    auto dialog = Open(frame->settings);
    EXPECT_EQ(UnnamedTabStops(dialog.get()), QStringList());
    QStringList colours;
    for (int id = 1035; id <= 1038; ++id)
        colours << QAccessible::queryAccessibleInterface(dialog->GetDlgItem(id))
                       ->text(QAccessible::Name);
    EXPECT_EQ(colours, (QStringList{"색 1", "색 2", "색 3", "색 4"}));
    // A sound box is read by its text, and labelled by the text before it.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(dialog->GetDlgItem(1046));
    const auto labels = box->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first().first->text(QAccessible::Name), "쪽지 생성 :");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog->Item<QComboBox>(1046)->lineEdit())
                  ->text(QAccessible::Name),
              "쪽지 생성");
}
}  // namespace
