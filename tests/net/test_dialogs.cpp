// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include "NetTestSupport.h"
#include "common/AccessibleNames.h"
#include "net/NetDialogs.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/ModalLoop.h"
#include "platform/Profile.h"
#include "platform/SystemInfo.h"
#include "res/Strings.h"
#include "settings/NoteDialog.h"

using namespace nettest;

TEST(RecipientEditor, AddressChecks) {
    ScriptedModalServices modal;
    SetModalServices(&modal);
    const struct {
        const char* name;
        const char* address;
        int message;  // 0: accepted
    } cases[] = {
        {"kim", "192.168.0.x", 57354}, {"kim", "mypc-2", 0}, {"kim", "3com", 57354},
        {"kim", "192.168.0.5", 0},     {"", "mypc", 57398},  {"kim", "", 57399},
    };
    for (const auto& c : cases) {
        modal.Clear();
        CRecipientDlg dialog(nullptr, 0);
        int result = -1;
        QTimer::singleShot(0, [&] {
            dialog.SetDlgItemText(1088, c.name);
            dialog.SetDlgItemText(1072, c.address);
            dialog.OnCommand(1);
            if (dialog.isVisible()) dialog.EndDialog(2);
        });
        result = dialog.DoModal();
        if (c.message == 0) {
            EXPECT_EQ(result, 1) << c.address;
            EXPECT_EQ(dialog.enteredAddress, c.address);
            EXPECT_TRUE(modal.messages().isEmpty());
        } else {
            EXPECT_EQ(result, 2) << c.address;
            ASSERT_EQ(modal.messages().size(), 1) << c.address;
            EXPECT_EQ(modal.messages()[0].text, LoadString(c.message));
        }
    }
    // Edit mode has its own title; the counter is down while the editor is open.
    CRecipientDlg edit(nullptr, 1);
    int depth = 0;
    QString title;
    QTimer::singleShot(0, [&] {
        title = edit.windowTitle();
        depth = g_modalDepth;
        edit.EndDialog(2);
    });
    edit.DoModal();
    EXPECT_EQ(title, LoadString(57397));
    EXPECT_EQ(depth, -1);
    EXPECT_EQ(g_modalDepth, 0);
    SetModalServices(nullptr);
}

TEST(SendDialog, SendsToTheSelectedLinesAndKeepsOnlyThoseReached) {
    NetFrame net;
    ASSERT_TRUE(net.ok);
    CAddressBook book;
    book.Add("self", "localhost");
    book.Add("nobody", "");
    book.Add("again", "localhost");
    ASSERT_TRUE(book.Save(net.frame->network->addressFilePath));
    CNote* note = net.frame->allNotes.first();
    InsertText(note->Edit(), "hello", -1);
    DialogAnswer<CReceivedNoteDlg> notices([](CReceivedNoteDlg* d) { d->EndDialog(2); });
    CSendDlg dialog(note, *net.frame->network);
    QStringList selectedAfter;
    QTimer::singleShot(0, [&] {
        QListWidget* list = dialog.recipientList;
        for (int i = 0; i < 3; ++i) list->item(i)->setSelected(true);
        dialog.OnCommand(1);
        for (auto* item : list->selectedItems()) selectedAfter << item->text();
        dialog.EndDialog(2);
    });
    dialog.DoModal();
    EXPECT_EQ(selectedAfter,
              (QStringList{"self            : localhost", "again           : localhost"}));
    ASSERT_FALSE(net.modal.messages().isEmpty());
    EXPECT_EQ(net.modal.messages().last().text, "2명에게 쪽지를 보냈습니다.");
    // Both notes arrived at this very program.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.count == 2; }, 5000));
}

