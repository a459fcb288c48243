// SPDX-License-Identifier: GPL-3.0-or-later
#include "note/Note.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextDocument>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>

#include "note/Animation.h"
#include "note/DiscardQuestion.h"
#include "note/NoteAccessible.h"
#include "note/NoteEdit.h"
#include "note/NoteHost.h"
#include "platform/Cp949.h"
#include "platform/MessageBox.h"
#include "platform/ModalLoop.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"
#include "res/CommandIds.h"
#include "res/Pictures.h"
#include "settings/AlarmTime.h"
#include "settings/NoteColors.h"
#include "settings/NoteDialog.h"
#include "settings/NoteSettings.h"

namespace {
constexpr int kTitleBottom = 18;  // presses down to this row count as the title area
constexpr int kHoverStrip = 16;   // rows 0..15 highlight the buttons
constexpr int kCorner = 7;

// Shift+F10, which opens a text field's menu from the keyboard as the Menu key does (that
// one comes as a context menu event of its own).
bool IsShiftF10(const QKeyEvent* e) {
    return e->key() == Qt::Key_F10 && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

// A note is in no task bar or pager: its icon is the application icon at its smallest size
// only, since Qt converts and sends every size of a window's icon for each window made,
// and is made once, already in the format of the X property, so no note converts it again.
const QIcon& NoteIcon() {
    static const QIcon icon(QPixmap::fromImage(
        QApplication::windowIcon().pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32),
        Qt::NoFormatConversion));
    return icon;
}
}  // namespace

std::uint32_t CNote::lastTitlePress = 0;

CNote::CNote(NoteHost* frame, const RECT& rect, const LogFont& font, std::uint32_t color,
             const NoteBitmaps& bitmaps, int index)
    : textColor(color),
      logFont(font),
      mainFrame(frame),
      noteRect(rect),
      colorIndex(index),
      noteBitmaps_(bitmaps) {
    InstallNoteAccessibility();
    CreateNoteWindow();
}

CNote::CNote(NoteHost* frame, const NoteBitmaps& bitmaps)
    : mainFrame(frame), noteBitmaps_(bitmaps) {
    InstallNoteAccessibility();
}

CNote::~CNote() = default;

CNote::WindowBatch::WindowBatch() {
    // Only while every window made so far has an icon of its own, which keeps it: one that
    // wears the application icon would lose it meanwhile.
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->testAttribute(Qt::WA_WState_Created) && !w->testAttribute(Qt::WA_SetWindowIcon))
            return;
    applicationIcon_ = QApplication::windowIcon();
    NoteIcon();  // made from the application icon, before it is put aside
    QApplication::setWindowIcon(QIcon());
    active_ = true;
}

CNote::WindowBatch::~WindowBatch() {
    if (active_) QApplication::setWindowIcon(applicationIcon_);
}

void CNote::CreateNoteWindow(std::string_view storedText, bool reveal) {
    if (windowCreated_) return;
    windowCreated_ = true;
    // An ordinary window without frame: window managers place it where it asks (the X
    // managers of XWayland compositors ignore the position of transient tool windows).
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setWindowIcon(NoteIcon());
    // A stored note may be of any size: its window is at most the whole desktop, and the
    // note keeps what its window has.
    if (const QSize desktop = VirtualScreenSize(); !desktop.isEmpty())
        noteRect = LimitSize(noteRect, desktop);
    ApplyResizeFloor();
    setGeometry(ToQRect(noteRect));
    setMouseTracking(true);
    SetSkipTaskbar(this, true);  // no task-bar entry, on every workspace

    // Where the note's file choosers start: the profile's work folder when it names one,
    // else the home folder, as the main frame found it.
    workFolder = mainFrame ? mainFrame->WorkFolder() : QDir::currentPath();

    // Font and colours first: the edit is made with them, rather than made and then
    // changed, which costs each note another layout of its empty text.
    ApplyFont();
    ApplyColors();
    edit = new CNoteEdit(this);
    connect(edit->document(), &QTextDocument::contentsChanged, this, [this] {
        TellChanged();
        NoteTitleMayHaveChanged(this);
    });
    PlaceEdit();
    edit->show();
    // Lone CR or LF bytes come back as CR LF, so a full stored text may grow past what a
    // note holds: then it keeps as much as fits.
    if (!storedText.empty()) edit->SetStoredText(DecodeNoteText(storedText, CNoteEdit::kMaxBytes));

    if (folded == 1) {
        folded = 0;
        Fold();
    }
    // Untitled, X would show the application's name, as message boxes are captioned. Qt
    // titles a window twice as it makes it, and Xlib converts a title that is not ASCII
    // anew each time: a note about to be shown is made untitled, then titled once.
    const bool shown = mainFrame && mainFrame->Settings().notesShown == 1;
    if (shown) create();
    setWindowTitle(QStringLiteral("쪽지"));
    if (reveal) Reveal(true, true);
    if (shown) ShowNote();
}

