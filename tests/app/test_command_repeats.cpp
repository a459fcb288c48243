// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of the main frame that arrive again and again (from the command socket) while
// the window of the first is still open: each window opens once, and the repeats are
// dropped rather than kept for later.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "app/MainFrame.h"
#include "common/FrameFixture.h"
#include "common/HeldModalServices.h"
#include "platform/ModalLoop.h"
#include "res/CommandIds.h"
#include "res/Strings.h"

namespace {

// Counts the dialogs and menus that open.
class ShownWindows : public QObject {
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show &&
            (qobject_cast<QDialog*>(watched) || qobject_cast<QMenu*>(watched)))
            ++count;
        return false;
    }
};

QMenu* OpenMenu() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) return menu;
    return nullptr;
}

// The person at the desktop: once everything posted before the window opened has been
// handled, closes it, noting how many were open at once (more than one: the innermost
// goes at once).
class Person {
public:
    explicit Person(HeldModalServices& modal) : modal_(modal) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start(10);
    }
    int Open() const { return modal_.Open() + ModalLoopDepth() + (OpenMenu() ? 1 : 0); }
    int mostOpen = 0;

private:
    void Look() {
        if (Open() == 0) return;
        mostOpen = std::max(mostOpen, Open());
        if (!caughtUp_ && Open() == 1) {
            if (!marked_)
                QMetaObject::invokeMethod(
                    &timer_, [this] { caughtUp_ = true; }, Qt::QueuedConnection);
            marked_ = true;
            return;
        }
        if (modal_.Open() > 0)
            modal_.CloseInnermost();
        else if (QMenu* menu = OpenMenu())
            menu->close();
        else if (auto* dialog = qobject_cast<QDialog*>(TopModalWindow()))
            dialog->reject();
        marked_ = caughtUp_ = false;
    }

    HeldModalServices& modal_;
    QTimer timer_;
    bool marked_ = false;
    bool caughtUp_ = false;
};

using CommandRepeats = frametest::FrameFixture<HeldModalServices>;

TEST_F(CommandRepeats, EachWindowOpensOnceHoweverOftenItsCommandComes) {
    const struct {
        UINT command;
        int windows;  // one after another: the bundle's question, then its chooser
    } cases[] = {
        {ID_DISCARD_ALL, 1},  {ID_LOAD_BUNDLE, 2}, {ID_SAVE_BUNDLE, 1},     {ID_SETTINGS, 1},
        {ID_NOTE_MANAGER, 1}, {ID_HELP, 1},        {ID_SHOW_COLOR_MENU, 1}, {ID_SHOW_TRAY_MENU, 1},
    };
    ASSERT_FALSE(frame->allNotes.isEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        modal.asked = 0;
        ShownWindows shown;
        Person person(modal);
        for (int i = 0; i < 50; ++i) PostCommand(frame.get(), c.command);
        bool allHandled = false;
        QMetaObject::invokeMethod(
            qApp, [&] { allHandled = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&] { return allHandled && person.Open() == 0; }, 20000));
        EXPECT_EQ(modal.asked + shown.count, c.windows);
        EXPECT_EQ(person.mostOpen, 1);
        EXPECT_FALSE(frame->allNotes.isEmpty());
    }
}

TEST_F(CommandRepeats, TheExitAskedAgainWhileItsSaveFailureShowsEndsOnce) {
    QTemporaryDir dir;
    QFile notAFolder(dir.filePath("user"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    frame->userFolder = notAFolder.fileName() + "/";
    Person person(modal);
    for (int i = 0; i < 50; ++i) PostCommand(frame.get(), ID_EXIT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->IsWindow(); }, 20000));
    ASSERT_EQ(modal.messages().size(), 1);
    EXPECT_EQ(modal.messages()[0].text, LoadString(57361));
    EXPECT_EQ(person.mostOpen, 1);
}

}  // namespace
