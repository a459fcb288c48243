// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <future>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "NetTestSupport.h"
#include "common/ActingAsNobody.h"
#include "common/HeldModalServices.h"
#include "common/PeerLoad.h"
#include "common/SoftDescriptorLimit.h"
#include "net/AddressBook.h"
#include "net/NetDialogs.h"
#include "note/Animation.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/Cp949.h"
#include "platform/DescriptorBudget.h"
#include "platform/Profile.h"
#include "res/Strings.h"

using namespace nettest;

namespace {

// Peers run on a thread of their own while the test's event loop serves the frame.
template <class T>
bool Ready(const std::future<T>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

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
    ASSERT_TRUE(book.Save(net->frame->network->addressFilePath));
    net->frame->network->ReloadAddressLookup();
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
    QFile::remove(net->frame->network->addressFilePath);
    net->frame->network->ReloadAddressLookup();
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

TEST_F(Receiving, AnAddressFileWrittenElsewhereNamesSendersFromTheNextLook) {
    Start();
    NetworkState& network = *net->frame->network;
    QFile::remove(network.addressFilePath);
    network.ReloadAddressLookup();
    std::string name;
    EXPECT_EQ(network.FindNameByAddress("127.0.0.1", &name), 0);
    // Another program writes the file; nothing here saved it.
    CAddressBook book;
    book.Add("park", "127.0.0.1");
    ASSERT_TRUE(book.Save(network.addressFilePath));
    network.TakeInAddressFileChange();
    EXPECT_EQ(network.FindNameByAddress("127.0.0.1", &name), 1);
    EXPECT_EQ(name, "park");
}

TEST_F(Receiving, RegisteringAKnownAddressIsRefusedAndTheFileStaysAsItWas) {
    Start();
    CAddressBook book;
    book.Add("park", "127.0.0.1");
    ASSERT_TRUE(book.Save(net->frame->network->addressFilePath));
    net->frame->network->ReloadAddressLookup();
    QFile f(net->frame->network->addressFilePath);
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
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return net->frame->network->addressLookup.count("lee") == 1; }, 5000));
    EXPECT_EQ(net->frame->network->addressLookup["lee"], "10.1.1.1");
}

