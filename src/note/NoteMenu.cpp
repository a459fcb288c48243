// SPDX-License-Identifier: GPL-3.0-or-later
// The note menu and the commands a note carries out.
#include "note/NoteMenu.h"

#include <QApplication>
#include <QPointer>
#include <QTextCursor>
#include <algorithm>
#include <memory>
#include <utility>

#include "note/ColorMenu.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "note/NoteHost.h"
#include "note/TextFile.h"
#include "platform/Cp949.h"
#include "platform/KeyboardTrack.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/ModalLoop.h"
#include "platform/ModalServices.h"
#include "platform/SystemInfo.h"
#include "res/CommandIds.h"
#include "res/Strings.h"
#include "settings/AlarmTime.h"
#include "settings/NoteDialog.h"

namespace {

constexpr unsigned IDS_COLOR_SUBMENU = 57375;
constexpr unsigned IDS_TIME_STAMP = 57376;
constexpr unsigned IDS_TEXT_TOO_LONG = 57377;
constexpr int kColorSubmenuPosition = 6;

void GreyItems(const CNote* note, QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            GreyItems(note, action->menu());
            continue;
        }
        if (action->isSeparator()) continue;
        const unsigned id = action->data().toUInt();
        switch (id) {
            case ID_SET_ALARM:
            case ID_CANCEL_ALARM:
            case ID_DISCARD_NOTE:
            case ID_NETWORK_SEND:
            case ID_PASTE:
            case ID_COPY:
            case ID_CUT:
                action->setEnabled(!note->IsMenuItemGreyed(id));
                break;
            default:
                break;
        }
    }
}

// Without a pointer the title strip cannot be pressed nor dragged: its commands, named as
// the note manager names them, and moving and sizing with the keys end the keyboard's note
// menu.
void AddTitleStripItems(QMenu* menu, CNote* note) {
    const std::pair<unsigned, unsigned> items[] = {
        {ID_TOGGLE_ALARM, ID_TOGGLE_ALARM},
        note->IsFolded() ? std::pair{ID_UNFOLD, ID_UNFOLD} : std::pair{ID_FOLD, ID_FOLD},
        {ID_NOTE_NEW_FROM_BUTTON, ID_MANAGER_NEW},
        {ID_DISCARD_NOTE, ID_DISCARD},
    };
    menu->addSeparator();
    for (const auto& [command, text] : items) {
        QAction* action = menu->addAction(ToolTipText(text));
        action->setData(command);
        const unsigned id = command;
        QObject::connect(action, &QAction::triggered, menu, [note, id] { PostCommand(note, id); });
    }
    // Dragging the strip (or a grip) with the keys instead, once the menu has gone.
    const auto addTrack = [&](const char* text, KeyboardTrack track) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        QObject::connect(action, &QAction::triggered, menu, [note, track] {
            QMetaObject::invokeMethod(
                note,
                [note, track] {
                    if (!IsInputBlocked(note))
                        StartKeyboardTrack(note, track, QSize(CNote::kMinWidth, CNote::kMinHeight));
                },
                Qt::QueuedConnection);
        });
    };
    menu->addSeparator();
    addTrack("이동", KeyboardTrack::Move);
    if (!note->IsFolded()) addTrack("크기 조정", KeyboardTrack::Size);
}

}  // namespace

QString FormatTimeStamp(std::time_t time) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    QString label;
    SplitLocalTime(false, year, month, day, hour, minute, second, label, time, true);
    const QByteArray format = LoadString(IDS_TIME_STAMP).toUtf8();
    return QString::asprintf(format.constData(), year + 1900, month, day,
                             label.toUtf8().constData(), hour, minute);
}

const CNote::NoteCommand* CNote::FindNoteCommand(UINT id) {
    static const NoteCommand commands[] = {
        {ID_SELECT_ALL,
         [](CNote& n) {
             if (n.edit) n.edit->selectAll();
         },
         false},
        {ID_FONT, [](CNote& n) { n.ChooseNoteFont(); }, false},
        {ID_INSERT_TIME, [](CNote& n) { n.InsertTimeStamp(); }, false},
        {ID_CUT,
         [](CNote& n) {
             if (n.edit) n.edit->cut();
         },
         true},
        {ID_COPY,
         [](CNote& n) {
             if (n.edit) n.edit->copy();
         },
         true},
        {ID_PASTE,
         [](CNote& n) {
             if (n.edit) n.edit->paste();
         },
         true},
        {ID_DISCARD_NOTE, [](CNote& n) { n.Discard(); }, true},
        {ID_FOLD, [](CNote& n) { n.Fold(); }, false},
        // What the title strip does, for the keyboard's note menu.
        {ID_UNFOLD, [](CNote& n) { n.Unfold(); }, false},
        {ID_TOGGLE_ALARM, [](CNote& n) { n.OnAlarmButton(); }, false},
        {ID_NETWORK_SEND,
         [](CNote& n) {
             if (n.mainFrame) n.mainFrame->SendNote(&n);
         },
         true},
        {ID_LOAD_TEXT, [](CNote& n) { OnLoadText(&n); }, false},
        {ID_SAVE_TEXT, [](CNote& n) { OnSaveText(&n); }, false},
        {ID_PRINT,
         [](CNote& n) {
             if (n.mainFrame) n.mainFrame->PrintNote(&n);
         },
         false},
        {ID_PRINTER_SETUP,
         [](CNote& n) {
             if (n.mainFrame) n.mainFrame->OnPrinterSetup();
         },
         false},
        {ID_NOTE_NEW_FROM_BUTTON,
         [](CNote& n) {
             if (n.mainFrame) n.mainFrame->CreateNote(nullptr, -1);
         },
         false},
        // The alarm commands, carried out by the alarm clock.
        {ID_SET_ALARM,
         [](CNote& n) {
             if (n.mainFrame) n.mainFrame->SetAlarm(&n, &n);
         },
         true},
        {ID_CANCEL_ALARM,
         [](CNote& n) {
             if (n.mainFrame) n.mainFrame->CancelAlarm(&n);
         },
         true},
    };
    for (const NoteCommand& command : commands)
        if (command.id == id) return &command;
    return nullptr;
}

