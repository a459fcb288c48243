// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SwayIpc.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/X11.h"

namespace swayipc {
namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr std::size_t kMagicSize = sizeof kMagic - 1;
constexpr std::size_t kHeaderSize = kMagicSize + 8;
// Far more than any reply or event about windows: a length beyond it is a broken stream.
constexpr std::uint32_t kMaxPayload = 64u << 20;

QJsonDocument ParseJson(std::string_view payload) {
    return QJsonDocument::fromJson(
        QByteArray::fromRawData(payload.data(), static_cast<qsizetype>(payload.size())));
}

std::string Criteria(std::uint32_t window) {
    return "[id=" + std::to_string(window) + "] ";
}

}  // namespace

std::string EncodeMessage(std::uint32_t type, std::string_view payload) {
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::string message(kMagic, kMagicSize);
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&type), 4);
    message.append(payload);
    return message;
}

void MessageDecoder::Feed(std::string_view bytes) {
    if (!broken_) buffer_.append(bytes);
}

std::optional<Message> MessageDecoder::Next() {
    if (broken_) return std::nullopt;
    const std::size_t have = std::min(buffer_.size(), kMagicSize);
    if (buffer_.compare(0, have, kMagic, have) != 0) {
        broken_ = true;
        buffer_.clear();
        return std::nullopt;
    }
    if (buffer_.size() < kHeaderSize) return std::nullopt;
    std::uint32_t length = 0;
    Message message;
    std::memcpy(&length, buffer_.data() + kMagicSize, 4);
    std::memcpy(&message.type, buffer_.data() + kMagicSize + 4, 4);
    if (length > kMaxPayload) {
        broken_ = true;
        buffer_.clear();
        return std::nullopt;
    }
    if (buffer_.size() < kHeaderSize + length) return std::nullopt;
    message.payload = buffer_.substr(kHeaderSize, length);
    buffer_.erase(0, kHeaderSize + length);
    return message;
}

std::string PlacementCommand(const WindowPlacement& p) {
    const QRect& g = p.geometry;
    std::string command = Criteria(p.window) + "floating enable";
    if (p.borderless) command += ", border none";
    if (p.sticky) command += ", sticky enable";
    command += ", resize set width " + std::to_string(g.width()) + " px height " +
               std::to_string(g.height()) + " px";
    command += ", move absolute position " + std::to_string(g.x()) + " px " +
               std::to_string(g.y()) + " px";
    return command;
}

std::string FocusCommand(std::uint32_t window) {
    return Criteria(window) + "focus";
}

std::string NoFloatingMinimumCommand() {
    return "floating_minimum_size 1 x 1";
}

std::string WindowEventsSubscription() {
    return R"(["window"])";
}

std::uint32_t NewWindowOf(std::string_view eventPayload) {
    const QJsonObject event = ParseJson(eventPayload).object();
    if (event.value(QLatin1String("change")).toString() != QLatin1String("new")) return 0;
    const double window = event.value(QLatin1String("container"))
                              .toObject()
                              .value(QLatin1String("window"))
                              .toDouble();
    return window > 0 && window <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(window) : 0;
}

bool Succeeded(std::string_view replyPayload) {
    const QJsonDocument reply = ParseJson(replyPayload);
    if (reply.isObject()) return reply.object().value(QLatin1String("success")).toBool();
    if (!reply.isArray() || reply.array().isEmpty()) return false;
    for (const QJsonValue& part : reply.array())
        if (!part.toObject().value(QLatin1String("success")).toBool()) return false;
    return true;
}

}  // namespace swayipc

// --- The connection to Sway ---

namespace {

constexpr int kConnectMs = 1000;

}  // namespace

SwayWindows* SwayWindows::Instance() {
    static bool tried = false;
    static QPointer<SwayWindows> instance;
    if (!tried) {
        tried = true;
        const QString path = qEnvironmentVariable("SWAYSOCK");
        if (!path.isEmpty() && qApp && QGuiApplication::platformName() == QLatin1String("xcb")) {
            auto* windows = new SwayWindows;
            if (windows->Connect(path))
                instance = windows;
            else
                delete windows;
        }
    }
    return instance;
}

SwayWindows::SwayWindows() : QObject(qApp) {}

SwayWindows::~SwayWindows() = default;

SwayWindows::Stream::~Stream() {
    Close(true);
}

bool SwayWindows::Stream::Connect(const QString& path, QObject* context,
                                  std::function<void()> readable) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || static_cast<std::size_t>(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK) != 0) {
        Close(true);
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, context, std::move(readable));
    return true;
}

bool SwayWindows::Stream::Write(std::string_view bytes) {
    while (fd_ >= 0 && !bytes.empty()) {
        const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Sway reads what it is sent at once; a socket that stays full is a stuck peer.
        pollfd ready{fd_, POLLOUT, 0};
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && poll(&ready, 1, kConnectMs) > 0)
            continue;
        Close(false);
    }
    return fd_ >= 0;
}

std::string SwayWindows::Stream::ReadAll() {
    std::string bytes;
    char buffer[16384];
    while (fd_ >= 0) {
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) Close(false);
            break;
        }
    }
    return bytes;
}

