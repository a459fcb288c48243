// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/MessageBox.h"
#include "platform/ModalLoop.h"
#include "platform/ModalServices.h"
#include "res/Strings.h"

namespace {

TEST(ModalServices, FilterTextBecomesQtFilters) {
    const struct {
        const char* filter;
        QStringList expected;
    } table[] = {
        {"쪽지 꾸러미 파일 (*.dsk)|*.dsk||", {"쪽지 꾸러미 파일 (*.dsk)"}},
        {"텍스트 파일 (*.txt)|*.txt|모든 파일 (*.*)|*.*||",
         {"텍스트 파일 (*.txt)", "모든 파일 (*.*)"}},
        {"Pictures|*.bmp;*.png||", {"Pictures (*.bmp *.png)"}},
        {"Old (*.a)|*.b||", {"Old (*.a) (*.b)"}},
        {"", {}},
        {"||", {}},
    };
    for (const auto& row : table)
        EXPECT_EQ(ConvertFileFilter(QString::fromUtf8(row.filter)), row.expected) << row.filter;
}

TEST(ModalServices, DefaultExtensionOnlyForNamesWithoutOne) {
    const struct {
        const char* path;
        const char* ext;
        const char* expected;
    } table[] = {
        {"/w/a", "dsk", "/w/a.dsk"},
        {"/w/a", "DSK", "/w/a.dsk"},
        {"/w/a.txt", "dsk", "/w/a.txt"},
        {"/w/A.DSK", "dsk", "/w/A.DSK"},
        {"/w.d/a", "dsk", "/w.d/a.dsk"},  // the dot is in the folder
        {"/w/.hidden", "dsk", "/w/.hidden.dsk"},
        {"/w/a.", "dsk", "/w/a.dsk"},
        {"/w/a", "", "/w/a"},
        {"a", "uip", "a.uip"},
    };
    for (const auto& row : table)
        EXPECT_EQ(AddDefaultExtension(row.path, row.ext), row.expected) << row.path;
}

TEST(ModalServices, ScriptedServicesAnswerFromTheQueueAndRecord) {
    ScriptedModalServices scripted;
    SetModalServices(&scripted);
    scripted.QueueAnswer(IDNO);
    EXPECT_EQ(AfxMessageBox(57363, MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(AfxMessageBox(57360, MB_OK, QStringLiteral("a.dsk")), IDOK);
    EXPECT_EQ(MessageBoxText(QStringLiteral("x"), MB_YESNOCANCEL), IDYES);  // queue empty
    ASSERT_EQ(scripted.messages().size(), 3);
    EXPECT_EQ(scripted.messages()[0].text, LoadString(57363));
    EXPECT_EQ(scripted.messages()[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(scripted.messages()[1].text, FormatString1(57360, QStringLiteral("a.dsk")));
    EXPECT_TRUE(scripted.messages()[1].text.contains(QStringLiteral("\"a.dsk\"")));

    FileChooserRequest save{false, LoadString(57364), QStringLiteral("dsk"), {}, {}, {}};
    scripted.QueueFile(QStringLiteral("/w/bundle"));
    scripted.QueueFile(QString());
    QString path;
    EXPECT_TRUE(Modal().ChooseFileName(nullptr, save, &path));
    EXPECT_EQ(path, QStringLiteral("/w/bundle.dsk"));
    EXPECT_FALSE(Modal().ChooseFileName(nullptr, save, &path));  // queued cancel
    EXPECT_FALSE(Modal().ChooseFileName(nullptr, save, &path));  // nothing queued
    EXPECT_EQ(scripted.fileRequests().size(), 3);
    scripted.Clear();
    EXPECT_TRUE(scripted.messages().isEmpty());
    SetModalServices(nullptr);
    EXPECT_NE(&Modal(), static_cast<ModalServices*>(&scripted));
}

template <class T>
T* VisibleTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
}

// Runs action on the first visible top-level T once the run has shown it.
template <class T>
void WhenShown(std::function<void(T*)> action) {
    QTimer::singleShot(0, qApp, [action] {
        if (T* t = VisibleTopLevel<T>()) action(t);
    });
}

QPushButton* ButtonLabelled(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return qobject_cast<QPushButton*>(b);
    return nullptr;
}

TEST(ModalServices, QtMessageBoxIsAnsweredThroughItsButtons) {
    QStringList labels;
    QString title, defaultLabel;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        icon = box->icon();
        format = box->textFormat();
        for (QAbstractButton* b : box->buttons()) labels << b->text();
        defaultLabel = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::mouseClick(ButtonLabelled(box, QStringLiteral("아니요(&N)")), Qt::LeftButton);
    });
    EXPECT_EQ(
        Modal().MessageBox(nullptr, QStringLiteral("<b>x</b>"), MB_YESNOCANCEL | MB_ICONQUESTION),
        IDNO);
    EXPECT_EQ(title, QStringLiteral("솔마루 쪽지"));
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(format, Qt::PlainText);
    labels.sort();
    QStringList expected{"예(&Y)", "아니요(&N)", "취소"};
    expected.sort();
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(defaultLabel, QStringLiteral("예(&Y)"));
}

TEST(ModalServices, AnOpenBoxAnsweredFromOutsideClosesWithThatAnswer) {
    OutsideAnswer outside;
    bool shown = false;
    WhenShown<QMessageBox>([&](QMessageBox*) {
        shown = true;
        outside.Give(IDCANCEL);
        outside.Give(IDOK);  // only the first answer counts
    });
    EXPECT_EQ(Modal().AnswerableMessageBox(nullptr, QStringLiteral("x"), MB_OKCANCEL, outside),
              IDCANCEL);
    EXPECT_TRUE(shown);
    EXPECT_EQ(VisibleTopLevel<QMessageBox>(), nullptr);

    // Answered before it opens, it does not open.
    OutsideAnswer early;
    early.Give(IDOK);
    shown = false;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        shown = true;
        box->reject();
    });
    EXPECT_EQ(Modal().AnswerableMessageBox(nullptr, QStringLiteral("x"), MB_OKCANCEL, early), IDOK);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);

    // Answered by the user, an answer from outside afterwards reaches nothing.
    OutsideAnswer late;
    WhenShown<QMessageBox>(
        [&](QMessageBox* box) { QTest::mouseClick(ButtonLabelled(box, "확인"), Qt::LeftButton); });
    EXPECT_EQ(Modal().AnswerableMessageBox(nullptr, QStringLiteral("x"), MB_OKCANCEL, late), IDOK);
    late.Give(IDCANCEL);
}