bool CNote::HandlesCommand(UINT id) const {
    if (id >= ID_COLOR_0 && id <= ID_COLOR_3) return true;
    return FindNoteCommand(id) || CCmdTarget::HandlesCommand(id);
}

bool CNote::OnCommand(UINT id) {
    if (id >= ID_COLOR_0 && id <= ID_COLOR_3) {
        ChangeColor(static_cast<int>(id - ID_COLOR_0));
        return true;
    }
    if (const NoteCommand* command = FindNoteCommand(id)) {
        command->run(*this);
        return true;
    }
    return CCmdTarget::OnCommand(id);
}

bool CNote::IsCommandEnabled(UINT id) const {
    if (const NoteCommand* command = FindNoteCommand(id))
        return !command->greyable || !IsMenuItemGreyed(id);
    return CCmdTarget::IsCommandEnabled(id);
}

bool CNote::IsMenuItemGreyed(unsigned id) const {
    const int dialogOpen = mainFrame ? mainFrame->NoteDialogOpen() : 0;
    switch (id) {
        case ID_SET_ALARM:
            return alarmState != AlarmNone;
        case ID_CANCEL_ALARM:
            return alarmState != AlarmSet;
        case ID_DISCARD_NOTE:
            return dialogOpen == 1;
        case ID_NETWORK_SEND:
            return dialogOpen == 1 || !mainFrame || mainFrame->NetworkReady() == 0;
        case ID_PASTE:
            return !ClipboardHasText();
        case ID_COPY:
        case ID_CUT:
            return !edit || !edit->textCursor().hasSelection();
        default:
            return false;
    }
}

void CNote::InitNoteMenu(QMenu* menu) const {
    if (menu) GreyItems(this, menu);
}

void CNote::ShowNoteMenu() {
    ShowNoteMenuAt(mapToGlobal(QPoint(0, kTitleStripHeight)), false);
}

void CNote::ShowNoteMenuAtCursor() {
    // Below the text cursor, as text fields do; on the folded tab, below the tab.
    QPoint at(0, height());
    if (!folded && edit) {
        const QRect cursor = edit->cursorRect();
        const QRect area = edit->viewport()->rect();
        const QPoint below(std::clamp(cursor.left(), area.left(), area.right()),
                           std::clamp(cursor.bottom() + 1, area.top(), area.bottom()));
        at = edit->viewport()->mapTo(this, below);
    }
    ShowNoteMenuAt(mapToGlobal(at), true);
}

void CNote::ShowNoteMenuAt(const QPoint& globalPos, bool forKeyboard) {
    QPointer<CNote> self(this);
    if (!forKeyboard) {
        menuIconInverted_ = true;
        repaint(QRect(0, 0, 18, 18));
    }

    std::unique_ptr<QMenu> menu = LoadPopupMenu(IDR_NOTE_MENU, 0, this);
    if (menu) {
        auto colors = std::make_unique<CColorMenu>(this);
        colors->setTitle(LoadString(IDS_COLOR_SUBMENU));
        colorSubmenu = colors.get();
        const QList<QAction*> items = menu->actions();
        menu->insertMenu(
            items.size() > kColorSubmenuPosition ? items[kColorSubmenuPosition] : nullptr,
            colors.get());
        if (forKeyboard) AddTitleStripItems(menu.get(), this);
        InitNoteMenu(menu.get());
        // A note that goes while its menu is open takes the menu with it.
        QMenu* shown = menu.get();
        QObject::connect(this, &QObject::destroyed, shown, [shown] { shown->hide(); });
        TrackPopupMenu(menu.get(), globalPos);
        colors.reset();
        menu.reset();
    }
    if (!self) return;
    colorSubmenu = nullptr;
    if (!forKeyboard) {
        menuIconInverted_ = false;
        repaint(QRect(0, 0, 18, 18));
    }
}

void CNote::ChangeColor(int index) {
    if (index < 0 || index > 3) return;
    SetColorIndex(index);
    repaint();
}

void CNote::ChooseNoteFont() {
    QPointer<CNote> self(this);
    LogFont font = logFont;
    std::uint32_t color = textColor;
    bool chosen = false;
    {
        ModalDepthGuard depth;
        chosen = Modal().ChooseFont(nullptr, &font, &color);
    }
    if (!self || !chosen) return;
    textColor = color;
    logFont = font;
    ApplyFont();
    ApplyColors();
    if (edit) edit->update();
}

void CNote::InsertTimeStamp() {
    if (!edit) return;
    const std::string stamp = ToCp949(FormatTimeStamp(std::time(nullptr)));
    // In front of the selection, which stays as it is.
    const int at = edit->BytePosition(edit->textCursor().selectionStart());
    if (!InsertText(edit, stamp, at)) {
        AfxMessageBox(IDS_TEXT_TOO_LONG, MB_OK | MB_ICONSTOP);
        return;
    }
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(edit->CharPosition(at + static_cast<int>(stamp.size())));
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
}