TEST(SendDialog, ClosesWhenItsNoteEndsAndLeavesTheOtherNotesUsable) {
    NetFrame net;
    ASSERT_TRUE(net.ok);
    CNote* note = net.frame->allNotes.first();
    CNote* other = net.frame->CreateNote(nullptr, -1);
    QFile::remove(net.frame->network->addressFilePath);
    CSendDlg dialog(note, *net.frame->network);
    bool blockedWhileOpen = false;
    QTimer::singleShot(0, [&] {
        blockedWhileOpen = IsInputBlocked(other);
        note->DestroyNote();
    });
    // Only a dialog that stays open past its note meets this.
    QTimer::singleShot(10000, &dialog, [&] { dialog.EndDialog(IDOK); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(blockedWhileOpen);
    EXPECT_FALSE(IsInputBlocked(other));
    EXPECT_TRUE(QFile::exists(net.frame->network->addressFilePath));  // the book is still written
}

TEST(SendDialog, AScreenReaderFindsEveryControlOfItAndOfTheRecipientEditorNamed) {
    NetFrame net;
    ASSERT_TRUE(net.ok);
    CNote* note = net.frame->allNotes.first();
    QStringList unnamed{"not shown"}, editorUnnamed{"not shown"};
    DialogAnswer<CRecipientDlg> editor([&](CRecipientDlg* d) {
        editorUnnamed = UnnamedTabStops(d);
        d->EndDialog(IDCANCEL);
    });
    CSendDlg dialog(note, *net.frame->network);
    QTimer::singleShot(0, [&] {
        unnamed = UnnamedTabStops(&dialog);
        dialog.OnCommand(1093);  // 추가
        dialog.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(unnamed, QStringList());
    EXPECT_EQ(editorUnnamed, QStringList());
}

TEST(SendDialog, AnAddressFileThatCouldNotBeReadIsNeverSavedOver) {
    NetFrame net;
    ASSERT_TRUE(net.ok);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString path = root.path() + "/duduzoz.uip";
    net.frame->network->addressFilePath = path;
    std::string large;
    while (large.size() <= CAddressBook::kMaxFileBytes) large += "kim,10.0.0.2\r\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(large.data(), static_cast<qint64>(large.size()));
    file.close();
    // Another list that cannot be read either: a folder in its place.
    const QString otherList = root.path() + "/other.uip";
    ASSERT_TRUE(QDir().mkdir(otherList));
    net.modal.QueueFile(otherList);

    DialogAnswer<CRecipientDlg> recipient([](CRecipientDlg* d) {
        d->SetDlgItemText(1088, "lee");
        d->SetDlgItemText(1072, "10.1.1.1");
        d->OnCommand(1);
    });
    CSendDlg dialog(net.frame->allNotes.first(), *net.frame->network);
    int shownAtOpen = -1;
    QStringList shownAfterLoad;
    QTimer::singleShot(0, [&] {
        shownAtOpen = dialog.recipientList->count();
        dialog.OnCommand(1093);  // 추가
        dialog.OnCommand(1089);  // 불러오기
        for (int i = 0; i < dialog.recipientList->count(); ++i)
            shownAfterLoad << dialog.recipientList->item(i)->text();
        dialog.EndDialog(2);
    });
    dialog.DoModal();
    EXPECT_EQ(shownAtOpen, 0);
    // The list that could not be loaded left the shown one as it was.
    EXPECT_EQ(shownAfterLoad, QStringList{"lee             : 10.1.1.1"});
    // Neither the save before the load nor the one at the close went over the file; each
    // said so, and the list that could not be loaded was refused as any unreadable file.
    const QString unreadable = LoadString(57383);
    QStringList told;
    for (const auto& m : net.modal.messages()) told << m.text;
    EXPECT_EQ(told, (QStringList{unreadable + "\n" + path, unreadable, unreadable + "\n" + path}));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().toStdString() == large) << "the address file changed";
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"duduzoz.uip"});
}

TEST(ReceivedNotice, TheSendersAddressAlwaysShowsInFull) {
    // The pure rule, with a label that holds 40 characters.
    auto fits = [](const QString& text) { return text.size() <= 40; };
    const QString tail = QStringLiteral("\"님으로부터 쪽지를 받았습니다.");
    EXPECT_EQ(ReceivedNoticeText("kim", "127.0.0.1", fits), FormatString1(57372, "kim(127.0.0.1)"));
    EXPECT_EQ(ReceivedNoticeText("", "10.0.0.5", fits), FormatString1(57372, "10.0.0.5"));
    const QString cut = ReceivedNoticeText(QString(50, 'k'), "127.0.0.1", fits);
    EXPECT_TRUE(cut.endsWith(QString::fromUtf8("…(127.0.0.1)") + tail)) << cut.toStdString();
    EXPECT_LE(cut.size(), 40);
    EXPECT_TRUE(cut.startsWith("\"kkk"));

    // The real label: a 50-byte name, and 25 Korean characters (50 bytes).
    for (const QString& name : {QString(50, 'W'), QString(25, QChar(0xAE40))}) {
        CReceivedNoteDlg notice;
        notice.SetSender(name, "127.0.0.1");
        QString shown;
        bool fitsLabel = false;
        QTimer::singleShot(0, [&] {
            auto* label = notice.findChildren<QLabel*>().first();
            for (QLabel* l : notice.findChildren<QLabel*>())
                if (l->text().contains("127.0.0.1")) label = l;
            shown = label->text();
            const QRect needed = label->fontMetrics().boundingRect(
                QRect(0, 0, label->contentsRect().width(), 1 << 20), Qt::TextWordWrap, shown);
            fitsLabel = needed.width() <= label->contentsRect().width() &&
                        needed.height() <= label->contentsRect().height();
            notice.EndDialog(2);
        });
        notice.DoModal();
        EXPECT_TRUE(shown.endsWith("(127.0.0.1)" + tail)) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith("\"" + name.left(3))) << shown.toStdString();
        EXPECT_TRUE(fitsLabel) << shown.toStdString();
    }
}

TEST(SendDialog, LoadingStartsInTheHomeFolderWithoutAWorkFolder) {
    NetFrame net;
    ASSERT_TRUE(net.ok);
    QFile::remove(WinIniPath());
    CSendDlg dialog(net.frame->allNotes.first(), *net.frame->network);
    QTimer::singleShot(0, [&] {
        dialog.OnCommand(1089);
        dialog.EndDialog(2);
    });
    dialog.DoModal();
    ASSERT_EQ(net.modal.fileRequests().size(), 1);
    EXPECT_TRUE(net.modal.fileRequests()[0].open);
    EXPECT_EQ(net.modal.fileRequests()[0].initialFolder, HomeFolder());
}
