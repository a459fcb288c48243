// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QByteArray>
#include <string>
#include <vector>

#include "platform/CommandRequest.h"

namespace {

using Kind = CommandRequest::Kind;

// The last member is false for a bare id and true in the other requests built here. Reading goes
// on after a bare id, while after a request with true the rest of the input yields nothing: in the
// second row below, 32870 and "do 1" are dropped.
CommandRequest Bare(unsigned id) {
    return {Kind::Command, id, {}, false};
}
CommandRequest Do(unsigned id) {
    return {Kind::Command, id, {}, true};
}
// Takes the text as decoded, not its base64, so the rows compare what the reader made of a line.
CommandRequest Note(std::string text) {
    return {Kind::Note, 0, std::move(text), true};
}
const CommandRequest kSelection{Kind::SelectionNote, 0, {}, true};
// Id 0 and no text: the same value is expected whichever form was broken.
const CommandRequest kRefused{Kind::Malformed, 0, {}, true};

// Builds the line without EncodeRequest, so the reading rows do not depend on the encoder. Qt's
// default base64 is the standard alphabet with padding, the one spelling the rows below accept.
std::string NoteLine(const std::string& text) {
    return "note " + QByteArray::fromStdString(text).toBase64().toStdString() + "\n";
}

struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<CommandRequest> requests;
    bool keep = true;  // false: the client is let go
};

std::vector<ReadCase> ReadCases() {
    std::string everyByte;
    // The bytes include LF and zero, which a note can carry only because base64 keeps them off the
    // line.
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    std::string manyIds;
    std::vector<CommandRequest> ids;
    for (int i = 0; i < 2048; ++i) {
        manyIds += "1\n";  // 4,096 bytes: all a client may send
        ids.push_back(Bare(1));
    }
    // A first word that merely resembles a form ("doit", "notes") is ignored, but a real one with
    // bad contents is refused. Base64 must be canonical: "QQ==" is one byte, 0x41, while "QR=="
    // sets a bit in the four that are thrown away. The client is let go only where more than 4,096
    // bytes come with no answered form among them, so 5,000 digits after "do " still give a
    // refusal with keep true.
    return {
        {"bare ids, nothing answered", "32866\n0\n", {Bare(32866), Bare(0)}},
        {"an answered command ends the reading",
         "32866\ndo 32869\n32870\ndo 1\n",
         {Bare(32866), Do(32869)}},
        {"a line of no form is ignored", "doit\nnotes x\nselections\nhello\n5\n", {Bare(5)}},
        {"do without its number", "do\n", {kRefused}},
        {"do with a space after", "do 1 \n", {kRefused}},
        {"do with a number too long", "do 4294967296\n", {kRefused}},
        {"do with CR", "do 1\r\n", {kRefused}},
        {"a note", "note SGVsbG8=\n", {Note("Hello")}},
        {"a note of nothing", "note \n", {Note("")}},
        {"a note of every byte", NoteLine(everyByte), {Note(everyByte)}},
        {"a note of the longest text",
         NoteLine(std::string(kMaxRequestText, 'a')),
         {Note(std::string(kMaxRequestText, 'a'))}},
        {"a note longer", NoteLine(std::string(kMaxRequestText + 1, 'a')), {kRefused}},
        {"a note far too long", "note " + std::string(1000000, 'Q') + "\n", {kRefused}},
        {"note without its text", "note\n", {kRefused}},
        {"base64 without padding", "note QQ\n", {kRefused}},
        {"base64 with stray bits", "note QR==\n", {kRefused}},
        {"base64 with a stray character", "note QQ==!\n", {kRefused}},
        {"base64 with a space", "note  QQ==\n", {kRefused}},
        {"base64 of the URL alphabet", "note -_8=\n", {kRefused}},
        {"the selection", "selection\n", {kSelection}},
        {"the selection with more", "selection now\n", {kRefused}},
        {"an answered line never ended", "do 32866", {}},
        {"4,096 bytes of lines", manyIds, ids},
        {"one byte more", manyIds + "1\n", ids, false},
        {"a flood of one line", std::string(5000, 'x'), {}, false},
        {"a flood of an answered form", "do " + std::string(5000, '1'), {kRefused}},
        {"a note after other lines", "32866\n" + NoteLine("x"), {Bare(32866), Note("x")}},
    };
}

