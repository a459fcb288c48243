// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/KeyboardTrack.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRect>
#include <QWidget>
#include <algorithm>

namespace {

constexpr int kStep = 8;
constexpr int kFineStep = 1;

// Lives as a child of the window while it tracks, holding the keyboard.
class Tracker : public QObject {
public:
    Tracker(QWidget* window, KeyboardTrack track, QSize minimum)
        : QObject(window),
          window_(window),
          track_(track),
          minimum_(minimum),
          start_(window->geometry()) {
        setObjectName(QStringLiteral("keyboardTracker"));
        qApp->installEventFilter(this);
        window_->grabKeyboard();
    }
    ~Tracker() override {
        qApp->removeEventFilter(this);
        window_->releaseKeyboard();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (finished_) return false;
        switch (e->type()) {
            case QEvent::KeyPress:
                Key(static_cast<QKeyEvent*>(e));
                return true;
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::WindowDeactivate:
                Finish();
                return false;
            default:
                return false;
        }
    }

public:
    bool Finished() const { return finished_; }

private:
    void Key(const QKeyEvent* e) {
        const int step = (e->modifiers() & Qt::ControlModifier) ? kFineStep : kStep;
        QPoint d;
        switch (e->key()) {
            case Qt::Key_Left:
                d = {-step, 0};
                break;
            case Qt::Key_Right:
                d = {step, 0};
                break;
            case Qt::Key_Up:
                d = {0, -step};
                break;
            case Qt::Key_Down:
                d = {0, step};
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                Finish();
                return;
            case Qt::Key_Escape:
                window_->setGeometry(start_);
                Finish();
                return;
            default:
                return;
        }
        const QRect g = window_->geometry();
        if (track_ == KeyboardTrack::Move) {
            window_->move(window_->pos() + d);
        } else {
            window_->resize(std::max(minimum_.width(), g.width() + d.x()),
                            std::max(minimum_.height(), g.height() + d.y()));
        }
    }
    void Finish() {
        if (finished_) return;
        finished_ = true;
        deleteLater();
    }

    QWidget* window_;
    KeyboardTrack track_;
    QSize minimum_;
    QRect start_;
    bool finished_ = false;
};

Tracker* TrackerOf(const QWidget* window) {
    if (!window) return nullptr;
    auto* tracker = dynamic_cast<Tracker*>(
        window->findChild<QObject*>(QStringLiteral("keyboardTracker"), Qt::FindDirectChildrenOnly));
    return tracker && !tracker->Finished() ? tracker : nullptr;
}

}  // namespace

void StartKeyboardTrack(QWidget* window, KeyboardTrack track, QSize minimum) {
    if (!window || TrackerOf(window)) return;
    new Tracker(window, track, minimum.expandedTo(QSize(1, 1)));
}

bool IsKeyboardTracking(const QWidget* window) {
    return TrackerOf(window) != nullptr;
}
