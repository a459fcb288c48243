// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/NoteManagerDlg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <functional>

#include "manager/FindDlg.h"
#include "manager/ManagerEdit.h"
#include "manager/ManagerHost.h"
#include "manager/ManagerRules.h"
#include "manager/ManagerToolBar.h"
#include "manager/NoteListBox.h"
#include "manager/NoteManagerState.h"
#include "manager/NoteSearch.h"
#include "note/Note.h"
#include "note/NoteAccessible.h"
#include "note/NoteEdit.h"
#include "note/TextFile.h"
#include "platform/LogFont.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/ModalLoop.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"
#include "res/CommandIds.h"
#include "res/Menus.h"
#include "res/Pictures.h"
#include "res/Strings.h"

namespace {

constexpr int kListId = 1078;
constexpr int kEditorId = 1087;
constexpr int kWatchMs = 500;
constexpr unsigned kAppIcon = 168;

// The text of an edit control with plain line breaks, nothing else changed.
QString EditText(const QPlainTextEdit* edit) {
    QString text = edit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

bool HasAlarm(const CNote* note) {
    return note->alarmState != AlarmNone;
}

}  // namespace

CNoteManagerDlg::CNoteManagerDlg(NoteManagerState& manager)
    : CNoteDialog(IDD_NOTE_MANAGER, nullptr),
      noteList(manager.notes),
      manager_(manager),
      host_(manager.host) {
    // A window of its own on the task bar, resizable, with the application's icon.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    icon = LoadAppIcon(kAppIcon);
    setWindowIcon(icon);

    list = new CNoteListBox(this);
    ReplaceDlgItem(kListId, list);
    editor = new CManagerEdit(this);
    ReplaceDlgItem(kEditorId, editor);
    // The template labels neither: the notes, and the text of the one chosen.
    list->setAccessibleName(QStringLiteral("쪽지 목록"));
    editor->setAccessibleName(NoteTextAreaName());
    editorFont = QFont(SubstituteFontFamily(QStringLiteral("굴림")));
    editorFont.setPixelSize(12);
    editor->setFont(editorFont);
    editor->setReadOnly(true);
    editor->onFocusLost = [this] { CommitEditor(); };

    connect(list, &QListWidget::itemSelectionChanged, this, &CNoteManagerDlg::OnSelectionChange);
    connect(editor, &QPlainTextEdit::selectionChanged, this, &CNoteManagerDlg::RequestIdleUpdate);
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &CNoteManagerDlg::RequestIdleUpdate);

    MapManagerCommands();
    CreateBars();
    CreateAccelerators();
    // Centred before the window exists, so that the window manager centres it by its frame.
    CenterOnScreen(this);
    // The main frame tells the open manager of every change of its notes.
    manager_.dialog = this;
}

CNoteManagerDlg::~CNoteManagerDlg() {
    // The controls go after this object: nothing they signal on their way may reach it.
    editor->onFocusLost = nullptr;
    disconnect(list, nullptr, this, nullptr);
    disconnect(editor, nullptr, this, nullptr);
    if (!closed_) SetNotesEnabled(true);
    if (manager_.dialog == this) manager_.dialog = nullptr;
}

void CNoteManagerDlg::CreateBars() {
    menuBar_ = new QMenuBar(this);
    menuBar_->setNativeMenuBar(false);
    if (const MenuRes* res = FindMenuResource(IDR_MANAGER_MENU)) {
        for (int i = 0; i < static_cast<int>(res->items.size()); ++i) {
            QMenu* menu = menuBar_->addMenu(QString::fromUtf8(res->items[i].text));
            AppendMenuItems(menu, IDR_MANAGER_MENU, i, this);
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { InitMenu(menu); });
        }
    }
    toolBar = new CManagerToolBar(this, this);

    // The list and the editor keep their template size below the bars: the window grows
    // by what the bars take.
    const QSize templateSize = size();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int menuHeight = menuBar_->sizeHint().height();
    const int barHeight = std::min(toolBar->sizeHint().height(), kManagerBarSpace);
    resize(templateSize.width(), templateSize.height() + menuHeight + barHeight);
    FollowFrame();
    PlaceControls();
}

void CNoteManagerDlg::CreateAccelerators() {
    for (const AcceleratorRes& key : ManagerAccelerators()) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromUtf8(key.keys)), this);
        shortcut->setContext(Qt::WindowShortcut);
        const UINT id = key.id;
        // As a menu item does: the command is carried out once the key has been handled.
        connect(shortcut, &QShortcut::activated, this, [this, id] {
            if (!IsInputBlocked(this)) PostCommand(this, id);
        });
    }
}

