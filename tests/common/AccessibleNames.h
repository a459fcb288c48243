// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen reader finds of a window's controls.

#include <QAccessible>
#include <QStringList>
#include <QWidget>

// The controls of window that Tab reaches but that have neither an accessible name nor a
// label pointing to them (the way combo boxes, named by their text, are labelled), by
// object name (or class name when they have none).
inline QStringList UnnamedTabStops(QWidget* window) {
    QStringList unnamed;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window)) continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        if (!iface || (iface->text(QAccessible::Name).trimmed().isEmpty() &&
                       iface->relations(QAccessible::Label).isEmpty()))
            unnamed << (w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName());
    }
    return unnamed;
}
