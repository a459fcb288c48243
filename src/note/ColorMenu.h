#pragma once

#include <QMenu>

class CCmdTarget;

// A pop-up of four colour swatches, items 28672..28675 showing colours 0..3. Each
// swatch is 30 x 12 pixels; the one under the pointer has a frame in the inverse
// colour. A pick is posted as a command to the owner.
class CColorMenu : public QMenu {
    Q_OBJECT
public:
    explicit CColorMenu(CCmdTarget* owner, QWidget* parent = nullptr);
    static constexpr int kItemWidth = 30;
    static constexpr int kItemHeight = 12;
};
