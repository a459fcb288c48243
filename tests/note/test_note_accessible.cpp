// SPDX-License-Identifier: GPL-3.0-or-later
// A note as assistive technology reads it: its window, the painted parts of its title strip
// with their actions, its text area; and its menu from the keyboard.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "NoteTestSupport.h"
#include "note/ColorMenu.h"
#include "note/NoteAccessible.h"
#include "platform/Cp949.h"
#include "platform/KeyboardTrack.h"
#include "settings/NoteColors.h"

namespace {

using notetest::NoteTest;
using Part = CNote::TitlePart;

class NoteAccessibility : public NoteTest {
protected:
    QAccessibleInterface* Note() const { return QAccessible::queryAccessibleInterface(note); }
    QAccessibleInterface* Child(Part part) const { return Note()->child(static_cast<int>(part)); }
    static QStringList Actions(QAccessibleInterface* iface) {
        QAccessibleActionInterface* actions = iface->actionInterface();
        return actions ? actions->actionNames() : QStringList();
    }
    // Runs the part's press action as assistive technology does, and what it set off.
    void Press(Part part) {
        QAccessibleInterface* iface = Child(part);
        ASSERT_TRUE(Actions(iface).contains(QAccessibleActionInterface::pressAction()));
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        Settle();
    }
    // Runs use on the next pop-up menu once it shows (in the menu's own loop, if it has one).
    static QPointer<QTimer> WhenMenuShows(std::function<void(QMenu*)> use) {
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, use = std::move(use)] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            use(menu);
        });
        poll->start(5);
        return poll;
    }
    // The items of the pop-up menu that fn opens, closing it at once.
    QStringList MenuOpenedBy(const std::function<void()>& fn, QPoint* at = nullptr) {
        QStringList texts;
        bool seen = false;
        const QPointer<QTimer> poll = WhenMenuShows([&](QMenu* menu) {
            for (QAction* a : menu->actions()) texts << (a->isSeparator() ? "-" : a->text());
            if (at) *at = menu->pos();
            menu->close();
            seen = true;
        });
        fn();
        Settle();
        // A menu that does not wait in a loop of its own shows after fn has returned.
        (void)QTest::qWaitFor([&] { return seen; }, 5000);
        delete poll;
        return texts;
    }
    void SetText(const QString& text) { note->Edit()->setPlainText(text); }
};

TEST_F(NoteAccessibility, AWindowNamedByItsTitleHoldingItsPartsAndItsTextArea) {
    note->show();
    Settle();
    SetText(QString::fromUtf8("\r\n  장보기\r\n우유"));
    QAccessibleInterface* window = Note();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QString::fromUtf8("장보기"));

    const int R = note->width();
    const struct {
        Part part;
        const char* name;
        QRect rect;  // client pixels
        QStringList actions;
    } parts[] = {
        {Part::MenuIcon,
         "쪽지 메뉴",
         QRect(0, 0, 18, 18),
         {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()}},
        {Part::Grip,
         "쪽지 접기",
         QRect(QPoint(19, 2), QPoint(R - 56, 15)),
         {QAccessibleActionInterface::pressAction()}},
        {Part::Alarm,
         "알람",
         QRect(QPoint(R - 54, 2), QPoint(R - 41, 14)),
         {QAccessibleActionInterface::pressAction()}},
        {Part::NewNote,
         "새 쪽지",
         QRect(QPoint(R - 36, 2), QPoint(R - 22, 14)),
         {QAccessibleActionInterface::pressAction()}},
        {Part::Discard,
         "쪽지 버리기",
         QRect(QPoint(R - 19, 2), QPoint(R - 6, 14)),
         {QAccessibleActionInterface::pressAction()}},
    };
    ASSERT_EQ(window->childCount(), 6);
    for (const auto& p : parts) {
        SCOPED_TRACE(p.name);
        QAccessibleInterface* part = Child(p.part);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->role(), QAccessible::Button);
        EXPECT_EQ(part->text(QAccessible::Name), QString::fromUtf8(p.name));
        EXPECT_EQ(part->rect(), QRect(note->mapToGlobal(p.rect.topLeft()), p.rect.size()));
        EXPECT_EQ(Actions(part), p.actions);
        EXPECT_EQ(part->parent(), window);
        EXPECT_EQ(window->indexOfChild(part), static_cast<int>(p.part));
        EXPECT_EQ(window->childAt(part->rect().center().x(), part->rect().center().y()), part);
        // The same object every time it is asked for.
        EXPECT_EQ(Child(p.part), part);
    }
    QAccessibleInterface* text = window->child(5);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->object(), note->Edit());
    EXPECT_EQ(text->role(), QAccessible::EditableText);
    EXPECT_EQ(text->text(QAccessible::Name), QString::fromUtf8("쪽지 내용"));
    EXPECT_EQ(window->indexOfChild(text), 5);
}

