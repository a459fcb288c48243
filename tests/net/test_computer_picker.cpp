// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTimer>

#include "net/NetDialogs.h"

namespace {

QDialog* OpenPicker() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w);
            d && d->isVisible() && d->windowTitle() == "컴퓨터 선택")
            return d;
    return nullptr;
}

// Acts on the picker once it is up: picks row (or cancels with -1) and reports what
// the list held.
void AnswerPicker(int row, QStringList* shown) {
    QTimer::singleShot(100, [row, shown] {
        QDialog* picker = OpenPicker();
        ASSERT_TRUE(picker);
        auto* list = picker->findChild<QListWidget*>();
        ASSERT_TRUE(list);
        for (int i = 0; i < list->count(); ++i) shown->append(list->item(i)->text());
        if (row < 0) {
            picker->reject();
        } else {
            list->setCurrentRow(row);
            picker->accept();
        }
    });
}

TEST(ComputerPicker, ListsTheBooksComputersOnceInLowerCaseAndGivesTheChosenOne) {
    QStringList shown;
    AnswerPicker(1, &shown);
    const QString chosen = PickComputer(nullptr, {"MyPC", "mypc", "Server-2"});
    // Computers announced on the network may join the list; the book's come first.
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.mid(0, 2), (QStringList{"mypc", "server-2"}));
    EXPECT_EQ(chosen, "server-2");
}

TEST(ComputerPicker, CancelGivesNothing) {
    QStringList shown;
    AnswerPicker(-1, &shown);
    EXPECT_TRUE(PickComputer(nullptr, {"mypc"}).isEmpty());
}

}  // namespace
