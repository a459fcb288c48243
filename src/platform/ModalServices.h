// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/LogFont.h"
#include "platform/Messages.h"

class QPrinter;
class QWidget;

// Message-box types and answers, numbered as the program's logic expects them.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_ICONSTOP = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONINFORMATION = 0x0040;
inline constexpr UINT MB_TYPEMASK = 0x000F;
inline constexpr UINT MB_ICONMASK = 0x00F0;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// What a file chooser is asked for. The filter is the program's own form,
// "description|pattern|...||".
struct FileChooserRequest {
    bool open = true;
    QString filter;
    QString defaultExtension;  // without the dot
    QString title;
    QString initialFolder;
    QString initialName;
};

// An answer that another part of the program may give a message box while it is open, as
// if its button had been pressed (the desktop's notification of an alarm answers the
// alarm's notice). Only the first answer counts; one given before the box opens keeps it
// from opening.
class OutsideAnswer {
public:
    void Give(int answer);
    bool Given() const { return answer_ != 0; }
    int Answer() const { return answer_; }
    // The open box's side: what closes it with an answer (nullptr once it has closed).
    void SetCloser(std::function<void(int answer)> closer) { closer_ = std::move(closer); }

private:
    int answer_ = 0;
    std::function<void(int)> closer_;
};

// Everything modal that the platform shows goes through this interface: the Qt
// implementation shows real dialogs, the scripted one answers from a queue so that
// no test waits on a person.
class ModalServices {
public:
    virtual ~ModalServices() = default;
    // Shows text with caption string 57344; returns IDOK, IDCANCEL, IDYES or IDNO.
    virtual int MessageBox(QWidget* owner, const QString& text, UINT type) = 0;
    // The same for a box that outside may answer while it is open, which then closes with
    // that answer. Services whose boxes cannot be closed so ask as MessageBox does.
    virtual int AnswerableMessageBox(QWidget* owner, const QString& text, UINT type,
                                     OutsideAnswer& outside);
    // Runs an open or save chooser; on OK fills path and returns true.
    virtual bool ChooseFileName(QWidget* owner, const FileChooserRequest& request,
                                QString* path) = 0;
    // Runs the font dialog starting from *font and *color (0x00BBGGRR); on OK fills
    // both and returns true. Services that offer no font dialog answer cancel.
    virtual bool ChooseFont(QWidget* owner, LogFont* font, std::uint32_t* color);
    // Runs the printer set-up (printer, paper, orientation) on printer; on OK the choice
    // is in printer and the result is true. Services that offer none answer cancel.
    virtual bool SetUpPrinter(QWidget* owner, QPrinter* printer);
};

// The services in use: the Qt ones unless a test installed others.
ModalServices& Modal();
// Installs services (nullptr: back to the Qt ones). The caller keeps ownership.
void SetModalServices(ModalServices* services);

// Converts the program's filter text to Qt's filter list ("description (pattern)").
QStringList ConvertFileFilter(const QString& filter);
// Adds ".ext" (lower case) when the file name part of path has no extension.
QString AddDefaultExtension(const QString& path, const QString& extension);

// A stand-in that answers from a script and records what was asked.
class ScriptedModalServices : public ModalServices {
public:
    struct Asked {
        QString text;
        UINT type = 0;
    };
    void QueueAnswer(int answer) { answers_.append(answer); }
    // An empty path answers the chooser with cancel.
    void QueueFile(const QString& path) { files_.append(path); }
    // The next font dialog answers OK with these; without one queued it answers cancel.
    void QueueFont(const LogFont& font, std::uint32_t color) { fonts_.append({font, color}); }
    // The next printer set-up answers OK after choose has set the printer up; without
    // one queued it answers cancel.
    void QueuePrinterSetup(std::function<void(QPrinter*)> choose) {
        printerSetups_.append(std::move(choose));
    }

    int MessageBox(QWidget* owner, const QString& text, UINT type) override;
    bool ChooseFileName(QWidget* owner, const FileChooserRequest& request, QString* path) override;
    bool ChooseFont(QWidget* owner, LogFont* font, std::uint32_t* color) override;
    bool SetUpPrinter(QWidget* owner, QPrinter* printer) override;

    struct FontAnswer {
        LogFont font;
        std::uint32_t color = 0;
    };
    // What each font dialog started from.
    const QList<FontAnswer>& fontRequests() const { return fontRequests_; }

    const QList<Asked>& messages() const { return messages_; }
    const QList<FileChooserRequest>& fileRequests() const { return fileRequests_; }
    // How many printer set-ups were asked for.
    int printerSetupRequests() const { return printerSetupRequests_; }
    void Clear();

private:
    QList<int> answers_;
    QStringList files_;
    QList<Asked> messages_;
    QList<FileChooserRequest> fileRequests_;
    QList<FontAnswer> fonts_;
    QList<FontAnswer> fontRequests_;
    QList<std::function<void(QPrinter*)>> printerSetups_;
    int printerSetupRequests_ = 0;
};
