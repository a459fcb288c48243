// SPDX-License-Identifier: GPL-3.0-or-later
#include "note/NoteEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "note/Note.h"
#include "note/NoteAccessible.h"
#include "note/NoteHost.h"
#include "platform/Cp949.h"
#include "platform/MessageBox.h"
#include "platform/SystemInfo.h"

namespace {

constexpr unsigned IDS_TEXT_TOO_LONG = 57377;

bool IsCommandKey(const QKeyEvent* e) {
    return (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
           Qt::ControlModifier;
}

// True while a refusal is on screen, so that a held key does not stack them up.
bool g_limitMessageShown = false;

// The composition a note committed to itself as it lost the focus or as the program
// ended. The input method commits it once more as it lets go of it, at once (fcitx5) or
// a little later (ibus with Hangul), into whichever edit has the focus then, this one
// included: that second copy, arriving without a composition of its own, is dropped.
CNoteEdit::Committed g_committedOnFocusLoss;
constexpr std::uint32_t kLateCommitMs = 1000;
// A commit this shortly before the focus left came with the focus change.
constexpr std::uint32_t kFocusChangeMs = 100;

// Widens [from, to) of text by the character on either side that pairs with one inside
// (a surrogate pair, CR LF): the CP949 length of the text is then the length of the span
// plus that of the rest, however the span changes.
void WidenToWholeCharacters(QStringView text, qsizetype& from, qsizetype& to) {
    if (from > 0 && (text[from - 1].isHighSurrogate() || text[from - 1] == u'\r')) --from;
    if (to < text.size() && (text[to].isLowSurrogate() || text[to] == u'\n')) ++to;
}

std::size_t Cp949LengthOf(QStringView text) {
    return text.isEmpty() ? 0 : Cp949Length(text.toString());
}

}  // namespace

CNoteEdit::CNoteEdit(CNote* note, QWidget* parent)
    : QPlainTextEdit(parent ? parent : note), note_(note) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    setContentsMargins(0, 0, 0, 0);
    setViewportMargins(0, 0, 0, 0);
    setBackgroundVisible(false);
    setTabChangesFocus(false);
    UpdateTabStops();
    // The note's colours, which the edit takes from the note, fill the whole edit.
    viewport()->setAutoFillBackground(true);
    // Every change, whatever made it, is followed piece by piece and ends in one check.
    connect(document(), &QTextDocument::contentsChange, this, &CNoteEdit::TrackChange);
    connect(document(), &QTextDocument::contentsChanged, this, &CNoteEdit::CheckChange);
}

int CNoteEdit::BytePosition(int charPosition) const {
    const QString text = document()->toRawText();
    return static_cast<int>(Cp949Length(text.left(std::clamp<int>(charPosition, 0, text.size()))));
}

int CNoteEdit::CharPosition(int bytePosition) const {
    const std::string bytes = CopyText(this);
    const std::size_t n = std::min<std::size_t>(std::max(bytePosition, 0), bytes.size());
    return static_cast<int>(FromCp949(std::string_view(bytes).substr(0, n), true).size());
}

bool CNoteEdit::Fits(const QString& text) const {
    const QTextCursor cursor = textCursor();
    const qsizetype from = std::min<qsizetype>(cursor.selectionStart(), text_.size());
    const qsizetype to = std::clamp<qsizetype>(cursor.selectionEnd(), from, text_.size());
    qsizetype lo = from, hi = to;
    WidenToWholeCharacters(text_, lo, hi);
    const QString replaced =
        text_.mid(lo, from - lo) + RestrictToCp949(text) + text_.mid(to, hi - to);
    return bytes_ - Cp949LengthOf(QStringView(text_).mid(lo, hi - lo)) + Cp949Length(replaced) <=
           kMaxBytes;
}

const std::string& CNoteEdit::Cp949Text() const {
    if (!encoded_) {
        encoded_ = ToCp949(document()->toRawText(), true);
        Q_ASSERT(encoded_->size() == bytes_);
    }
    return *encoded_;
}