void CNoteManagerDlg::PlaceControls() {
    if (!menuBar_ || !toolBar) return;
    const int menuHeight = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width(), menuHeight);
    const int barHeight = std::min(toolBar->sizeHint().height(), kManagerBarSpace);
    toolBar->setGeometry(0, menuHeight, width(), barHeight);
    const ManagerLayoutRects rects = ManagerLayout(width(), height() - menuHeight);
    list->setGeometry(rects.list.translated(0, menuHeight));
    editor->setGeometry(rects.editor.translated(0, menuHeight));
    list->show();
    editor->show();
}

void CNoteManagerDlg::resizeEvent(QResizeEvent* e) {
    CNoteDialog::resizeEvent(e);
    PlaceControls();
}

QString CNoteManagerDlg::PositionFilePath() const {
    return host_.UserFolder() + QStringLiteral("ZUVEVEVE.INI");
}

bool CNoteManagerDlg::OnInitDialog() {
    workFolder = host_.WorkFolder();
    SetTimer(TIMER_MANAGER, kWatchMs);
    SetNotesEnabled(false);

    filling_ = true;
    FillList();
    noteCountSeen = static_cast<int>(noteList.size());
    const int preset = PositionOf(selectedNote);
    list->SetCurSel(preset >= 0 ? preset : 0);
    filling_ = false;
    SyncEditor();
    selectedNote = SelectedNote();

    RestorePosition();
    list->setFocus(Qt::OtherFocusReason);
    RequestIdleUpdate();
    return false;
}

void CNoteManagerDlg::RestorePosition() {
    const StoredWindowRect stored = ReadManagerPosition(PositionFilePath());
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.append(screen->geometry());
    const std::optional<QRect> outer = RestoredManagerRect(stored, PrimaryScreenSize(), screens);
    if (!outer) return;
    // The frame is not known before the window is shown: the client takes the whole
    // rectangle until the window manager says how wide its frame is.
    setGeometry(outer->x(), outer->y(), outer->width(), outer->height());
    move(outer->topLeft());
    pendingOuter_ = *outer;
}

void CNoteManagerDlg::FitPendingFrame() {
    if (!pendingOuter_ || !windowHandle()) return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull()) return;
    const QRect outer = *pendingOuter_;
    pendingOuter_.reset();
    // Placed by its client rectangle, from the frame the platform reports: Qt's own idea
    // of the frame (what move() goes by) may not have caught up yet.
    setGeometry(outer.marginsRemoved(frame));
}

void CNoteManagerDlg::FollowFrame() {
    // The minimum tracking size holds for the window with its frame.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize minimum = ManagerMinimumClientSize(frame);
    if (minimumSize() != minimum) setMinimumSize(minimum);
}

void CNoteManagerDlg::RememberOuter() {
    // Asked of the platform window while it is shown: once hidden it knows no frame, and
    // frameGeometry() may still hold none on a busy desktop.
    if (!isVisible() || !windowHandle()) return;
    shownOuter_ = geometry().marginsAdded(windowHandle()->frameMargins());
}

void CNoteManagerDlg::done(int result) {
    RememberOuter();
    CNoteDialog::done(result);
}

bool CNoteManagerDlg::event(QEvent* e) {
    const bool result = CNoteDialog::event(e);
    switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
        case QEvent::WindowActivate:
            FitPendingFrame();
            FollowFrame();
            RememberOuter();
            break;
        default:
            break;
    }
    return result;
}

int CNoteManagerDlg::DoModal() {
    const int result = CNoteDialog::DoModal();
    // Closing: nothing typed is lost, the place is kept, the notes take input again.
    if (StoreEditorText()) host_.SaveDesktopState();
    closed_ = true;
    WriteManagerPosition(PositionFilePath(), shownOuter_.value_or(frameGeometry()));
    selectedNote = SelectedNote();
    SetNotesEnabled(true);
    KillTimer(TIMER_MANAGER);
    return result;
}

CCmdTarget* CNoteManagerDlg::NextCommandTarget() const {
    return host_.CommandRoute();
}

// --- The list and the editor ---

void CNoteManagerDlg::FillList() {
    for (CNote* note : noteList) list->AddNote(note);
}

CNote* CNoteManagerDlg::SelectedNote() const {
    CNote* note = list->NoteAt(list->CurSel());
    return note && noteList.contains(note) ? note : nullptr;
}

int CNoteManagerDlg::PositionOf(const CNote* note) const {
    if (!note) return -1;
    return static_cast<int>(noteList.indexOf(const_cast<CNote*>(note)));
}

