// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/WireStream.h"

using wire::Receiver;
using wire::Sender;

namespace {

// Runs a sender through a send function that records every offer it takes.
struct Recorder {
    std::vector<int> offers;
    std::string stream;
    int partialEvery = 0;  // take only half of every n-th offer
    int wouldBlockFirst = 0;
    Sender::SendFn Fn() {
        return [this](const char* bytes, int n) {
            if (wouldBlockFirst > 0) {
                --wouldBlockFirst;
                return Sender::kWouldBlock;
            }
            int take = n;
            if (partialEvery && (offers.size() + 1) % partialEvery == 0 && n > 1) take = n / 2;
            offers.push_back(n);
            stream.append(bytes, static_cast<std::size_t>(take));
            return take;
        };
    }
};

}  // namespace

TEST(Wire, TextGoesOutInChunksOfAThousandThenTheTrailer) {
    const struct {
        std::size_t length;
        std::vector<int> chunks;
    } cases[] = {
        {3000, {1000, 1000, 1000}},
        {3250, {1000, 1000, 1000, 250}},
        {999, {999}},
        {0, {}},
    };
    for (const auto& c : cases) {
        Recorder r;
        const std::string text(c.length, 'x');
        Sender sender(text, "kim");
        ASSERT_EQ(sender.Run(r.Fn()), Sender::Result::Sent);
        std::vector<int> expected = c.chunks;
        expected.push_back(19 + 3);
        EXPECT_EQ(r.offers, expected) << c.length;
        EXPECT_EQ(r.stream, text + "v.o.l.k.a.m.i.r.e.skim");
    }
}

TEST(Wire, LongUserNameIsCutToEightyBytes) {
    Recorder r;
    Sender sender("", std::string(120, 'n'));
    ASSERT_EQ(sender.Run(r.Fn()), Sender::Result::Sent);
    EXPECT_EQ(r.stream, "v.o.l.k.a.m.i.r.e.s" + std::string(80, 'n'));
    EXPECT_EQ(wire::MakeTrailer("kim"), "v.o.l.k.a.m.i.r.e.skim");
}

TEST(Wire, PartialSendsOfferTheRestSoEveryByteGoesOnceInOrder) {
    Recorder r;
    r.partialEvery = 2;
    std::string text;
    for (int i = 0; i < 2600; ++i) text += static_cast<char>('a' + i % 26);
    Sender sender(text, "lee");
    ASSERT_EQ(sender.Run(r.Fn()), Sender::Result::Sent);
    EXPECT_EQ(r.stream, text + "v.o.l.k.a.m.i.r.e.slee");
    // The rest of a half-taken chunk is what is offered next.
    ASSERT_GE(r.offers.size(), 3u);
    EXPECT_EQ(r.offers[0], 1000);
    EXPECT_EQ(r.offers[1], 1000);
    EXPECT_EQ(r.offers[2], 500);
}

TEST(Wire, TenThousandWouldBlocksInARowAreRetriedTheNextFails) {
    Recorder ok;
    ok.wouldBlockFirst = 10000;
    EXPECT_EQ(Sender("abc", "k").Run(ok.Fn()), Sender::Result::Sent);
    Recorder stuck;
    stuck.wouldBlockFirst = 10001;
    Sender sender("abc", "k");
    EXPECT_EQ(sender.Run(stuck.Fn()), Sender::Result::NoAnswer);
    EXPECT_EQ(sender.Retries(), 10000);
    EXPECT_TRUE(stuck.stream.empty());
    // Any other error fails at once.
    EXPECT_EQ(Sender("abc", "k").Run([](const char*, int) { return -1; }), Sender::Result::Failed);
}