TEST_F(Receiving, RegisteringReplacesNoAddressFileThatCouldNotBeReadAndSaysWhatFailed) {
    Start();
    // A folder anyone may write in, so that a save could replace what cannot be read.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.path() + "/user";
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString path = folder + "/duduzoz.uip";
    net->frame->network->addressFilePath = path;

    std::string large;
    while (large.size() <= CAddressBook::kMaxFileBytes) large += "kim,10.0.0.2\r\n";
    const struct {
        const char* what;
        std::string bytes;
        bool othersFile;  // read and saved as another user, who may not read it
    } cases[] = {
        {"another user's file", "park,10.0.0.1\r\n", true},
        {"larger than any address book", large, false},
    };
    std::optional<ActingAsNobody> nobody;
    DialogAnswer<CReceivedNoteDlg> answer([](CReceivedNoteDlg* d) { d->EndDialog(1); });
    bool asOther = false;
    DialogAnswer<CRecipientDlg> recipient([&](CRecipientDlg* d) {
        d->SetDlgItemText(1088, "lee");
        d->SetDlgItemText(1072, "10.1.1.1");
        if (asOther) nobody.emplace();
        d->OnCommand(1);
    });
    const QString unreadable = LoadString(57383) + "\n" + path;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes.data(), static_cast<qint64>(c.bytes.size()));
        file.close();
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), c.othersFile ? 0600 : 0644), 0);
        net->modal.Clear();
        asOther = c.othersFile;
        SendPieces({"note" + kDelim + "lee"});
        const bool told = QTest::qWaitFor([&] { return !net->modal.messages().isEmpty(); }, 5000);
        nobody.reset();
        ASSERT_TRUE(told);
        ASSERT_EQ(net->modal.messages().size(), 1);
        EXPECT_EQ(net->modal.messages()[0].text.toStdString(), unreadable.toStdString());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().toStdString() == c.bytes) << "the address file changed";
        file.close();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"duduzoz.uip"});
    }
    // Without a folder for it, no file can be made, and the user is told so.
    const QString nowhere = root.path() + "/gone/duduzoz.uip";
    net->frame->network->addressFilePath = nowhere;
    net->modal.Clear();
    asOther = false;
    SendPieces({"note" + kDelim + "lee"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !net->modal.messages().isEmpty(); }, 5000));
    EXPECT_EQ(net->modal.messages()[0].text.toStdString(),
              (LoadString(57385) + "\n" + nowhere).toStdString());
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
    // has closed its connection before the next one.
    std::atomic<int> sent{0};
    std::vector<std::thread> senders;
    constexpr int kThreads = 3;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = t; i < 200; i += kThreads) {
                const int fd = ConnectLoopback(net->port);
                if (fd < 0) continue;
                if (SendAll(fd, "note " + std::to_string(i) + kDelim + "b")) ++sent;
                // The sender's side closes, as every sender's does after its name.
                ::shutdown(fd, SHUT_WR);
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

TEST_F(Receiving, ThreeHundredSendersAtOnceGiveThreeHundredNotesAndNoneIsReset) {
    Start();
    const int armed = animationDelay;
    animationDelay = -1;
    DialogAnswer<CReceivedNoteDlg> answer([](CReceivedNoteDlg* d) { d->EndDialog(2); });
    std::vector<std::string> streams;
    std::multiset<std::string> expected;
    for (int i = 0; i < 300; ++i) {
        const std::string text = "note " + std::to_string(i) + "\r\n" + std::string(i, 'x');
        streams.push_back(text + kDelim + "s" + std::to_string(i));
        expected.insert(text);
    }
    const auto to = peerload::Ipv4("127.0.0.1", net->port);
    auto sending = std::async(std::launch::async,
                              [to, streams] { return peerload::SendAtOnce(to, streams, 120000); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ready(sending) && NewNotes() == 300; }, 150000))
        << NewNotes();
    for (peerload::Outcome o : sending.get()) EXPECT_EQ(o, peerload::Outcome::Closed);
    std::multiset<std::string> texts;
    for (int i = baseNotes; i < net->frame->allNotes.size(); ++i)
        texts.insert(CopyText(net->frame->allNotes[i]->Edit()));
    EXPECT_EQ(texts, expected);
    EXPECT_TRUE(net->modal.messages().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.count == 300; }, 30000)) << answer.count;
    animationDelay = armed;
}

TEST_F(Receiving, TheWholeNameArrivesWhateverTheTextsLength) {
    Start();
    net->frame->network->limits.nameGraceMs = 300;
    QStringList notices;
    DialogAnswer<CReceivedNoteDlg> answer([&](CReceivedNoteDlg* d) {
        notices << d->GetDlgItemText(1115);
        d->EndDialog(2);
    });
    const QString expected = FormatString1(57372, "kimchulsoo(127.0.0.1)");
    // Text lengths that once put the delimiter's end, or part of the name, at the end of
    // a 100-byte read.
    for (std::size_t length : {81u, 75u, 181u, 0u}) {
        SendPieces({std::string(length, 't') + kDelim + "kimchulsoo"});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return notices.size() == answer.count && answer.count > 0; }, 5000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.count == 4; }, 5000));
    EXPECT_EQ(notices, QStringList(4, expected));
    // A peer that stays connected after its name: the note comes once the name's grace
    // time has passed, and the program closes the connection.
    const int fd = ConnectLoopback(net->port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, "open" + kDelim + "kimchulsoo"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.count == 5; }, 5000));
    EXPECT_EQ(notices.last(), expected);
    EXPECT_EQ(LastText(), "open");
    char byte;
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);
    ::close(fd);
    EXPECT_TRUE(net->modal.messages().isEmpty());
}

