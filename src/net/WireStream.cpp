#include "net/WireStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace wire {

std::string MakeTrailer(const std::string& userName) {
    char buffer[100];
    std::snprintf(buffer, sizeof buffer, "%s%s", std::string(kDelimiter).c_str(), userName.c_str());
    return buffer;
}

std::size_t ChunkSize(std::size_t pos, std::size_t length) {
    if (pos >= length) return 0;
    return pos + kChunk <= length ? kChunk : length % kChunk;
}

Receiver::State Receiver::Append(const char* bytes, std::size_t count) {
    if (state_ != State::Gathering) return state_;
    const std::size_t text = ::strnlen(bytes, count);
    const std::size_t room = kMaxStream - buffer_.size();
    const std::size_t before = buffer_.size();
    buffer_.append(bytes, std::min(text, room));
    // Everything before the new bytes was searched already; a delimiter may reach back
    // into it by at most its length less one.
    const std::size_t from = before >= kDelimiter.size() ? before - (kDelimiter.size() - 1) : 0;
    const std::size_t at = buffer_.find(kDelimiter, from);
    if (at != std::string::npos) {
        text_ = buffer_.substr(0, at);
        name_ = buffer_.substr(at + kDelimiter.size(), kMaxName);
        state_ = State::Complete;
    } else if (buffer_.size() >= kMaxStream) {
        state_ = State::Overflow;
    }
    return state_;
}

int Receiver::NextReadSize() const {
    return static_cast<int>(std::min<std::size_t>(kReadSize, kMaxStream - buffer_.size()));
}

Sender::Sender(std::string text, const std::string& userName)
    : text_(std::move(text)), trailer_(MakeTrailer(userName)) {}

bool Sender::Offer(const SendFn& send, const char* bytes, std::size_t count, bool text) {
    std::size_t done = 0;
    while (done < count) {
        const int n = send(bytes + done, static_cast<int>(count - done));
        if (n > 0) {
            retries_ = 0;
            done += static_cast<std::size_t>(n);
            if (text) pos_ += static_cast<std::size_t>(n);
        } else if (n == kWouldBlock || n == 0) {
            if (retries_ >= kMaxRetries) {
                noAnswer_ = true;
                return false;
            }
            ++retries_;
        } else {
            return false;
        }
    }
    return true;
}

Sender::Result Sender::Run(const SendFn& send) {
    while (pos_ < text_.size()) {
        const std::size_t chunk = ChunkSize(pos_, text_.size());
        if (!Offer(send, text_.data() + pos_, chunk, true))
            return noAnswer_ ? Result::NoAnswer : Result::Failed;
    }
    if (!Offer(send, trailer_.data(), trailer_.size(), false))
        return noAnswer_ ? Result::NoAnswer : Result::Failed;
    return Result::Sent;
}

}  // namespace wire