void CNote::PlaceEdit() {
    if (!edit) return;
    const QRect client = rect();
    edit->setGeometry(5, 20, client.width() - 10, client.height() - 25);
}

// The note's font and colours are those of its edit, which takes them from the note; the
// note paints its frame and title strip with colours of its own.
void CNote::ApplyFont() {
    setFont(ToQFont(logFont));
    TellChanged();
}

void CNote::ApplyColors() {
    setPalette(NotePalette(FromColorRef(textColor), NoteColor(colorIndex)));
    TellChanged();
}

void CNote::TellChanged() {
    if (mainFrame && !destroyed_) mainFrame->NoteChanged();
}

void CNote::SetColorIndex(int index) {
    colorIndex = index;
    ApplyColors();
    update();
}

void CNote::Reveal(bool animate, bool focus) {
    if (animate) {
        const RECT client = noteRect.Width() > 0 ? WindowRect() : noteRect;
        const int cx = Midpoint(client.left, client.right);
        const int cy = Midpoint(client.top, client.bottom);
        AnimateRect(RECT{cx, cy, cx, cy}, client, 10, 5);
    }
    if (focus && edit) edit->setFocus();
}

void CNote::AnimateClose() {
    const RECT client = WindowRect();
    const int cx = Midpoint(client.left, client.right);
    const int cy = Midpoint(client.top, client.bottom);
    AnimateRect(client, RECT{cx, cy, cx, cy}, 10, 5);
}

void CNote::ShowNote() {
    // "Show desktop" or a minimise key may have minimised the note, and it has no
    // task-bar entry to come back from. A note that is mapped anew is on top already.
    if (isMinimized())
        showNormal();
    else if (isHidden())
        show();
    else
        raise();
}

void CNote::HideNote() {
    hide();
}

void CNote::BlinkRing() {
    lastRingPicture_ = ringBlink == 1 ? 1 : 0;
    ringBlink = ringBlink == 1 ? 0 : 1;
    if (!folded) repaint(QRect(width() - 53, 3, 13, 12));
}

void CNote::Fold() {
    if (folded) return;
    folded = 1;
    hotButton = ButtonNone;
    hotLook_ = ButtonLook::None;
    setMinimumSize(0, 0);  // the tab is below the floor of interactive resizing
    setGeometry(QRect(geometry().topLeft(), QSize(kFoldedWidth, kFoldedHeight)));
    update();
    TellChanged();
    NoteTitleMayHaveChanged(this);
}

void CNote::Unfold() {
    // Unfolding brings a minimised note back, folded or not.
    if (isVisible() && isMinimized()) showNormal();
    if (!folded) return;
    folded = 0;
    // The note grows from where the tab is.
    setGeometry(QRect(geometry().topLeft(), QSize(noteRect.Width(), noteRect.Height())));
    ApplyResizeFloor();
    PlaceEdit();
    update();
    Reveal(false, true);
    TellChanged();
    NoteTitleMayHaveChanged(this);
}