void CNoteManagerDlg::SetNotesEnabled(bool enable) {
    if (enable) {
        for (const QPointer<CNote>& note : disabled_)
            if (note) note->EnableNote(true);
        disabled_.clear();
        return;
    }
    // Each note is disabled once, however often the list is rebuilt.
    disabled_.removeAll(QPointer<CNote>());
    for (CNote* note : noteList) {
        if (!note || disabled_.contains(note)) continue;
        note->EnableNote(false);
        disabled_.append(note);
    }
}

void CNoteManagerDlg::RefreshList(int position) {
    noteCountSeen = static_cast<int>(noteList.size());
    filling_ = true;
    list->ResetContent();
    FillList();
    list->SetCurSel(position);
    filling_ = false;
    SyncEditor();
    list->viewport()->update();
    editor->viewport()->update();
    selectedNote = SelectedNote();
    lastSelIndex = list->CurSel();
    SetNotesEnabled(false);
    RequestIdleUpdate();
}

void CNoteManagerDlg::SyncEditor() {
    // Text typed for a note reaches it before anything else is shown.
    StoreEditorText();
    host_.SaveDesktopState();

    CNote* note = SelectedNote();
    if (!note && list->count() > 0 && lastSelIndex != -1) {
        // The selection went: back to where it was, or to the last line if the list has
        // become shorter.
        filling_ = true;
        list->SetCurSel(std::min(lastSelIndex, list->count() - 1));
        filling_ = false;
        note = SelectedNote();
    }
    if (note) {
        const QString text = note->Edit() ? EditText(note->Edit()) : QString();
        // The note already shown keeps the caret where it is.
        if (note != editorNote_ || EditText(editor) != text) {
            editor->setPlainText(text);
            editor->document()->setModified(false);
        }
        editorNote_ = note;
        selectedNote = note;
        lastSelIndex = list->CurSel();
    } else if (list->count() == 0) {
        editor->clear();
        editor->document()->setModified(false);
        editorNote_ = nullptr;
    }
    // Typing is only offered where it has a note to go to.
    editor->setReadOnly(!editorNote_);
}

bool CNoteManagerDlg::StoreEditorText() {
    if (!editor->document()->isModified()) return false;
    editor->document()->setModified(false);
    CNote* note = editorNote_;
    if (!note || note->IsDestroyed() || !noteList.contains(note) || !note->Edit()) return false;
    note->Edit()->setPlainText(EditText(editor));
    note->Edit()->viewport()->update();
    return true;
}

void CNoteManagerDlg::CommitEditor() {
    if (closed_) {
        StoreEditorText();
        return;
    }
    if (list->CurSel() < 0) return;
    if (!StoreEditorText()) return;
    // The rebuild keeps the selection on the same note and shows its new title.
    RefreshList(-1);
}

void CNoteManagerDlg::OnSelectionChange() {
    if (filling_) return;
    SyncEditor();
    RequestIdleUpdate();
}

void CNoteManagerDlg::FollowNoteList() {
    if (closed_) return;
    // Compared element by element: QList's own comparison hands memcmp the null data of
    // two empty lists.
    const QList<CNote*> shown = list->Notes();
    if (noteList.size() == noteCountSeen &&
        std::equal(shown.begin(), shown.end(), noteList.begin(), noteList.end()))
        return;
    // The selection stays with its note while the note is there.
    int position = PositionOf(selectedNote);
    if (position < 0) position = list->CurSel();
    RefreshList(position);
}

void CNoteManagerDlg::OnTimer(UINT timerId) {
    if (timerId != TIMER_MANAGER) return;
    FollowNoteList();
    UpdateToolBar();
}

// --- Commands ---

void CNoteManagerDlg::MapNoteCommand(UINT id, std::function<void(CNote*)> action) {
    MapCommand(
        id,
        [this, action] {
            if (CNote* note = SelectedNote()) action(note);
        },
        [this] { return SelectedNote() != nullptr; });
}

