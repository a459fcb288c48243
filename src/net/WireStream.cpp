// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/WireStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/Cp949.h"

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

std::string CleanName(std::string_view name) {
    // The 50-byte cut may have taken the first byte of a double-byte character alone.
    std::string clean(name.substr(0, Cp949WholeLength(name)));
    for (char& c : clean) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = ' ';
    }
    const std::size_t first = clean.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return clean.substr(first, clean.find_last_not_of(' ') + 1 - first);
}

Receiver::State Receiver::Append(const char* bytes, std::size_t count) {
    if (state_ != State::Gathering && state_ != State::Naming) return state_;
    const std::size_t text = ::strnlen(bytes, count);
    const std::size_t room = kMaxStream - buffer_.size();
    const std::size_t before = buffer_.size();
    buffer_.append(bytes, std::min(text, room));
    if (state_ == State::Gathering) {
        // Everything before the new bytes was searched already; a delimiter may reach
        // back into it by at most its length less one.
        const std::size_t from = before >= kDelimiter.size() ? before - (kDelimiter.size() - 1) : 0;
        const std::size_t at = buffer_.find(kDelimiter, from);
        if (at == std::string::npos) {
            if (buffer_.size() >= kMaxStream) state_ = State::Overflow;
            return state_;
        }
        text_ = buffer_.substr(0, at);
        nameStart_ = at + kDelimiter.size();
        state_ = State::Naming;
    }
    name_ = buffer_.substr(nameStart_, kMaxName);
    if (name_.size() >= kMaxName || buffer_.size() >= kMaxStream) state_ = State::Complete;
    return state_;
}

Receiver::State Receiver::Finish() {
    if (state_ == State::Naming) state_ = State::Complete;
    return state_;
}

int Receiver::NextReadSize() const {
    std::size_t size = std::min<std::size_t>(kReadSize, kMaxStream - buffer_.size());
    // The name needs no more than its 50 bytes: the rest of the stream stays unread.
    if (state_ == State::Naming) size = std::min(size, kMaxName - name_.size());
    return static_cast<int>(size);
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