bool CNote::Discard() {
    if (destroyed_) return false;
    QPointer<CNote> self(this);
    // This note may end while its question is open: only locals are used after it.
    NoteHost* frame = mainFrame;
    const bool hasText = edit && !edit->document()->isEmpty();
    const int skip = frame ? frame->Settings().skipAlarmDiscardConfirm : 0;
    if (const unsigned question = DiscardQuestion(hasText, alarmState, skip)) {
        // While the question is up the notes take no input and act on no system command.
        const int wasOpen = frame ? frame->NoteDialogOpen() : 0;
        QList<QPointer<CNote>> disabled;
        if (frame) {
            for (CNote* note : frame->Notes()) disabled.append(note);
            frame->SetNoteDialogOpen(1);
            frame->EnableNotes(false);
        }
        int answer = IDNO;
        {
            ModalDepthGuard depth;
            answer = AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION);
        }
        for (const QPointer<CNote>& note : disabled)
            if (note) note->EnableNote(true);
        if (frame) frame->SetNoteDialogOpen(wasOpen);
        if (!self || destroyed_ || answer != IDYES) return false;
    }
    if (alarmState != AlarmNone) ClearAlarm();
    AnimateClose();
    DestroyNote();
    return true;
}

void CNote::EnableNote(bool enable) {
    BlockInput(this, !enable);
}

void CNote::ApplyResizeFloor() {
    // The floor holds for the user's resizing only: a smaller new note (of a small default
    // size) keeps its size. A stored one is never smaller (PlaceStoredNote).
    setMinimumSize(std::min(kMinWidth, std::max(0, noteRect.Width())),
                   std::min(kMinHeight, std::max(0, noteRect.Height())));
}

void CNote::DestroyNote() {
    if (destroyed_) return;
    destroyed_ = true;
    // No list may keep a note that is gone.
    if (alarmState != AlarmNone) ClearAlarm();
    hide();
    if (mainFrame) mainFrame->UnregisterNote(this);
    deleteLater();
}

RECT CNote::WindowRect() const {
    return ToRECT(geometry());
}

void CNote::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (folded) {
        PaintFoldedNote(p, NoteColor(colorIndex));
        return;
    }
    const int R = width();
    const int H = height();
    PaintNoteBackground(p, R, H, NoteColor(colorIndex));
    PaintNoteFrame(p, R, H, alarmState);
    if (alarmState == AlarmRinging && lastRingPicture_ >= 0)
        PaintRingPicture(p, R, lastRingPicture_);
    if (hotButton != ButtonNone) PaintButtonFrame(p, ButtonRect(hotButton), hotLook_);
    if (menuIconInverted_) InvertMenuIcon(p);
}

void CNote::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (folded) return;
    const RECT was = noteRect;
    noteRect = WindowRect();
    PlaceEdit();
    repaint();
    if (noteRect != was) TellChanged();
}

void CNote::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    const RECT was = noteRect;
    // The window's own place: x() and y() would be those of a frame the window manager
    // reports around it (Weston's shadow).
    const QPoint at = geometry().topLeft();
    noteRect = RectAt(at.x(), at.y(), noteRect.Width(), noteRect.Height());
    if (noteRect != was) TellChanged();
}

bool CNote::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::Close:
            // The platform's close command (Alt+F4) discards the note, after its question;
            // never a bare close.
            e->ignore();
            PostSysCommand(this, SC_CLOSE);
            return true;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate: {
            const bool result = QWidget::event(e);
            OnActivation(e->type() == QEvent::WindowActivate);
            return result;
        }
        default:
            return QWidget::event(e);
    }
}

void CNote::OnActivation(bool active) {
    if (destroyed_) return;
    if (!active && modified == 1 && mainFrame) {
        mainFrame->SaveDesktopState();
        modified = 0;
    }
    if (edit) edit->setFocus();
    update(QRect(23, 2, 71, 11));  // from 5 pixels right of the menu icon, picture 110's size
}

void CNote::OnSysCommand(UINT command) {
    if (mainFrame && mainFrame->NoteDialogOpen() == 1) return;
    if (command == SC_CLOSE) Discard();
}

// --- Title strip, pointer, move and resize ---

QRect CNote::ButtonRect(int button) const {
    const int R = width();
    switch (button) {
        case ButtonDiscard:
            return QRect(QPoint(R - 19, 2), QPoint(R - 6, 14));
        case ButtonNewNote:
            return QRect(QPoint(R - 36, 2), QPoint(R - 22, 14));
        case ButtonAlarm:
            return QRect(QPoint(R - 54, 2), QPoint(R - 41, 14));
        default:
            return QRect();
    }
}

