// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTimer>
#include <cstdlib>
#include <ctime>

#include "NoteTestSupport.h"
#include "common/TimeOf.h"
#include "note/ColorMenu.h"
#include "note/NoteMenu.h"
#include "platform/Cp949.h"
#include "res/CommandIds.h"
#include "settings/NoteColors.h"

namespace {

using notetest::NoteTest;

// Runs with TZ set to zone, restoring the previous zone afterwards.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

TEST(TimeStamp, KoreanTwelveHourClockWithoutLeadingZeros) {
    ZoneGuard zone("UTC");
    struct Case {
        int hour, minute;
        const char* text;
    };
    const Case cases[] = {
        {15, 5, "2006년 7월 6일 오후 3시 5분"},
        {0, 30, "2006년 7월 6일 오전 12시 30분"},
        {12, 5, "2006년 7월 6일 오후 12시 5분"},
        {11, 59, "2006년 7월 6일 오전 11시 59분"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTimeStamp(UtcTime(2006, 7, 6, c.hour, c.minute)),
                  QString::fromUtf8(c.text));
    // Local time: nine hours ahead in Seoul.
    ZoneGuard seoul("Asia/Seoul");
    EXPECT_EQ(FormatTimeStamp(UtcTime(2006, 7, 6, 15, 5)),
              QString::fromUtf8("2006년 7월 7일 오전 12시 5분"));
}

using NoteMenu = NoteTest;

TEST_F(NoteMenu, TheStampGoesInFrontOfTheSelectionAndTheCaretAfterIt) {
    CNoteEdit* edit = note->Edit();
    edit->setPlainText(QString::fromUtf8("가나다"));
    QTextCursor c = edit->textCursor();
    c.setPosition(1);
    c.setPosition(2, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    note->modified = 0;
    ASSERT_TRUE(note->OnCommand(ID_INSERT_TIME));
    const QString text = edit->toPlainText();
    const QString stamp = text.mid(1, text.size() - 3);
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("가")) &&
                text.endsWith(QString::fromUtf8("나다")));
    EXPECT_TRUE(stamp.contains(QString::fromUtf8("년 "))) << stamp.toStdString();
    EXPECT_FALSE(edit->textCursor().hasSelection());
    EXPECT_EQ(edit->textCursor().position(), 1 + stamp.size());
    EXPECT_EQ(note->modified, 0);  // a menu command is no typing

    // No room left: the message, the text unchanged.
    // 65,520 bytes: 655 lines of 100 bytes and 20 more; a stamp is longer than 15 bytes.
    QString full;
    for (int i = 0; i < 655; ++i) full += QString(98, u'a') + u'\n';
    full += QString(20, u'a');
    edit->setPlainText(full);
    ASSERT_TRUE(note->OnCommand(ID_INSERT_TIME));
    EXPECT_EQ(edit->toPlainText(), full);
    ASSERT_EQ(modal.messages().size(), 1);
    EXPECT_EQ(modal.messages()[0].text, QString::fromUtf8("쪽지의 내용이 너무 많습니다."));
    EXPECT_EQ(modal.messages()[0].type, MB_OK | MB_ICONSTOP);
}

TEST_F(NoteMenu, TheMenuHasTheColourSubmenuSeventhAndGreysWhatDoesNotApply) {
    frame->networkReady = 0;
    note->show();
    QStringList texts;
    bool inverted = false, sendEnabled = true;
    bool colorSubmenu = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions()) texts << (a->isSeparator() ? "-" : a->text());
        colorSubmenu = qobject_cast<CColorMenu*>(menu->actions()[6]->menu()) != nullptr &&
                       menu->actions()[6]->menu() == note->colorSubmenu;
        inverted = note->MenuIconInverted();
        sendEnabled = menu->actions().last()->isEnabled();
        EXPECT_EQ(menu->pos(), note->mapToGlobal(QPoint(0, 18)));
        menu->close();
    });
    note->ShowNoteMenu();
    EXPECT_EQ(texts, QString::fromUtf8("모두선택|-|글자 모양...|시간 넣기\t^T|-|쪽지 저장하기...|"
                                       "현재 색 바꾸기|쪽지 불러오기...|-|프린터 설정...|인쇄|-|"
                                       "네트워크 전송 ...\t^S")
                         .split('|'));
    EXPECT_TRUE(colorSubmenu);
    EXPECT_TRUE(inverted);
    EXPECT_FALSE(sendEnabled);
    EXPECT_FALSE(note->MenuIconInverted());
    EXPECT_EQ(note->colorSubmenu, nullptr);
    // The icon area shows the picture again.
    const QImage after = note->grab().toImage();
    EXPECT_EQ(after.pixelColor(18, 8), QColor(Qt::white));
}