// One reader takes all the pieces, since it has to hold an unfinished line from one call to the
// next. Requests gather in the same vector, and the loop stops once Take returns false.
std::vector<CommandRequest> ReadInPieces(const std::string& bytes, std::size_t piece, bool* keep) {
    CommandRequestReader reader;
    std::vector<CommandRequest> out;
    *keep = true;
    for (std::size_t at = 0; at < bytes.size() && *keep; at += piece)
        *keep = reader.Take(std::string_view(bytes).substr(at, piece), &out);
    return out;
}

TEST(CommandRequestReader, ReadsEachFormAndRefusesWhatBreaksOne) {
    for (const ReadCase& c : ReadCases()) {
        // The first size exceeds the input, so everything arrives in one call, and it is never 0,
        // which would keep the loop from advancing. Pieces of 1 and 7 cut inside words, numbers
        // and base64; the result must not change.
        for (const std::size_t piece : {c.bytes.size() + 1, std::size_t{1}, std::size_t{7}}) {
            if (piece == 1 && c.bytes.size() > 10000) continue;  // long rows: pieces of 7
            bool keep = true;
            const std::vector<CommandRequest> got = ReadInPieces(c.bytes, piece, &keep);
            EXPECT_EQ(got, c.requests) << c.name << ", pieces of " << piece;
            EXPECT_EQ(keep, c.keep) << c.name << ", pieces of " << piece;
        }
    }
}

TEST(CommandRequest, EveryRequestReadsBackFromItsLine) {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes; a string made from the plain literal would end at the
    // first one.
    const std::string korean =
        "\xEC\xAA\xBD\xEC\xA7\x80\n\r\t\0 \xFF\0"s;  // "쪽지", breaks, bad bytes
    // The note "32779\n" would read as a bare id if its text were sent as it is.
    const std::vector<CommandRequest> requests{Bare(32866),
                                               Do(32866),
                                               Do(4294967295u),
                                               Note(""),
                                               Note(korean),
                                               Note("32779\n"),
                                               Note(std::string(kMaxRequestText, '\n')),
                                               kSelection};
    for (const CommandRequest& request : requests) {
        const std::string line = EncodeRequest(request);
        // A new reader for each request, because an answered one ends the reading.
        CommandRequestReader reader;
        std::vector<CommandRequest> got;
        EXPECT_TRUE(reader.Take(line, &got));
        EXPECT_EQ(got, std::vector<CommandRequest>{request}) << line.substr(0, 40);
        // One line: a reader that knows only bare numbers finds none in it.
        EXPECT_EQ(line.find('\n'), line.size() - 1);
    }
    // A text longer than a request takes is cut to what it takes.
    const std::string line = EncodeRequest(Note(std::string(kMaxRequestText + 3, 'z')));
    CommandRequestReader reader;
    std::vector<CommandRequest> got;
    reader.Take(line, &got);
    // Three characters are lost, but the line is accepted; uncut, it would be refused like the "a
    // note longer" row.
    EXPECT_EQ(got, std::vector<CommandRequest>{Note(std::string(kMaxRequestText, 'z'))});
    // No line stands for a refused request, so there is nothing to send.
    EXPECT_TRUE(EncodeRequest(kRefused).empty());
}

TEST(CommandRequest, IdentifiersAreDecimalDigitsOnly) {
    EXPECT_EQ(ParseCommandId("32866"), 32866u);
    EXPECT_EQ(ParseCommandId("007"), 7u);
    EXPECT_EQ(ParseCommandId("4294967295"), 4294967295u);
    // 4294967296 is one more than 32 bits hold and must not wrap to 0. Signs and a leading space,
    // which strtoul would accept, are refused too.
    for (const char* bad : {"", "4294967296", "1234567890123456", "+1", "-1", " 1", "1 ", "0x10"})
        EXPECT_EQ(ParseCommandId(bad), std::nullopt) << bad;
}

}  // namespace
