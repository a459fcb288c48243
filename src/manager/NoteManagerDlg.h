// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

#include "platform/Wheel.h"
#include "settings/NoteDialog.h"

class CManagerEdit;
class CManagerToolBar;
class CNote;
class CNoteListBox;
class ManagerHost;
class NoteManagerState;
class QMenu;
class QMenuBar;

// The note manager (template 147): every note of the registry's list on the left, the
// selected note's text in an editor on the right, menu bar 191 and tool bar 191 on top.
// It runs as a counted modal run; the notes take no input while it is open.
//
// The list follows the registry's list: a line never stands for a note that has gone,
// and text typed in the editor goes to the note it was loaded from, or nowhere.
class CNoteManagerDlg : public CNoteDialog {
    Q_OBJECT
public:
    // Shows manager's notes and registers with it, which tells it of every change of them.
    explicit CNoteManagerDlg(NoteManagerState& manager);
    ~CNoteManagerDlg() override;

    // The modal run, then the closing steps (position file, selection, notes enabled).
    int DoModal() override;

    CManagerEdit* editor = nullptr;
    QIcon icon;
    int lastSelIndex = -1;
    QString workFolder;
    QList<CNote*>& noteList;
    CNoteListBox* list = nullptr;
    QPointer<CNote> selectedNote;  // preset by the opener, read back after the run
    CManagerToolBar* toolBar = nullptr;
    QFont editorFont;
    int noteCountSeen = 0;

    void FillList();
    CNote* SelectedNote() const;
    void SetNotesEnabled(bool enable);
    void RefreshList(int position);
    void SyncEditor();
    void CommitEditor();
    // Writes text typed in the editor into the note it was loaded from, if there is any;
    // true when something was written.
    bool StoreEditorText();
    // Rebuilds the list when it no longer shows the registry's list as it is.
    void FollowNoteList();

    // Whether a menu item is shown greyed now: the greying table, and every command that
    // nobody on the route handles.
    bool IsMenuItemGreyed(UINT id) const;
    // The idle update of the tool bar; also run after everything that changes its state.
    void UpdateToolBar();

    QMenuBar* MenuBar() const { return menuBar_; }
    // The file the window's place is kept in.
    QString PositionFilePath() const;

    bool OnCommand(UINT id) override;
    CCmdTarget* NextCommandTarget() const override;
    void OnTimer(UINT timerId) override;

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool event(QEvent* e) override;
    void done(int result) override;

private:
    void MapManagerCommands();
    // A command that acts on the selected note, enabled while one is selected.
    void MapNoteCommand(UINT id, std::function<void(CNote*)> action);
    void CreateBars();
    void CreateAccelerators();
    void PlaceControls();
    void RestorePosition();
    void FitPendingFrame();
    // Keeps the minimum size of the inner area at what the frame leaves of 120 x 120.
    void FollowFrame();
    void RememberOuter();
    void InitMenu(QMenu* menu);
    void OnSelectionChange();
    void RequestIdleUpdate();
    int PositionOf(const CNote* note) const;

    void NewNote();
    // Command 32861: a new note with the text of a file the user chooses.
    void LoadNewNote();
    void SetNoteAlarm(CNote* note);
    void ClearNoteAlarm(CNote* note);
    void ToggleNoteAlarm(CNote* note);
    void FoldNote(CNote* note);
    void UnfoldNote(CNote* note);
    void DiscardNote(CNote* note);
    void MoveNote(int step);
    // "찾기": asks for the text, then looks for it; "다음 찾기": the last text again, or
    // "찾기" when there is none yet.
    void Find();
    void FindAgain();
    // Selects the line of the next note holding text and the match in the editor, or
    // says that none holds it.
    void FindInList(const QString& text);

    NoteManagerState& manager_;
    ManagerHost& host_;
    QMenuBar* menuBar_ = nullptr;
    QPointer<CNote> editorNote_;  // the note whose text the editor holds
    QList<QPointer<CNote>> disabled_;
    WheelAccumulator wheel_;
    bool filling_ = false;  // selection changes made by the manager itself
    bool idleUpdatePending_ = false;
    bool closed_ = false;
    // The outer rectangle to take once the window manager has framed the window.
    std::optional<QRect> pendingOuter_;
    // The outer rectangle as last seen while shown: what closing stores.
    std::optional<QRect> shownOuter_;
};