TEST_F(NoteAccessibility, TheNameIsTheCleanedTitleCutAsTheListCutsIt) {
    const QString untitled = QString::fromUtf8("제목 없음");
    const struct {
        const char* name;
        QString text;
        QString spoken;
    } cases[] = {
        {"control characters left out", QString::fromUtf8("a\x01 b\x1b[31m\x7f c\r\nd"),
         "a b[31m c"},
        {"only control characters", QString::fromUtf8("\x01\x02\x03"), untitled},
        {"empty", "", untitled},
        {"a whole note of text: its first 79 bytes", QString(65535, u'가').left(32767) + "x",
         QString(39, u'가')},
        {"one long line of bytes", QString(65535, u'z'), QString(79, u'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(note->Edit()->SetStoredText(ToCp949(c.text, true)));
        EXPECT_EQ(Note()->text(QAccessible::Name), c.spoken);
    }
    // Folded, it says so after its title.
    SetText("장보기");
    note->Fold();
    EXPECT_EQ(Note()->text(QAccessible::Name), QString::fromUtf8("장보기 (접힘)"));
}

TEST_F(NoteAccessibility, TheAlarmPartSaysWhetherAnAlarmIsSetOrRinging) {
    note->show();
    Settle();
    const struct {
        int state;
        bool checked, animated;
        QString description;
    } cases[] = {
        {AlarmNone, false, false, ""},
        {AlarmSet, true, false, "2006-03-15 오후 03:05"},
        {AlarmRinging, true, true, QString::fromUtf8("알람이 울리고 있습니다.")},
    };
    setenv("TZ", "UTC", 1);
    tzset();
    note->alarmTime = 1142435100;  // 15:05 UTC on 15 March 2006
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        note->alarmState = c.state;
        const QAccessible::State s = Child(Part::Alarm)->state();
        EXPECT_TRUE(s.checkable);
        EXPECT_EQ(bool(s.checked), c.checked);
        EXPECT_EQ(bool(s.animated), c.animated);
        EXPECT_EQ(Child(Part::Alarm)->text(QAccessible::Name), QString::fromUtf8("알람"));
        EXPECT_EQ(Child(Part::Alarm)->text(QAccessible::Description), c.description);
    }
    note->alarmState = AlarmNone;
    unsetenv("TZ");
    tzset();
}

TEST_F(NoteAccessibility, EachActionDoesWhatTheClickDoes) {
    note->show();
    Settle();
    SetText("장보기");
    // The grip stands for the double press: fold, and on the tab unfold.
    Press(Part::Grip);
    ASSERT_TRUE(note->IsFolded());
    EXPECT_EQ(Child(Part::Grip)->text(QAccessible::Name), QString::fromUtf8("쪽지 펼치기"));
    EXPECT_EQ(Child(Part::Grip)->rect(), note->geometry());
    // On the tab the other parts are not there and do nothing.
    EXPECT_TRUE(Child(Part::Discard)->state().invisible);
    EXPECT_TRUE(Actions(Child(Part::Discard)).isEmpty());
    Press(Part::Grip);
    EXPECT_FALSE(note->IsFolded());

    // The new-note button.
    Press(Part::NewNote);
    EXPECT_EQ(frame->allNotes.size(), 2);

    // The discard button asks the question of a note with text; No keeps it.
    modal.QueueAnswer(IDNO);
    Press(Part::Discard);
    ASSERT_EQ(modal.messages().size(), 1u);
    EXPECT_EQ(modal.messages()[0].text,
              QString::fromUtf8("쪽지에 내용이 있습니다. 쪽지를 정말 버릴까요?"));
    EXPECT_TRUE(frame->allNotes.contains(note));

    // The alarm button of a note whose alarm is set asks to cancel it.
    note->alarmTime = static_cast<std::int32_t>(std::time(nullptr) + 3600);
    note->SetAlarmState(AlarmSet);
    frame->alarms.AddAlarmNote(note);
    modal.QueueAnswer(IDYES);
    Press(Part::Alarm);
    ASSERT_EQ(modal.messages().size(), 2u);
    EXPECT_EQ(modal.messages()[1].text, QString::fromUtf8("알람설정을 취소 하시겠습니까?"));
    EXPECT_EQ(note->alarmState, AlarmNone);

    // The menu icon opens the note menu where the pointer does.
    QPoint at;
    const QStringList items = MenuOpenedBy([&] { Press(Part::MenuIcon); }, &at);
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.first(), QString::fromUtf8("모두선택"));
    EXPECT_EQ(at, note->mapToGlobal(QPoint(0, 18)));
}

