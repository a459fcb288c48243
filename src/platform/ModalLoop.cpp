// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ModalLoop.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <vector>

#include "platform/Window.h"

namespace {

struct Run {
    QEventLoop* loop = nullptr;
    QPointer<QDialog> dialog;
    QPointer<QWidget> owner;
    bool finished = false;
    int result = 2;
};

std::vector<Run*>& Runs() {
    static std::vector<Run*> runs;
    return runs;
}

bool g_ending = false;

bool IsInputEvent(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// Swallows input to blocked windows. Looks and focus stay as they are, which
// setEnabled(false) would not leave alone.
class InputBlocker : public QObject {
public:
    static InputBlocker& Instance() {
        static InputBlocker* blocker = [] {
            auto* b = new InputBlocker(qApp);
            qApp->installEventFilter(b);
            return b;
        }();
        return *blocker;
    }

    void Change(QWidget* window, bool block) {
        auto it = counts_.find(window);
        if (block) {
            if (it == counts_.end()) {
                counts_.insert(window, 1);
                connect(window, &QObject::destroyed, this,
                        [this](QObject* gone) { counts_.remove(static_cast<QWidget*>(gone)); });
            } else {
                ++it.value();
            }
        } else if (it != counts_.end() && --it.value() <= 0) {
            counts_.erase(it);
            disconnect(window, &QObject::destroyed, this, nullptr);
        }
        // Nor does the window manager activate it meanwhile.
        RefuseFocus(window, counts_.contains(window));
    }

    // The window itself or a widget inside it (child windows, such as the dialog
    // a window owns, are not part of it).
    bool Blocked(const QWidget* widget) const {
        if (counts_.isEmpty()) return false;
        for (const QWidget* w = widget; w; w = w->parentWidget()) {
            if (counts_.contains(const_cast<QWidget*>(w))) return true;
            if (w->isWindow()) break;
        }
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (counts_.isEmpty()) return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::Shortcut || type == QEvent::ShortcutOverride) {
            // Shortcuts go to their owner object, not to the window the key was typed in.
            const QWidget* focus = QApplication::focusWidget();
            if (!focus) focus = QApplication::activeWindow();
            if (!focus || !Blocked(focus)) return false;
            // An accepted override tells the shortcut map the key is taken; the key
            // press that follows is swallowed below.
            event->accept();
            return true;
        }
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (type == QEvent::Close) {
            // The window manager's close button of a blocked window does nothing.
            if (event->spontaneous() && widget->isWindow() && Blocked(widget)) {
                event->ignore();
                return true;
            }
            return false;
        }
        if (!IsInputEvent(type) || !Blocked(widget)) return false;
        if (type == QEvent::MouseButtonPress) BringModalForward(widget->window());
        if (type == QEvent::DragEnter || type == QEvent::DragMove) event->ignore();
        return true;
    }

private:
    explicit InputBlocker(QObject* parent) : QObject(parent) {}

    // A click on a blocked owner brings forward the dialog that blocks it.
    static void BringModalForward(QWidget* window) {
        const auto& runs = Runs();
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            Run* run = *it;
            if (run->owner && run->owner->window() == window && run->dialog) {
                run->dialog->raise();
                run->dialog->activateWindow();
                return;
            }
        }
    }

    QHash<QWidget*, int> counts_;
};

// Ends the run when the dialog is hidden by any means, not only through done().
class HideWatcher : public QObject {
public:
    HideWatcher(Run* run, QObject* parent) : QObject(parent), run_(run) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched == run_->dialog && !run_->finished &&
            !static_cast<QWidget*>(watched)->isVisible()) {
            // done() emits finished with the end code right after hiding; a dialog
            // hidden without done() ends with its result as it stands.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (run_->dialog && !run_->dialog->isVisible()) Finish(run_->dialog->result());
                },
                Qt::QueuedConnection);
        }
        return false;
    }

public:
    void Finish(int result) {
        if (run_->finished) return;
        run_->finished = true;
        run_->result = result;
        if (run_->loop) run_->loop->exit(result);
    }

private:
    Run* run_;
};

}  // namespace