void SwayWindows::Stream::Close(bool now) {
    if (notifier_) {
        // Called from the notifier's own signal, it may not be deleted there.
        notifier_->setEnabled(false);
        if (now)
            notifier_.reset();
        else
            notifier_.release()->deleteLater();
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool SwayWindows::Connect(const QString& path) {
    if (!commands_.Connect(path, this, [this] { OnCommandReplies(); }) ||
        !events_.Connect(path, this, [this] { OnEvents(); }))
        return false;
    // Sent before any window of the program is mapped, so that no new window is missed;
    // one that Sway maps earlier is placed once the subscription is answered.
    return events_.Write(
        swayipc::EncodeMessage(swayipc::kSubscribe, swayipc::WindowEventsSubscription()));
}

SwayWindows::Entry* SwayWindows::Find(QWidget* window, std::uint32_t* id) {
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (!it->second.window) {
            it = windows_.erase(it);
            continue;
        }
        if (it->second.window == window) {
            if (id) *id = it->first;
            return &it->second;
        }
        ++it;
    }
    return nullptr;
}

void SwayWindows::WillMap(QWidget* window, bool sticky) {
    if (!window) return;
    const auto id = static_cast<std::uint32_t>(window->winId());
    std::uint32_t oldId = 0;
    if (Find(window, &oldId) && oldId != id) windows_.erase(oldId);  // a new native window
    Entry& entry = windows_[id];
    entry.window = window;
    entry.wanted = window->geometry();
    entry.sticky = sticky;
    entry.mapped = false;
}

void SwayWindows::Unmapped(QWidget* window) {
    if (Entry* entry = Find(window)) entry->mapped = false;
}

void SwayWindows::MovedByProgram(QWidget* window) {
    std::uint32_t id = 0;
    Entry* entry = Find(window, &id);
    if (!entry) return;
    entry->wanted = window->geometry();
    // Once control is back in the event loop: a fold moves and resizes in one step.
    if (movedByProgram_.empty()) QTimer::singleShot(0, this, &SwayWindows::PlaceMovedWindows);
    movedByProgram_.insert(id);
}

void SwayWindows::PlaceMovedWindows() {
    const std::set<std::uint32_t> moved = std::exchange(movedByProgram_, {});
    // Sway, the X server's window manager, must have the program's own configure requests
    // before the commands that follow: it centres a floating window that asks for a new size.
    X11Sync();
    for (std::uint32_t id : moved) {
        auto it = windows_.find(id);
        // Sway refuses one it has not mapped yet; its window event places it then.
        if (it != windows_.end() && it->second.window && it->second.window->isVisible())
            Place(id, it->second);
    }
}

void SwayWindows::Focus(QWidget* window) {
    std::uint32_t id = 0;
    if (Entry* entry = Find(window, &id); entry && !entry->mapped) {
        entry->focusWhenPlaced = true;
        return;
    }
    if (!id && window) id = static_cast<std::uint32_t>(window->winId());
    Send(id, swayipc::FocusCommand(id), false);
}

void SwayWindows::Place(std::uint32_t id, Entry& entry) {
    QWidget* window = entry.window;
    if (!window) return;
    // Sway works in the X screen's pixels.
    const qreal ratio = window->devicePixelRatioF();
    const QRect& r = entry.wanted;
    const QRect native(qRound(r.x() * ratio), qRound(r.y() * ratio), qRound(r.width() * ratio),
                       qRound(r.height() * ratio));
    if (!minimumLifted_ && (native.width() < swayipc::kDefaultFloatingMinWidth ||
                            native.height() < swayipc::kDefaultFloatingMinHeight)) {
        minimumLifted_ = true;
        Send(0, swayipc::NoFloatingMinimumCommand(), false);
    }
    const bool borderless = window->windowFlags().testFlag(Qt::FramelessWindowHint);
    Send(id, swayipc::PlacementCommand({id, native, borderless, entry.sticky}), true);
    if (std::exchange(entry.focusWhenPlaced, false)) Send(id, swayipc::FocusCommand(id), false);
}

void SwayWindows::Send(std::uint32_t window, const std::string& command, bool placement) {
    if (!commands_.Connected()) return;
    if (commands_.Write(swayipc::EncodeMessage(swayipc::kRunCommand, command)))
        sent_.push_back({window, placement});
}

void SwayWindows::OnCommandReplies() {
    commandReplies_.Feed(commands_.ReadAll());
    while (std::optional<swayipc::Message> reply = commandReplies_.Next()) {
        if (sent_.empty()) continue;
        const Sent sent = sent_.front();
        sent_.pop_front();
        if (!sent.placement) continue;
        auto it = windows_.find(sent.window);
        if (it == windows_.end()) continue;
        // Not mapped by Sway yet: its window event places it.
        it->second.mapped = swayipc::Succeeded(reply->payload);
        if (it->second.mapped && std::exchange(it->second.focusWhenPlaced, false))
            Send(sent.window, swayipc::FocusCommand(sent.window), false);
    }
}

void SwayWindows::OnEvents() {
    eventStream_.Feed(events_.ReadAll());
    while (std::optional<swayipc::Message> message = eventStream_.Next()) {
        if (message->type == swayipc::kSubscribe) {
            // Windows Sway mapped before the subscription took effect.
            if (!swayipc::Succeeded(message->payload)) continue;
            for (auto& [id, entry] : windows_)
                if (entry.window && entry.window->isVisible() && !entry.mapped) Place(id, entry);
        } else if (message->type == swayipc::kWindowEvent) {
            const std::uint32_t id = swayipc::NewWindowOf(message->payload);
            auto it = windows_.find(id);
            if (id && it != windows_.end() && it->second.window) Place(id, it->second);
        }
    }
}
