// SPDX-License-Identifier: GPL-3.0-or-later
// Text that comes from peers and from the address file: bytes that do not decode show as
// "?" in notes, notices and lists, and a received text whose lone line breaks grow to
// CR LF keeps as much as fits.

#include <gtest/gtest.h>

#include <QTest>

#include <QListWidget>
#include <QTimer>

#include "NetTestSupport.h"
#include "net/AddressBook.h"
#include "net/NetDialogs.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "res/Strings.h"

using namespace nettest;

namespace {

const std::string kDelim = "v.o.l.k.a.m.i.r.e.s";

TEST(ForeignText, AReceivedTextEntersTheNoteAsTheNoteCanHoldIt) {
    NetFrame net;
    ASSERT_TRUE(net.ok);
    QStringList notices;
    DialogAnswer<CReceivedNoteDlg> answer([&](CReceivedNoteDlg* d) {
        notices << d->GetDlgItemText(1115);
        d->EndDialog(2);
    });
    std::string crlfs;
    for (int i = 0; i < 32767; ++i) crlfs += "\r\n";
    struct Case {
        const char* what;
        std::string text, name, held;
        QString label;
    };
    const Case cases[] = {
        {"an unknown pair at the end", "abc\xA2\xE8", "kim\xA2\xE8", "abc??", "kim\?\?(127.0.0.1)"},
        {"an unknown pair after 4,094 bytes", std::string(4094, 'x') + "\xA2\xE8", "",
         std::string(4094, 'x') + "??", "127.0.0.1"},
        // The whole stream the receiver keeps: 65,516 lone LFs and the delimiter.
        {"lone LFs that grow past the limit", std::string(65516, '\n'), "", crlfs, "127.0.0.1"},
    };
    int received = 0;
    for (const Case& c : cases) {
        const int fd = ConnectLoopback(net.port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, c.text + kDelim + c.name));
        ::close(fd);
        ++received;
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.count == received; }, 10000)) << c.what;
        EXPECT_EQ(CopyText(net.frame->allNotes.last()->Edit()), c.held) << c.what;
        EXPECT_EQ(notices.last(), FormatString1(57372, c.label)) << c.what;
    }
}

TEST(ForeignText, AddressFileLinesEndingInAnUnknownPairShowInTheSendDialog) {
    NetFrame net;
    ASSERT_TRUE(net.ok);
    QFile file(net.frame->network->addressFilePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kim,host\xA2\xE8\r\npark\xA2\xE8\r\n");
    file.close();
    CSendDlg dialog(net.frame->allNotes.first(), *net.frame->network);
    QStringList shown;
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < dialog.recipientList->count(); ++i)
            shown << dialog.recipientList->item(i)->text();
        dialog.EndDialog(2);
    });
    dialog.DoModal();
    EXPECT_EQ(shown, (QStringList{"kim             : host??", "park??          : "}));
}

}  // namespace