TEST_F(Receiving, PeersThatHoldConnectionsHoldUpNobody) {
    Start();
    DialogAnswer<CReceivedNoteDlg> answer([](CReceivedNoteDlg* d) { d->EndDialog(2); });
    const auto to = peerload::Ipv4("127.0.0.1", net->port);
    peerload::HoldingPeers holders(to, 10, 10, 200);
    NoteReceiver& receiver = *net->frame->network->receiver;
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.OpenCount() == 20; }, 10000))
        << receiver.OpenCount();
    // Far below the idle limit: the note does not wait for any of them.
    SendPieces({"good" + kDelim + "kim"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.count == 1; }, 10000));
    EXPECT_EQ(LastText(), "good");
    EXPECT_EQ(receiver.OpenCount(), 20);
    EXPECT_EQ(holders.Dropped(), 0);
    holders.Stop();
}

TEST_F(Receiving, WithEveryPlaceTakenTheLongestIdleMakesRoomWithoutAMessage) {
    Start();
    net->frame->network->limits.maxOpen = 4;
    DialogAnswer<CReceivedNoteDlg> answer([](CReceivedNoteDlg* d) { d->EndDialog(2); });
    const auto to = peerload::Ipv4("127.0.0.1", net->port);
    peerload::HoldingPeers holders(to, 4, 0);
    NoteReceiver& receiver = *net->frame->network->receiver;
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.OpenCount() == 4; }, 10000));
    for (int i = 0; i < 3; ++i) SendPieces({"good " + std::to_string(i) + kDelim + "kim"}, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.count == 3; }, 10000));
    EXPECT_EQ(NewNotes(), 3);
    EXPECT_GE(holders.Dropped(), 3);
    EXPECT_LE(receiver.OpenCount(), 4);
    holders.Stop();
    EXPECT_TRUE(net->modal.messages().isEmpty());
}

TEST_F(Receiving, AReceptionEndsAtItsTotalLimitThoughBytesKeepComing) {
    Start();
    net->frame->network->limits.totalMs = 1500;
    const auto to = peerload::Ipv4("127.0.0.1", net->port);
    peerload::HoldingPeers trickle(to, 0, 1, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count(57373, "127.0.0.1") >= 1; }, 15000));
    EXPECT_GE(trickle.Dropped(), 1);
    trickle.Stop();
}

TEST_F(Receiving, AFloodOfFailuresShowsOneMessageAtATimeWithItsCount) {
    Start();
    HeldModalServices boxes;
    SetModalServices(&boxes);
    const auto to = peerload::Ipv4("127.0.0.1", net->port);
    auto made = std::async(std::launch::async, [to] { return peerload::ConnectAndClose(to, 300); });
    // A person closes each message a little after it opened; each stands for the
    // failures counted under it.
    int accounted = 0;
    const QString first = FormatString1(57373, "127.0.0.1");
    QTimer person;
    QElapsedTimer openFor;
    QObject::connect(&person, &QTimer::timeout, [&] {
        if (boxes.Open() == 0) {
            openFor.invalidate();
            return;
        }
        if (!openFor.isValid()) openFor.start();
        if (openFor.elapsed() < 100) return;
        const QString text = boxes.messages().last().text;
        const QString number = QRegularExpression("\\d+").match(text.section('\n', 1)).captured(0);
        if (text == first)
            accounted += 1;
        else if (text == first + "\n" + FormatString1(IDS_SAME_FAILURE_COUNT, number))
            accounted += number.toInt();
        else
            ADD_FAILURE() << text.toStdString();
        openFor.invalidate();
        boxes.CloseInnermost();
    });
    person.start(10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ready(made) && accounted >= 300; }, 60000))
        << accounted;
    person.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ready(made); }, 20000));
    EXPECT_EQ(made.get(), 300);
    EXPECT_EQ(accounted, 300);
    EXPECT_EQ(boxes.maxOpen, 1);
    EXPECT_LT(boxes.messages().size(), 300);
    // The program still answers a good note.
    DialogAnswer<CReceivedNoteDlg> answer([](CReceivedNoteDlg* d) { d->EndDialog(2); });
    SendPieces({"after" + kDelim + "kim"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.count == 1; }, 10000));
    EXPECT_EQ(LastText(), "after");
    SetModalServices(&net->modal);
}

