// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "note/NotePainter.h"
#include "platform/Dispatch.h"
#include "platform/LogFont.h"
#include "platform/Rect.h"
#include "platform/Wheel.h"

class CColorMenu;
class CNoteEdit;
class NoteHost;
class QImage;
class QMenu;

// The six pictures every note borrows from the main frame, in the order
// 110, 337, 172, 338, 112, 336.
using NoteBitmaps = std::array<const QImage*, 6>;

// One sticky note: a borderless top-level window without task-bar entry, a title strip
// 18 pixels high and a body in the note's colour holding the edit control.
class CNote : public QWidget, public CCmdTarget {
    Q_OBJECT
public:
    // A new note; its window exists when the constructor returns.
    CNote(NoteHost* mainFrame, const RECT& rect, const LogFont& logFont, std::uint32_t textColor,
          const NoteBitmaps& noteBitmaps, int colorIndex);
    // A note to be filled by the state-file reader, which then calls CreateNoteWindow.
    CNote(NoteHost* mainFrame, const NoteBitmaps& noteBitmaps);
    ~CNote() override;

    // While one lives, windows are made without the application icon (unless a window made
    // earlier wears it). Qt sends every size of it for each window it makes, which a note's
    // own icon replaces at once: the windows of notes made many at once are made with no
    // icon, then take their own.
    class WindowBatch {
    public:
        WindowBatch();
        ~WindowBatch();
        WindowBatch(const WindowBatch&) = delete;
        WindowBatch& operator=(const WindowBatch&) = delete;

    private:
        QIcon applicationIcon_;
        bool active_ = false;
    };

    // storedText (CP949, as stored) goes in before the window is shown, so that the edit
    // lays it out when it is first painted rather than once more at once. reveal false
    // leaves out the opening zoom and the focus.
    void CreateNoteWindow(std::string_view storedText = {}, bool reveal = true);
    void Reveal(bool animate, bool focus);
    void AnimateClose();
    void ShowNote();
    void HideNote();
    void BlinkRing();

    // Folding to the 40 x 14 tab and back; noteRect keeps the unfolded size.
    static constexpr int kFoldedWidth = 40;
    static constexpr int kFoldedHeight = 14;
    // The least size the user can resize an unfolded note to.
    static constexpr int kMinWidth = 128;
    static constexpr int kMinHeight = 60;
    // The title strip, the note's handle: its rows from the top edge.
    static constexpr int kTitleStripHeight = 18;
    void Fold();
    void Unfold();
    bool IsFolded() const { return folded != 0; }

    // Input on or off without changing the note's look or focus.
    void EnableNote(bool enable);
    // Ends the note: the window goes away, the registry forgets the note, and the
    // object is deleted once control is back in the event loop.
    void DestroyNote();
    bool IsDestroyed() const { return destroyed_; }
    // The user holds the note with the pointer: a press on it not let go yet (a move about
    // to start, a move or resize of our own, a title-strip button held down).
    bool IsHeld() const {
        return movePending_ || drag_ != Drag::None || pressedButton_ != ButtonNone;
    }

    // The window's rectangle on the screen (the tab while folded).
    RECT WindowRect() const;
    void SetColorIndex(int index);
    CNoteEdit* Edit() const { return edit; }

    // Asks what the table of discard questions asks (nothing for an empty note without
    // alarm), then clears the alarm, plays the closing zoom and ends the note. Returns
    // false when the answer was No and the note stays.
    bool Discard();
    // The note menu at the menu icon's lower-left corner, with the colour submenu.
    void ShowNoteMenu();
    // The note menu for the keyboard (the Menu key, Shift+F10): at the text cursor, and with
    // what the title strip does at its end, for those who do not use a pointer.
    void ShowNoteMenuAtCursor();
    // Greys the items of a menu of the note that do not apply now.
    void InitNoteMenu(QMenu* menu) const;
    // Whether command id is greyed in the note's menus now; false for commands the
    // greying does not cover.
    bool IsMenuItemGreyed(unsigned id) const;
    void ChangeColor(int index);
    void ChooseNoteFont();
    void InsertTimeStamp();

    // Commands 28672..28675 change the colour before the usual routing.
    bool HandlesCommand(UINT id) const override;
    bool OnCommand(UINT id) override;
    bool IsCommandEnabled(UINT id) const override;

    // The title-strip button under the pointer and how it looks (for tests and painting).
    ButtonLook HotLook() const { return hotLook_; }
    bool MenuIconInverted() const { return menuIconInverted_; }

    // Tick time of the last press that can make a double press (title area of an unfolded
    // note, a folded tab), shared by all notes; 0 at start.
    static std::uint32_t lastTitlePress;
    static constexpr std::uint32_t kDoublePressMs = 600;

