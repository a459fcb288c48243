// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "alarm/AlarmClock.h"
#include "alarm/AlarmHost.h"
#include "app/DesktopStateFile.h"
#include "app/TrayIcon.h"
#include "manager/ManagerHost.h"
#include "net/NetHost.h"
#include "net/NetworkState.h"
#include "note/Note.h"
#include "note/NotePrinter.h"
#include "platform/Dispatch.h"
#include "settings/NoteSettings.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsHost.h"

class CColorMenu;
class CSettingsDlg;
class ScreenWatch;
class NoteManagerState;
class QWidget;

// The hidden centre of the program: it owns every note, the shared pictures, the
// settings, the folders and file paths, the tray icon, the alarm lists and the timers,
// carries out start-up and shutdown and handles the tray menu's commands. It has no
// window of its own.
class CMainFrame : public CCmdTarget,
                   public AlarmHost,
                   public ManagerHost,
                   public NetHost,
                   public SettingsHost {
public:
    CMainFrame();
    ~CMainFrame() override;

    // The start-up sequence; false when the program cannot go on (no tray icon).
    bool Create();
    // The shutdown sequence, then the application's event loop is told to end. Inside
    // a modal run it waits until every run has unwound.
    void DestroyWindow();
    bool IsWindow() const override { return created_ && !destroyed_; }

    // Note registry.
    CNote* CreateNote(const RECT* place, int colour) override;
    RECT FindFreeSlot() const;
    RECT FallbackSlot() const;
    bool IsSlotTaken(const RECT& cell) const;
    void UnregisterNote(CNote* note);
    void DestroyAllNotes(bool silent);
    void EnableNotes(bool enable) override;
    void FoldAllNotes();
    void UnfoldAllNotes();
    void ShowAllNotes();
    void HideAllNotes();
    void ToggleNotes();
    void RaiseNotes();

    void ExitProgram();
    void SaveDesktopState() override;
    // The desktop state file, its autosave and its earlier desktops.
    DesktopStateFile stateFile{*this};
    // The desktop into a file: its own when it is saved, a bundle on command 32776.
    BOOL WriteStateFile(const QString& path) { return stateFile.WriteStateFile(path); }
    // A note changed what the state file keeps of it, came or went.
    void NoteChanged() { stateFile.NoteChanged(); }
    // Notes less than half on every screen come wholly onto the nearest one, and notes
    // whose title strip lies under a panel come out from under it, at start-up (as they
    // are read) and when the screens or their panels change (src/app/NotesOnScreen).
    void BringNotesOnScreen();
    std::unique_ptr<ScreenWatch> screenWatch;
    // The settings file; the settings go into it at shutdown and after the settings dialog.
    SettingsFile settingsFile;
    BOOL WriteSettings() { return settingsFile.WriteSettings(settings, network->addressFilePath); }
    // Bundles and discarding all notes (src/app/Bundles.cpp).
    void SaveBundle();
    void LoadBundle();
    void DiscardAllNotes();
    // Command 32773: the settings dialog over a copy of the settings, taken back on OK;
    // one at a time.
    void OpenSettings();
    QString ProgramFolder() const override { return programFolder; }

    // The area new notes are placed in (the primary screen less its panels).
    QRect PlacementArea() const;

    // Command route.
    bool OnCommand(UINT id) override;
    bool HandlesCommand(UINT id) const override;
    CCmdTarget* NextCommandTarget() const override;
    void OnSysCommand(UINT command) override;
    void OnTimer(UINT timerId) override;
    void OnTrayNotify(UINT id, UINT mouseMessage) override;

    // The alarms of the notes, their lists, the ring and the alarm list (command 57670).
    CAlarmClock alarms{*this};
    void AddAlarmNote(CNote* note) { alarms.AddAlarmNote(note); }
    void RemoveAlarmNote(CNote* note) { alarms.RemoveAlarmNote(note); }
    void RemoveRingingNote(CNote* note) { alarms.RemoveRingingNote(note); }
    void SetAlarm(CNote* note, QWidget* anchor) override { alarms.SetAlarm(note, anchor); }
    void CancelAlarm(CNote* note) override { alarms.CancelAlarm(note); }
    bool AnswerRing(CNote* note) { return alarms.AnswerRing(note); }
    const NoteSettings& Settings() const override { return settings; }
    void SetNoteDialogOpen(int open) override { noteDialogOpen = open; }

    // The network end point: the socket table, the listener, the receiver, the sender and
    // the address lookup. A test may set it (port, limits) before Create().
    std::unique_ptr<NetworkState> network;
    // 1 when start-up got the network running, else 0: sending is greyed and nothing is
    // received.
    int networkReady = 0;
    int NetworkReady() const override { return networkReady; }
    // The network's part of the shutdown.
    void StopNetwork() {
        if (network) network->StopNetwork();
    }

    // Printing: the printer set-up and its choice, which serves every later print.
    NotePrinter printing;
    void PrintNote(CNote* note) override { printing.PrintNote(note); }
    void OnPrinterSetup() override { printing.OnPrinterSetup(); }

    // The note manager (command 32867, and the tray icon's default action when the manager
    // is the default), over allNotes.
    std::unique_ptr<NoteManagerState> noteManager;
    QString UserFolder() const override { return userFolder; }
    QString WorkFolder() const override { return workFolder; }
    CCmdTarget* CommandRoute() override { return this; }
    void SendNote(CNote* note) override { network->OnNetworkSend(note); }

    // The window a tray click brings forward while a counted modal run is open.
    static QWidget* LastActivePopup();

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

    // Where the command route goes after the main frame (the application object).
    void SetNextCommandTarget(CCmdTarget* next) { nextTarget_ = next; }

private:
    void MapCommands();
    void ShowTrayMenuAt(const QPoint& pos);
    void FinishDestroy();

    CCmdTarget* nextTarget_ = nullptr;
    QPointer<CSettingsDlg> openSettings_;
    bool created_ = false;
    bool destroyed_ = false;
};
