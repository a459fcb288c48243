// SPDX-License-Identifier: GPL-3.0-or-later
// A note as assistive technology reads it: the window, its title-strip parts, its text area.
#include "note/NoteAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <array>

#include "note/NoteEdit.h"
#include "note/NoteListTitle.h"
#include "platform/ModalLoop.h"
#include "res/CommandIds.h"
#include "res/Strings.h"

namespace {

using TitlePart = CNote::TitlePart;

constexpr unsigned IDS_ALARM_RINGING = 57500;
constexpr unsigned IDS_UNTITLED = 57396;

const QString kTextAreaName = QStringLiteral("쪽지 내용");
const QString kMenuIconName = QStringLiteral("쪽지 메뉴");
const QString kAlarmName = QStringLiteral("알람");
const QString kFoldedSuffix = QStringLiteral(" (접힘)");

// One painted part of a note's title strip. It has no object of its own: it lives in Qt's
// cache of accessible objects until its note's object goes.
class TitlePartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The part is known by its enum value alone; its name, place and state are read from the note
    // at each call, so nothing here goes stale when the note folds or its alarm changes.
    TitlePartAccessible(CNote* note, TitlePart part) : note_(note), part_(part) {}

    // Two ends are covered: the pointer is null once the note is deleted, and IsDestroyed catches
    // the time between DestroyNote and that deletion in the event loop.
    bool isValid() const override { return note_ && !note_->IsDestroyed(); }
    // With no QObject behind it, a part cannot be looked up by object. NoteAccessible reaches it
    // through its registered id, and events about it must be built from the interface.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return note_ ? note_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return note_ ? QAccessible::queryAccessibleInterface(note_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!note_) return QString();
        if (t == QAccessible::Name) return TitlePartName(*note_, part_);
        if (t == QAccessible::Description) return TitlePartDescription(*note_, part_);
        return QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!note_) return QRect();
        const QRect r = note_->TitlePartRect(part_);
        // TitlePartRect is in client pixels, while assistive technology works in screen
        // coordinates. An empty rectangle stays empty instead of being mapped, so that a hit test
        // by childAt cannot match it.
        return r.isEmpty() ? QRect() : QRect(note_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // On the folded tab all parts but the grip have empty rectangles. They stay children,
        // marked invisible, so that the child indices do not shift when the note folds.
        const bool there = note_->isVisible() && !note_->TitlePartRect(part_).isEmpty();
        s.invisible = !there;
        s.offscreen = !there;
        s.disabled = IsInputBlocked(note_);
        if (part_ == TitlePart::MenuIcon) s.hasPopup = true;
        if (part_ == TitlePart::Alarm) {
            s.checkable = true;
            // AlarmSet gives checked alone, AlarmRinging gives checked and animated, AlarmNone
            // neither. NoteAlarmChanged reports changes of these same two bits, so the two must be
            // altered together.
            s.checked = note_->alarmState != AlarmNone;
            s.animated = note_->alarmState == AlarmRinging;
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The caller gets a void pointer and takes it for a QAccessibleActionInterface. With two
        // base classes that base does not lie at the start of the object, so the cast must come
        // before the conversion to void.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        const QAccessible::State s = state();
        // The actions follow from state(), so a part that is folded away or blocked offers none,
        // and doAction then refuses it as well.
        if (s.invalid || s.invisible || s.disabled) return {};
        if (part_ == TitlePart::MenuIcon) return {pressAction(), showMenuAction()};
        return {pressAction()};
    }
    void doAction(const QString& name) override {
        // Asked afresh, since the note may have folded or been blocked after the client read the
        // list. Press and show-menu both end in the same click.
        if (!actionNames().contains(name)) return;
        // After the answer has gone back: a menu or a question runs a loop of its own.
        const TitlePart part = part_;
        CNote* note = note_;
        // The call captures the note and the part, not this object, which may be gone by then.
        // With the note as context, Qt drops the call if the note is deleted first.
        QMetaObject::invokeMethod(
            note, [note, part] { note->ClickTitlePart(part); }, Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name != pressAction() && name != showMenuAction()) return {};
        if (part_ == TitlePart::MenuIcon) return {QStringLiteral("Shift+F10")};
        if (part_ == TitlePart::Grip && note_ && !note_->IsFolded())
            return {QStringLiteral("Ctrl+I")};
        return {};
    }

private:
    QPointer<CNote> note_;
    TitlePart part_;
};