int RunModal(QDialog* dialog, QWidget* owner) {
    if (!dialog || g_ending) return 2;

    // Out of its Qt parent for the run, whoever made it: nothing but the caller that
    // holds it may delete it while its loop runs.
    const QPointer<QWidget> formerParent = dialog->parentWidget();
    const Qt::WindowFlags flags = dialog->windowFlags();
    if (!owner) owner = formerParent;
    // Without one, the innermost open run's window owns it, as the platform's dialogs without
    // an owner are owned by the program's last active window.
    if (!owner) owner = TopModalWindow();
    if (formerParent) dialog->setParent(nullptr, flags);

    Run run;
    run.dialog = dialog;
    run.owner = owner ? owner->window() : nullptr;
    if (run.owner == dialog) run.owner = nullptr;

    HideWatcher watcher(&run, nullptr);
    dialog->installEventFilter(&watcher);
    QObject::connect(dialog, &QDialog::finished, &watcher,
                     [&watcher](int result) { watcher.Finish(result); });
    QObject::connect(dialog, &QObject::destroyed, &watcher, [&watcher] { watcher.Finish(2); });

    if (run.owner) {
        // Whoever it asked for has gone: the question ends unanswered.
        QObject::connect(run.owner, &QObject::destroyed, &watcher, [&watcher, &run] {
            watcher.Finish(2);
            if (run.dialog) run.dialog->hide();
        });
        StayAbove(dialog, run.owner);
        BlockInput(run.owner, true);
    }
    Runs().push_back(&run);

    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
    if (!run.finished && dialog->isVisible()) {
        dialog->activateWindow();
        QEventLoop loop;
        run.loop = &loop;
        if (!run.finished) loop.exec(QEventLoop::DialogExec);
        run.loop = nullptr;
    } else if (!run.finished) {
        // Shown and hidden again at once without an end code.
        run.finished = true;
        run.result = dialog->result();
    }

    auto& runs = Runs();
    std::erase(runs, &run);
    if (run.dialog) {
        run.dialog->removeEventFilter(&watcher);
        if (run.dialog->isVisible()) {
            // Ended from outside (the program is ending): take the dialog down with 2.
            run.dialog->setResult(2);
            run.dialog->hide();
        }
    }
    if (run.owner) {
        BlockInput(run.owner, false);
        // The owner takes over from the dialog that closed, as on the platform.
        QWidget* active = QApplication::activeWindow();
        if (run.owner->isVisible() && (!active || active == run.dialog))
            run.owner->activateWindow();
    }
    if (formerParent && run.dialog && !run.dialog->parentWidget())
        run.dialog->setParent(formerParent, flags);
    return run.result;
}

std::function<void()> OnceAtATime(std::function<void()> handler) {
    auto running = std::make_shared<bool>(false);
    return [handler = std::move(handler), running] {
        if (*running) {
            if (QWidget* open = TopModalWindow()) SetForegroundWindow(open);
            return;
        }
        *running = true;
        struct Done {
            bool& running;
            ~Done() { running = false; }
        } done{*running};
        handler();
    };
}

void StayAbove(QWidget* window, QWidget* owner) {
    if (!window || !owner || window == owner) return;
    QWidget* ownerWindow = owner->window();
    if (!window->isWindow() || ownerWindow == window) return;
    window->winId();  // the native window, to carry the link
    ownerWindow->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setTransientParent(ownerWindow->windowHandle());
}

int ModalLoopDepth() {
    return static_cast<int>(Runs().size());
}

QWidget* TopModalWindow() {
    for (auto it = Runs().rbegin(); it != Runs().rend(); ++it)
        if ((*it)->dialog && !(*it)->finished) return (*it)->dialog;
    return nullptr;
}

void EndAllModalLoops() {
    g_ending = true;
    // Innermost first; each outer loop returns once the ones inside it have unwound.
    auto runs = Runs();
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        Run* run = *it;
        if (run->finished) continue;
        run->finished = true;
        run->result = 2;
        if (run->loop) run->loop->exit(2);
    }
}

bool ModalLoopsEnding() {
    return g_ending;
}

void ResumeModalLoops() {
    g_ending = false;
}

void BlockInput(QWidget* window, bool block) {
    if (!window) return;
    InputBlocker::Instance().Change(window, block);
}

bool IsInputBlocked(const QWidget* window) {
    return window && InputBlocker::Instance().Blocked(window);
}
