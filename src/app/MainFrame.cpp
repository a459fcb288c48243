// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainFrame.h"

#include <QCoreApplication>
#include <QCursor>
#include <QStringList>

#include "app/NotesOnScreen.h"
#include "manager/NoteManagerState.h"
#include "net/NetworkState.h"
#include "note/Animation.h"
#include "note/ColorMenu.h"
#include "note/DesktopMerge.h"
#include "note/NoteEdit.h"
#include "platform/Cp949.h"
#include "platform/HelpKey.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/ModalLoop.h"
#include "platform/Profile.h"
#include "platform/SafeSave.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"
#include "res/CommandIds.h"
#include "res/Pictures.h"
#include "res/Strings.h"
#include "settings/NoteDialog.h"
#include "settings/SettingsDlg.h"

namespace {
constexpr unsigned kTrayIconId = 226;
// The user folder's files that other copies of the program change too.
const QStringList kSharedFiles = {"duduzoz.dsk", "duduzoz.env", "duduzoz.uip"};
}  // namespace

CMainFrame::CMainFrame() {
    noteManager = std::make_unique<NoteManagerState>(*this, allNotes);
    network = std::make_unique<NetworkState>();
    // The platform's answer; the frame's own ProgramFolder() gives this field back.
    programFolder = ::ProgramFolder();
}

CMainFrame::~CMainFrame() {
    if (!destroyed_) FinishDestroy();
    trayIcon.RemoveIcon();
}

bool CMainFrame::Create(bool noteIfNone) {
    // 1. The tray icon is the user's only handle on the program.
    trayId = IDR_TRAY_MENU;
    if (!trayIcon.AddIcon(this, WM_TRAY_NOTIFY, LoadString(IDS_APP_TITLE), LoadAppIcon(kTrayIconId),
                          trayId))
        return false;

    // 2. Settings defaults.
    settings.SetDefaults(ScreenLogicalDpiY(), ToCp949(LoginName(255)));

    // 3. The pictures every note borrows.
    const unsigned shared[6] = {110, 337, 172, 338, 112, 336};
    for (int i = 0; i < 6; ++i) noteBitmaps[i] = &LoadPicture(shared[i]);

    // 6. The colour menu for a new note in a chosen colour.
    colorMenu = std::make_unique<CColorMenu>(this);

    // 8, 9. Folders and file paths.
    workFolder = ResolveFolder("WORK", HomeFolder());
    userFolder = ResolveFolder("ZELUSER", DefaultUserFolder());
    stateFile.stateFilePath = userFolder + "duduzoz.dsk";
    network->addressFilePath = userFolder + "duduzoz.uip";
    settingsFile.settingsFilePath = userFolder + "duduzoz.env";
    // What saves killed half-way left behind.
    RemoveStaleTemporaries(userFolder);
    stateFile.StartAutosave();

    // 10. The login name is the default sender name.
    settings.userName = ToCp949(LoginName(255));

    // 11, 12. The settings file, then the stored notes. Making notes of what the file
    // holds changes nothing; what reading it changed (a note brought onto a screen, a
    // file that could not be read whole) is saved.
    settingsFile.ReadSettings(settingsFile.settingsFilePath, &settings);
    if (stateFile.ReadStateFile(stateFile.stateFilePath))
        NoteChanged();
    else
        stateFile.autosave->Saved();

    ShareUserFolder();

    // 13. A first start shows one new note.
    if (allNotes.isEmpty() && noteIfNone) CreateNote(nullptr, -1);

    // 14. The network end point.
    network->host = this;
    networkReady = network->Start();

    screenWatch = std::make_unique<ScreenWatch>([this] { BringNotesOnScreen(); });

    // 15, 16.
    CalibrateAnimation();
    SetTimer(TIMER_CLOCK, 1000);

    MapCommands();
    created_ = true;
    return true;
}

