// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <string>

#include "net/AddressBook.h"
#include "settings/NoteDialog.h"

class CNote;
class NoteHost;
class NetworkState;
class NoteSender;
class QListWidget;

// Dialog 227: who sent the note just received; "주소 등록" (1, default) offers to register
// the sender. A plain dialog: it does not count as a modal window.
class CReceivedNoteDlg : public CDialog {
    Q_OBJECT
public:
    explicit CReceivedNoteDlg(QWidget* parent = nullptr);
    QString noticeText;
    // Names the sender as name(address), or by the address alone without a name; a name
    // too long for the label is shortened when the notice opens.
    void SetSender(const QString& name, const QString& address);

protected:
    bool OnInitDialog() override;

private:
    QString senderName_;
    QString senderAddress_;
};

// The notice's text for a sender: 57372 with name(address), or the address alone. A
// name for which the text does not fit is shortened with "…", so that the address, the
// one part a sender cannot forge, always shows in full.
QString ReceivedNoticeText(const QString& name, const QString& address,
                           const std::function<bool(const QString&)>& fits);

// Dialog 502: a recipient's name and computer (name or dotted address), in add (0) or
// edit (1) mode. The texts are CP949 bytes of at most 99.
class CRecipientDlg : public CNoteDialog {
    Q_OBJECT
public:
    CRecipientDlg(QWidget* owner, int mode);
    std::string enteredName;
    std::string enteredAddress;
    int mode = 0;
    // The address file whose computers the picker offers.
    QString bookPath;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnControlClicked(int id) override;
};

// Dialog 503, modeless: shown while a transfer takes 3 s or more; cancel (or closing it)
// ends the transfer as not sent.
class CSendProgressDlg : public CNoteDialog {
    Q_OBJECT
public:
    // Cancelled or closed, the transfer of sender ends as not sent.
    explicit CSendProgressDlg(NoteSender& sender, QWidget* parent = nullptr);
    ~CSendProgressDlg() override;
    QString progressText;

private:
    NoteSender& sender_;

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
};

// Dialog 501: the address book as a list; sends the note to every selected line through
// network, which keeps the address file.
class CSendDlg : public CNoteDialog {
    Q_OBJECT
public:
    CSendDlg(CNote* note, NetworkState& network);
    int DoModal() override;

    // Sends the note to one entry: 1 when it got there.
    int SendToEntry(const std::string& name, const std::string& address,
                    const std::string& hostName);
    // Shows the list file at path in place of the list shown; false when it cannot be
    // read, and the shown list stays (*replaceable as for CAddressBook::Load).
    bool LoadListFile(const QString& path, bool* replaceable = nullptr);

    QPointer<CNote> note;
    // Kept apart from the note, which may end while the dialog is open.
    NoteHost* mainFrame = nullptr;
    NetworkState& network;
    CAddressBook book;
    QString workFolder;
    QString ownAddress;
    QListWidget* recipientList = nullptr;

protected:
    bool OnInitDialog() override;
    void OnOK() override;  // "전송"
    void OnControlClicked(int id) override;

private:
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnLoad();
    void OnSave();
    void ReadWorkFolder();
    void OnClosed();
    void SaveAddressFile();

    // The address file was there but could not be read when the dialog opened: it is
    // never saved over.
    bool addressFileKept_ = false;
};

// Tells the user that the address file at path cannot be read (57383) or written
// (57385): the text with the path on a line of its own, as it is no file the user chose.
void SayAddressFileFault(unsigned stringId, const QString& path);

// The recipient editor's "...": computers announced on the local network and those of
// the address book; the chosen one's name, in lower case. Empty when cancelled.
QString PickComputer(QWidget* owner, const QStringList& bookComputers);