// The note's window: the parts of its title strip first, left to right, then its child
// widgets (the edit). The parts are made when first asked for.
class NoteAccessible : public QAccessibleWidget {
public:
    explicit NoteAccessible(CNote* note) : QAccessibleWidget(note, QAccessible::Window) {}
    ~NoteAccessible() override {
        // No QObject's end would take the parts out of Qt's cache, so they are removed here. An id
        // of 0 marks a part that was not made.
        for (QAccessible::Id id : parts_)
            if (id) QAccessible::deleteAccessibleInterface(id);
    }

    // The cast holds because NoteInterfaceFactory makes this class for a CNote and nothing else.
    CNote* Note() const { return static_cast<CNote*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return NoteAccessibleName(*Note());
        return QAccessibleWidget::text(t);
    }
    int childCount() const override {
        return CNote::kTitlePartCount + QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0) return nullptr;
        if (index < CNote::kTitlePartCount) return Part(index);
        // Indices 0 to 4 are the parts and the widgets follow: index 5 is child 0 of the base
        // class.
        return Named(QAccessibleWidget::child(index - CNote::kTitlePartCount));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Compares with parts already made and makes none: a part not yet registered cannot be the
        // one asked about.
        for (int i = 0; i < CNote::kTitlePartCount; ++i)
            if (parts_[i] && QAccessible::accessibleInterface(parts_[i]) == child) return i;
        const int widgetIndex = QAccessibleWidget::indexOfChild(child);
        // The -1 for "not found" must not be shifted: -1 + 5 would give 4, the Discard part.
        return widgetIndex < 0 ? -1 : widgetIndex + CNote::kTitlePartCount;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The parts are painted on the note itself and are no widgets, so the base class would not
        // find them; they are tried first, in screen coordinates.
        for (int i = 0; i < CNote::kTitlePartCount; ++i) {
            QAccessibleInterface* part = Part(i);
            if (part && part->rect().contains(x, y)) return part;
        }
        return Named(QAccessibleWidget::childAt(x, y));
    }

    // The name assistive technology was last told of.
    QString toldName;

private:
    QAccessibleInterface* Part(int index) const {
        if (!parts_[index]) {
            // All at once, so that the first one stands for all.
            for (int i = CNote::kTitlePartCount - 1; i >= 0; --i)
                parts_[i] = QAccessible::registerAccessibleInterface(
                    new TitlePartAccessible(Note(), static_cast<TitlePart>(i)));
        }
        return QAccessible::accessibleInterface(parts_[index]);
    }
    // Names the edit on its way out, so that a client walking the tree finds it named even if it
    // has not had the focus yet.
    QAccessibleInterface* Named(QAccessibleInterface* child) const {
        if (child)
            if (auto* edit = qobject_cast<CNoteEdit*>(child->object())) NameNoteTextArea(edit);
        return child;
    }

    // Filled by the const child functions, hence mutable. The index is the TitlePart value, so the
    // enum's order and kTitlePartCount must stay in step.
    mutable std::array<QAccessible::Id, CNote::kTitlePartCount> parts_{};
};

QAccessibleInterface* NoteInterfaceFactory(const QString& className, QObject* object) {
    // Qt offers each class name of the object's inheritance chain in turn; a null answer lets it
    // go on to other factories. The object returned passes to Qt's cache.
    if (className != QLatin1String("CNote")) return nullptr;
    auto* note = qobject_cast<CNote*>(object);
    return note ? new NoteAccessible(note) : nullptr;
}

// The note's object while assistive technology listens; none otherwise.
NoteAccessible* Listening(CNote* note) {
    // isActive is tested before the query, because the query itself would make the accessible
    // object.
    if (!note || note->IsDestroyed() || !QAccessible::isActive()) return nullptr;
    // Null when the cached object is of another class, as when Qt made its plain widget object
    // before the factory was installed.
    return dynamic_cast<NoteAccessible*>(QAccessible::queryAccessibleInterface(note));
}

}  // namespace