void CNoteManagerDlg::MapManagerCommands() {
    auto noteSelected = [this] { return SelectedNote() != nullptr; };
    MapCommand(
        ID_MANAGER_NEW, [this] { NewNote(); }, [] { return true; });
    MapNoteCommand(ID_NETWORK_SEND, [this](CNote* note) { host_.SendNote(note); });
    MapCommand(
        ID_CUT, [this] { editor->cut(); }, [this] { return editor->textCursor().hasSelection(); });
    MapCommand(
        ID_COPY, [this] { editor->copy(); },
        [this] { return editor->textCursor().hasSelection(); });
    MapCommand(
        ID_PASTE, [this] { editor->paste(); }, [] { return ClipboardHasText(); });
    MapCommand(ID_SELECT_ALL, [this] { editor->selectAll(); });
    MapCommand(
        ID_GOTO_NOTE, [this] { OnOK(); }, noteSelected);
    MapNoteCommand(ID_FONT, [](CNote* note) { note->ChooseNoteFont(); });
    MapNoteCommand(ID_SET_ALARM_MANAGER, [this](CNote* note) { SetNoteAlarm(note); });
    MapNoteCommand(ID_CLEAR_ALARM, [this](CNote* note) { ClearNoteAlarm(note); });
    MapNoteCommand(ID_TOGGLE_ALARM, [this](CNote* note) { ToggleNoteAlarm(note); });
    MapCommand(
        ID_UNFOLD,
        [this] {
            if (CNote* note = SelectedNote()) UnfoldNote(note);
        },
        [this] { return SelectedNote() && SelectedNote()->IsFolded(); });
    MapCommand(
        ID_FOLD,
        [this] {
            if (CNote* note = SelectedNote()) FoldNote(note);
        },
        [this] { return SelectedNote() && !SelectedNote()->IsFolded(); });
    MapNoteCommand(ID_DISCARD, [this](CNote* note) { DiscardNote(note); });
    MapCommand(
        ID_MOVE_DOWN, [this] { MoveNote(+1); },
        [this] { return lastSelIndex >= 0 && lastSelIndex < list->count() - 1; });
    MapCommand(
        ID_MOVE_UP, [this] { MoveNote(-1); }, [this] { return lastSelIndex > 0; });
    MapCommand(
        ID_FIND, [this] { Find(); }, [] { return true; });
    MapCommand(
        ID_FIND_NEXT, [this] { FindAgain(); }, [] { return true; });

    // Text files and printing, by the notes' own operations; what the editor holds
    // goes into the note first.
    MapCommand(
        ID_MANAGER_LOAD, [this] { LoadNewNote(); }, [] { return true; });
    MapNoteCommand(ID_MANAGER_SAVE, [this](CNote* note) {
        StoreEditorText();
        const QPointer<CNote> guard(note);  // the chooser runs a loop of its own
        QString path;
        if (ChooseTextFile(false, workFolder, &path) && guard && !guard->IsDestroyed())
            SaveTextFile(guard, path);
    });
    MapNoteCommand(ID_PRINT, [this](CNote* note) {
        StoreEditorText();
        host_.PrintNote(note);
    });
    MapCommand(
        ID_PRINTER_SETUP, [this] { host_.OnPrinterSetup(); }, [] { return true; });
}

void CNoteManagerDlg::LoadNewNote() {
    QString path;
    if (!ChooseTextFile(true, workFolder, &path)) return;
    NewNote();
    if (CNote* note = SelectedNote()) LoadTextFile(note, path);
    RefreshList(list->CurSel());
}

bool CNoteManagerDlg::OnCommand(UINT id) {
    const bool handled = CNoteDialog::OnCommand(id);
    // A command may have changed any note, or the list of them (a bundle, all folded).
    if (!closed_ && isVisible()) {
        list->viewport()->update();
        FollowNoteList();
        RequestIdleUpdate();
    }
    return handled;
}

void CNoteManagerDlg::NewNote() {
    const int position = list->count();
    host_.CreateNote(nullptr, -1);
    RefreshList(position);
    // The new note's window may have taken the activation.
    SetForegroundWindow(this);
    editor->setFocus(Qt::OtherFocusReason);
}

void CNoteManagerDlg::SetNoteAlarm(CNote* note) {
    if (!HasAlarm(note)) host_.SetAlarm(note, this);
    RefreshList(list->CurSel());
}

void CNoteManagerDlg::ClearNoteAlarm(CNote* note) {
    if (HasAlarm(note)) host_.CancelAlarm(note);
    RefreshList(list->CurSel());
}

void CNoteManagerDlg::ToggleNoteAlarm(CNote* note) {
    if (HasAlarm(note))
        ClearNoteAlarm(note);
    else
        SetNoteAlarm(note);
}

void CNoteManagerDlg::UnfoldNote(CNote* note) {
    if (!note->IsFolded()) return;
    note->Unfold();
    setFocus(Qt::OtherFocusReason);
    RefreshList(list->CurSel());
}

void CNoteManagerDlg::FoldNote(CNote* note) {
    if (note->IsFolded()) return;
    note->Fold();
    setFocus(Qt::OtherFocusReason);
    RefreshList(list->CurSel());
}

void CNoteManagerDlg::DiscardNote(CNote* note) {
    const int position = list->CurSel();
    const int count = list->count();
    note->Discard();  // asks first; No keeps it
    RefreshList(position == count - 1 ? position - 1 : position);
}

