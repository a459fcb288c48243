#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>

#include "note/NotePainter.h"
#include "platform/Dispatch.h"
#include "platform/LogFont.h"
#include "platform/Rect.h"

class CMainFrame;
class CNoteEdit;
class QImage;

// The six pictures every note borrows from the main frame, in the order
// 110, 337, 172, 338, 112, 336.
using NoteBitmaps = std::array<const QImage*, 6>;

// One sticky note: a borderless top-level window without task-bar entry, a title strip
// 18 pixels high and a body in the note's colour holding the edit control.
class CNote : public QWidget, public CCmdTarget {
    Q_OBJECT
public:
    // A new note; its window exists when the constructor returns.
    CNote(CMainFrame* mainFrame, const RECT& rect, const LogFont& logFont,
          std::uint32_t textColor, const NoteBitmaps& noteBitmaps, int colorIndex);
    // A note to be filled by the state-file reader, which then calls CreateNoteWindow.
    CNote(CMainFrame* mainFrame, const NoteBitmaps& noteBitmaps);
    ~CNote() override;

    void CreateNoteWindow();
    void Reveal(bool animate, bool focus);
    void AnimateClose();
    void ShowNote();
    void HideNote();
    void BlinkRing();

    // Folding to the 40 x 14 tab and back; noteRect keeps the unfolded size.
    void Fold();
    void Unfold();
    bool IsFolded() const { return folded != 0; }

    // Input on or off without changing the note's look or focus.
    void EnableNote(bool enable);
    // Ends the note: the window goes away, the registry forgets the note, and the
    // object is deleted once control is back in the event loop.
    void DestroyNote();
    bool IsDestroyed() const { return destroyed_; }

    // The window's rectangle on the screen (the tab while folded).
    RECT WindowRect() const;
    void SetColorIndex(int index);
    CNoteEdit* Edit() const { return edit; }

    // Fields kept under the names the rest of the program uses.
    std::uint32_t textColor = 0;
    LogFont logFont;
    int folded = 0;
    int modified = 0;
    CMainFrame* mainFrame = nullptr;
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

    enum { ButtonNone = -1, ButtonDiscard = 0, ButtonNewNote = 1, ButtonAlarm = 2 };

    // --- Alarm (declarations of the alarm subsystem; defined in src/alarm/) ---
    // The note's alarm commands (32791, 32792) in its command table.
    void MapAlarmCommands();
    // The alarm button of the title strip.
    void OnAlarmButton();
    // A press in a ringing note answers the ring; true when it did (the press is used up).
    bool AnswerRing();

    // --- Network (declarations of the network subsystem; defined in src/net/) ---
    // Command 32796 and Ctrl+S: sends the note; nothing while the network is not ready.
    void OnNetworkSend();
    // Socket events of the note's outgoing connection (message 1025).
    LRESULT OnSendSocketEvent(WPARAM wParam, LPARAM lParam);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    bool event(QEvent* e) override;

private:
    void PlaceEdit();
    void ApplyFont();
    void ApplyColors();

    NoteBitmaps noteBitmaps_{};
    bool windowCreated_ = false;
    bool destroyed_ = false;
    int lastRingPicture_ = -1;  // what the last ring tick showed: 1 for 182, 0 for 183
};
