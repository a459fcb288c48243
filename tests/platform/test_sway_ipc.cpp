// SPDX-License-Identifier: GPL-3.0-or-later
// The i3 IPC messages the program exchanges with Sway.

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "platform/SwayIpc.h"

namespace {

using namespace swayipc;

std::vector<Message> DecodeInPieces(const std::string& stream, std::size_t piece) {
    MessageDecoder decoder;
    std::vector<Message> messages;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        decoder.Feed(std::string_view(stream).substr(at, piece));
        while (auto m = decoder.Next()) messages.push_back(*m);
    }
    return messages;
}

TEST(SwayIpc, AMessageIsTheMagicLengthTypeAndPayload) {
    static_assert(std::endian::native == std::endian::little, "the bytes below are little-endian");
    EXPECT_EQ(EncodeMessage(kRunCommand, "exit"), std::string("i3-ipc\x04\0\0\0\0\0\0\0exit", 18));
    EXPECT_EQ(EncodeMessage(kSubscribe, R"(["window"])"),
              std::string("i3-ipc\x0a\0\0\0\x02\0\0\0[\"window\"]", 24));
}

TEST(SwayIpc, MessagesComeOutWholeHoweverTheBytesArrive) {
    const std::string payload(70000, 'x');  // longer than one read
    const std::string stream = EncodeMessage(kRunCommand, R"([{"success":true}])") +
                               EncodeMessage(kWindowEvent, payload) + EncodeMessage(kSubscribe, "");
    for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(14), stream.size()}) {
        const std::vector<Message> messages = DecodeInPieces(stream, piece);
        ASSERT_EQ(messages.size(), 3u) << piece;
        EXPECT_EQ(messages[0].type, kRunCommand);
        EXPECT_EQ(messages[0].payload, R"([{"success":true}])");
        EXPECT_EQ(messages[1].type, kWindowEvent);
        EXPECT_EQ(messages[1].payload, payload);
        EXPECT_EQ(messages[2].type, kSubscribe);
        EXPECT_EQ(messages[2].payload, "");
    }
}

TEST(SwayIpc, AStreamThatIsNotI3IpcBreaksTheDecoder) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"wrong magic", std::string("i3-ipx\0\0\0\0\0\0\0\0", 14)},
        {"wrong magic, seen early", "HTTP"},
        {"length beyond any reply", std::string("i3-ipc\xff\xff\xff\xff\0\0\0\0", 14)},
    };
    for (const Case& c : cases) {
        MessageDecoder decoder;
        decoder.Feed(c.bytes);
        EXPECT_FALSE(decoder.Next()) << c.what;
        EXPECT_TRUE(decoder.Broken()) << c.what;
        decoder.Feed(EncodeMessage(kRunCommand, "[]"));  // nothing after a broken start
        EXPECT_FALSE(decoder.Next()) << c.what;
    }
    MessageDecoder partial;
    partial.Feed("i3-i");
    EXPECT_FALSE(partial.Next());
    EXPECT_FALSE(partial.Broken());
}

TEST(SwayIpc, ThePlacementCommandSizesBeforeItMoves) {
    struct Case {
        WindowPlacement placement;
        const char* command;
    } cases[] = {
        {{4194317, QRect(784, 0, 240, 210), true, true},
         "[id=4194317] floating enable, border none, sticky enable, resize set width 240 px "
         "height 210 px, move absolute position 784 px 0 px"},
        {{12, QRect(-30, 700, 40, 14), true, false},
         "[id=12] floating enable, border none, resize set width 40 px height 14 px, move "
         "absolute position -30 px 700 px"},
        {{7, QRect(100, 50, 300, 200), false, false},
         "[id=7] floating enable, resize set width 300 px height 200 px, move absolute position "
         "100 px 50 px"},
    };
    for (const Case& c : cases) EXPECT_EQ(PlacementCommand(c.placement), c.command);
    EXPECT_EQ(FocusCommand(4194317), "[id=4194317] focus");
}

TEST(SwayIpc, OnlyANewXWindowIsAnnounced) {
    // Shortened from what Sway 1.7 sends.
    const std::string newX11 =
        R"({ "change": "new", "container": { "id": 11, "type": "con", "name": null,
             "window": 4194352, "shell": "xwayland", "window_properties": { "class": "Xmessage" } } })";
    const std::string title = R"({ "change": "title", "container": { "window": 4194352 } })";
    const std::string newWayland =
        R"({ "change": "new", "container": { "window": null, "app_id": "foot" } })";
    EXPECT_EQ(NewWindowOf(newX11), 4194352u);
    EXPECT_EQ(NewWindowOf(title), 0u);
    EXPECT_EQ(NewWindowOf(newWayland), 0u);
    EXPECT_EQ(NewWindowOf(R"({ "change": "new", "container": { "window": -5 } })"), 0u);
    EXPECT_EQ(NewWindowOf("not json"), 0u);
}

TEST(SwayIpc, AReplySucceedsOnlyWhenEveryCommandDid) {
    EXPECT_TRUE(Succeeded(R"([ { "success": true }, { "success": true } ])"));
    EXPECT_TRUE(Succeeded(R"({ "success": true })"));  // a subscription
    EXPECT_FALSE(Succeeded(
        R"([ { "success": false, "parse_error": false, "error": "No matching node." } ])"));
    EXPECT_FALSE(Succeeded(R"([ { "success": true }, { "success": false } ])"));
    EXPECT_FALSE(Succeeded("[]"));
    EXPECT_FALSE(Succeeded(""));
}

}  // namespace
