// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>

class CCmdTarget;

// A pop-up of four colour swatches, items 28672..28675 showing colours 0..3. Each
// swatch is 30 x 12 pixels; the one under the pointer (or chosen with the arrow keys)
// has a frame in the inverse colour; the menu has a dark one-pixel frame. A pick, by click or by
// Enter, is posted as a command to the owner, so it is handled after the menu has closed.
class CColorMenu : public QMenu {
    Q_OBJECT
public:
    explicit CColorMenu(CCmdTarget* owner, QWidget* parent = nullptr);
    static constexpr int kItemWidth = 30;
    static constexpr int kItemHeight = 12;
};
