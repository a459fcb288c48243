// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A main frame with its notes on the offscreen platform, a recording sound player, a
// recording stand-in for the desktop's notifications and modal windows answered by Modal:
// the scripted services, or a test's own kind of them.
// A fixture that does more on SetUp calls this SetUp first and stops on a fatal failure.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "app/MainFrame.h"
#include "common/RecordingNotifications.h"
#include "common/RecordingSounds.h"
#include "platform/DesktopNotifier.h"
#include "platform/ModalServices.h"
#include "platform/Sound.h"

namespace frametest {

template <class Modal = ScriptedModalServices>
class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetSoundPlayer(&sounds);
        SetDesktopNotifier(&notifications);
        SetModalServices(&modal);
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->Create());
    }
    void TearDown() override {
        if (frame) {
            frame->DestroyAllNotes(true);
            frame.reset();
        }
        Settle();
        SetModalServices(nullptr);
        SetDesktopNotifier(nullptr);
        SetSoundPlayer(nullptr);
    }
    // Deletes what waits to be deleted, as the program's event loop would.
    static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    RecordingSounds sounds;
    RecordingNotifications notifications;
    Modal modal;
    std::unique_ptr<CMainFrame> frame;
};

}  // namespace frametest
