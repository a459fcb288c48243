// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>

#include "NetTestSupport.h"
#include "net/NetDialogs.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/Cp949.h"
#include "res/Strings.h"

using namespace nettest;

namespace {

// A listener of the test's own on the frame's note port, 127.0.0.1.
int Listen(std::uint16_t port, int backlog) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string ReadAll(int fd) {
    std::string all;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        all.append(buffer, static_cast<size_t>(n));
    return all;
}

class Sending : public ::testing::Test {
protected:
    void SetUp() override {
        net = std::make_unique<NetFrame>();
        ASSERT_TRUE(net->ok);
        // The frame's own listener steps aside: the test listens on that port instead.
        NetworkState& n = *net->frame->network;
        n.api.closesocket(n.listenSocket);
        n.listenSocket = INVALID_SOCKET;
        note = net->frame->allNotes.first();
        net->frame->settings.userName = "kim";
        dialog = std::make_unique<CSendDlg>(note, *net->frame->network);
    }
    void TearDown() override {
        dialog.reset();
        net.reset();
    }
    QStringList Messages() const {
        QStringList texts;
        for (const auto& m : net->modal.messages()) texts << m.text;
        return texts;
    }

    std::unique_ptr<NetFrame> net;
    CNote* note = nullptr;
    std::unique_ptr<CSendDlg> dialog;
};

TEST_F(Sending, AListenerGetsExactlyTextDelimiterAndName) {
    const int listener = Listen(net->port, 3);
    ASSERT_GE(listener, 0);
    std::string text;
    for (int i = 0; i < 250; ++i) text += ToCp949(QString::fromUtf8("줄 %1\n").arg(i), true);
    ASSERT_TRUE(InsertText(note->Edit(), text, -1));
    const int open = OpenSocketCount();
    EXPECT_EQ(dialog->SendToEntry("park", "", "localhost"), 1);
    EXPECT_EQ(note->recipientLabel, "LOCALHOST");
    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(ReadAll(peer), text + "v.o.l.k.a.m.i.r.e.skim");
    ::close(peer);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
    EXPECT_EQ(note->sendSocket, -1);
    EXPECT_EQ(OpenSocketCount(), open);
    // An empty note sends only the delimiter and the name.
    note->Edit()->clear();
    EXPECT_EQ(dialog->SendToEntry("park", "", "localhost"), 1);
    const int second = ::accept(listener, nullptr, nullptr);
    EXPECT_EQ(ReadAll(second), "v.o.l.k.a.m.i.r.e.skim");
    ::close(second);
    ::close(listener);
}

TEST_F(Sending, FailuresNameTheRecipient) {
    // Nobody listening.
    EXPECT_EQ(dialog->SendToEntry("park", "", "localhost"), 0);
    ASSERT_EQ(Messages().size(), 1);
    const QString refused = Messages()[0];
    EXPECT_TRUE(refused == FormatString1(57389, "LOCALHOST") ||
                refused == FormatString1(57395, "LOCALHOST"))
        << refused.toStdString();
    net->modal.Clear();
    // Ourselves by address, and an address that parses to nothing: nothing is opened.
    const int open = OpenSocketCount();
    EXPECT_EQ(dialog->SendToEntry("me", "127.0.0.1", ""), 0);
    EXPECT_EQ(dialog->SendToEntry("none", "", ""), 0);
    EXPECT_EQ(Messages(), (QStringList{LoadString(57393), LoadString(57394)}));
    EXPECT_EQ(OpenSocketCount(), open);
}

// The message of a failed transfer runs a loop of its own, in which the note being sent
// may end (a command from outside discards all): nothing of it is touched afterwards.
TEST_F(Sending, ANoteThatEndsUnderItsFailureMessageLeavesNothingOpen) {
    class EndingUnderMessage : public ScriptedModalServices {
    public:
        int MessageBox(QWidget* owner, const QString& text, UINT type) override {
            if (note) {
                note->DestroyNote();
                // Deleted while the message is up, as that loop would delete it.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            return ScriptedModalServices::MessageBox(owner, text, type);
        }
        QPointer<CNote> note;
    } modal;
    modal.note = note;
    SetModalServices(&modal);
    const int open = OpenSocketCount();
    // Nobody listening.
    EXPECT_EQ(dialog->SendToEntry("park", "", "localhost"), 0);
    SetModalServices(&net->modal);
    EXPECT_EQ(modal.messages().size(), 1);
    EXPECT_FALSE(modal.note);
    EXPECT_EQ(OpenSocketCount(), open);
}

TEST_F(Sending, AComputerThatDoesNotAnswer) {
    // A full backlog that is never accepted drops the next connection's handshake.
    const int listener = Listen(net->port, 0);
    ASSERT_GE(listener, 0);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(net->port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(fd);
    }
    QTest::qWait(100);
    EXPECT_EQ(dialog->SendToEntry("park", "", "localhost"), 0);
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0] == FormatString1(57390, "LOCALHOST") ||
                Messages()[0] == FormatString1(57395, "LOCALHOST"))
        << Messages()[0].toStdString();
    net->modal.Clear();

    // Cancel in the progress window: not counted, the connection closed, no message.
    net->frame->network->api.connectTimeoutMs = 15000;
    LoadSocketLibrary(&net->frame->network->api);
    QString progressText;
    DialogAnswer<CSendProgressDlg> cancel([&](CSendProgressDlg* d) {
        progressText = d->findChildren<QLabel*>().first()->text();
        d->OnCommand(2);
    });
    const int open = OpenSocketCount();
    EXPECT_EQ(dialog->SendToEntry("park", "", "localhost"), 0);
    EXPECT_EQ(cancel.count, 1);
    EXPECT_EQ(progressText, FormatString1(57406, "park"));
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(note->sendSocket, -1);
    EXPECT_EQ(OpenSocketCount(), open);
    for (int fd : fillers) ::close(fd);
    ::close(listener);
}

}  // namespace