TEST_F(NoteMenu, GreyingFollowsTheNoteAndTheMainFrame) {
    CNoteEdit* edit = note->Edit();
    edit->setPlainText("abc");
    QGuiApplication::clipboard()->setText("x");
    frame->networkReady = 1;
    struct Case {
        std::function<void()> setUp;
        std::vector<std::pair<unsigned, bool>> greyed;
    };
    const Case cases[] = {
        {[&] {},
         {{ID_SET_ALARM, false},
          {ID_CANCEL_ALARM, true},
          {ID_DISCARD_NOTE, false},
          {ID_NETWORK_SEND, false},
          {ID_PASTE, false},
          {ID_COPY, true},
          {ID_CUT, true}}},
        {[&] { note->alarmState = AlarmSet; }, {{ID_SET_ALARM, true}, {ID_CANCEL_ALARM, false}}},
        {[&] { note->alarmState = AlarmRinging; }, {{ID_SET_ALARM, true}, {ID_CANCEL_ALARM, true}}},
        {[&] { frame->noteDialogOpen = 1; }, {{ID_DISCARD_NOTE, true}, {ID_NETWORK_SEND, true}}},
        {[&] { frame->networkReady = 0; }, {{ID_NETWORK_SEND, true}, {ID_DISCARD_NOTE, false}}},
        {[&] { QGuiApplication::clipboard()->clear(); }, {{ID_PASTE, true}}},
        {[&] { edit->selectAll(); }, {{ID_COPY, false}, {ID_CUT, false}}},
    };
    for (const Case& c : cases) {
        note->alarmState = AlarmNone;
        frame->noteDialogOpen = 0;
        frame->networkReady = 1;
        c.setUp();
        for (auto [id, greyed] : c.greyed) EXPECT_EQ(note->IsMenuItemGreyed(id), greyed) << id;
    }
    note->alarmState = AlarmNone;
    frame->noteDialogOpen = 0;
}

TEST_F(NoteMenu, ClipboardCommandsActOnTheEdit) {
    CNoteEdit* edit = note->Edit();
    edit->setPlainText(QString::fromUtf8("한글"));
    note->OnCommand(ID_SELECT_ALL);
    EXPECT_EQ(edit->textCursor().selectedText(), QString::fromUtf8("한글"));
    note->OnCommand(ID_COPY);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("한글"));
    note->OnCommand(ID_CUT);
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    note->OnCommand(ID_PASTE);
    note->OnCommand(ID_PASTE);
    EXPECT_EQ(edit->toPlainText(), QString::fromUtf8("한글한글"));
}

TEST_F(NoteMenu, ColourCommandsRecolourBodyAndEdit) {
    note->show();
    PostCommand(note, ID_COLOR_2);
    Settle();
    EXPECT_EQ(note->colorIndex, 2);
    const QImage img = note->grab().toImage();
    EXPECT_EQ(img.pixelColor(3, 100), QColor(0xA4, 0xA7, 0xB2));    // body
    EXPECT_EQ(img.pixelColor(100, 100), QColor(0xA4, 0xA7, 0xB2));  // under the edit
    EXPECT_EQ(note->modified, 0);
}

