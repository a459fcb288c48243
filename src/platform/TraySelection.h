// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

// Who owns the X notification area's selection (_NET_SYSTEM_TRAY_S<screen>), told by the
// server through XFixes whenever it changes, so that the program never has to ask. Active
// only on X11 with XFixes; elsewhere Watching() is false and nothing is known.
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

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

signals:
    // The selection found an owner (present) or lost it. Emitted once per change of
    // presence, after the event that told it has been handled.
    void Changed(bool present);

private:
    void SetOwner(uint32_t owner);

    bool watching_ = false;
    uint8_t notifyEvent_ = 0;  // the response type of XFixes selection notify events
    uint32_t selection_ = 0;
    uint32_t owner_ = 0;
};
