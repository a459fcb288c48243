// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ModalServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include "platform/FontDialog.h"
#include "platform/ModalLoop.h"
#include "platform/Printer.h"
#include "res/Strings.h"

namespace {

struct ButtonSpec {
    int id;
    const char* text;
    QMessageBox::ButtonRole role;
};

QList<ButtonSpec> ButtonsFor(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{IDOK, "확인", QMessageBox::AcceptRole},
                    {IDCANCEL, "취소", QMessageBox::RejectRole}};
        // Y and N answer, as on Korean Windows.
        case MB_YESNOCANCEL:
            return {{IDYES, "예(&Y)", QMessageBox::YesRole},
                    {IDNO, "아니요(&N)", QMessageBox::NoRole},
                    {IDCANCEL, "취소", QMessageBox::RejectRole}};
        case MB_YESNO:
            return {{IDYES, "예(&Y)", QMessageBox::YesRole},
                    {IDNO, "아니요(&N)", QMessageBox::NoRole}};
        default:
            return {{IDOK, "확인", QMessageBox::AcceptRole}};
    }
}

// The answer Escape and the close button give, or 0 where they do nothing (yes/no).
int EscapeAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return 0;
        default:
            return IDOK;
    }
}

QMessageBox::Icon IconFor(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// A title and a close button, no minimise or maximise button: a minimised dialog would
// have no task-bar entry to come back from.
constexpr Qt::WindowFlags kDialogWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint |
                                               Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                               Qt::WindowCloseButtonHint;

// A message box whose Escape key and close button answer as the program expects,
// and which reports the answer by the program's numbers.
class ProgramMessageBox : public QMessageBox {
public:
    ProgramMessageBox(const QString& text, UINT type) : escape_(EscapeAnswer(type)) {
        setWindowFlags(kDialogWindowFlags);
        setWindowTitle(LoadString(IDS_APP_TITLE));
        setIcon(IconFor(type));
        setTextFormat(Qt::PlainText);
        setText(text);
        bool first = true;
        for (const ButtonSpec& spec : ButtonsFor(type)) {
            QPushButton* button = addButton(QString::fromUtf8(spec.text), spec.role);
            answers_.insert(button, spec.id);
            if (first) setDefaultButton(button);
            if (spec.id == escape_) escapeButton_ = button;
            first = false;
        }
        if (escapeButton_) setEscapeButton(escapeButton_);
        connect(this, &QMessageBox::buttonClicked, this,
                [this](QAbstractButton* button) { answer_ = answers_.value(button, answer_); });
    }

    int answer() const { return answer_; }
    int escape() const { return escape_; }
    // Closes the box as the button of answer would.
    void AnswerWith(int answer) {
        answer_ = answer;
        done(answer);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->matches(QKeySequence::Cancel)) {
            if (escapeButton_) escapeButton_->click();
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (!escapeButton_) {
            e->ignore();
            return;
        }
        answer_ = escape_;
        QMessageBox::closeEvent(e);
    }

private:
    QHash<QAbstractButton*, int> answers_;
    QAbstractButton* escapeButton_ = nullptr;
    int escape_;
    int answer_ = 0;
};

int FirstAnswer(UINT type) {
    return ButtonsFor(type).first().id;
}

// What the chooser's answer becomes: a typed name without extension gets the default
// one; an open chooser only adds it when the name as typed is no file.
QString FinishChosenPath(const FileChooserRequest& request, const QString& chosen) {
    if (request.defaultExtension.isEmpty()) return chosen;
    if (request.open && QFileInfo::exists(chosen)) return chosen;
    return AddDefaultExtension(chosen, request.defaultExtension);
}

class QtModalServices : public ModalServices {
public:
    int MessageBox(QWidget* owner, const QString& text, UINT type) override {
        // The owner is no Qt parent (see RunModal): it may end while the box is open.
        ProgramMessageBox box(text, type);
        RunModal(&box, owner);
        return Result(box);
    }

    int AnswerableMessageBox(QWidget* owner, const QString& text, UINT type,
                             OutsideAnswer& outside) override {
        if (outside.Given()) return outside.Answer();
        ProgramMessageBox box(text, type);
        outside.SetCloser([&box](int answer) { box.AnswerWith(answer); });
        RunModal(&box, owner);
        outside.SetCloser(nullptr);
        return Result(box);
    }

    bool ChooseFileName(QWidget* owner, const FileChooserRequest& request, QString* path) override {
        QFileDialog dialog(nullptr, request.title, request.initialFolder);
        dialog.setWindowFlags(kDialogWindowFlags);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setOption(QFileDialog::ReadOnly, false);
        dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        // Letters of either case match ("x.DSK" is a bundle too).
        dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
        const QStringList filters = ConvertFileFilter(request.filter);
        if (!filters.isEmpty()) dialog.setNameFilters(filters);
        // A wildcard name ("*.dsk") only names the filter, which is already set.
        if (!request.initialName.isEmpty() && !request.initialName.contains(u'*') &&
            !request.initialName.contains(u'?'))
            dialog.selectFile(request.initialName);

        bool accepted = false;
        QObject::connect(&dialog, &QFileDialog::accepted, &dialog, [&] { accepted = true; });
        RunModal(&dialog, owner);
        const QStringList files = dialog.selectedFiles();
        if (!accepted || files.isEmpty() || files.first().isEmpty()) return false;
        if (path) *path = FinishChosenPath(request, files.first());
        return true;
    }

    bool ChooseFont(QWidget* owner, LogFont* font, std::uint32_t* color) override {
        if (!font || !color) return false;
        CFontDialog dialog(*font, *color);
        dialog.setWindowFlags(kDialogWindowFlags);
        if (RunModal(&dialog, owner) != QDialog::Accepted) return false;
        *font = dialog.ChosenFont();
        *color = dialog.ChosenColor();
        return true;
    }

    bool SetUpPrinter(QWidget* owner, QPrinter* printer) override {
        return printer && RunPrinterSetupDialog(printer, owner);
    }

private:
    static int Result(const ProgramMessageBox& box) {
        if (box.answer() != 0) return box.answer();
        // Ended without an answer (the program or the owner is ending): the safe one.
        return box.escape() != 0 ? box.escape() : IDNO;
    }
};

ModalServices* g_services = nullptr;

}  // namespace