TEST(Wire, ReceiverCases) {
    const std::string d = "v.o.l.k.a.m.i.r.e.s";
    const struct {
        const char* what;
        std::vector<std::string> reads;
        std::string text, name;
    } cases[] = {
        {"delimiter split across reads", {"hello v.o.l.k", ".a.m.i.r.e.skim"}, "hello ", "kim"},
        // The name goes on gathering after the delimiter's read.
        {"name after the delimiter's read", {"hi" + d, "late"}, "hi", "late"},
        {"name over several reads", {"hi" + d + "kimch", "ul", "soo"}, "hi", "kimchulsoo"},
        {"long name over reads",
         {"t" + d + std::string(30, 'n'), std::string(30, 'm')},
         "t",
         std::string(30, 'n') + std::string(20, 'm')},
        {"long name cut to 50", {"t" + d + std::string(70, 'n')}, "t", std::string(50, 'n')},
        {"text holding the delimiter", {"a" + d + "b" + d + "c"}, "a", "b" + d + "c"},
        {"empty text", {d + "park"}, "", "park"},
        {"zero byte ends a read's text", {std::string("ab\0zz", 5), d + "x"}, "ab", "x"},
    };
    for (const auto& c : cases) {
        Receiver r;
        for (const std::string& read : c.reads) r.Append(read.data(), read.size());
        // The peer closes.
        ASSERT_EQ(r.Finish(), Receiver::State::Complete) << c.what;
        EXPECT_EQ(r.Text(), c.text) << c.what;
        EXPECT_EQ(r.Name(), c.name) << c.what;
    }
}

TEST(Wire, ReceiverStopsAtTheBoundWithoutDelimiter) {
    Receiver r;
    const std::string block(100, 'x');
    int reads = 0;
    while (r.state() == Receiver::State::Gathering && reads < 1000) {
        r.Append(block.data(), static_cast<std::size_t>(r.NextReadSize()));
        ++reads;
    }
    EXPECT_EQ(r.state(), Receiver::State::Overflow);
    EXPECT_EQ(r.Gathered(), wire::kMaxStream);
    // A stream that ends its delimiter on the last byte that fits is still a note.
    Receiver full;
    const std::string stream = std::string(wire::kMaxStream - 19, 'y') + "v.o.l.k.a.m.i.r.e.s";
    for (std::size_t at = 0; at < stream.size(); at += 100)
        full.Append(stream.data() + at, std::min<std::size_t>(100, stream.size() - at));
    EXPECT_EQ(full.state(), Receiver::State::Complete);
    EXPECT_EQ(full.Text().size(), wire::kMaxStream - 19);
}

TEST(Wire, TheNameGathersUntilItsFiftyBytesOrTheEnd) {
    const std::string d = "v.o.l.k.a.m.i.r.e.s";
    Receiver r;
    r.Append(("text" + d + "kim").data(), 4 + 19 + 3);
    EXPECT_EQ(r.state(), Receiver::State::Naming);
    EXPECT_EQ(r.Text(), "text");
    // A read asks no more than the name still needs.
    EXPECT_EQ(r.NextReadSize(), 47);
    r.Append(std::string(47, 'x').data(), 47);
    EXPECT_EQ(r.state(), Receiver::State::Complete);
    EXPECT_EQ(r.Name(), "kim" + std::string(47, 'x'));
    // Without its delimiter a stream does not end when the bytes stop.
    Receiver cut;
    cut.Append("no delimiter", 12);
    EXPECT_EQ(cut.Finish(), Receiver::State::Gathering);
}

TEST(Wire, NamesFromOutsideLoseControlBytes) {
    const struct {
        std::string from, shown;
    } cases[] = {
        {"x\r\nEvil,10.9.9.9\r\nBoss", "x  Evil,10.9.9.9  Boss"},
        {"\tkim\x7F", "kim"},
        {std::string("a\x01\x1F"
                     "b"),
         "a  b"},
        {"  \r\n ", ""},
        // Double-byte characters (here 김) pass as they are; one cut in half goes.
        {"\xB1\xE8 \xB1\xE8", "\xB1\xE8 \xB1\xE8"},
        {"a\xB1\xE8\xB1", "a\xB1\xE8"},
        // 0xFF is a character of its own: the halves after it are told apart rightly.
        {"\xFF\xB1\xE8\xB1", "\xFF\xB1\xE8"},
    };
    for (const auto& c : cases) EXPECT_EQ(wire::CleanName(c.from), c.shown) << c.from;
}
