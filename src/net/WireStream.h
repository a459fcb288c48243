// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The byte stream of one note: the text (CP949, CR LF), the delimiter, the sender's
// user name; then the sender closes. Nothing travels back.
namespace wire {

inline constexpr std::string_view kDelimiter = "v.o.l.k.a.m.i.r.e.s";
// What the receiver keeps of one stream, and of the name after the delimiter.
inline constexpr std::size_t kMaxStream = 65535;
inline constexpr std::size_t kMaxName = 50;
inline constexpr int kReadSize = 100;
inline constexpr std::size_t kChunk = 1000;
// Would-block answers in a row after which a chunk fails.
inline constexpr int kMaxRetries = 10000;

// The delimiter and the name as formatted with "%s%s" into a 100-byte buffer: at most
// 99 bytes, so at most 80 bytes of the name go out.
std::string MakeTrailer(const std::string& userName);

// The size of the chunk that starts at pos of a text of length length: 1000 while a whole
// one fits, then the rest.
std::size_t ChunkSize(std::size_t pos, std::size_t length);

// A sender's name as it may be shown or proposed: control bytes (below 0x20, and 0x7F)
// become spaces, spaces at either end go, and so does a double-byte character's first
// byte left alone at the end. CP949 never uses these bytes inside a double-byte character.
std::string CleanName(std::string_view name);

// The receiving end of one stream: reads are gathered until the delimiter has arrived,
// then the name goes on gathering until 50 bytes of it are there or Finish() is called
// (the peer closed, or the name's grace time passed).
class Receiver {
public:
    enum class State { Gathering, Naming, Complete, Overflow };

    // Appends the bytes of one read up to their first zero byte (at most what still fits
    // below kMaxStream), then looks for the delimiter over everything gathered.
    State Append(const char* bytes, std::size_t count);
    // No more bytes will come: a stream whose delimiter has arrived is complete.
    State Finish();
    State state() const { return state_; }
    // How many bytes the next read may ask for.
    int NextReadSize() const;

    // Once the delimiter is there: the text before its first occurrence and at most 50
    // bytes after it.
    const std::string& Text() const { return text_; }
    const std::string& Name() const { return name_; }
    std::size_t Gathered() const { return buffer_.size(); }

private:
    std::string buffer_;
    std::string text_;
    std::string name_;
    std::size_t nameStart_ = 0;
    State state_ = State::Gathering;
};

// The sending end: offers the text in chunks of 1000 and then the trailer through a send
// function. A send that takes only part of what was offered is offered the rest again, so
// every byte goes out once and in order.
class Sender {
public:
    enum class Result { Sent, NoAnswer, Failed };
    // send returns the bytes taken (>= 0), kWouldBlock, or any other negative value for
    // an error.
    static constexpr int kWouldBlock = -2;
    using SendFn = std::function<int(const char* bytes, int count)>;

    Sender(std::string text, const std::string& userName);
    Result Run(const SendFn& send);

    int Retries() const { return retries_; }
    std::size_t Position() const { return pos_; }

private:
    bool Offer(const SendFn& send, const char* bytes, std::size_t count, bool text);

    std::string text_;
    std::string trailer_;
    std::size_t pos_ = 0;
    int retries_ = 0;
    bool noAnswer_ = false;
};

}  // namespace wire