TEST_F(NoteMenu, TheFontDialogSetsFontAndTextColour) {
    const LogFont before = note->logFont;
    const std::uint32_t colorBefore = note->textColor;
    // Cancelled: nothing changes.
    note->OnCommand(ID_FONT);
    ASSERT_EQ(modal.fontRequests().size(), 1);
    EXPECT_EQ(modal.fontRequests()[0].font, before);
    EXPECT_EQ(modal.fontRequests()[0].color, colorBefore);
    EXPECT_EQ(note->logFont, before);

    LogFont chosen = before;
    chosen.lfHeight = -20;
    chosen.lfUnderline = 1;
    chosen.lfStrikeOut = 1;
    modal.QueueFont(chosen, 0x0000FF);  // red
    note->OnCommand(ID_FONT);
    EXPECT_EQ(note->logFont, chosen);
    EXPECT_EQ(note->textColor, 0x0000FFu);
    const QFont shown = note->Edit()->font();
    EXPECT_EQ(shown.pixelSize(), 20);
    EXPECT_TRUE(shown.underline());
    EXPECT_TRUE(shown.strikeOut());
    EXPECT_EQ(note->Edit()->palette().color(QPalette::Text), QColor(255, 0, 0));
}

// Notes that look alike share their font and colours: a change of one note's look stays
// with that note, and a note made later in the old look still gets it.
TEST_F(NoteMenu, AChangeOfLookStaysWithItsNote) {
    const auto base = [](CNote* n) { return n->Edit()->palette().color(QPalette::Base); };
    const auto text = [](CNote* n) { return n->Edit()->palette().color(QPalette::Text); };
    const int index = note->colorIndex;
    CNote* other = frame->CreateNote(nullptr, -1);
    ASSERT_NE(other, nullptr);
    other->SetColorIndex(index);
    const QFont font = other->Edit()->font();
    ASSERT_EQ(note->Edit()->font(), font);

    note->SetColorIndex((index + 1) % 4);
    LogFont chosen = note->logFont;
    chosen.lfHeight = -30;
    modal.QueueFont(chosen, 0x00FF00);  // green
    note->OnCommand(ID_FONT);
    EXPECT_EQ(base(note), NoteColor((index + 1) % 4));
    EXPECT_EQ(text(note), QColor(0, 255, 0));
    EXPECT_EQ(note->Edit()->font().pixelSize(), 30);

    for (CNote* same : {other, frame->CreateNote(nullptr, -1)}) {
        same->SetColorIndex(index);
        EXPECT_EQ(base(same), NoteColor(index));
        EXPECT_EQ(text(same), FromColorRef(same->textColor));
        EXPECT_NE(text(same), QColor(0, 255, 0));
        EXPECT_EQ(same->Edit()->font(), font);
    }

    // A note made in another font lays its text out in that font from the start.
    frame->settings.defaultFont = chosen;
    CNote* large = frame->CreateNote(nullptr, -1);
    ASSERT_NE(large, nullptr);
    large->Edit()->setPlainText(u"가"_qs);
    const QTextBlock block = large->Edit()->document()->firstBlock();
    EXPECT_EQ(large->Edit()->document()->defaultFont().pixelSize(), 30);
    EXPECT_GE(large->Edit()->document()->documentLayout()->blockBoundingRect(block).height(), 30);
}

TEST_F(NoteMenu, CommandsFoldDiscardAndMakeNotes) {
    note->OnCommand(ID_NOTE_NEW_FROM_BUTTON);
    EXPECT_EQ(frame->allNotes.size(), 2);
    note->OnCommand(ID_FOLD);
    EXPECT_TRUE(note->IsFolded());
    // Ctrl+I on the note window folds too.
    CNote* other = frame->allNotes.last();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_I, Qt::ControlModifier, "\t");
    QApplication::sendEvent(other, &key);
    EXPECT_TRUE(other->IsFolded());
    other->OnCommand(ID_DISCARD_NOTE);
    EXPECT_EQ(frame->allNotes.size(), 1);
}

TEST_F(NoteMenu, LosingActivationAfterTypingSavesOnce) {
    const QString stateFile = frame->userFolder + "duduzoz.dsk";
    auto deactivate = [&] {
        QFile::remove(stateFile);
        QEvent e(QEvent::WindowDeactivate);
        QApplication::sendEvent(note, &e);
        return QFile::exists(stateFile);
    };
    note->modified = 1;
    EXPECT_TRUE(deactivate());
    EXPECT_EQ(note->modified, 0);
    EXPECT_FALSE(deactivate());  // nothing typed since
    EXPECT_EQ(note->focusWidget(), note->Edit());
}

}  // namespace
