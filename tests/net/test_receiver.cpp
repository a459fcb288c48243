#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <thread>

#include "NetTestSupport.h"
#include "net/AddressBook.h"
#include "net/NetDialogs.h"
#include "note/Animation.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/Cp949.h"
#include "res/Strings.h"

using namespace nettest;

namespace {

const std::string kDelim = "v.o.l.k.a.m.i.r.e.s";

class Receiving : public ::testing::Test {
protected:
    void Start(int idleMs = 30000) {
        net = std::make_unique<NetFrame>(idleMs);
        ASSERT_TRUE(net->ok);
        baseNotes = static_cast<int>(net->frame->allNotes.size());
    }
    void TearDown() override { net.reset(); }

    // Sends raw pieces on one connection, pausing between them, then closes.
    void SendPieces(const std::vector<std::string>& pieces, int pauseMs = 30) {
        const int fd = ConnectLoopback(net->port);
        ASSERT_GE(fd, 0);
        for (const std::string& p : pieces) {
            ASSERT_TRUE(SendAll(fd, p));
            QTest::qWait(pauseMs);
        }
        ::close(fd);
    }
    int NewNotes() const { return static_cast<int>(net->frame->allNotes.size()) - baseNotes; }
    std::string LastText() const { return CopyText(net->frame->allNotes.last()->Edit()); }
    int Count(unsigned id, const QString& arg = QString()) const {
        int n = 0;
        for (const auto& m : net->modal.messages()) n += m.text == FormatString1(id, arg);
        return n;
    }

    std::unique_ptr<NetFrame> net;
    int baseNotes = 0;
};

TEST_F(Receiving, ANoteArrivesWithItsNoticeNamingTheSender) {
    Start();
    QStringList notices;
    DialogAnswer<CReceivedNoteDlg> answer([&](CReceivedNoteDlg* d) {
        notices << d->GetDlgItemText(1115);
        d->EndDialog(2);
    });
    // The delimiter split across two reads, the name in the same read as its end.
    const std::string text = ToCp949(QString::fromUtf8("안녕\n<b>x</b>"), true);
    SendPieces({text + "v.o.l.k", ".a.m.i.r.e.skim"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.count == 1; }, 5000));
    EXPECT_EQ(NewNotes(), 1);
    EXPECT_EQ(LastText(), text);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], FormatString1(57372, "kim(127.0.0.1)"));
    // Two notes one after the other: two notes, two notices.
    SendPieces({"one" + kDelim + "a"});
    SendPieces({"two" + kDelim + "b"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.count == 3; }, 5000));
    EXPECT_EQ(NewNotes(), 3);
    EXPECT_EQ(net->frame->network->receiver->OpenCount(), 0);
}

TEST_F(Receiving, LabelRules) {
    Start();
    CAddressBook book;
    book.Add("park", "127.0.0.1");
    ASSERT_TRUE(book.Save(net->frame->addressFilePath));
    net->frame->ReloadAddressLookup();
    QStringList notices;
    DialogAnswer<CReceivedNoteDlg> answer([&](CReceivedNoteDlg* d) {
        notices << d->GetDlgItemText(1115);
        d->EndDialog(2);
    });
    SendPieces({"x" + kDelim + "kim"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.count == 1; }, 5000));
    EXPECT_EQ(notices[0], FormatString1(57372, "park(127.0.0.1)"));
    // Without a book entry and without a name: the bare address, and registering starts
    // with an empty name.
    QFile::remove(net->frame->addressFilePath);
    net->frame->ReloadAddressLookup();
    QString proposedName = "unset";
    DialogAnswer<CRecipientDlg> recipient([&](CRecipientDlg* d) {
        proposedName = d->GetDlgItemText(1088);
        d->EndDialog(2);
    });
    answer.SetAction([&](CReceivedNoteDlg* d) {
        notices << d->GetDlgItemText(1115);
        d->EndDialog(1);
    });
    SendPieces({"y" + kDelim});
    ASSERT_TRUE(QTest::qWaitFor([&] { return recipient.count == 1; }, 5000));
    EXPECT_EQ(notices.last(), FormatString1(57372, "127.0.0.1"));
    EXPECT_EQ(proposedName, "");
}

TEST_F(Receiving, RegisteringAKnownAddressIsRefusedAndTheFileStaysAsItWas) {
    Start();
    CAddressBook book;
    book.Add("park", "127.0.0.1");
    ASSERT_TRUE(book.Save(net->frame->addressFilePath));
    net->frame->ReloadAddressLookup();
    QFile f(net->frame->addressFilePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    DialogAnswer<CReceivedNoteDlg> answer([](CReceivedNoteDlg* d) { d->EndDialog(1); });
    DialogAnswer<CRecipientDlg> recipient([](CRecipientDlg* d) {
        d->SetDlgItemText(1088, "lee");
        d->SetDlgItemText(1072, "127.0.0.1");
        d->OnCommand(1);
    });
    SendPieces({"z" + kDelim + "lee"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return net->modal.messages().size() == 1; }, 5000));
    EXPECT_EQ(net->modal.messages()[0].text, LoadString(57504) + "\npark(127.0.0.1)");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();
    // A new address is appended to the file.
    recipient.SetAction([](CRecipientDlg* d) {
        d->SetDlgItemText(1088, "lee");
        d->SetDlgItemText(1072, "10.1.1.1");
        d->OnCommand(1);
    });
    SendPieces({"w" + kDelim + "lee"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return net->frame->addressLookup.count("lee") == 1; }, 5000));
    EXPECT_EQ(net->frame->addressLookup["lee"], "10.1.1.1");
}

