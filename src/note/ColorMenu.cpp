#include "note/ColorMenu.h"

#include <QPainter>
#include <QWidgetAction>

#include "note/NoteColors.h"
#include "platform/Dispatch.h"
#include "res/CommandIds.h"

namespace {

class Swatch : public QWidget {
public:
    Swatch(int colorIndex, QWidget* parent) : QWidget(parent), colorIndex_(colorIndex) {
        setFixedSize(CColorMenu::kItemWidth, CColorMenu::kItemHeight);
        setMouseTracking(true);
    }
    void SetSelected(bool selected) {
        if (selected_ != selected) {
            selected_ = selected;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, NoteColor(colorIndex_));
        if (selected_) {
            p.setPen(InverseNoteColor(colorIndex_));
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }

private:
    int colorIndex_;
    bool selected_ = false;
};

}  // namespace

CColorMenu::CColorMenu(CCmdTarget* owner, QWidget* parent) : QMenu(parent) {
    setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        auto* action = new QWidgetAction(this);
        auto* swatch = new Swatch(i, this);
        action->setDefaultWidget(swatch);
        action->setData(ID_COLOR_0 + i);
        addAction(action);
        connect(action, &QAction::triggered, this,
                [owner, i] { PostCommand(owner, ID_COLOR_0 + i); });
    }
    connect(this, &QMenu::hovered, this, [this](QAction* hovered) {
        for (QAction* a : actions()) {
            if (auto* wa = qobject_cast<QWidgetAction*>(a))
                static_cast<Swatch*>(wa->defaultWidget())->SetSelected(a == hovered);
        }
    });
    connect(this, &QMenu::aboutToHide, this, [this] {
        for (QAction* a : actions()) {
            if (auto* wa = qobject_cast<QWidgetAction*>(a))
                static_cast<Swatch*>(wa->defaultWidget())->SetSelected(false);
        }
    });
}
