// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

// Who owns the X notification area's selection (_NET_SYSTEM_TRAY_S<screen>), told by the
// server through XFixes whenever it changes, so that the program never has to ask; and the
// requests of the system tray protocol to that owner. Watching only on X11 with XFixes;
// elsewhere Watching() is false and the owner is known only as far as Poll() asks.
class TraySelection : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    TraySelection();
    ~TraySelection() override;
    TraySelection(const TraySelection&) = delete;
    TraySelection& operator=(const TraySelection&) = delete;

    bool Watching() const { return watching_; }
    // Whether a notification area owns the selection now.
    bool TrayPresent() const { return owner_ != 0; }
    uint32_t Owner() const { return owner_; }
    // Asks the server who owns the selection (one round trip), for where nothing tells.
    void Poll();

    // Asks the notification area to embed the window (SYSTEM_TRAY_REQUEST_DOCK); false
    // when there is none.
    bool RequestDock(uint32_t window) const;
    // Whether the notification area wants its icons drawn with an alpha channel: it names
    // a visual of depth 32 (_NET_SYSTEM_TRAY_VISUAL).
    bool WantsAlpha() const;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

signals:
    // The selection found an owner, lost it or passed to another (a tray replaced):
    // present tells whether there is one now. Emitted once per change of owner, after
    // the event that told it has been handled.
    void Changed(bool present);

private:
    void SetOwner(uint32_t owner);

    bool watching_ = false;
    bool connected_ = false;   // on X11, with the selection's atom
    uint8_t notifyEvent_ = 0;  // the response type of XFixes selection notify events
    uint32_t selection_ = 0;
    uint32_t owner_ = 0;
};