// While it lives, this process can open no more descriptors, as a program that has used
// up its limit. Kept short: the sanitizers too need descriptors now and then.
class OutOfDescriptors {
public:
    OutOfDescriptors() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        // The lowest free number is the next one given; nothing at or above the limit is.
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~OutOfDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

// The frame's accept, counted; while failing is set, it runs out of descriptors.
struct AcceptWithoutDescriptors {
    static inline bool failing = false;
    static inline int calls = 0;
    static inline SOCKET (*accept)(SOCKET, SOCKADDR_IN*, int*) = nullptr;

    static void Install(SocketApi& api) {
        calls = 0;
        accept = std::exchange(api.accept, &Accept);
    }
    static SOCKET Accept(SOCKET s, SOCKADDR_IN* address, int* length) {
        ++calls;
        if (!failing) return accept(s, address, length);
        const OutOfDescriptors exhausted;
        return accept(s, address, length);
    }
};

TEST_F(Receiving, AnAcceptThatKeepsFailingIsAskedAgainOnlyAfterAPause) {
    Start();
    DialogAnswer<CReceivedNoteDlg> answer([](CReceivedNoteDlg* d) { d->EndDialog(2); });
    AcceptWithoutDescriptors::Install(net->frame->network->api);
    NoteReceiver& receiver = *net->frame->network->receiver;
    const int begun = ConnectLoopback(net->port);
    ASSERT_GE(begun, 0);
    ASSERT_TRUE(SendAll(begun, "begun "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.OpenCount() == 1; }, 5000));

    AcceptWithoutDescriptors::failing = true;
    SendPieces({"late" + kDelim + "lee"}, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count(57370) >= 1; }, 5000));
    // Asked again at once, accept would be called thousands of times a second.
    const int callsBefore = AcceptWithoutDescriptors::calls;
    QTest::qWait(1000);
    EXPECT_LE(AcceptWithoutDescriptors::calls - callsBefore, 10);
    // The reception already open goes on meanwhile.
    ASSERT_TRUE(SendAll(begun, "done" + kDelim + "kim"));
    ::close(begun);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.count == 1; }, 5000));
    EXPECT_EQ(LastText(), "begun done");

    // With descriptors again, the peer that waited is taken in.
    AcceptWithoutDescriptors::failing = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.count == 2; }, 5000));
    EXPECT_EQ(LastText(), "late");
}

TEST_F(Receiving, APeerWaitsWhileTakingItWouldLeaveTooFewDescriptors) {
    Start();
    DialogAnswer<CReceivedNoteDlg> answer([](CReceivedNoteDlg* d) { d->EndDialog(2); });
    NoteReceiver& receiver = *net->frame->network->receiver;
    {
        // One descriptor more would eat into what the display and Qt are kept.
        const SoftDescriptorLimit tight(
            static_cast<rlim_t>(DescriptorBudget::InUse() + DescriptorBudget::kKeptFree));
        ASSERT_TRUE(tight.ok);
        SendPieces({"waited" + kDelim + "kim"}, 0);
        QTest::qWait(600);
        EXPECT_EQ(receiver.OpenCount(), 0);
        EXPECT_EQ(NewNotes(), 0);
    }
    // With descriptors to spare, the peer that waited in the queue is taken in; nothing
    // failed meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.count == 1; }, 5000));
    EXPECT_EQ(LastText(), "waited");
    EXPECT_TRUE(net->modal.messages().isEmpty());
}

TEST(ReceiveSwitch, TheProfileCanKeepTheProgramFromListening) {
    const struct {
        const char* value;
        bool listens;
    } cases[] = {{"0", false}, {" Off ", false}, {"no", false}, {"1", true}, {"", true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteProfileString("duduzoz", "Receive", c.value));
        NetFrame net;
        EXPECT_EQ(net.frame->networkReady, c.listens ? 1 : 0) << c.value;
        const int fd = ConnectLoopback(net.port);
        EXPECT_EQ(fd >= 0, c.listens) << c.value;
        if (fd >= 0) ::close(fd);
    }
    QFile::remove(WinIniPath());
}

}  // namespace