int CNote::ButtonAt(const QPoint& pos) const {
    for (int button : {ButtonDiscard, ButtonNewNote, ButtonAlarm})
        if (ButtonRect(button).contains(pos)) return button;
    return ButtonNone;
}

QRect CNote::TitlePartRect(TitlePart part) const {
    if (folded) return part == TitlePart::Grip ? rect() : QRect();
    switch (part) {
        case TitlePart::MenuIcon:
            return QRect(0, 0, 18, kTitleBottom);
        case TitlePart::Grip:
            // The grip lines, between the menu icon and the alarm button.
            return QRect(QPoint(19, 2), QPoint(std::max(19, width() - 56), 15));
        case TitlePart::Alarm:
            return ButtonRect(ButtonAlarm);
        case TitlePart::NewNote:
            return ButtonRect(ButtonNewNote);
        case TitlePart::Discard:
            return ButtonRect(ButtonDiscard);
    }
    return QRect();
}

void CNote::ClickTitlePart(TitlePart part) {
    if (destroyed_ || IsInputBlocked(this)) return;
    if (mainFrame && mainFrame->AnswerRing(this)) return;
    if (part == TitlePart::Grip) {
        if (folded)
            Unfold();
        else
            Fold();
        return;
    }
    if (folded) return;
    switch (part) {
        case TitlePart::MenuIcon:
            ShowNoteMenu();
            break;
        case TitlePart::Alarm:
            OnAlarmButton();
            break;
        case TitlePart::NewNote:
            PostCommand(this, ID_NOTE_NEW_FROM_BUTTON);
            break;
        case TitlePart::Discard:
            Discard();
            break;
        case TitlePart::Grip:
            break;
    }
}

void CNote::SetHot(int button, ButtonLook look) {
    if (button == hotButton && (button == ButtonNone || look == hotLook_)) return;
    hotButton = button;
    hotLook_ = button == ButtonNone ? ButtonLook::None : look;
    hotRect = button == ButtonNone ? RECT{} : ToRECT(ButtonRect(button));
    // The frames are drawn at once, as the pointer moves.
    repaint(QRect(0, 0, width(), kTitleBottom));
}

bool CNote::IsDoublePress() {
    return lastTitlePress != 0 && GetTickCount() - lastTitlePress <= kDoublePressMs;
}

void CNote::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    e->accept();
    const QPoint pos = e->position().toPoint();
    const QPoint global = e->globalPosition().toPoint();

    if (mainFrame && mainFrame->AnswerRing(this)) return;
    if (folded) {
        if (IsDoublePress()) {
            lastTitlePress = 0;
            Unfold();
        } else {
            lastTitlePress = GetTickCount();
            PendMove(global);
        }
        return;
    }
    const int R = width();
    const int H = height();
    if (pos.y() >= H - kCorner && pos.x() >= R - kCorner) {
        StartDrag(Drag::ResizeRight, global);
    } else if (pos.y() >= H - kCorner && pos.x() <= kCorner) {
        StartDrag(Drag::ResizeLeft, global);
    }
    if (hotButton != ButtonNone) {
        if (!ButtonRect(hotButton).contains(pos)) return;
        // The press follows the pointer and acts on release over the button.
        pressedButton_ = hotButton;
        pressedRect_ = ButtonRect(hotButton);
        SetHot(hotButton, ButtonLook::Pressed);
        return;
    }
    if (pos.y() > kTitleBottom) return;
    if (pos.x() >= 4 && pos.x() <= R) {
        if (IsDoublePress()) {
            lastTitlePress = 0;
            Fold();
            return;
        }
        lastTitlePress = GetTickCount();
        if (pos.x() <= 22)
            ShowMenuAndPassOnTitlePress();
        else
            PendMove(global);
    } else {
        PendMove(global);
    }
}

namespace {

// While a menu is open it takes every press. A left press outside it on the title area of
// a note closes the menu and is remembered, so that it still reaches that note: the second
// press of a double press on the menu icon folds the note.
class TitlePressCatcher : public QObject {
public:
    TitlePressCatcher() { qApp->installEventFilter(this); }
    ~TitlePressCatcher() override { qApp->removeEventFilter(this); }

