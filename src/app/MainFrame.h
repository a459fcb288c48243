// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <memory>

#include "alarm/AlarmClock.h"
#include "alarm/AlarmHost.h"
#include "app/DesktopStateFile.h"
#include "app/TrayIcon.h"
#include "manager/ManagerHost.h"
#include "net/NetHost.h"
#include "net/NetworkState.h"
#include "note/Note.h"
#include "note/NoteHost.h"
#include "note/NotePrinter.h"
#include "platform/Dispatch.h"
#include "platform/FolderLock.h"
#include "platform/FolderWatch.h"
#include "settings/NoteSettings.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsHost.h"

class CColorMenu;
class CSettingsDlg;
class NoteManagerState;
class ScreenWatch;
class QWidget;

// The hidden centre of the program. It keeps the notes' registry, the shared pictures,
// the settings and the folders, carries out start-up and shutdown, shows the tray icon
// and its menu, and hands each command to the part that owns it: the alarm clock, the
// network, the note manager, the state file, the settings file and printing, which it
// holds. It is what the notes and those parts ask of the program around them. It has no
// window of its own.
class CMainFrame : public CCmdTarget,
                   public NoteHost,
                   public AlarmHost,
                   public NetHost,
                   public ManagerHost,
                   public SettingsHost {
public:
    CMainFrame();
    ~CMainFrame() override;

    // The start-up sequence; false when the program cannot go on (no tray icon). Without
    // noteIfNone, a start that finds no notes makes none (it was asked for one of its own).
    bool Create(bool noteIfNone = true);
    // The shutdown sequence, then the application's event loop is told to end. Inside
    // a modal run it waits until every run has unwound.
    void DestroyWindow();
    bool IsWindow() const override { return created_ && !destroyed_; }
    void ExitProgram();
    // The desktop into its state file (the exit command, a session's end, a note that lost
    // the focus after typing); what the manager's editor holds goes in too.
    void SaveDesktopState() override;
    // The settings into the settings file, at shutdown and after the settings dialog.
    BOOL WriteSettings() { return settingsFile.WriteSettings(settings, network->addressFilePath); }

    // Note registry.
    CNote* CreateNote(const RECT* place, int colour) override;
    RECT FindFreeSlot() const;
    RECT FallbackSlot() const;
    bool IsSlotTaken(const RECT& cell) const;
    void UnregisterNote(CNote* note) override;
    void DestroyAllNotes(bool silent);
    void EnableNotes(bool enable) override;
    void FoldAllNotes();
    void UnfoldAllNotes();
    void ShowAllNotes();
    void HideAllNotes();
    void ToggleNotes();
    void RaiseNotes();
    // The area new notes are placed in (the primary screen less its panels).
    QRect PlacementArea() const;
    // Notes less than half on every screen come wholly onto the nearest one, and notes
    // whose title strip lies under a panel come out from under it, at start-up (as they
    // are read) and when the screens or their panels change (app/NotesOnScreen).
    void BringNotesOnScreen();
    std::unique_ptr<ScreenWatch> screenWatch;

    // Bundles and discarding all notes (app/Bundles.cpp).
    void SaveBundle();
    void LoadBundle();
    void DiscardAllNotes();
    // The desktop into a file: its own when it is saved, a bundle on command 32776.
    BOOL WriteStateFile(const QString& path) { return stateFile.WriteStateFile(path); }
    // Command 32773: the settings dialog over a copy of the settings, taken back on OK;
    // one at a time.
    void OpenSettings();

    // Command route.
    bool OnCommand(UINT id) override;
    bool HandlesCommand(UINT id) const override;
    CCmdTarget* NextCommandTarget() const override;
    // Where the command route goes after the main frame (the application object).
    void SetNextCommandTarget(CCmdTarget* next) { nextTarget_ = next; }
    void OnSysCommand(UINT command) override;
    void OnTimer(UINT timerId) override;
    void OnTrayNotify(UINT id, UINT mouseMessage) override;
    // The window a tray click brings forward while a counted modal run is open.
    static QWidget* LastActivePopup();

    // The parts of the program.
    DesktopStateFile stateFile{*this};
    SettingsFile settingsFile;
    CAlarmClock alarms{*this};
    // A test may set it (port, limits) before Create().
    std::unique_ptr<NetworkState> network;
    // 1 when start-up got the network running, else 0.
    int networkReady = 0;
    // Over allNotes, which it may reorder.
    std::unique_ptr<NoteManagerState> noteManager;
    NotePrinter printing;
    // The network's part of the shutdown.
    void StopNetwork() {
        if (network) network->StopNetwork();
    }

    // The user folder as other copies of the program share it: its lock, held by every
    // save of its files, and its watch, which takes in what they (or a sync tool) wrote.
    std::unique_ptr<FolderLock> folderLock;
    std::unique_ptr<FolderWatch> folderWatch;
    // Takes in the files of the user folder among names that another program gave new
    // contents (the program's own last writes change nothing).
    void TakeInOutsideChanges(const QStringList& names);

    // Fields.
    CTrayIcon trayIcon;
    int trayId = 0;
    QString userFolder;  // always ends with "/"
    QString workFolder;  // always ends with "/"
    QList<CNote*> allNotes;
    std::unique_ptr<CColorMenu> colorMenu;
    NoteBitmaps noteBitmaps{};
    NoteSettings settings;
    int noteDialogOpen = 0;
    QString programFolder;  // without a trailing "/"

    // The rotating colour index of new notes; 0 at every start.
    static int nextColor;

    // What the notes and the parts ask of the program, handed to whoever does it.
    const NoteSettings& Settings() const override { return settings; }
    QString WorkFolder() const override { return workFolder; }
    QString UserFolder() const override { return userFolder; }
    QString ProgramFolder() const override { return programFolder; }
    const QList<CNote*>& Notes() const override { return allNotes; }
    int NoteDialogOpen() const override { return noteDialogOpen; }
    void SetNoteDialogOpen(int open) override { noteDialogOpen = open; }
    void NoteChanged() override { stateFile.NoteChanged(); }
    void RemoveAlarmNote(CNote* note) override { alarms.RemoveAlarmNote(note); }
    void RemoveRingingNote(CNote* note) override { alarms.RemoveRingingNote(note); }
    void SetAlarm(CNote* note, QWidget* anchor) override { alarms.SetAlarm(note, anchor); }
    void CancelAlarm(CNote* note) override { alarms.CancelAlarm(note); }
    bool AnswerRing(CNote* note) override { return alarms.AnswerRing(note); }
    int NetworkReady() const override { return networkReady; }
    void SendNote(CNote* note) override { network->OnNetworkSend(note); }
    void PrintNote(CNote* note) override { printing.PrintNote(note); }
    void OnPrinterSetup() override { printing.OnPrinterSetup(); }
    CCmdTarget* CommandRoute() override { return this; }

private:
    void MapCommands();
    void ShowTrayMenuAt(const QPoint& pos);
    void FinishDestroy();

    void ShareUserFolder();

    CCmdTarget* nextTarget_ = nullptr;
    QPointer<CSettingsDlg> openSettings_;
    bool created_ = false;
    bool destroyed_ = false;
};