TEST_F(NoteAccessibility, ANoteThatTakesNoInputOffersNoAction) {
    note->show();
    Settle();
    frame->EnableNotes(false);
    for (int i = 0; i < CNote::kTitlePartCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Note()->child(i)->state().disabled);
        EXPECT_TRUE(Actions(Note()->child(i)).isEmpty());
    }
    // Nor does a click queued before the notes were disabled.
    note->ClickTitlePart(Part::Grip);
    EXPECT_FALSE(note->IsFolded());
    frame->EnableNotes(true);
}

TEST_F(NoteAccessibility, TheKeyboardOpensTheNoteMenuAtTheTextCursorWithTheTitleStripsCommands) {
    note->show();
    Settle();
    SetText("first line\nsecond");
    note->Edit()->moveCursor(QTextCursor::End);
    const QStringList full = QString::fromUtf8(
                                 "모두선택|-|글자 모양...|시간 넣기\t^T|-|쪽지 저장하기...|"
                                 "현재 색 바꾸기|쪽지 불러오기...|-|프린터 설정...|"
                                 "인쇄|-|네트워크 전송 ...\t^S|-|알람 설정/해제|"
                                 "쪽지 접기|새 쪽지|쪽지 버리기|-|이동|크기 조정")
                                 .split('|');
    const QRect cursor = note->Edit()->cursorRect();
    const QPoint below = note->Edit()->viewport()->mapToGlobal(cursor.bottomLeft() + QPoint(0, 1));

    struct Way {
        const char* name;
        std::function<void()> open;
    };
    const Way ways[] = {
        {"Shift+F10",
         [&] {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
             QApplication::sendEvent(note->Edit(), &key);
         }},
        {"the Menu key",
         [&] {
             QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                       note->Edit()->mapToGlobal(QPoint(5, 5)));
             QApplication::sendEvent(note->Edit(), &menuKey);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        QPoint at;
        EXPECT_EQ(MenuOpenedBy(way.open, &at), full);
        EXPECT_EQ(at, below);
    }
    // A right click keeps the edit's own menu.
    const QStringList editMenu = MenuOpenedBy([&] {
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                note->Edit()->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(note->Edit()->viewport(), &click);
    });
    EXPECT_FALSE(editMenu.contains(QString::fromUtf8("쪽지 버리기")));

    // Down and Enter choose as they do in any menu: the first item selects all.
    WhenMenuShows([](QMenu* menu) {
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    note->ShowNoteMenuAtCursor();
    Settle();
    EXPECT_EQ(note->Edit()->textCursor().selectedText(),
              QString::fromUtf8("first line\u2029second"));

    // The tab's menu unfolds instead, below the tab.
    note->Fold();
    QPoint at;
    const QStringList folded = MenuOpenedBy([&] { note->ShowNoteMenuAtCursor(); }, &at);
    EXPECT_TRUE(folded.contains(QString::fromUtf8("쪽지 펼치기")));
    EXPECT_FALSE(folded.contains(QString::fromUtf8("쪽지 접기")));
    EXPECT_EQ(at, note->mapToGlobal(QPoint(0, CNote::kFoldedHeight)));
}

TEST_F(NoteAccessibility, TheKeyboardMenusTitleStripCommandsActAsItsButtons) {
    note->show();
    Settle();
    SetText("장보기");
    const struct {
        const char* item;
        std::function<bool()> done;
    } cases[] = {
        {"쪽지 접기", [&] { return note->IsFolded(); }},
        {"쪽지 펼치기", [&] { return !note->IsFolded(); }},
        {"새 쪽지", [&] { return frame->allNotes.size() == 2; }},
        {"쪽지 버리기", [&] { return modal.messages().size() == 1; }},
    };
    modal.QueueAnswer(IDNO);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        WhenMenuShows([&](QMenu* menu) {
            for (QAction* a : menu->actions())
                if (a->text() == QString::fromUtf8(c.item)) menu->setActiveAction(a);
            ASSERT_EQ(menu->activeAction()->text(), QString::fromUtf8(c.item));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        note->ShowNoteMenuAtCursor();
        Settle();
        EXPECT_TRUE(c.done());
    }
}

TEST_F(NoteAccessibility, TheKeyboardMenuMovesAndSizesTheNoteWithTheArrowKeys) {
    note->show();
    Settle();
    const QRect start = note->geometry();
    // Chooses the item, then presses keys to the note (which holds the keyboard meanwhile).
    const auto track = [&](const char* item,
                           const std::vector<std::pair<int, Qt::KeyboardModifiers>>& keys) {
        WhenMenuShows([&](QMenu* menu) {
            for (QAction* a : menu->actions())
                if (a->text() == QString::fromUtf8(item)) menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        note->ShowNoteMenuAtCursor();
        Settle();
        EXPECT_TRUE(IsKeyboardTracking(note)) << item;
        for (const auto& [key, modifiers] : keys) {
            // The keys go to whatever has the focus; the note takes them all meanwhile.
            QTest::keyClick(note->Edit(), static_cast<Qt::Key>(key), modifiers);
        }
        Settle();
    };
    track("이동", {{Qt::Key_Right, Qt::NoModifier},
                   {Qt::Key_Down, Qt::NoModifier},
                   {Qt::Key_Left, Qt::ControlModifier},
                   {Qt::Key_Return, Qt::NoModifier}});
    EXPECT_FALSE(IsKeyboardTracking(note));
    EXPECT_EQ(note->geometry(), start.translated(7, 8));
    EXPECT_EQ(note->Edit()->toPlainText(), "");  // no key reached the text

    // Sizing stops at the least size; Escape puts everything back.
    track("크기 조정", {{Qt::Key_Up, Qt::NoModifier}});
    EXPECT_EQ(note->size(), QSize(start.width(), start.height() - 8));
    for (int i = 0; i < 40; ++i) QTest::keyClick(note, Qt::Key_Left);
    EXPECT_EQ(note->width(), CNote::kMinWidth);
    QTest::keyClick(note, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(IsKeyboardTracking(note));
    EXPECT_EQ(note->geometry(), start.translated(7, 8));

    // A note that goes while it is moved lets go of the keyboard.
    StartKeyboardTrack(note, KeyboardTrack::Move);
    ASSERT_EQ(QWidget::keyboardGrabber(), note);
    note->DestroyNote();
    Settle();
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

TEST_F(NoteAccessibility, TheColourItemsAreNamed) {
    note->show();
    Settle();
    QStringList names;
    WhenMenuShows([&](QMenu* menu) {
        QAccessibleInterface* colours = QAccessible::queryAccessibleInterface(note->colorSubmenu);
        for (int i = 0; i < colours->childCount(); ++i)
            names << colours->child(i)->text(QAccessible::Name);
        menu->close();
    });
    note->ShowNoteMenu();
    Settle();
    EXPECT_EQ(names, QString::fromUtf8("색 1|색 2|색 3|색 4").split('|'));
}

}  // namespace