void CMainFrame::MapCommands() {
    // Commands also come from outside, any number of them: one that arrives again while
    // its own window (question, chooser, dialog or menu) is still open is dropped, so
    // that its windows never pile up.
    auto map = [this](UINT id, CommandHandler handler) {
        MapCommand(id, OnceAtATime(std::move(handler)));
    };
    map(ID_NEW_NOTE, [this] { CreateNote(nullptr, -1); });
    map(ID_MOVE_DOWN, [this] { ToggleNotes(); });
    map(ID_MOVE_UP, [this] { RaiseNotes(); });
    map(ID_UNFOLD_ALL, [this] { UnfoldAllNotes(); });
    map(ID_FOLD_ALL, [this] { FoldAllNotes(); });
    map(ID_EXIT, [this] { ExitProgram(); });
    map(ID_NO_ACTION, [] {});
    map(ID_SHOW_COLOR_MENU, [this] {
        if (colorMenu) TrackPopupMenu(colorMenu.get(), QCursor::pos());
    });
    map(ID_SHOW_TRAY_MENU, [this] { ShowTrayMenuAt(QCursor::pos()); });
    map(ID_HELP, [this] { alarms.OpenAlarmList(); });
    map(ID_DISCARD_ALL, [this] { DiscardAllNotes(); });
    map(ID_LOAD_BUNDLE, [this] { LoadBundle(); });
    map(ID_SAVE_BUNDLE, [this] { SaveBundle(); });
    map(ID_NOTE_MANAGER, [this] { noteManager->OpenNoteManager(); });
    map(ID_SETTINGS, [this] { OpenSettings(); });
    // F1 in every window of the program asks for the alarm list, as the platform's help key.
    InstallHelpKey(this, ID_HELP);
}

bool CMainFrame::HandlesCommand(UINT id) const {
    if (id >= ID_COLOR_0 && id <= ID_COLOR_3) return true;
    return CCmdTarget::HandlesCommand(id);
}

bool CMainFrame::OnCommand(UINT id) {
    if (id >= ID_COLOR_0 && id <= ID_COLOR_3) {
        CreateNote(nullptr, static_cast<int>(id - ID_COLOR_0));
        return true;
    }
    return CCmdTarget::OnCommand(id);
}

CCmdTarget* CMainFrame::NextCommandTarget() const {
    return nextTarget_;
}

void CMainFrame::OnSysCommand(UINT command) {
    if (command == SC_CLOSE) ExitProgram();
}

void CMainFrame::OnTimer(UINT timerId) {
    if (timerId == TIMER_CLOCK) {
        // A tray host may come or go at any time.
        trayIcon.Platform().CheckHost();
        // Alarm check.
        alarms.PostAlarmCheck();
        // A network file system tells no watch what other computers write: their changes
        // are looked for here.
        TakeInOutsideChanges(kSharedFiles);
    }
}

void CMainFrame::ShareUserFolder() {
    folderLock = std::make_unique<FolderLock>(userFolder);
    folderLock->gaveUp = [this] {
        // Told once, after the save that went on without the lock.
        QMetaObject::invokeMethod(
            MessagePort(),
            [] { AfxMessageBox(IDS_SAVED_WITHOUT_LOCK, MB_OK | MB_ICONINFORMATION); },
            Qt::QueuedConnection);
    };
    stateFile.lock = folderLock.get();
    settingsFile.lock = folderLock.get();
    network->folderLock = folderLock.get();
    folderWatch = std::make_unique<FolderWatch>(
        [](const QString& name) { return kSharedFiles.contains(name) || IsConflictCopyName(name); },
        [this](const QStringList& names) { TakeInOutsideChanges(names); });
    folderWatch->Watch(userFolder);
    stateFile.watch = folderWatch.get();
    // Conflict copies a sync tool left while the program did not run.
    stateFile.TakeInConflictCopies();
}