TEST(ModalServices, QuestionsAnswerTheYAndNKeys) {
    const struct {
        UINT type;
        Qt::Key key;
        int answer;
    } table[] = {
        {MB_YESNO, Qt::Key_Y, IDYES},
        {MB_YESNO, Qt::Key_N, IDNO},
        {MB_YESNOCANCEL, Qt::Key_N, IDNO},
        {MB_YESNOCANCEL, Qt::Key_Y, IDYES},
        {MB_YESNOCANCEL, Qt::Key_Escape, IDCANCEL},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.key);
        WhenShown<QMessageBox>([&](QMessageBox* box) { QTest::keyClick(box, row.key); });
        // The key's button clicks itself with a short animation; a script of the run's end
        // keeps the test from waiting on a box that stayed open.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, qApp, [] {
            if (auto* box = VisibleTopLevel<QMessageBox>()) box->done(0);
        });
        guard.start(3000);
        EXPECT_EQ(Modal().MessageBox(nullptr, QStringLiteral("?"), row.type | MB_ICONQUESTION),
                  row.answer);
    }
}

TEST(ModalServices, DialogsHaveNoMinimiseOrMaximiseButton) {
    QList<Qt::WindowFlags> seen;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        seen << box->windowFlags();
        box->done(0);
    });
    Modal().MessageBox(nullptr, QStringLiteral("?"), MB_OK);
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        seen << dialog->windowFlags();
        dialog->reject();
    });
    QString path;
    Modal().ChooseFileName(nullptr, FileChooserRequest{}, &path);
    WhenShown<QDialog>([&](QDialog* dialog) {
        seen << dialog->windowFlags();
        dialog->reject();
    });
    LogFont font;
    std::uint32_t color = 0;
    Modal().ChooseFont(nullptr, &font, &color);
    ASSERT_EQ(seen.size(), 3);
    for (Qt::WindowFlags flags : seen) {
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    }
}

