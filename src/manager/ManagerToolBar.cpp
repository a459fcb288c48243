// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/ManagerToolBar.h"

#include <QAction>

#include "platform/Dispatch.h"
#include "res/Menus.h"
#include "res/Pictures.h"
#include "res/Strings.h"

namespace {
constexpr int kMaxTipChars = 79;
}  // namespace

QString ToolTipFor(unsigned id) {
    return ToolTipText(id).left(kMaxTipChars);
}

CManagerToolBar::CManagerToolBar(CCmdTarget* target, QWidget* parent)
    : QToolBar(parent), target_(target) {
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(17, 16));  // the size of one picture of bitmap 191
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    int image = 0;
    for (unsigned id : ManagerToolBarButtons()) {
        if (id == 0) {
            addSeparator();
            continue;
        }
        QAction* action = addAction(ManagerToolBarIcon(image++), QString());
        action->setData(id);
        action->setToolTip(ToolTipFor(id));
        // The button shows only its picture: assistive technology reads it by its tip.
        if (QWidget* button = widgetForAction(action)) button->setAccessibleName(action->toolTip());
        connect(action, &QAction::triggered, this, [this, id] { PostCommand(target_, id); });
    }
}

void CManagerToolBar::UpdateButtons() {
    if (!isVisible() || !target_) return;
    for (QAction* action : actions()) {
        if (action->isSeparator()) continue;
        action->setEnabled(target_->IsCommandEnabled(action->data().toUInt()));
    }
}

QAction* CManagerToolBar::ButtonFor(unsigned id) const {
    for (QAction* action : actions())
        if (!action->isSeparator() && action->data().toUInt() == id) return action;
    return nullptr;
}
