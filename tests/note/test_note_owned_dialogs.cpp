// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes and dialogs whose note goes while they are open: the real Qt boxes (not
// the scripted stand-in), answered by the test from inside their own loops, so that a
// box deleted under its loop shows as a sanitizer report.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "NoteTestSupport.h"
#include "alarm/AlarmListDlg.h"
#include "platform/Dispatch.h"
#include "platform/ModalLoop.h"
#include "res/CommandIds.h"
#include "res/Strings.h"
#include "settings/NoteDialog.h"

namespace {

using notetest::NoteTest;

// Steps taken one after another while modal runs are open: each waits until the
// innermost run's window is what it wants, then acts on it.
class ModalScript {
public:
    using When = std::function<bool(QWidget*)>;
    using Act = std::function<void(QWidget*)>;

    ModalScript() {
        timer_.setInterval(5);
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (steps_.empty() || acting_) return;
            if (clock_.elapsed() > 20000) {
                // A step that never comes must not hold the test inside the runs.
                ADD_FAILURE() << steps_.size() << " steps never came";
                steps_.clear();
                EndAllModalLoops();
                return;
            }
            QWidget* top = TopModalWindow();
            if (!top || !top->isVisible() || !steps_.front().first(top)) return;
            const Act act = steps_.front().second;
            steps_.erase(steps_.begin());
            // Posted: an act that opens a modal run of its own would hold up this timer.
            acting_ = true;
            QTimer::singleShot(0, qApp, [this, act, window = QPointer<QWidget>(top)] {
                acting_ = false;
                if (window) act(window);
            });
        });
        timer_.start();
    }
    void Then(When when, Act act) { steps_.emplace_back(std::move(when), std::move(act)); }
    bool Done() const { return steps_.empty(); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    bool acting_ = false;
    std::vector<std::pair<When, Act>> steps_;
};

ModalScript::When Box(unsigned stringId) {
    return [stringId](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        return box && box->text() == LoadString(stringId);
    };
}

void PressButton(QWidget* window, const char* label) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->text().startsWith(QString::fromUtf8(label))) {  // "예(&Y)" too
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << label;
}

class NoteOwnedDialogs : public NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        SetModalServices(nullptr);  // the real boxes
        note->Edit()->setPlainText(QStringLiteral("keep me"));
        note->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(note));
    }
    // Until every step is taken and every modal run has ended.
    bool Finish(const ModalScript& script) {
        const bool done =
            QTest::qWaitFor([&] { return script.Done() && ModalLoopDepth() == 0; }, 30000);
        ResumeModalLoops();
        return done;
    }
    void ExpectNoOpenWindows() {
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QDialog*>(w) && w->isVisible())
                << w->windowTitle().toStdString();
        EXPECT_EQ(g_modalDepth, 0);
        EXPECT_EQ(frame->noteDialogOpen, 0);
    }
};

TEST_F(NoteOwnedDialogs, DiscardingAllUnderTheTooLongMessageOfANote) {
    QApplication::clipboard()->setText(QString(70000, u'x'));
    ModalScript script;
    script.Then(Box(57377), [&](QWidget*) { PostCommand(frame.get(), ID_DISCARD_ALL); });
    script.Then(Box(57363), [](QWidget* box) { PressButton(box, "예"); });
    note->Edit()->paste();
    ASSERT_TRUE(Finish(script));
    Settle();
    EXPECT_TRUE(frame->allNotes.isEmpty());
    ExpectNoOpenWindows();
}

TEST_F(NoteOwnedDialogs, TheAlarmListDiscardsTheNoteWhoseDiscardQuestionIsOpen) {
    note->alarmTime = static_cast<std::int32_t>(std::time(nullptr) + 3600);
    note->SetAlarmState(AlarmSet);
    frame->alarms.AddAlarmNote(note);
    QPointer<CNote> guarded(note);

    ModalScript script;
    // The note's own question, then F1 in it opens the alarm list.
    script.Then(Box(57380), [](QWidget* box) { QTest::keyClick(box, Qt::Key_F1); });
    script.Then([](QWidget* w) { return qobject_cast<CAlarmListDlg*>(w) != nullptr; },
                [](QWidget* w) {
                    auto* list = static_cast<CAlarmListDlg*>(w);
                    list->SelectLine(0);
                    qobject_cast<QAbstractButton*>(list->GetDlgItem(1062))->click();
                });
    script.Then(Box(57380), [](QWidget* box) { PressButton(box, "예"); });
    script.Then([](QWidget* w) { return qobject_cast<CAlarmListDlg*>(w) != nullptr; },
                [](QWidget* w) { static_cast<CAlarmListDlg*>(w)->EndDialog(2); });
    bool kept = true;
    QTimer::singleShot(0, note, [&] { kept = note->Discard(); });
    ASSERT_TRUE(Finish(script));
    Settle();
    EXPECT_FALSE(kept);  // the first question ended as No: its note had gone
    EXPECT_TRUE(guarded.isNull());
    EXPECT_TRUE(frame->allNotes.isEmpty());
    EXPECT_TRUE(frame->alarms.alarmNotes.isEmpty());
    ExpectNoOpenWindows();
}

TEST_F(NoteOwnedDialogs, DiscardAllFromOutsideWhileAClosingNoteAsks) {
    CNote* other = frame->CreateNote(nullptr, -1);
    ModalScript script;
    script.Then(Box(57379), [&](QWidget*) { PostCommand(frame.get(), ID_DISCARD_ALL); });
    script.Then(Box(57363), [](QWidget* box) { PressButton(box, "예"); });
    note->close();  // Alt+F4
    ASSERT_TRUE(Finish(script));
    Settle();
    EXPECT_TRUE(frame->allNotes.isEmpty());
    ExpectNoOpenWindows();
    // The program goes on: a new note takes input.
    CNote* fresh = frame->CreateNote(nullptr, -1);
    EXPECT_FALSE(IsInputBlocked(fresh));
    (void)other;
}

}  // namespace
