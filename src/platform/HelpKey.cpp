// SPDX-License-Identifier: GPL-3.0-or-later
// The help key of every window of the program.
#include "platform/HelpKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/Dispatch.h"
#include "platform/ModalLoop.h"

namespace {

class HelpKey : public QObject {
public:
    HelpKey(CCmdTarget* target, UINT command)
        : QObject(target->MessagePort()), target_(target), command_(command) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier)) return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (!window || IsInputBlocked(window)) return false;
        if (!key->isAutoRepeat()) PostCommand(target_, command_);
        return true;
    }

private:
    CCmdTarget* target_;
    UINT command_;
};

}  // namespace

void InstallHelpKey(CCmdTarget* target, UINT command) {
    if (target) qApp->installEventFilter(new HelpKey(target, command));
}