void CMainFrame::TakeInOutsideChanges(const QStringList& names) {
    if (destroyed_) return;
    bool conflictCopies = false;
    for (const QString& name : names) {
        if (name == "duduzoz.dsk") {
            stateFile.TakeInOutsideChange();
        } else if (name == "duduzoz.env") {
            settingsFile.TakeInOutsideChange(&settings);
        } else if (name == "duduzoz.uip") {
            network->TakeInAddressFileChange();
        } else {
            conflictCopies = true;
        }
    }
    if (conflictCopies) stateFile.TakeInConflictCopies();
}

void CMainFrame::OpenSettings() {
    if (openSettings_) {
        SetForegroundWindow(openSettings_);
        return;
    }
    // The notes wait while their settings change; a note made meanwhile was never
    // disabled and is left as it is.
    QList<QPointer<CNote>> disabled;
    for (CNote* note : allNotes) disabled.append(note);
    EnableNotes(false);
    const int wasOpen = noteDialogOpen;
    noteDialogOpen = 1;

    CSettingsDlg dialog(settings, *this);
    dialog.noteWidth = settings.noteWidth;
    dialog.noteHeight = settings.noteHeight;
    openSettings_ = &dialog;
    const int result = dialog.DoModal();
    openSettings_ = nullptr;
    if (result == IDOK) {
        dialog.CopyTo(&settings);
        // Kept at once: a run that ends without its shutdown keeps the new settings.
        WriteSettings();
    }

    noteDialogOpen = wasOpen;
    for (const QPointer<CNote>& note : disabled)
        if (note) note->EnableNote(true);
}

QWidget* CMainFrame::LastActivePopup() {
    return TopModalWindow();
}

void CMainFrame::OnTrayNotify(UINT id, UINT mouseMessage) {
    if (g_modalDepth < 0) {
        // A counted modal window is open: the icon only brings it forward.
        if (mouseMessage != WM_MOUSEMOVE) {
            if (QWidget* popup = LastActivePopup()) SetForegroundWindow(popup);
        }
        return;
    }
    if (id != static_cast<UINT>(trayId)) return;
    if (mouseMessage == WM_RBUTTONUP) {
        ShowTrayMenuAt(trayIcon.MenuPosition());
    } else if (mouseMessage == WM_LBUTTONDOWN) {
        ToggleNotes();
    }
}

void CMainFrame::ShowTrayMenuAt(const QPoint& pos) {
    std::unique_ptr<QMenu> menu = LoadPopupMenu(IDR_TRAY_MENU, 0, this);
    if (!menu) return;
    CTrayIcon::InitTrayMenu(menu.get(), this);
    TrackTrayMenu(menu.get(), pos, this);
}

void CMainFrame::SaveDesktopState() {
    // A syllable still being composed is shown, so it is kept too.
    CNoteEdit::CommitAllCompositions();
    // What the note manager's editor holds belongs to its note.
    noteManager->StoreEditorText();
    // Desktop state file.
    WriteStateFile(userFolder + "duduzoz.dsk");
}

void CMainFrame::ExitProgram() {
    SaveDesktopState();
    DestroyWindow();
}

void CMainFrame::DestroyWindow() {
    if (destroyed_) return;
    if (ModalLoopDepth() > 0) {
        // End every modal run first; the destruction waits until they have unwound.
        EndAllModalLoops();
        QMetaObject::invokeMethod(
            MessagePort(), [this] { DestroyWindow(); }, Qt::QueuedConnection);
        return;
    }
    FinishDestroy();
    QCoreApplication::exit(0);
}

void CMainFrame::FinishDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    alarms.KillTimer(TIMER_RING);
    KillTimer(TIMER_CLOCK);
    if (stateFile.autosave) stateFile.autosave->Stop();
    screenWatch.reset();
    // Settings file.
    WriteSettings();
    DestroyAllNotes(true);
    allNotes.clear();
    alarms.alarmNotes.clear();
    alarms.ringQueue.clear();
    colorMenu.reset();
    // Network shutdown.
    if (networkReady == 1) StopNetwork();
}