    QPointer<CNote> note;
    QPoint globalPos;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) ||
            !qobject_cast<QMenu*>(watched))
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        if (mouse->button() != Qt::LeftButton ||
            static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint()))
            return false;
        // Over the menus the pointer is not outside.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(top) && top->isVisible() && top->geometry().contains(global))
                return false;
        auto* target = qobject_cast<CNote*>(QApplication::widgetAt(global));
        if (target && target->mapFromGlobal(global).y() <= kTitleBottom) {
            note = target;
            globalPos = global;
        }
        return false;  // the menu closes as usual
    }
};

}  // namespace

void CNote::ShowMenuAndPassOnTitlePress() {
    TitlePressCatcher catcher;
    ShowNoteMenu();
    if (!catcher.note || catcher.note->IsDestroyed()) return;
    CNote* target = catcher.note;
    const QPoint local = target->mapFromGlobal(catcher.globalPos);
    QMouseEvent press(QEvent::MouseButtonPress, local, catcher.globalPos, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

void CNote::mouseDoubleClickEvent(QMouseEvent* e) {
    // Double presses are told apart by the note's own remembered time.
    mousePressEvent(e);
}

void CNote::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (movePending_) {
        movePending_ = false;
        if (e->buttons() & Qt::LeftButton) {
            // The window manager follows the pointer from here; our own drag, from the press.
            StartDrag(Drag::Move, dragStart_);
            if (drag_ != Drag::None) FollowDrag(e->globalPosition().toPoint());
            return;
        }
    }
    if (drag_ != Drag::None) {
        if (e->buttons() & Qt::LeftButton)
            FollowDrag(e->globalPosition().toPoint());
        else
            drag_ = Drag::None;
        return;
    }
    if (pressedButton_ != ButtonNone) {
        setCursor(Qt::ArrowCursor);
        const bool over = rect().contains(pos) && pressedRect_.contains(pos);
        const int want = over ? pressedButton_ : ButtonNone;
        if (want != hotButton) SetHot(want, ButtonLook::Pressed);
        return;
    }
    if (folded) return;  // a tab keeps whatever pointer shape is current
    const int R = width();
    const int H = height();
    if (pos.y() >= H - kCorner && pos.x() >= R - kCorner)
        setCursor(CursorShapeFor(108));
    else if (pos.y() >= H - kCorner && pos.x() <= kCorner)
        setCursor(CursorShapeFor(109));
    else
        setCursor(Qt::ArrowCursor);
    if (pos.y() < 0 || pos.y() >= kHoverStrip || pos.x() < 0 || pos.x() >= R) {
        SetHot(ButtonNone, ButtonLook::None);
        return;
    }
    const int button = ButtonAt(pos);
    if (button != hotButton) SetHot(button, ButtonLook::Raised);
}

void CNote::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    drag_ = Drag::None;
    movePending_ = false;
    if (pressedButton_ != ButtonNone) OnButtonRelease(e->position().toPoint());
}

void CNote::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    // A pointer that left sideways would otherwise leave its highlight behind.
    if (pressedButton_ == ButtonNone && drag_ == Drag::None) SetHot(ButtonNone, ButtonLook::None);
}

void CNote::OnButtonRelease(const QPoint& pos) {
    const int button =
        rect().contains(pos) && pressedRect_.contains(pos) ? pressedButton_ : ButtonNone;
    pressedButton_ = ButtonNone;
    QPointer<CNote> self(this);
    switch (button) {
        case ButtonDiscard:
            Discard();
            break;
        case ButtonNewNote:
            PostCommand(this, ID_NOTE_NEW_FROM_BUTTON);
            break;
        case ButtonAlarm:
            OnAlarmButton();
            break;
        default:
            hotButton = ButtonNone;
            hotLook_ = ButtonLook::None;
            repaint();
            return;
    }
    // Still over the button: it shows raised again.
    if (!self || destroyed_ || folded) return;
    const QPoint now = mapFromGlobal(QCursor::pos());
    const int under = now.y() >= 0 && now.y() < kHoverStrip ? ButtonAt(now) : ButtonNone;
    hotButton = -2;  // force the repaint
    SetHot(under, ButtonLook::Raised);
}