TEST(ModalServices, EscapeAnswersAsThePlatformDoes) {
    const struct {
        UINT type;
        QMessageBox::Icon icon;
        int answer;  // 0: Escape does nothing, 예 is clicked after it
    } table[] = {
        {MB_OK | MB_ICONSTOP, QMessageBox::Critical, IDOK},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, QMessageBox::Warning, IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONQUESTION, QMessageBox::Question, IDCANCEL},
        {MB_YESNO | MB_ICONINFORMATION, QMessageBox::Information, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.type);
        bool stillOpen = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            icon = box->icon();
            QTest::keyClick(box, Qt::Key_Escape);
            stillOpen = box->isVisible();
            if (stillOpen) {
                box->close();  // the close button does nothing either
                stillOpen = box->isVisible();
                QTest::mouseClick(ButtonLabelled(box, QStringLiteral("예(&Y)")), Qt::LeftButton);
            }
        });
        const int answer = Modal().MessageBox(nullptr, QStringLiteral("?"), row.type);
        EXPECT_EQ(icon, row.icon);
        EXPECT_EQ(answer, row.answer ? row.answer : IDYES);
        EXPECT_EQ(stillOpen, row.answer == 0);
    }
}

TEST(ModalServices, SaveChooserAddsTheExtensionToATypedName) {
    QTemporaryDir dir;
    QStringList filters;
    QString shownFolder;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        shownFolder = dialog->directory().absolutePath();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("bundle"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    FileChooserRequest request{
        false,      LoadString(57364),      QStringLiteral("dsk"), LoadString(57365),
        dir.path(), QStringLiteral("*.dsk")};
    QString path;
    ASSERT_TRUE(Modal().ChooseFileName(nullptr, request, &path));
    EXPECT_EQ(path, dir.filePath(QStringLiteral("bundle.dsk")));
    EXPECT_EQ(filters, ConvertFileFilter(LoadString(57364)));
    EXPECT_EQ(shownFolder, QDir(dir.path()).absolutePath());
}

TEST(ModalServices, OpenChooserListsPatternsOfEitherCase) {
    QTemporaryDir dir;
    for (const char* name : {"x.DSK", "y.dsk", "z.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList listed;
    bool cancelled = false;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        ASSERT_NE(view, nullptr);
        QAbstractItemModel* model = view->model();
        // The folder is read in the background.
        (void)QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) >= 2; });
        QTest::qWait(50);
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
            listed << model->index(row, 0, view->rootIndex()).data().toString();
        dialog->reject();
        cancelled = true;
    });
    FileChooserRequest request{
        true, LoadString(57364), QStringLiteral("dsk"), LoadString(57367), dir.path(), {}};
    QString path = QStringLiteral("unchanged");
    EXPECT_FALSE(Modal().ChooseFileName(nullptr, request, &path));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(path, QStringLiteral("unchanged"));
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"x.DSK", "y.dsk"}));
}

TEST(ModalServices, WhatWasOpenedForAWindowEndsWithItAsNoOrCancel) {
    const struct {
        const char* what;
        std::function<int(QWidget* owner)> open;
        int expected;
    } table[] = {
        {"question",
         [](QWidget* o) { return Modal().MessageBox(o, QStringLiteral("?"), MB_YESNO); }, IDNO},
        {"question with cancel",
         [](QWidget* o) { return Modal().MessageBox(o, QStringLiteral("?"), MB_YESNOCANCEL); },
         IDCANCEL},
        {"file chooser",
         [](QWidget* o) {
             FileChooserRequest request{true, LoadString(57364), QStringLiteral("dsk"),
                                        {},   QDir::tempPath(),  {}};
             QString path;
             return Modal().ChooseFileName(o, request, &path) ? 1 : 0;
         },
         0},
        {"font dialog",
         [](QWidget* o) {
             LogFont font;
             std::uint32_t color = 0;
             return Modal().ChooseFont(o, &font, &color) ? 1 : 0;
         },
         0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        auto* owner = new QWidget;
        owner->show();
        bool shown = false;
        QTimer::singleShot(0, qApp, [&] {
            shown = TopModalWindow() != nullptr && TopModalWindow()->isVisible();
            delete owner;
        });
        EXPECT_EQ(row.open(owner), row.expected);
        EXPECT_TRUE(shown);
        EXPECT_EQ(ModalLoopDepth(), 0);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QDialog*>(w) && w->isVisible())
                << w->windowTitle().toStdString();
    }
}

}  // namespace
