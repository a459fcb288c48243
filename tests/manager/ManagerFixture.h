// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A main frame with its notes on the offscreen platform, message boxes answered from a
// script and a recording sound player, and the note manager over its notes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/MainFrame.h"
#include "common/FrameFixture.h"
#include "manager/ManagerEdit.h"
#include "manager/ManagerRules.h"
#include "manager/ManagerToolBar.h"
#include "manager/NoteListBox.h"
#include "manager/NoteManagerDlg.h"
#include "manager/NoteManagerState.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/Cp949.h"
#include "platform/Menu.h"
#include "platform/ModalLoop.h"
#include "platform/ModalServices.h"
#include "platform/Sound.h"
#include "res/CommandIds.h"

namespace managertest {

class ManagerFixture : public frametest::FrameFixture<> {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        if (HasFatalFailure()) return;
        frame->KillTimer(TIMER_CLOCK);
        QFile::remove(PositionFile());
        RemoveAllNotes();
    }
    void TearDown() override {
        dialog.reset();
        FrameFixture::TearDown();
    }

    QString PositionFile() const { return frame->userFolder + "ZUVEVEVE.INI"; }
    void RemoveAllNotes() {
        frame->DestroyAllNotes(true);
        Settle();
    }
    CNote* NewNote(const QString& text = QString()) {
        CNote* note = frame->CreateNote(nullptr, 0);
        note->Edit()->setPlainText(text);
        return note;
    }
    // The manager over the main frame's notes, shown but not in a modal run.
    CNoteManagerDlg& Open() {
        dialog = std::make_unique<CNoteManagerDlg>(*frame->noteManager);
        dialog->show();
        QApplication::processEvents();
        return *dialog;
    }
    // Runs the main frame's opening of the manager; during calls with the open manager,
    // which it must close.
    void RunManager(const std::function<void(CNoteManagerDlg&)>& during) {
        QTimer::singleShot(0, qApp, [this, during] {
            ASSERT_TRUE(frame->noteManager && frame->noteManager->dialog);
            during(*frame->noteManager->dialog);
        });
        frame->noteManager->OpenNoteManager();
    }
    void Command(unsigned id) { dialog->OnCommand(id); }
    QString TextOf(const CNote* note) const { return note->Edit()->toPlainText(); }

    std::unique_ptr<CNoteManagerDlg> dialog;
};

}  // namespace managertest
