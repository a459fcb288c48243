// SPDX-License-Identifier: GPL-3.0-or-later
#include "note/ColorMenu.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "platform/Dispatch.h"
#include "res/CommandIds.h"
#include "settings/NoteColors.h"

namespace {

constexpr QColor kFrameColor(64, 64, 64);

// Draws the items of colour menus as swatches of a fixed size; everything else (the
// menu's frame, keyboard and mouse handling) stays the desktop's.
class ColorMenuStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_MenuItem) return QSize(CColorMenu::kItemWidth, CColorMenu::kItemHeight);
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_MenuHMargin || metric == PM_MenuVMargin) return 0;
        if (metric == PM_MenuPanelWidth) return 1;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    // A dark frame, as the platform's menus have: the light-grey swatch must not melt into
    // a light-grey note beneath it.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameMenu) {
            painter->setPen(kFrameColor);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* menu = qobject_cast<const QMenu*>(widget);
        if (element != CE_MenuItem || !menu) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const QAction* action = menu->actionAt(option->rect.center());
        if (!action) return;
        const int index = static_cast<int>(action->data().toUInt() - ID_COLOR_0) & 0xFFFF;
        const QRect r = option->rect;
        painter->fillRect(r, NoteColor(index));
        if (option->state & State_Selected) {
            // A one-pixel frame along the inside edge, in the inverse colour.
            const QColor inverse = InverseNoteColor(index);
            painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), inverse);
            painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), inverse);
            painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), inverse);
            painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), inverse);
        }
    }
};

QStyle* SwatchStyle() {
    // One for all colour menus, alive for the whole run (menus borrow a style, they do
    // not own it).
    static ColorMenuStyle* style = new ColorMenuStyle;
    return style;
}

}  // namespace

CColorMenu::CColorMenu(CCmdTarget* owner, QWidget* parent) : QMenu(parent) {
    setStyle(SwatchStyle());
    setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        const unsigned id = ID_COLOR_0 + i;
        // The swatch is drawn instead of the text, which names the item to assistive
        // technology.
        QAction* action = addAction(NoteColorName(i));
        action->setData(id);
        action->setToolTip(NoteColorName(i));
        connect(action, &QAction::triggered, this, [owner, id] { PostCommand(owner, id); });
    }
}
