// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

class QSocketNotifier;
class QWidget;

// Sway tiles ordinary X windows and centres floating ones: no X hint makes it put a
// window where the window asks. Its IPC does. This is the i3 IPC protocol that Sway
// speaks on $SWAYSOCK: a message is the magic "i3-ipc", the payload's length and the
// message type (32 bits each, in the machine's byte order), then the payload (JSON, or a
// command text). Replies carry the type of their request; events have the high bit set.
namespace swayipc {

constexpr std::uint32_t kRunCommand = 0;
constexpr std::uint32_t kSubscribe = 2;
constexpr std::uint32_t kWindowEvent = 0x80000003u;

// Sway's smallest floating window unless told otherwise.
constexpr int kDefaultFloatingMinWidth = 75;
constexpr int kDefaultFloatingMinHeight = 50;

std::string EncodeMessage(std::uint32_t type, std::string_view payload);

struct Message {
    std::uint32_t type = 0;
    std::string payload;
};

// Takes the bytes of a connection as they arrive and hands out whole messages.
class MessageDecoder {
public:
    void Feed(std::string_view bytes);
    // The next whole message, if one is complete; none once the stream is broken.
    std::optional<Message> Next();
    // The stream is not i3 IPC (wrong magic, absurd length): the connection is useless.
    bool Broken() const { return broken_; }

private:
    std::string buffer_;
    bool broken_ = false;
};

// Where one X window of the program goes, in the X screen's pixels.
struct WindowPlacement {
    std::uint32_t window = 0;  // X11 window id, as Sway's [id=...] criteria take it
    QRect geometry;
    bool borderless = false;  // the program draws its own frame
    bool sticky = false;      // on every workspace
};

// The command that makes the window floating (with its options) and puts it at its
// place and size. The size comes first: Sway grows a floating window about its centre.
std::string PlacementCommand(const WindowPlacement& placement);
std::string FocusCommand(std::uint32_t window);
// Lifts Sway's floating minimum, so that windows smaller than 75 x 50 keep their size.
std::string NoFloatingMinimumCommand();
// The subscription to window events.
std::string WindowEventsSubscription();

// The X window a window event announces as new (Sway has just mapped it); 0 for any
// other event.
std::uint32_t NewWindowOf(std::string_view eventPayload);
// Whether the reply to a command or a subscription says that every part succeeded.
bool Succeeded(std::string_view replyPayload);

}  // namespace swayipc

// Keeps the program's frameless windows (notes, the tray stand-in) floating, borderless,
// on every workspace when asked, and where the program puts them, while it runs under
// Sway. A window is placed once Sway has mapped it, and again after every move or resize
// the program makes itself; moves and resizes by the user are Sway's own and reach the
// window as usual.
class SwayWindows : public QObject {
    Q_OBJECT
public:
    // The one instance of this run under Sway, connected to $SWAYSOCK on first use; null
    // when the program does not run on X under Sway or Sway does not answer.
    static SwayWindows* Instance();
    ~SwayWindows() override;

    // The window is about to be mapped where its geometry says.
    void WillMap(QWidget* window, bool sticky);
    // The window was unmapped: Sway forgets it until it is mapped again.
    void Unmapped(QWidget* window);
    // The program moved or resized the window itself.
    void MovedByProgram(QWidget* window);
    // Gives the window the keyboard focus: Sway only marks a window that asks for
    // activation as urgent.
    void Focus(QWidget* window);

private:
    SwayWindows();
    bool Connect(const QString& path);

    struct Entry {
        QPointer<QWidget> window;
        QRect wanted;  // where the program put it last, in its own coordinates
        bool sticky = false;
        bool mapped = false;  // Sway has it and has taken a placement
        bool focusWhenPlaced = false;
    };
    Entry* Find(QWidget* window, std::uint32_t* id = nullptr);
    void Place(std::uint32_t id, Entry& entry);
    void PlaceMovedWindows();
    void Send(std::uint32_t window, const std::string& command, bool placement);
    void OnCommandReplies();
    void OnEvents();

    // One end of a stream to Sway's socket; Qt's local socket would bring in Qt Network
    // and its libraries at every start.
    class Stream {
    public:
        ~Stream();
        bool Connect(const QString& path, QObject* context, std::function<void()> readable);
        bool Connected() const { return fd_ >= 0; }
        bool Write(std::string_view bytes);
        std::string ReadAll();  // what has come; the end of the stream closes it

    private:
        void Close(bool now);
        int fd_ = -1;
        std::unique_ptr<QSocketNotifier> notifier_;
    };
    Stream commands_;
    Stream events_;
    swayipc::MessageDecoder commandReplies_;
    swayipc::MessageDecoder eventStream_;
    // Commands waiting for their reply, in the order sent.
    struct Sent {
        std::uint32_t window = 0;
        bool placement = false;
    };
    std::deque<Sent> sent_;
    std::map<std::uint32_t, Entry> windows_;  // by X window id
    std::set<std::uint32_t> movedByProgram_;
    bool minimumLifted_ = false;
};
