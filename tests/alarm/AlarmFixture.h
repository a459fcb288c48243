// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A main frame with its notes on the offscreen platform, a clock the test sets, a
// recording sound player and message boxes that the test answers. The alarm notice runs
// its own loop, as the real one does, so a test can act while it is open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

#include "app/MainFrame.h"
#include "common/FrameFixture.h"
#include "common/TimeOf.h"
#include "common/WhenShown.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/ModalServices.h"
#include "platform/Sound.h"
#include "res/CommandIds.h"
#include "res/Strings.h"
#include "settings/AlarmTime.h"

namespace alarmtest {

inline std::time_t g_now = 0;
inline std::time_t FakeNow() {
    return g_now;
}

// Questions are answered from a queue (Yes when it is empty); the alarm notice waits in
// a loop of its own until the test closes it or it is answered from outside, unless
// autoCloseNotices is set.
class TestModal : public ModalServices {
public:
    struct Box {
        QEventLoop* loop = nullptr;
        bool closed = false;
    };
    int MessageBox(QWidget* owner, const QString& text, UINT type) override {
        OutsideAnswer none;
        return AnswerableMessageBox(owner, text, type, none);
    }
    // The notice closes when it is answered from outside, as the real one does.
    int AnswerableMessageBox(QWidget*, const QString& text, UINT type,
                             OutsideAnswer& outside) override {
        asked.append(text);
        types.append(type);
        if (text != LoadString(57500)) return answers.isEmpty() ? IDYES : answers.takeFirst();
        ++notices;
        if (autoCloseNotices || outside.Given()) return IDOK;
        QEventLoop loop;
        Box box{&loop};
        open.append(&box);
        outside.SetCloser([&box](int) {
            box.closed = true;
            box.loop->quit();
        });
        const int depth = static_cast<int>(open.size());
        if (onNotice) QTimer::singleShot(0, qApp, [this, depth] { onNotice(depth); });
        loop.exec();
        outside.SetCloser(nullptr);
        open.removeOne(&box);
        return IDOK;
    }
    bool ChooseFileName(QWidget*, const FileChooserRequest&, QString*) override { return false; }
    // Closes the topmost notice not yet closed.
    void CloseTop() {
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if ((*it)->closed) continue;
            (*it)->closed = true;
            (*it)->loop->quit();
            return;
        }
    }
    int OpenNotices() const {
        int n = 0;
        for (const Box* b : open) n += b->closed ? 0 : 1;
        return n;
    }

    QStringList asked;
    QList<UINT> types;
    QList<int> answers;
    int notices = 0;
    bool autoCloseNotices = true;
    std::function<void(int depth)> onNotice;
    QList<Box*> open;
};

class AlarmFixture : public frametest::FrameFixture<TestModal> {
protected:
    void SetUp() override {
        setenv("TZ", "Asia/Seoul", 1);
        tzset();
        g_now = SeoulTime(2006, 3, 15, 10, 0);
        SetAlarmClock(&FakeNow);
        FrameFixture::SetUp();
        if (HasFatalFailure()) return;
        // The test runs the checks itself.
        frame->KillTimer(TIMER_CLOCK);
        ASSERT_FALSE(frame->allNotes.isEmpty());
    }
    void TearDown() override {
        FrameFixture::TearDown();
        SetAlarmClock(nullptr);
    }

    CNote* NewNote(const QString& text = QString()) {
        CNote* note = frame->CreateNote(nullptr, 0);
        note->Edit()->setPlainText(text);
        return note;
    }
    void Arm(CNote* note, std::int32_t time) {
        note->alarmTime = time;
        note->SetAlarmState(AlarmSet);
        frame->alarms.AddAlarmNote(note);
    }
    // A note that rings: armed a minute ago and announced.
    CNote* RingingNote(const QString& text = QString()) {
        CNote* note = NewNote(text);
        Arm(note, static_cast<std::int32_t>(g_now - 60));
        frame->alarms.CheckAlarms();
        EXPECT_EQ(note->alarmState, AlarmRinging);
        return note;
    }
};

using dialogtest::VisibleDialog;
using dialogtest::WhenShown;

}  // namespace alarmtest
