// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include "note/Note.h"

namespace {

// An application icon of two sizes for the time of a test.
class NoteWindowBatch : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = QApplication::windowIcon();
        for (int size : {16, 32}) {
            QPixmap picture(size, size);
            picture.fill(Qt::darkYellow);
            icon_.addPixmap(picture);
        }
        QApplication::setWindowIcon(icon_);
    }
    void TearDown() override { QApplication::setWindowIcon(previous_); }

    bool ApplicationIconKept() const {
        return QApplication::windowIcon().cacheKey() == icon_.cacheKey();
    }

    QIcon icon_;

private:
    QIcon previous_;
};

TEST_F(NoteWindowBatch, PutsTheApplicationIconAsideWhileItLivesAndBringsItBack) {
    {
        const CNote::WindowBatch batch;
        EXPECT_TRUE(QApplication::windowIcon().isNull());
    }
    EXPECT_TRUE(ApplicationIconKept());
}

TEST_F(NoteWindowBatch, LeavesTheApplicationIconWhileAWindowMadeEarlierWearsIt) {
    QWidget window;
    window.winId();  // made, wearing the application icon
    {
        const CNote::WindowBatch batch;
        EXPECT_TRUE(ApplicationIconKept());
    }
    EXPECT_TRUE(ApplicationIconKept());
    // With an icon of its own it is no longer in the way.
    window.setWindowIcon(QIcon(QPixmap(16, 16)));
    {
        const CNote::WindowBatch batch;
        EXPECT_TRUE(QApplication::windowIcon().isNull());
    }
    EXPECT_TRUE(ApplicationIconKept());
}

}  // namespace