void CNoteManagerDlg::MoveNote(int step) {
    // The focus leaves the editor first, so that its text is stored before the move.
    list->setFocus(Qt::OtherFocusReason);
    const int from = PositionOf(SelectedNote());
    const int to = from + step;
    if (from < 0 || to < 0 || to >= noteList.size()) return;
    noteList.move(from, to);
    RefreshList(to);
}

// --- Finding a text among the notes ---

void CNoteManagerDlg::Find() {
    CFindDlg dialog(this, manager_.lastFindText);
    if (dialog.DoModal() != IDOK || closed_) return;
    manager_.lastFindText = dialog.findText;
    FindInList(dialog.findText);
}

void CNoteManagerDlg::FindAgain() {
    if (manager_.lastFindText.isEmpty()) {
        Find();
        return;
    }
    FindInList(manager_.lastFindText);
}

void CNoteManagerDlg::FindInList(const QString& text) {
    // Every note as it is now: what is typed in the editor is its note's text, and the
    // lines are the registry's notes in its order.
    StoreEditorText();
    FollowNoteList();
    const std::optional<NoteMatch> match =
        FindInNotes(text, static_cast<int>(noteList.size()), list->CurSel(), [this](int i) {
            const CNote* note = noteList.at(i);
            return note && !note->IsDestroyed() && note->Edit() ? EditText(note->Edit())
                                                                : QString();
        });
    if (!match) {
        AfxMessageBox(IDS_FIND_NOTHING, MB_OK | MB_ICONINFORMATION);
        return;
    }
    filling_ = true;
    list->SetCurSel(match->note);
    filling_ = false;
    list->scrollToItem(list->currentItem());
    SyncEditor();
    if (editorNote_ != noteList.at(match->note)) return;
    // The editor holds the note's text as the search saw it: the match is at the same
    // characters there.
    QTextCursor cursor(editor->document());
    cursor.setPosition(static_cast<int>(match->start));
    cursor.setPosition(static_cast<int>(match->start + match->length), QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    editor->ensureCursorVisible();
    editor->setFocus(Qt::OtherFocusReason);
    RequestIdleUpdate();
}

// --- Menus, tool bar, wheel ---

bool CNoteManagerDlg::IsMenuItemGreyed(UINT id) const {
    const CNote* note = SelectedNote();
    switch (id) {
        case ID_PASTE:
            return !ClipboardHasText();
        case ID_CUT:
        case ID_COPY:
            return !editor->textCursor().hasSelection();
        case ID_FOLD:
            return !note || note->IsFolded();
        case ID_UNFOLD:
            return !note || !note->IsFolded();
        case ID_SET_ALARM_MANAGER:
            return !note || HasAlarm(note);
        case ID_CLEAR_ALARM:
            return !note || !HasAlarm(note);
        case ID_UNFOLD_ALL:
            if (std::none_of(noteList.begin(), noteList.end(),
                             [](const CNote* n) { return n->IsFolded(); }))
                return true;
            break;
        case ID_FOLD_ALL:
            if (std::all_of(noteList.begin(), noteList.end(),
                            [](const CNote* n) { return n->IsFolded(); }))
                return true;
            break;
        case ID_DISCARD:
        case ID_NETWORK_SEND:
        case ID_MANAGER_SAVE:
        case ID_PRINT:
        case ID_GOTO_NOTE:
        case ID_SELECT_ALL:
        case ID_FONT:
            if (!note) return true;
            break;
        default:
            break;
    }
    // What nobody carries out is greyed rather than silent.
    if (CCmdTarget::HandlesCommand(id) || id == ID_MANAGER_CLOSE) return false;
    const CCmdTarget* next = NextCommandTarget();
    return !next || !next->IsCommandEnabled(id);
}

void CNoteManagerDlg::InitMenu(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->menu()) continue;
        action->setEnabled(!IsMenuItemGreyed(action->data().toUInt()));
    }
}

void CNoteManagerDlg::RequestIdleUpdate() {
    if (idleUpdatePending_) return;
    idleUpdatePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            idleUpdatePending_ = false;
            UpdateToolBar();
        },
        Qt::QueuedConnection);
}

void CNoteManagerDlg::UpdateToolBar() {
    if (toolBar && !closed_) toolBar->UpdateButtons();
}

void CNoteManagerDlg::wheelEvent(QWheelEvent* e) {
    const int delta = wheel_.Add(e->angleDelta().y());
    if (delta != 0) HandleWheelRoll(delta, editor);
    e->accept();
}