QString SpokenTitle(const QString& title) {
    QString spoken;
    spoken.reserve(title.size());
    // Control characters are dropped, not replaced: "a", tab, "b" becomes "ab". Trimming comes
    // afterwards, so a title of nothing but spaces and line ends is left empty and gets the
    // untitled text.
    for (QChar c : title)
        if (c.category() != QChar::Other_Control) spoken.append(c);
    spoken = spoken.trimmed();
    return spoken.isEmpty() ? LoadString(IDS_UNTITLED) : spoken;
}

QString NoteAccessibleName(const CNote& note) {
    const QString title = SpokenTitle(NoteListTitle(note));
    // The suffix goes on last: added before SpokenTitle, it would keep an empty title from being
    // seen as empty.
    return note.IsFolded() ? title + kFoldedSuffix : title;
}

QString TitlePartName(const CNote& note, TitlePart part) {
    switch (part) {
        case TitlePart::MenuIcon:
            return kMenuIconName;
        case TitlePart::Grip:
            // As the note manager names folding and unfolding.
            return ToolTipText(note.IsFolded() ? ID_UNFOLD : ID_FOLD);
        case TitlePart::Alarm:
            return kAlarmName;
        case TitlePart::NewNote:
            return ToolTipText(ID_MANAGER_NEW);
        case TitlePart::Discard:
            return ToolTipText(ID_DISCARD);
    }
    return QString();
}

QString TitlePartDescription(const CNote& note, TitlePart part) {
    if (part != TitlePart::Alarm) return QString();
    switch (note.alarmState) {
        case AlarmSet:
            return note.FormatAlarmTime();
        case AlarmRinging:
            return LoadString(IDS_ALARM_RINGING);
        default:
            return QString();
    }
}

QString NoteTextAreaName() {
    return kTextAreaName;
}

void InstallNoteAccessibility() {
    // The static's initializer runs once, so further calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(NoteInterfaceFactory);
        return true;
    }();
    (void)installed;
}

void NameNoteTextArea(CNoteEdit* edit) {
    if (edit && edit->accessibleName().isEmpty()) edit->setAccessibleName(kTextAreaName);
}

void NoteTitleMayHaveChanged(CNote* note) {
    NoteAccessible* accessible = Listening(note);
    if (!accessible) return;
    const QString name = NoteAccessibleName(*note);
    // Callers may report any change that might touch the title; a name equal to the one last told
    // ends here without an event.
    if (name == accessible->toldName) return;
    accessible->toldName = name;
    QAccessibleEvent event(accessible, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void NoteAlarmChanged(CNote* note, int previousState) {
    NoteAccessible* accessible = Listening(note);
    // The note must already hold its new state when this is called, with the old one passed in.
    if (!accessible || previousState == note->alarmState) return;
    QAccessibleInterface* alarm = accessible->child(static_cast<int>(TitlePart::Alarm));
    if (!alarm) return;
    QAccessible::State changed;
    // These flags say which bits changed, not their values; a listener reads those from state().
    // From AlarmNone to AlarmSet, animated is false and checked true; from AlarmSet to
    // AlarmRinging, animated is true and brings checked with it.
    changed.animated = (previousState == AlarmRinging) != (note->alarmState == AlarmRinging);
    // The desktop's bridge passes on only a few states, checked among them: a ring that
    // starts or ends is told as checked too (its value then unchanged), so that a screen
    // reader hears of it.
    changed.checked =
        changed.animated || (previousState != AlarmNone) != (note->alarmState != AlarmNone);
    QAccessibleStateChangeEvent stateEvent(alarm, changed);
    QAccessible::updateAccessibility(&stateEvent);
    // The description depends on the alarm state too (the time, the ringing text or nothing), so
    // it is announced along with the state.
    QAccessibleEvent descriptionEvent(alarm, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&descriptionEvent);
}
