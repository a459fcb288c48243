// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen reader reads of a program through the accessibility bus (AT-SPI over
// D-Bus): the objects of its tree, their names, roles, states, actions and text selection,
// and the state-changed events they send.
//
//     e2e::AtSpiReader reader;
//     ASSERT_TRUE(reader.Connect(session.AccessibilityBusAddress()));
//     e2e::AtSpiObject app = reader.WaitForApplication(program.Pid(), 20000);
//     e2e::AtSpiObject note = reader.Find(app, [&](const e2e::AtSpiObject& o) { ... });

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace e2e {

// One object of a program's tree: its connection's bus name and its path there.
struct AtSpiObject {
    QString service;
    QString path;
    bool IsNull() const { return service.isEmpty(); }
    bool operator==(const AtSpiObject&) const = default;
};

// A state-changed event as it came: which object, which state ("checked", "focused", ...)
// and its new value.
struct AtSpiStateChange {
    QString service;
    QString path;
    QString state;
    int value = 0;
};

// AT-SPI state bits (AtspiStateType) the tests look at.
enum class AtSpiState { Checked = 4, Enabled = 8, Showing = 24, Visible = 29, Checkable = 40 };

class AtSpiReader : public QObject {
    Q_OBJECT

public:
    AtSpiReader() = default;
    ~AtSpiReader() override;

    // Connects to the accessibility bus and starts recording state-changed events. It tells
    // the registry that it listens for them, as a screen reader does: a toolkit sends
    // events only while someone listens. Connect before the program starts, so that it
    // knows of the listener from its start.
    testing::AssertionResult Connect(const QString& address);

    // The program's application object (the registry's child whose connection is the
    // process pid), once it has registered; a null object after ms.
    AtSpiObject WaitForApplication(qint64 pid, int ms);

    QString Name(const AtSpiObject& o) const;
    QString Description(const AtSpiObject& o) const;
    QString RoleName(const AtSpiObject& o) const;  // "frame", "push button", "text", ...
    std::vector<AtSpiObject> Children(const AtSpiObject& o) const;
    bool HasState(const AtSpiObject& o, AtSpiState state) const;
    QStringList ActionNames(const AtSpiObject& o) const;
    // Runs the action named name; false when the object has none so named or refuses.
    bool DoAction(const AtSpiObject& o, const QString& name) const;
    // The text interface: the whole text and the first selection's [start, end).
    QString Text(const AtSpiObject& o) const;
    std::pair<int, int> Selection(const AtSpiObject& o) const;

    // The first object of the tree below root (depth first, root included) that match
    // takes; a null object when none does.
    AtSpiObject Find(const AtSpiObject& root,
                     const std::function<bool(const AtSpiObject&)>& match) const;
    // The child of root whose name and role are these, a null object when there is none.
    AtSpiObject ChildNamed(const AtSpiObject& root, const QString& name, const QString& role) const;

    // Every state-changed event recorded since Connect.
    const std::vector<AtSpiStateChange>& StateChanges() const { return stateChanges_; }

    QDBusMessage Call(const AtSpiObject& o, const QString& interface, const QString& method,
                      const QVariantList& args = {}) const;
    QVariant Property(const AtSpiObject& o, const QString& interface, const QString& name) const;

private slots:
    void OnStateChanged(const QDBusMessage& message);

private:
    QString connectionName_;
    std::vector<AtSpiStateChange> stateChanges_;
};

}  // namespace e2e
