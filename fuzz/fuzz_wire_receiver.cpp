// SPDX-License-Identifier: GPL-3.0-or-later
// The wire receiver: a stream arriving in reads of any size. What it keeps stays within
// its bounds, and the text goes into a note as much as fits.
#include "FuzzSupport.h"
#include "net/WireStream.h"
#include "platform/Cp949.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte sets the size of the reads; the rest is the stream.
    const std::size_t step = 1 + data[0] % wire::kReadSize;
    const std::string_view stream = fuzz::Bytes(data + 1, size - 1);

    const auto reading = [](const wire::Receiver& r) {
        return r.state() == wire::Receiver::State::Gathering ||
               r.state() == wire::Receiver::State::Naming;
    };
    wire::Receiver receiver;
    std::size_t pos = 0;
    while (reading(receiver) && pos < stream.size()) {
        const std::size_t ask = std::min<std::size_t>(step, receiver.NextReadSize());
        FUZZ_CHECK(ask > 0);
        const std::size_t got = std::min(ask, stream.size() - pos);
        receiver.Append(stream.data() + pos, got);
        pos += got;
        FUZZ_CHECK(receiver.Gathered() <= wire::kMaxStream);
    }
    receiver.Finish();  // the peer has closed
    if (receiver.state() != wire::Receiver::State::Complete) return 0;
    const std::string& text = receiver.Text();
    FUZZ_CHECK(text.find(wire::kDelimiter) == std::string::npos);
    FUZZ_CHECK(text.find('\0') == std::string::npos);
    FUZZ_CHECK(receiver.Name().size() <= wire::kMaxName);

    const std::string held = FitNoteText(text, 65535);
    FUZZ_CHECK(held.size() <= 65535);
    FUZZ_CHECK(Cp949Length(FromCp949(held, true)) == held.size());
    const std::string name = wire::CleanName(receiver.Name());
    FUZZ_CHECK(ToCp949(FromCp949(name)).size() == name.size());

    // What the sender makes of that text and name arrives as it was sent.
    std::string sent;
    wire::Sender sender(text, receiver.Name());
    FUZZ_CHECK(sender.Run([&](const char* bytes, int count) {
        const int take = std::min<int>(count, static_cast<int>(step));
        sent.append(bytes, static_cast<std::size_t>(take));
        return take;
    }) == wire::Sender::Result::Sent);
    wire::Receiver back;
    for (std::size_t at = 0; reading(back) && at < sent.size(); at += wire::kReadSize)
        back.Append(sent.data() + at, std::min<std::size_t>(wire::kReadSize, sent.size() - at));
    back.Finish();
    if (sent.size() <= wire::kMaxStream) {
        FUZZ_CHECK(back.state() == wire::Receiver::State::Complete);
        FUZZ_CHECK(back.Text() == text);
    }
    return 0;
}