    // Fields kept under the names the rest of the program uses.
    std::uint32_t textColor = 0;
    LogFont logFont;
    int folded = 0;
    int modified = 0;
    NoteHost* mainFrame = nullptr;  // the program around the note
    CNoteEdit* edit = nullptr;
    QString workFolder;
    RECT noteRect;
    int colorIndex = 0;
    int hotButton = -1;  // ButtonNone
    RECT hotRect;
    int sendSocket = -1;
    std::int32_t alarmTime = 0;
    int alarmState = AlarmNone;
    int ringBlink = 0;
    CColorMenu* colorSubmenu = nullptr;  // only while the note menu is open

    enum { ButtonNone = -1, ButtonDiscard = 0, ButtonNewNote = 1, ButtonAlarm = 2 };

    // What the pointer presses on the title strip, left to right; the grip lines stand for
    // the double press on the strip.
    enum class TitlePart { MenuIcon, Grip, Alarm, NewNote, Discard };
    static constexpr int kTitlePartCount = 5;
    // Where a part lies now, in client pixels. On the folded tab only the grip is there
    // (the whole tab, whose double press unfolds); the others are empty.
    QRect TitlePartRect(TitlePart part) const;
    // What the pointer does there: a click on the menu icon or a button, a double press on
    // the grip (fold, or unfold the tab). A ringing note answers its ring instead, as for
    // any press; a note that takes no input does nothing.
    void ClickTitlePart(TitlePart part);

    // --- The note's alarm (set, cancelled, rung and answered by the alarm clock) ---
    // The alarm button of the title strip: answers a ring, else sets or cancels the alarm
    // while the notes take no input.
    void OnAlarmButton();
    // Stores the state and repaints; a note that starts ringing unfolds.
    void SetAlarmState(int state);
    // Set, and the alarm second is earlier than now.
    bool IsAlarmDue(std::int64_t now) const;
    // Takes the note out of whichever alarm list holds it; no alarm afterwards.
    bool ClearAlarm();
    // The alarm moment as the alarm list shows it, e.g. "2006-03-15 오후 03:05".
    QString FormatAlarmTime() const;
    // Alarm-list order against other: negative, zero or positive.
    int CompareAlarm(const CNote& other) const;

    // --- The note's connection while it is sent (opened and driven by the network) ---
    // How the recipient is named in the transfer's messages; the address last parsed.
    std::string recipientLabel;
    std::string recipientAddress;
    // Closes sendSocket when the note goes while a transfer is open.
    QPointer<QObject> sendSocketGuard;

    void OnSysCommand(UINT command) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    // Tells the program around the note that something the state file keeps has changed.
    void TellChanged();
    void PlaceEdit();
    void ApplyResizeFloor();
    void ApplyFont();
    void ApplyColors();
    // A command of every note's menu and title strip: what it does, and whether it is
    // greyed as IsMenuItemGreyed says (else always enabled). One table serves all notes.
    struct NoteCommand {
        UINT id;
        void (*run)(CNote& note);
        bool greyable;
    };
    static const NoteCommand* FindNoteCommand(UINT id);
    void OnActivation(bool active);

    // Title-strip buttons and the pointer.
    QRect ButtonRect(int button) const;
    int ButtonAt(const QPoint& pos) const;
    void SetHot(int button, ButtonLook look);
    bool IsDoublePress();
    // The note menu; a press on a note's title area that closes it goes on to that note.
    void ShowMenuAndPassOnTitlePress();
    // The note menu with its top-left corner at globalPos. For the keyboard it ends with the
    // title strip's commands; from the menu icon, the icon shows pressed meanwhile.
    void ShowNoteMenuAt(const QPoint& globalPos, bool forKeyboard);
    void OnButtonRelease(const QPoint& pos);

    // Interactive move and resize: the window manager's when it takes them, else our own.
    enum class Drag { None, Move, ResizeLeft, ResizeRight };
    void PendMove(const QPoint& globalPos);
    void StartDrag(Drag drag, const QPoint& globalPos);
    void FollowDrag(const QPoint& globalPos);

    int pressedButton_ = ButtonNone;  // while a title-strip button is held down
    QRect pressedRect_;
    ButtonLook hotLook_ = ButtonLook::None;
    bool menuIconInverted_ = false;
    Drag drag_ = Drag::None;
    // A press that moves the note once the pointer moves; a press that stays put leaves
    // the next press free to make a double press.
    bool movePending_ = false;
    QPoint dragStart_;
    QRect dragGeometry_;
    WheelAccumulator wheel_;

    NoteBitmaps noteBitmaps_{};
    bool windowCreated_ = false;
    bool destroyed_ = false;
    int lastRingPicture_ = -1;  // what the last ring tick showed: 1 for 182, 0 for 183
};
