#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <array>
#include <memory>

#include "app/TrayIcon.h"
#include "note/Note.h"
#include "platform/Dispatch.h"
#include "settings/NoteSettings.h"

class CColorMenu;
class QWidget;

// The hidden centre of the program: it owns every note, the shared pictures, the
// settings, the folders and file paths, the tray icon, the alarm lists and the timers,
// carries out start-up and shutdown and handles the tray menu's commands. It has no
// window of its own.
class CMainFrame : public CCmdTarget {
public:
    CMainFrame();
    ~CMainFrame() override;

    // The start-up sequence; false when the program cannot go on (no tray icon).
    bool Create();
    // The shutdown sequence, then the application's event loop is told to end. Inside
    // a modal run it waits until every run has unwound.
    void DestroyWindow();
    bool IsWindow() const { return created_ && !destroyed_; }

    // Note registry.
    CNote* CreateNote(const RECT* place, int colour);
    RECT FindFreeSlot() const;
    RECT FallbackSlot() const;
    bool IsSlotTaken(const RECT& cell) const;
    void UnregisterNote(CNote* note);
    void DestroyAllNotes(bool silent);
    void EnableNotes(bool enable);
    void FoldAllNotes();
    void UnfoldAllNotes();
    void ShowAllNotes();
    void HideAllNotes();
    void ToggleNotes();
    void RaiseNotes();

    void ExitProgram();
    void SaveDesktopState();

    // The area new notes are placed in (the primary screen less its panels).
    QRect PlacementArea() const;

    // Command route.
    bool OnCommand(UINT id) override;
    bool HandlesCommand(UINT id) const override;
    CCmdTarget* NextCommandTarget() const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT timerId) override;
    LRESULT OnTrayNotify(WPARAM id, LPARAM mouseMessage);

    // Alarms (src/alarm/): alarmNotes holds exactly the notes whose alarm is set.
    void AddAlarmNote(CNote* note);
    void RemoveAlarmNote(CNote* note);

    // Network (src/net/): socket events of the listener and of the connection being
    // received (messages 1025 and 1026).
    LRESULT OnSocketEvent(UINT message, WPARAM wParam, LPARAM lParam);
    int networkReady = 0;

    // The window a tray click brings forward while a counted modal run is open.
    static QWidget* LastActivePopup();

    // Fields.
    CNote* managerSelection = nullptr;
    CTrayIcon trayIcon;
    int trayId = 0;
    QList<CNote*> ringQueue;
    QString userFolder;  // always ends with "/"
    QString workFolder;  // always ends with "/"
    QString stateFilePath;
    QString addressFilePath;
    QString settingsFilePath;
    QList<CNote*> alarmNotes;
    int ringSoundsLeft = 0;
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
    QString ResolveFolder(const QString& key, const QString& fallback) const;
    void ShowTrayMenuAt(const QPoint& pos);
    void FinishDestroy();

    CCmdTarget* nextTarget_ = nullptr;
    bool created_ = false;
    bool destroyed_ = false;
    bool destroyPending_ = false;
};
