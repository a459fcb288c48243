// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A main frame with its notes on the offscreen platform, a recording sound player and
// scripted modal answers, for the note's widget tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <functional>
#include <memory>

#include "app/MainFrame.h"
#include "common/RecordingSounds.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/ModalServices.h"
#include "platform/Sound.h"
#include "platform/SystemInfo.h"

namespace notetest {

// Scripted answers that also let a test look around while a question is up.
class WatchingServices : public ScriptedModalServices {
public:
    int MessageBox(QWidget* owner, const QString& text, UINT type) override {
        if (whileAsked) whileAsked();
        return ScriptedModalServices::MessageBox(owner, text, type);
    }
    std::function<void()> whileAsked;
};

class NoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSoundPlayer(&sounds);
        SetModalServices(&modal);
        CMainFrame::nextColor = 0;
        CNote::lastTitlePress = 0;
        // Each test starts as on a first start, whatever an earlier one saved.
        QFile::remove(DefaultUserFolder() + "duduzoz.dsk");
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->Create());
        networkAtStart = frame->networkReady;
        ASSERT_EQ(frame->allNotes.size(), 1);
        note = frame->allNotes.first();
        const RECT place{100, 100, 340, 310};
        note->setGeometry(ToQRect(place));
        sounds.played.clear();
    }
    void TearDown() override {
        // Tests may pretend the network is off; the listener still has to be shut.
        frame->networkReady = networkAtStart;
        frame->DestroyAllNotes(true);
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetModalServices(nullptr);
        SetSoundPlayer(nullptr);
    }

    int networkAtStart = 0;

    // Mouse input at a client point of widget, with the buttons held afterwards.
    static void Mouse(QWidget* widget, QEvent::Type type, QPoint pos,
                      Qt::MouseButton button = Qt::LeftButton,
                      Qt::MouseButtons held = Qt::NoButton) {
        QMouseEvent e(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, held,
                      Qt::NoModifier);
        QApplication::sendEvent(widget, &e);
    }
    static void Press(QWidget* w, QPoint pos) {
        Mouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    }
    static void Release(QWidget* w, QPoint pos) {
        Mouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
    }
    static void Hover(QWidget* w, QPoint pos) {
        Mouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
    }
    static void Drag(QWidget* w, QPoint pos) {
        Mouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
    }
    static void Click(QWidget* w, QPoint pos) {
        Press(w, pos);
        Release(w, pos);
    }
    static void Settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    RecordingSounds sounds;
    WatchingServices modal;
    std::unique_ptr<CMainFrame> frame;
    CNote* note = nullptr;
};

}  // namespace notetest
