#include "note/Note.h"

#include <QDir>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

#include "app/MainFrame.h"
#include "note/Animation.h"
#include "note/NoteColors.h"
#include "note/NoteEdit.h"
#include "platform/ModalLoop.h"
#include "platform/Profile.h"
#include "platform/Window.h"
#include "res/CommandIds.h"

namespace {
constexpr int kMinWidth = 128;
constexpr int kMinHeight = 60;
constexpr int kTabWidth = 40;
constexpr int kTabHeight = 14;
}  // namespace

CNote::CNote(CMainFrame* frame, const RECT& rect, const LogFont& font, std::uint32_t color,
             const NoteBitmaps& bitmaps, int index)
    : textColor(color),
      logFont(font),
      mainFrame(frame),
      noteRect(rect),
      colorIndex(index),
      noteBitmaps_(bitmaps) {
    MapAlarmCommands();
    CreateNoteWindow();
}

CNote::CNote(CMainFrame* frame, const NoteBitmaps& bitmaps)
    : mainFrame(frame), noteBitmaps_(bitmaps) {
    MapAlarmCommands();
}

CNote::~CNote() = default;

void CNote::CreateNoteWindow() {
    if (windowCreated_) return;
    windowCreated_ = true;
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setWindowTitle(QString());
    setMinimumSize(kMinWidth, kMinHeight);
    setGeometry(ToQRect(noteRect));
    SetSkipTaskbar(this);

    workFolder = GetProfileString("ZEL Path", "WORK", QString(), 260);
    if (workFolder.isEmpty()) workFolder = QDir::currentPath();

    edit = new CNoteEdit(this);
    PlaceEdit();
    ApplyFont();
    ApplyColors();
    edit->show();

    if (folded == 1) {
        folded = 0;
        Fold();
    }
    Reveal(true, true);
    if (mainFrame && mainFrame->settings.notesShown == 1) ShowNote();
    raise();
}

void CNote::PlaceEdit() {
    if (!edit) return;
    const QRect client = rect();
    edit->setGeometry(5, 20, client.width() - 10, client.height() - 25);
}

void CNote::ApplyFont() {
    if (edit) edit->setFont(ToQFont(logFont));
}

void CNote::ApplyColors() {
    if (edit) edit->SetColors(FromColorRef(textColor), NoteColor(colorIndex));
}

void CNote::SetColorIndex(int index) {
    colorIndex = index;
    ApplyColors();
    update();
}

void CNote::Reveal(bool animate, bool focus) {
    if (animate) {
        const RECT client = noteRect.Width() > 0 ? RECT{x(), y(), x() + width(), y() + height()}
                                                 : noteRect;
        const int cx = (client.left + client.right) / 2;
        const int cy = (client.top + client.bottom) / 2;
        AnimateRect(RECT{cx, cy, cx, cy}, client, 10, 5);
    }
    if (focus && edit) edit->setFocus();
}

void CNote::AnimateClose() {
    const RECT client = WindowRect();
    const int cx = (client.left + client.right) / 2;
    const int cy = (client.top + client.bottom) / 2;
    AnimateRect(client, RECT{cx, cy, cx, cy}, 10, 5);
}

void CNote::ShowNote() {
    show();
    raise();
}

void CNote::HideNote() { hide(); }

void CNote::BlinkRing() {
    lastRingPicture_ = ringBlink == 1 ? 1 : 0;
    ringBlink = ringBlink == 1 ? 0 : 1;
    if (!folded) repaint(QRect(width() - 53, 3, 13, 12));
}

void CNote::Fold() {
    if (folded) return;
    folded = 1;
    setMinimumSize(0, 0);  // the tab is below the floor of interactive resizing
    setGeometry(noteRect.left, noteRect.top, kTabWidth, kTabHeight);
    update();
}

void CNote::Unfold() {
    if (!folded) return;
    folded = 0;
    setGeometry(noteRect.left, noteRect.top, noteRect.Width(), noteRect.Height());
    setMinimumSize(kMinWidth, kMinHeight);
    PlaceEdit();
    update();
}

void CNote::EnableNote(bool enable) { BlockInput(this, !enable); }

void CNote::DestroyNote() {
    if (destroyed_) return;
    destroyed_ = true;
    hide();
    if (mainFrame) mainFrame->UnregisterNote(this);
    deleteLater();
}

RECT CNote::WindowRect() const { return ToRECT(geometry()); }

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
}

void CNote::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (folded) return;
    noteRect = WindowRect();
    PlaceEdit();
    repaint();
}

void CNote::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    const int w = noteRect.Width();
    const int h = noteRect.Height();
    noteRect = RECT{x(), y(), x() + w, y() + h};
}

bool CNote::event(QEvent* e) {
    if (e->type() == QEvent::Close) {
        // A note ends only through its own discard paths, never by a bare close.
        e->ignore();
        return true;
    }
    return QWidget::event(e);
}

LRESULT CNote::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SOCKET_EVENT) return OnSendSocketEvent(wParam, lParam);
    return CCmdTarget::WindowProc(message, wParam, lParam);
}