void CNote::PendMove(const QPoint& globalPos) {
    movePending_ = true;
    dragStart_ = globalPos;
}

void CNote::StartDrag(Drag drag, const QPoint& globalPos) {
    if (mainFrame && mainFrame->NoteDialogOpen() == 1) return;  // no system command acts
    if (QWindow* window = windowHandle()) {
        const bool started =
            drag == Drag::Move
                ? window->startSystemMove()
                : window->startSystemResize(drag == Drag::ResizeLeft
                                                ? Qt::Edges(Qt::BottomEdge | Qt::LeftEdge)
                                                : Qt::Edges(Qt::BottomEdge | Qt::RightEdge));
        if (started) return;
    }
    // The window manager would not: follow the pointer ourselves.
    drag_ = drag;
    dragStart_ = globalPos;
    dragGeometry_ = geometry();
}

void CNote::FollowDrag(const QPoint& globalPos) {
    const QPoint d = globalPos - dragStart_;
    const QRect g = dragGeometry_;
    switch (drag_) {
        case Drag::Move:
            setGeometry(QRect(g.topLeft() + d, g.size()));
            break;
        case Drag::ResizeRight:
            resize(std::max(kMinWidth, g.width() + d.x()),
                   std::max(kMinHeight, g.height() + d.y()));
            break;
        case Drag::ResizeLeft: {
            const int w = std::max(kMinWidth, g.width() - d.x());
            setGeometry(g.x() + g.width() - w, g.y(), w, std::max(kMinHeight, g.height() + d.y()));
            break;
        }
        case Drag::None:
            break;
    }
}

void CNote::keyPressEvent(QKeyEvent* e) {
    const bool ctrlOnly =
        (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
        Qt::ControlModifier;
    if (ctrlOnly && e->key() == Qt::Key_I && !e->isAutoRepeat()) {
        Fold();
        e->accept();
        return;
    }
    if (IsShiftF10(e)) {
        ShowNoteMenuAtCursor();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CNote::contextMenuEvent(QContextMenuEvent* e) {
    // The Menu key; a right click on the title strip does nothing, as it always did.
    if (e->reason() == QContextMenuEvent::Keyboard) ShowNoteMenuAtCursor();
    e->accept();
}

void CNote::wheelEvent(QWheelEvent* e) {
    const int delta = wheel_.Add(e->angleDelta().y());
    if (delta != 0) HandleWheelRoll(delta, edit);
    e->accept();
}

// --- The note's alarm ---

void CNote::OnAlarmButton() {
    if (!mainFrame) return;
    if (alarmState == AlarmRinging) {
        // Answering disables and enables the notes itself.
        mainFrame->AnswerRing(this);
        return;
    }
    NoteHost* frame = mainFrame;
    QPointer<CNote> self(this);
    frame->EnableNotes(false);
    if (alarmState == AlarmNone) {
        frame->SetAlarm(this, this);
    } else if (alarmState == AlarmSet) {
        frame->CancelAlarm(this);
    }
    if (self) update();
    frame->EnableNotes(true);
}

void CNote::SetAlarmState(int state) {
    const int previous = alarmState;
    alarmState = state;
    TellChanged();
    NoteAlarmChanged(this, previous);
    if (state == AlarmRinging && folded) {
        Unfold();
    } else {
        update();
    }
}

bool CNote::IsAlarmDue(std::int64_t now) const {
    return AlarmDue(alarmState, alarmTime, now);
}

bool CNote::ClearAlarm() {
    if (alarmState == AlarmSet) {
        SetAlarmState(AlarmNone);
        if (mainFrame) mainFrame->RemoveAlarmNote(this);
    } else if (alarmState == AlarmRinging) {
        SetAlarmState(AlarmNone);
        if (mainFrame) mainFrame->RemoveRingingNote(this);
    }
    return true;
}

QString CNote::FormatAlarmTime() const {
    return FormatAlarmText(alarmTime);
}

int CNote::CompareAlarm(const CNote& other) const {
    const std::string mine = edit ? CopyText(edit) : std::string();
    const std::string theirs = other.edit ? CopyText(other.edit) : std::string();
    return CompareAlarmKeys(alarmTime, mine, other.alarmTime, theirs);
}