TEST_F(Receiving, BrokenPeersEndAsFailedReadsAndTheNextSenderGetsThrough) {
    Start(400);
    DialogAnswer<CReceivedNoteDlg> answer([](CReceivedNoteDlg* d) { d->EndDialog(2); });
    const QString failed = FormatString1(57373, "127.0.0.1");
    auto failures = [&] {
        int n = 0;
        for (const auto& m : net->modal.messages()) n += m.text == failed;
        return n;
    };
    // Closing before the delimiter.
    SendPieces({"half a note"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures() == 1; }, 5000));
    // 70,000 bytes without a delimiter.
    {
        const int fd = ConnectLoopback(net->port);
        ASSERT_GE(fd, 0);
        SendAll(fd, std::string(70000, 'q'));
        ASSERT_TRUE(QTest::qWaitFor([&] { return failures() == 2; }, 5000));
        ::close(fd);
    }
    // An idle peer is dropped after the idle limit.
    const int idle = ConnectLoopback(net->port);
    ASSERT_GE(idle, 0);
    SendAll(idle, "slow");
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures() == 3; }, 5000));
    // The listener is armed again: the next sender gets through.
    SendPieces({"fine" + kDelim + "kim"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.count == 1; }, 5000));
    EXPECT_EQ(NewNotes(), 1);
    EXPECT_EQ(LastText(), "fine");
    ::close(idle);
    EXPECT_EQ(net->frame->network->receiver->OpenCount(), 0);
}

TEST_F(Receiving, AFailedBufferLeavesNothingOpenAndTheListenerArmed) {
    Start();
    DialogAnswer<CReceivedNoteDlg> answer([](CReceivedNoteDlg* d) { d->EndDialog(2); });
    const int open = OpenSocketCount();
    net->frame->network->failNextBuffer = true;
    SendPieces({"lost" + kDelim});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count(57371) == 1; }, 5000));
    EXPECT_EQ(OpenSocketCount(), open);
    SendPieces({"kept" + kDelim});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.count == 1; }, 5000));
    EXPECT_EQ(LastText(), "kept");
}

TEST_F(Receiving, ABurstOfTwoHundredSendersGivesTwoHundredNotes) {
    Start();
    // Two hundred opening animations would only make the test slow.
    const int armed = animationDelay;
    animationDelay = -1;
    // Notices are left open as they come, so they nest up to the limit and the rest wait.
    QList<QPointer<CReceivedNoteDlg>> open;
    int maxOpen = 0;
    auto visible = [&] {
        int n = 0;
        for (auto& p : open) n += p && p->isVisible();
        return n;
    };
    auto closeAll = [&] {
        for (auto& p : open)
            if (p && p->isVisible()) p->EndDialog(2);
    };
    DialogAnswer<CReceivedNoteDlg> answer([&](CReceivedNoteDlg* d) {
        open << d;
        maxOpen = std::max(maxOpen, visible());
        if (visible() >= NoteReceiver::kMaxNoticeDepth) closeAll();
    });
    // Senders back to back from three threads of their own. Each waits until the program
    // has closed its connection before the next one, so no more than the listen backlog
    // of 3 wait at once: the kernel then drops no handshake and the test does not wait out
    // TCP retries.
    std::atomic<int> sent{0};
    std::vector<std::thread> senders;
    constexpr int kThreads = 3;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = t; i < 200; i += kThreads) {
                const int fd = ConnectLoopback(net->port);
                if (fd < 0) continue;
                if (SendAll(fd, "note " + std::to_string(i) + kDelim + "b")) ++sent;
                const timeval limit{30, 0};
                setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
                char byte;
                while (::recv(fd, &byte, 1, 0) > 0) {
                }
                ::close(fd);
            }
        });
    }
    const bool allNotes = QTest::qWaitFor([&] { return NewNotes() == 200; }, 90000);
    for (auto& s : senders) s.join();
    EXPECT_EQ(sent.load(), 200);
    EXPECT_TRUE(allNotes) << NewNotes();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            closeAll();
            return answer.count == 200 && net->frame->network->receiver->NoticeDepth() == 0;
        },
        30000))
        << answer.count;
    EXPECT_LE(maxOpen, NoteReceiver::kMaxNoticeDepth);
    EXPECT_EQ(maxOpen, NoteReceiver::kMaxNoticeDepth);
    animationDelay = armed;
}

}  // namespace