bool CNoteEdit::SetStoredText(std::string_view bytes) {
    NoteText text = DecodeNoteText(bytes, std::string_view::npos);
    if (text.bytes.size() > kMaxBytes) return false;
    SetStoredText(std::move(text));
    return true;
}

void CNoteEdit::SetStoredText(NoteText text) {
    settingStored_ = true;
    setPlainText(text.text);
    settingStored_ = false;
    text_ = document()->toRawText();
    // The bytes decoded are the bytes kept: no encoding back, and their count is known.
    bytes_ = text.bytes.size();
    encoded_ = std::move(text.bytes);
    Q_ASSERT(ToCp949(text_, true) == *encoded_);
    changed_ = false;
    changedOld_.clear();
}

void CNoteEdit::insertFromMimeData(const QMimeData* source) {
    // A paste or drop that cannot fit is refused before it is laid out at all: a
    // megabyte in one line takes long to lay out, and again to take back.
    if (source && source->hasText() && !Fits(source->text())) {
        ReportTooLong();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void CNoteEdit::TrackChange(int position, int /*removed*/, int added) {
    if (settingStored_) return;
    // Qt may count the final paragraph end in; the lengths tell what really went.
    const qsizetype length = document()->characterCount() - 1;
    const qsizetype oldLength = text_.size();
    const qsizetype from = std::clamp<qsizetype>(position, 0, std::min(length, oldLength));
    const qsizetype put = std::clamp<qsizetype>(added, 0, length - from);
    const qsizetype gone = put - (length - oldLength);
    if (gone < 0 || gone > oldLength - from) {
        Resync();
        return;
    }
    QTextCursor cursor(document());
    cursor.setPosition(static_cast<int>(from));
    cursor.setPosition(static_cast<int>(from + put), QTextCursor::KeepAnchor);
    const QString piece = cursor.selectedText();
    if (piece.size() != put) {
        Resync();
        return;
    }
    if (gone == put && QStringView(text_).mid(from, gone) == piece) return;  // formats only

    qsizetype lo = from, oldHi = from + gone;
    WidenToWholeCharacters(text_, lo, oldHi);
    const qsizetype newHi = oldHi + put - gone;
    const std::size_t before = Cp949LengthOf(QStringView(text_).mid(lo, oldHi - lo));

    // What the text held before the check's last look at it, around everything changed since.
    if (!changed_) {
        changed_ = true;
        changedFrom_ = from;
        changedTo_ = from + gone;
        changedOld_ = text_.mid(from, gone);
    } else {
        const qsizetype first = std::min(changedFrom_, from);
        const qsizetype last = std::max(changedTo_, from + gone);
        changedOld_ = text_.mid(first, changedFrom_ - first) + changedOld_ +
                      text_.mid(changedTo_, last - changedTo_);
        changedFrom_ = first;
        changedTo_ = last;
    }
    changedTo_ += put - gone;

    text_.replace(from, gone, piece);
    bytes_ = bytes_ - before + Cp949LengthOf(QStringView(text_).mid(lo, newHi - lo));
    encoded_.reset();
}

void CNoteEdit::Resync() {
    const QString accepted =
        changed_ ? text_.left(changedFrom_) + changedOld_ + text_.mid(changedTo_) : text_;
    text_ = document()->toRawText();
    bytes_ = Cp949Length(text_);
    encoded_.reset();
    changed_ = true;
    changedFrom_ = 0;
    changedTo_ = text_.size();
    changedOld_ = accepted;
}

void CNoteEdit::CheckChange() {
    if (correcting_ || settingStored_) return;
    // A change that went by unreported leaves the length out of step.
    if (text_.size() != document()->characterCount() - 1) Resync();
    if (!changed_) return;
    changed_ = false;
    const QString old = std::exchange(changedOld_, QString());
    const QStringView now = QStringView(text_).mid(changedFrom_, changedTo_ - changedFrom_);

    // The changed span: what lies between the common beginning and the common end.
    const qsizetype shorter = std::min(now.size(), old.size());
    qsizetype prefix = 0;
    while (prefix < shorter && now[prefix] == old[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           now[now.size() - 1 - suffix] == old[old.size() - 1 - suffix])
        ++suffix;
    qsizetype start = changedFrom_ + prefix;
    const qsizetype end = changedTo_ - suffix;
    QString inserted = text_.mid(start, end - start);
    QString removed = old.mid(prefix, old.size() - prefix - suffix);
    // Never half a surrogate pair: the character beside the span is the same before and after.
    if (start > 0 && text_[start - 1].isHighSurrogate()) {
        --start;
        inserted.prepend(text_[start]);
        removed.prepend(text_[start]);
    }
    if (end < text_.size() && text_[end].isLowSurrogate()) {
        inserted.append(text_[end]);
        removed.append(text_[end]);
    }
    const QString allowed = RestrictToCp949(inserted);

    const std::size_t bytes =
        allowed == inserted ? bytes_ : bytes_ - Cp949Length(inserted) + Cp949Length(allowed);
    const bool tooLong = bytes > kMaxBytes;
    if (tooLong || allowed != inserted) {
        correcting_ = true;
        QTextCursor cursor(document());
        if (tooLong)
            cursor.beginEditBlock();
        else
            cursor.joinPreviousEditBlock();  // one undo step with what brought it
        cursor.setPosition(static_cast<int>(start));
        cursor.setPosition(static_cast<int>(start + inserted.size()), QTextCursor::KeepAnchor);
        cursor.insertText(tooLong ? removed : allowed);
        cursor.endEditBlock();
        correcting_ = false;
        changed_ = false;
        changedOld_.clear();
    }
    if (tooLong) ReportTooLong();
}

void CNoteEdit::ReportTooLong() {
    if (g_limitMessageShown) return;
    g_limitMessageShown = true;
    // Not from inside the document's change: the message box runs a loop of its own.
    QTimer::singleShot(0, qApp, [] {
        AfxMessageBox(IDS_TEXT_TOO_LONG, MB_OK | MB_ICONSTOP);
        g_limitMessageShown = false;
    });
}

void CNoteEdit::keyPressEvent(QKeyEvent* e) {
    const bool command = IsCommandKey(e);
    const bool letter = e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z;
    if (note_ && (!e->text().isEmpty() || (command && letter))) note_->modified = 1;
    // Only a first press runs a command; a held key and the Tab key are plain characters.
    if (command && !e->isAutoRepeat() && note_) {
        QPointer<CNoteEdit> self(this);
        switch (e->key()) {
            case Qt::Key_T:
                note_->InsertTimeStamp();
                e->accept();
                return;
            case Qt::Key_I:
                note_->Fold();
                e->accept();
                return;
            case Qt::Key_S:
                if (note_->mainFrame) note_->mainFrame->SendNote(note_);
                if (self) e->accept();
                return;
            default:
                break;
        }
    }
    // Shift+F10 is not the edit's: it goes on to the note, which opens its menu.
    QPlainTextEdit::keyPressEvent(e);
}

void CNoteEdit::contextMenuEvent(QContextMenuEvent* e) {
    // The Menu key opens the note's menu; a right click keeps the edit's own.
    if (note_ && e->reason() == QContextMenuEvent::Keyboard) {
        note_->ShowNoteMenuAtCursor();
        e->accept();
        return;
    }
    QPlainTextEdit::contextMenuEvent(e);
}

void CNoteEdit::focusInEvent(QFocusEvent* e) {
    // Named before assistive technology hears of the focus; nothing is made for it otherwise.
    if (note_ && QAccessible::isActive()) NameNoteTextArea(this);
    QPlainTextEdit::focusInEvent(e);
}

void CNoteEdit::inputMethodEvent(QInputMethodEvent* e) {
    const CNoteEdit::Committed& last = g_committedOnFocusLoss;
    if (preedit_.isEmpty() && e->preeditString().isEmpty() && !last.text.isEmpty() &&
        e->commitString() == last.text && GetTickCount() - last.tick <= kLateCommitMs) {
        g_committedOnFocusLoss = {};
        e->accept();
        return;
    }
    if (note_ && !e->commitString().isEmpty()) note_->modified = 1;
    // Qt itself asks the input method to commit as the focus is about to move.
    if (!preedit_.isEmpty() && e->commitString() == preedit_ && e->preeditString().isEmpty())
        lastCommitted_ = {preedit_, GetTickCount()};
    preedit_ = e->preeditString();
    QPlainTextEdit::inputMethodEvent(e);
}

void CNoteEdit::CommitComposition() {
    const QString pending = preedit_;
    if (pending.isEmpty()) return;
    QInputMethodEvent commit;
    commit.setCommitString(pending);
    inputMethodEvent(&commit);
    g_committedOnFocusLoss = {pending, GetTickCount()};
    if (QInputMethod* im = QGuiApplication::inputMethod()) im->reset();
}

void CNoteEdit::CommitAllCompositions() {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* edit = qobject_cast<CNoteEdit*>(widget)) edit->CommitComposition();
}

void CNoteEdit::focusOutEvent(QFocusEvent* e) {
    // A syllable half composed when another note takes the focus belongs to this note,
    // and to this note only.
    if (!preedit_.isEmpty()) {
        CommitComposition();
    } else if (!lastCommitted_.text.isEmpty() &&
               GetTickCount() - lastCommitted_.tick <= kFocusChangeMs) {
        g_committedOnFocusLoss = lastCommitted_;
    }
    lastCommitted_ = {};
    QPlainTextEdit::focusOutEvent(e);
}

void CNoteEdit::changeEvent(QEvent* e) {
    QPlainTextEdit::changeEvent(e);
    if (e->type() == QEvent::FontChange) UpdateTabStops();
}

void CNoteEdit::UpdateTabStops() {
    // As in the Windows edit control: a stop every eight average character widths.
    setTabStopDistance(8 * QFontMetricsF(font()).averageCharWidth());
}

void CNoteEdit::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && note_ && note_->mainFrame &&
        note_->mainFrame->AnswerRing(note_)) {
        e->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(e);
}

void CNoteEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && note_ && note_->mainFrame &&
        note_->mainFrame->AnswerRing(note_)) {
        e->accept();
        return;
    }
    QPlainTextEdit::mouseDoubleClickEvent(e);
}

void CNoteEdit::wheelEvent(QWheelEvent* e) {
    // The wheel scrolls the text although no scroll bar is ever shown.
    const int delta = wheel_.Add(e->angleDelta().y());
    if (delta != 0) HandleWheelRoll(delta, this);
    e->accept();
}

std::string CopyText(const CNoteEdit* edit) {
    return edit ? edit->Cp949Text() : std::string();
}

bool InsertText(CNoteEdit* edit, const std::string& text, int position) {
    if (!edit) return false;
    const std::string old = CopyText(edit);
    const std::string piece = text.substr(0, text.find('\0'));
    std::string result;
    if (position < 0 || static_cast<std::size_t>(position) >= old.size()) {
        result = old + piece;
    } else {
        // Never between the two bytes of one character.
        std::size_t at = 0;
        while (at < static_cast<std::size_t>(position)) {
            const std::size_t step = Cp949CharLength(old, at);
            if (at + step > static_cast<std::size_t>(position)) break;
            at += step;
        }
        result = old.substr(0, at) + piece + old.substr(at);
    }
    const QString shown = FromCp949(result, true);
    if (Cp949Length(shown) > CNoteEdit::kMaxBytes) return false;
    edit->setPlainText(shown);
    return true;
}
