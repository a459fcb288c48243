// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <random>

#include "NoteTestSupport.h"
#include "platform/Cp949.h"

namespace {

using notetest::NoteTest;

std::string Cp(const char* utf8) {
    return ToCp949(QString::fromUtf8(utf8), true);
}

class NoteEdit : public NoteTest {
protected:
    CNoteEdit* Edit() { return note->Edit(); }
    QString Text() { return Edit()->toPlainText(); }
    void Key(int key, Qt::KeyboardModifiers mods, const QString& text, bool repeat = false) {
        QKeyEvent press(QEvent::KeyPress, key, mods, text, repeat);
        QApplication::sendEvent(Edit(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text, repeat);
        QApplication::sendEvent(Edit(), &release);
    }
    // Types each character (a surrogate pair is one) as a key without a key code.
    void Type(const QString& text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype n = text[i].isHighSurrogate() ? 2 : 1;
            Key(Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
            i += n - 1;
        }
    }
};

TEST_F(NoteEdit, InsertTextCountsBytesAndCopyTextGivesCrLf) {
    struct Case {
        const char* before;
        std::string text;
        int position;
        const char* after;
    };
    const Case cases[] = {
        {"가나", "X", 2, "가X나"},
        {"가나", "X", -1, "가나X"},
        {"가나", "X", 0, "X가나"},
        {"가나", "X", 4, "가나X"},                 // at the end
        {"가나", "X", 99, "가나X"},                // past the end: appended
        {"가나", "X", 3, "가X나"},                 // inside 나: before it, never half a character
        {"a\nb", "X", 3, "a\nXb"},                 // a line break is two bytes
        {"", "한\r\n글", -1, "한\n글"},            // CR LF in the text is one line break
        {"ab", std::string("X\0Y", 3), 1, "aXb"},  // up to the first zero byte
    };
    for (const Case& c : cases) {
        Edit()->setPlainText(QString::fromUtf8(c.before));
        const std::string text = ToCp949(QString::fromUtf8(c.text.data(), c.text.size()));
        ASSERT_TRUE(InsertText(Edit(), text, c.position)) << c.before;
        EXPECT_EQ(Text(), QString::fromUtf8(c.after)) << c.before << " at " << c.position;
    }
    Edit()->setPlainText(QString::fromUtf8("첫 줄\n둘째 줄"));
    EXPECT_EQ(CopyText(Edit()), Cp("첫 줄") + "\r\n" + Cp("둘째 줄"));
    EXPECT_EQ(Edit()->BytePosition(3), 5);  // "첫 줄" is 5 bytes
    EXPECT_EQ(Edit()->CharPosition(7), 4);  // after the line break
}

// A stored text goes in whole, replacing what was there, and is then counted and copied
// as if typed: its kept count and copy are those of a full conversion.
TEST_F(NoteEdit, AStoredTextIsKeptAsAFullConversionWouldKeepIt) {
    const struct {
        const char* name;
        std::string bytes;
        std::string copy;
    } cases[] = {
        {"korean lines", Cp("가나") + "\r\n" + Cp("다"), Cp("가나") + "\r\n" + Cp("다")},
        {"lone breaks grow", "a\rb\nc", "a\r\nb\r\nc"},
        {"unknown pair", "x\xA2\xE8y", "x??y"},
        {"up to a zero byte", std::string("ab\0cd", 5), "ab"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        Edit()->setPlainText("was here");
        ASSERT_TRUE(Edit()->SetStoredText(c.bytes)) << c.name;
        EXPECT_EQ(CopyText(Edit()), c.copy) << c.name;
        EXPECT_EQ(Edit()->Cp949Bytes(), ToCp949(Edit()->document()->toRawText(), true).size())
            << c.name;
    }
    // Typing after it is counted from there.
    Edit()->moveCursor(QTextCursor::End);
    Type(QString::fromUtf8("한"));
    EXPECT_EQ(Edit()->Cp949Bytes(), 2u);
    EXPECT_EQ(CopyText(Edit()), Cp("한"));

    // A text that does not fit changes nothing.
    ASSERT_TRUE(Edit()->SetStoredText("kept"));
    EXPECT_FALSE(Edit()->SetStoredText(std::string(CNoteEdit::kMaxBytes + 1, 'x')));
    EXPECT_EQ(CopyText(Edit()), "kept");
}

TEST_F(NoteEdit, TextOutsideCp949BecomesQuestionMarksAtOnce) {
    Edit()->setFocus();
    Type(QString::fromUtf8("a😀b€"));
    EXPECT_EQ(Text(), QString::fromUtf8("a?b€"));  // € is in CP949, the emoji is not
    EXPECT_EQ(note->modified, 1);

    // Text committed by an input method: Hangul composition lands as text.
    Edit()->clear();
    note->modified = 0;
    QInputMethodEvent composing(QString::fromUtf8("하"), {});
    QApplication::sendEvent(Edit(), &composing);
    EXPECT_EQ(note->modified, 0);  // only a commit is typing
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("한글ぁ😀"));
    QApplication::sendEvent(Edit(), &commit);
    EXPECT_EQ(Text(), QString::fromUtf8("한글ぁ?"));
    EXPECT_EQ(note->modified, 1);

    // Pasted text full of what CP949 cannot hold, and one undo takes it away again.
    Edit()->clear();
    QString odd;
    for (int i = 0; i < 500; ++i) odd += QString::fromUtf8("😀ꙮ");
    QGuiApplication::clipboard()->setText(odd);
    Edit()->paste();
    EXPECT_EQ(Text(), QString(1000, u'?'));
    EXPECT_EQ(CopyText(Edit()), std::string(1000, '?'));
    Edit()->undo();
    EXPECT_EQ(Text(), QString());
}

TEST_F(NoteEdit, NothingTakesTheTextPast65535Bytes) {
    // Lines of 100 bytes (98 letters and CR LF), then 133 letters and one Hangul syllable.
    std::string full;
    for (int i = 0; i < 654; ++i) full += std::string(98, 'a') + "\r\n";
    full += std::string(133, 'a') + Cp("가");
    ASSERT_TRUE(InsertText(Edit(), full, -1));
    ASSERT_EQ(CopyText(Edit()).size(), 65535u);
    EXPECT_FALSE(InsertText(Edit(), "b", 0));  // InsertText refuses, leaving it alone
    EXPECT_EQ(CopyText(Edit()).size(), 65535u);
    EXPECT_TRUE(modal.messages().isEmpty());

    auto expectRefused = [&](const char* what) {
        Settle();
        EXPECT_EQ(CopyText(Edit()).size(), 65535u) << what;
        ASSERT_EQ(modal.messages().size(), 1) << what;
        EXPECT_EQ(modal.messages().first().text, QString::fromUtf8("쪽지의 내용이 너무 많습니다."));
        modal.Clear();
    };
    // Typing.
    Edit()->moveCursor(QTextCursor::End);
    QTest::keyClick(Edit(), Qt::Key_B);
    expectRefused("typing");
    // A line break is two bytes.
    Edit()->moveCursor(QTextCursor::Start);
    QTest::keyClick(Edit(), Qt::Key_Return);
    expectRefused("line break");
    // Pasting or dropping a megabyte.
    QGuiApplication::clipboard()->setText(QString(1 << 20, u'x'));
    Edit()->paste();
    expectRefused("paste");
    // Undoing a refused key would bring its character back: refused as well.
    Edit()->moveCursor(QTextCursor::End);
    QTest::keyClick(Edit(), Qt::Key_C);
    expectRefused("typing again");
    Edit()->undo();
    expectRefused("undo");
    EXPECT_EQ(Text().left(3), QString("aaa"));
    EXPECT_EQ(Text().right(1), QString::fromUtf8("가"));

    // Replacing a selection by something no longer is fine.
    QTextCursor c = Edit()->textCursor();
    c.setPosition(0);
    c.setPosition(2, QTextCursor::KeepAnchor);
    Edit()->setTextCursor(c);
    QTest::keyClicks(Edit(), "x");
    Settle();
    EXPECT_EQ(CopyText(Edit()).size(), 65534u);
    EXPECT_TRUE(modal.messages().isEmpty());
}

// Random edits of every kind, near the limit and far from it: the byte count kept along
// equals a full conversion, a change that fits lands as made (outside CP949 as "?"), one
// that does not leaves the text as it was, with the message.
TEST_F(NoteEdit, TheByteCountKeptAlongEqualsAFullConversion) {
    const QString pieces[] = {
        "a",
        "Zq",
        QString::fromUtf8("가"),
        QString::fromUtf8("힣힣"),
        "\n",
        "\r\n",
        "\r",
        QString(QChar(0x2028)),
        QString(QChar(0x2029)),
        "\t",
        QString::fromUtf8("😀"),
        QString::fromUtf8("ก"),
        QString::fromUtf8("€"),
        QString(QChar(0x200D)),
        QString(QChar(0xFEFF)),
        QString(QChar(0xD83D)),
        QString::fromUtf8("x😀\n가"),
    };
    std::mt19937 random(949);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto randomText = [&](int parts) {
        QString text;
        for (int i = 0; i < parts; ++i) text += pieces[pick(std::size(pieces))];
        return text;
    };
    // What a change of [from, to) to text makes of raw: line breaks become paragraphs and
    // what CP949 lacks becomes "?".
    auto spliced = [](const QString& raw, int from, int to, QString text) {
        text.replace("\r\n", "\n").replace(u'\r', u'\n').replace(u'\n', QChar(0x2029));
        return raw.left(from) + RestrictToCp949(text) + raw.mid(to);
    };
    auto raw = [&] { return Edit()->document()->toRawText(); };
    Edit()->setFocus();

    int refusals = 0;
    for (const int startBytes : {0, 3000, 65400}) {
        Edit()->setPlainText(QString());
        std::string start;
        while (start.size() + 12 <= static_cast<std::size_t>(startBytes))
            start += start.size() % 120 < 12 ? Cp("가나\r\n") : Cp("가나다 abcd");
        ASSERT_TRUE(InsertText(Edit(), start, -1));
        for (int step = 0; step < 300; ++step) {
            const QString before = raw();
            const int length = static_cast<int>(before.size());
            const int from = pick(length + 1);
            int to = std::min(length, from + (pick(3) == 0 ? pick(40) : 0));
            QString text = randomText(1 + pick(pick(8) == 0 ? 200 : 4));
            const int kind = pick(9);
            if (kind == 4) to = from;  // a composition takes the selection away on its own
            QTextCursor cursor = Edit()->textCursor();
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            Edit()->setTextCursor(cursor);
            bool modelled = true;
            switch (kind) {
                case 0: {  // typing, a surrogate pair as one key
                    const QString keys[] = {"a",
                                            QString::fromUtf8("가"),
                                            QString::fromUtf8("😀"),
                                            QString::fromUtf8("ก"),
                                            QString::fromUtf8("€"),
                                            "\r"};
                    text = keys[pick(std::size(keys))];
                    Key(text == "\r" ? Qt::Key_Return : Qt::Key_unknown, Qt::NoModifier, text);
                    break;
                }
                case 1:
                    Key(Qt::Key_Backspace, Qt::NoModifier, QString());
                    modelled = false;
                    break;
                case 2:
                    QGuiApplication::clipboard()->setText(text);
                    Edit()->paste();
                    break;
                case 3:
                    Edit()->insertPlainText(text);
                    break;
                case 4: {  // an input method: composing, then committing
                    QInputMethodEvent compose(randomText(1), {});
                    QApplication::sendEvent(Edit(), &compose);
                    QInputMethodEvent commit;
                    commit.setCommitString(text);
                    QApplication::sendEvent(Edit(), &commit);
                    break;
                }
                case 5:
                    Edit()->undo();
                    modelled = false;
                    break;
                case 6:
                    Edit()->redo();
                    modelled = false;
                    break;
                case 7:  // the program's own: bytes put in at a byte position
                    InsertText(Edit(), ToCp949(text, true), Edit()->BytePosition(from));
                    modelled = false;
                    break;
                default:  // a change of the document behind the control's back
                    cursor.insertText(text);
                    break;
            }
            Settle();
            const QString now = raw();
            const bool refused = !modal.messages().isEmpty();
            refusals += refused;
            modal.Clear();
            const std::string full = ToCp949(now, true);
            ASSERT_EQ(Edit()->Cp949Bytes(), full.size()) << "step " << step << " kind " << kind;
            ASSERT_EQ(CopyText(Edit()), full) << "step " << step;
            ASSERT_LE(full.size(), CNoteEdit::kMaxBytes);
            ASSERT_EQ(RestrictToCp949(now), now) << "step " << step;
            if (refused) {
                ASSERT_EQ(now, before) << "step " << step << " kind " << kind;
            }
            if (!modelled) continue;
            const QString expected = spliced(before, from, to, text);
            if (Cp949Length(expected) > CNoteEdit::kMaxBytes) {
                ASSERT_TRUE(refused) << "step " << step << " kind " << kind;
            } else {
                ASSERT_FALSE(refused) << "step " << step;
                ASSERT_EQ(now, expected) << "step " << step << " kind " << kind;
            }
        }
    }
    EXPECT_GE(refusals, 10);  // the limit was reached often enough to tell
}

TEST_F(NoteEdit, CommandKeysActOnTheirFirstPressOnly) {
    Edit()->setFocus();
    // A held Ctrl+T inserts one stamp.
    Key(Qt::Key_T, Qt::ControlModifier, QString(QChar(20)));
    const QString once = Text();
    EXPECT_FALSE(once.isEmpty());
    for (int i = 0; i < 3; ++i) Key(Qt::Key_T, Qt::ControlModifier, QString(QChar(20)), true);
    EXPECT_EQ(Text(), once);

    // The Tab key is a tab; Ctrl+I folds.
    Edit()->clear();
    QTest::keyClick(Edit(), Qt::Key_Tab);
    EXPECT_EQ(Text(), QString("\t"));
    EXPECT_FALSE(note->IsFolded());
    Key(Qt::Key_I, Qt::ControlModifier, QString("\t"));
    EXPECT_TRUE(note->IsFolded());
    EXPECT_EQ(Text(), QString("\t"));
    // Alt takes the key out of the commands.
    note->Unfold();
    Key(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier, QString());
    EXPECT_FALSE(note->IsFolded());
}

TEST_F(NoteEdit, EveryCharacterMarksTheNoteModified) {
    frame->networkReady = 0;  // Ctrl+S then sends nothing
    for (auto [key, mods, text] :
         {std::tuple{Qt::Key_A, Qt::NoModifier, QString("a")},
          std::tuple{Qt::Key_Q, Qt::ControlModifier, QString(QChar(17))},
          std::tuple{Qt::Key_S, Qt::ControlModifier, QString(QChar(19))}}) {
        note->modified = 0;
        Key(key, mods, text);
        EXPECT_EQ(note->modified, 1) << key;
    }
    note->modified = 0;
    Key(Qt::Key_Shift, Qt::ShiftModifier, QString());  // no character
    EXPECT_EQ(note->modified, 0);
}

TEST_F(NoteEdit, TheWheelScrollsTheTextWithoutScrollBars) {
    QString lines;
    for (int i = 0; i < 200; ++i) lines += QString("줄 %1\n").arg(i);
    Edit()->setPlainText(lines);
    note->show();
    Edit()->setFocus();
    QScrollBar* bar = Edit()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 10);
    bar->setValue(0);
    const int perNotch = QApplication::wheelScrollLines();
    auto roll = [&](QWidget* target, int delta) {
        QWheelEvent e(QPointF(10, 10), QPointF(target->mapToGlobal(QPoint(10, 10))), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    roll(Edit()->viewport(), -240);
    EXPECT_EQ(bar->value(), 2 * perNotch);
    roll(Edit()->viewport(), 60);
    roll(Edit()->viewport(), 60);  // two half notches make one
    EXPECT_EQ(bar->value(), perNotch);
    roll(note, -120);  // over the title strip: the note hands it on
    EXPECT_EQ(bar->value(), 2 * perNotch);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(Edit()->horizontalScrollBar()->isVisible());
}

// Input-method events as a Hangul input method sends them.
void Compose(QWidget* edit, const char* preedit) {
    QInputMethodEvent e(QString::fromUtf8(preedit), {});
    QApplication::sendEvent(edit, &e);
}
void Commit(QWidget* edit, const char* text, const char* preedit = "") {
    QInputMethodEvent e(QString::fromUtf8(preedit), {});
    e.setCommitString(QString::fromUtf8(text));
    QApplication::sendEvent(edit, &e);
}

TEST_F(NoteEdit, ASyllableHalfComposedStaysInTheNoteThatLosesTheFocus) {
    CNote* other = frame->CreateNote(nullptr, -1);
    CNoteEdit* a = Edit();
    CNoteEdit* b = other->Edit();
    a->setFocus();
    Commit(a, "한", "ㄱ");
    Compose(a, "그");
    // The focus moves on: the pending syllable goes into the note it was typed in.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(a, &out);
    b->setFocus();
    EXPECT_EQ(a->toPlainText(), QString::fromUtf8("한그"));
    // The input method sends it once more, now to the note with the focus: dropped.
    Commit(b, "그");
    EXPECT_EQ(b->toPlainText(), QString());
    // What is typed there afterwards arrives, the same syllable included.
    Compose(b, "그");
    Commit(b, "그");
    Commit(b, "그");  // without a composition, but no longer right after the focus change
    EXPECT_EQ(b->toPlainText(), QString::fromUtf8("그그"));
    EXPECT_EQ(a->toPlainText(), QString::fromUtf8("한그"));
}

TEST_F(NoteEdit, ACommitThatCameWithTheFocusChangeIsNotRepeatedElsewhere) {
    // Qt asks the input method to commit before the focus moves (the syllable lands here),
    // and ibus sends it again afterwards.
    CNote* other = frame->CreateNote(nullptr, -1);
    Compose(Edit(), "하");
    Commit(Edit(), "하");
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(Edit(), &out);
    Commit(other->Edit(), "하");
    EXPECT_EQ(Text(), QString::fromUtf8("하"));
    EXPECT_EQ(other->Edit()->toPlainText(), QString());
}

TEST_F(NoteEdit, ASyllableCommittedAsTheProgramEndsIsKeptOnce) {
    Edit()->setFocus();
    Commit(Edit(), "다안", "녀");
    Compose(Edit(), "녕");
    CNoteEdit::CommitAllCompositions();
    EXPECT_EQ(Text(), QString::fromUtf8("다안녕"));
    // The input method, let go of it, sends it once more to the same note: dropped.
    Commit(Edit(), "녕");
    EXPECT_EQ(Text(), QString::fromUtf8("다안녕"));
    // Typed again, the same syllable arrives.
    Compose(Edit(), "녕");
    Commit(Edit(), "녕");
    EXPECT_EQ(Text(), QString::fromUtf8("다안녕녕"));
}

TEST_F(NoteEdit, TabStopsAreEightAverageCharacterWidthsOfTheFont) {
    for (int pixels : {12, 20}) {
        QFont font = Edit()->font();
        font.setPixelSize(pixels);
        Edit()->setFont(font);
        EXPECT_DOUBLE_EQ(Edit()->tabStopDistance(), 8 * QFontMetricsF(font).averageCharWidth())
            << pixels;
    }
}

}  // namespace