ModalServices& Modal() {
    static QtModalServices qtServices;
    return g_services ? *g_services : qtServices;
}

void SetModalServices(ModalServices* services) {
    g_services = services;
}

QStringList ConvertFileFilter(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        if (description.isEmpty()) break;  // "||" ends the list
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            if (!pattern.isEmpty()) patterns.append(pattern);
        }
        if (patterns.isEmpty()) continue;
        const QString joined = patterns.join(u' ');
        // Qt reads the patterns from the last parentheses; a description that already
        // shows them ("소리 파일 (*.wav)") is kept as it is.
        static const QRegularExpression shown(QStringLiteral("\\(([^()]*)\\)$"));
        const QRegularExpressionMatch m = shown.match(description);
        if (m.hasMatch() &&
            m.captured(1).simplified().replace(u';', u' ').split(u' ', Qt::SkipEmptyParts) ==
                patterns) {
            result.append(description);
        } else {
            result.append(description + QStringLiteral(" (") + joined + u')');
        }
    }
    return result;
}

QString AddDefaultExtension(const QString& path, const QString& extension) {
    QString ext = extension;
    while (ext.startsWith(u'.')) ext.remove(0, 1);
    if (ext.isEmpty() || path.isEmpty()) return path;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    if (name.isEmpty()) return path;
    // A leading dot alone (".profile") is a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0 && dot + 1 < name.size()) return path;
    if (dot > 0 && dot + 1 == name.size()) return path + ext.toLower();  // "name." + ext
    return path + u'.' + ext.toLower();
}

int ScriptedModalServices::MessageBox(QWidget*, const QString& text, UINT type) {
    messages_.append(Asked{text, type});
    if (!answers_.isEmpty()) return answers_.takeFirst();
    return FirstAnswer(type);
}

bool ScriptedModalServices::ChooseFileName(QWidget*, const FileChooserRequest& request,
                                           QString* path) {
    fileRequests_.append(request);
    if (files_.isEmpty()) return false;
    const QString chosen = files_.takeFirst();
    if (chosen.isEmpty()) return false;
    if (path) *path = FinishChosenPath(request, chosen);
    return true;
}

void OutsideAnswer::Give(int answer) {
    if (Given() || answer == 0) return;
    answer_ = answer;
    if (closer_) closer_(answer);
}

int ModalServices::AnswerableMessageBox(QWidget* owner, const QString& text, UINT type,
                                        OutsideAnswer& outside) {
    if (outside.Given()) return outside.Answer();
    return MessageBox(owner, text, type);
}

bool ModalServices::ChooseFont(QWidget*, LogFont*, std::uint32_t*) {
    return false;
}

bool ModalServices::SetUpPrinter(QWidget*, QPrinter*) {
    return false;
}

bool ScriptedModalServices::SetUpPrinter(QWidget*, QPrinter* printer) {
    ++printerSetupRequests_;
    if (!printer || printerSetups_.isEmpty()) return false;
    const std::function<void(QPrinter*)> choose = printerSetups_.takeFirst();
    if (choose) choose(printer);
    return true;
}

bool ScriptedModalServices::ChooseFont(QWidget*, LogFont* font, std::uint32_t* color) {
    if (!font || !color) return false;
    fontRequests_.append({*font, *color});
    if (fonts_.isEmpty()) return false;
    const FontAnswer answer = fonts_.takeFirst();
    *font = answer.font;
    *color = answer.color;
    return true;
}

void ScriptedModalServices::Clear() {
    printerSetups_.clear();
    printerSetupRequests_ = 0;
    fonts_.clear();
    fontRequests_.clear();
    answers_.clear();
    files_.clear();
    messages_.clear();
    fileRequests_.clear();
}
