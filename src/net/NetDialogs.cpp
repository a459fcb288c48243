// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/NetDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <utility>

#include "net/NetworkState.h"
#include "net/NoteSender.h"
#include "note/Note.h"
#include "note/NoteHost.h"
#include "platform/Cp949.h"
#include "platform/MessageBox.h"
#include "platform/ModalLoop.h"
#include "platform/Profile.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"
#include "res/CommandIds.h"
#include "res/Strings.h"

namespace {

constexpr int kIdcName = 1088;
constexpr int kIdcAddress = 1072;
constexpr int kIdcBrowse = 1116;
constexpr int kIdcNotice = 1115;
constexpr int kIdcList = 1092;
constexpr int kIdcLoad = 1089;
constexpr int kIdcSave = 1090;
constexpr int kIdcAdd = 1093;
constexpr int kIdcEdit = 1094;
constexpr int kIdcDelete = 1095;
constexpr unsigned kIdsFileUnreadable = 57383;

}  // namespace

void SayAddressFileFault(unsigned stringId, const QString& path) {
    MessageBoxText(LoadString(stringId) + "\n" + path, MB_OK | MB_ICONSTOP);
}

// --- Dialog 227 ---

CReceivedNoteDlg::CReceivedNoteDlg(QWidget* parent) : CDialog(IDD_RECEIVED_NOTE, parent) {}

QString ReceivedNoticeText(const QString& name, const QString& address,
                           const std::function<bool(const QString&)>& fits) {
    auto text = [&](const QString& shown) {
        return FormatString1(57372, shown.isEmpty() ? address : shown + "(" + address + ")");
    };
    QString shown = name;
    while (!shown.isEmpty() && !fits(text(shown))) {
        // One character less, never half of a surrogate pair.
        QString base = shown.endsWith(QChar(0x2026)) ? shown.chopped(1) : shown;
        base.chop(base.size() >= 2 && base.back().isLowSurrogate() ? 2 : 1);
        shown = base.isEmpty() ? QString() : base + QChar(0x2026);
    }
    return text(shown);
}

void CReceivedNoteDlg::SetSender(const QString& name, const QString& address) {
    senderName_ = name;
    senderAddress_ = address;
    noticeText = ReceivedNoticeText(name, address, [](const QString&) { return true; });
}

bool CReceivedNoteDlg::OnInitDialog() {
    auto* label = Item<QLabel>(kIdcNotice);
    // The sender's name comes from the network: it is shown as plain text only.
    if (label) label->setTextFormat(Qt::PlainText);
    if (label && !senderAddress_.isEmpty()) {
        const QFontMetrics metrics(label->font());
        const QRect area = label->contentsRect();
        noticeText = ReceivedNoticeText(senderName_, senderAddress_, [&](const QString& text) {
            const QRect needed =
                metrics.boundingRect(QRect(0, 0, area.width(), 1 << 20), Qt::TextWordWrap, text);
            return needed.width() <= area.width() && needed.height() <= area.height();
        });
    }
    SetDlgItemText(kIdcNotice, noticeText);
    // Enter chooses "주소 등록": with the focus on "확인", the focused button would take it.
    if (QWidget* registerButton = GetDlgItem(1)) {
        registerButton->setFocus(Qt::TabFocusReason);
        return false;
    }
    return true;
}

// --- Dialog 502 ---

CRecipientDlg::CRecipientDlg(QWidget* owner, int mode)
    : CNoteDialog(IDD_RECIPIENT, owner), mode(mode) {
    // On its owner, before the window exists: the window manager places it by its frame.
    if (owner)
        CenterOn(this, owner->window()->frameGeometry());
    else
        CenterOnScreen(this);
}

bool CRecipientDlg::OnInitDialog() {
    if (!enteredName.empty()) SetDlgItemText(kIdcName, FromCp949(enteredName));
    if (!enteredAddress.empty()) SetDlgItemText(kIdcAddress, FromCp949(enteredAddress));
    for (int id : {kIdcName, kIdcAddress})
        if (auto* edit = Item<QLineEdit>(id)) edit->setMaxLength(100);
    if (mode == 1) setWindowTitle(LoadString(57397));
    return true;
}

void CRecipientDlg::OnOK() {
    enteredName = CutField(ToCp949(GetDlgItemText(kIdcName)));
    if (enteredName.empty()) {
        AfxMessageBox(57398, MB_OK | MB_ICONSTOP);
        if (QWidget* w = GetDlgItem(kIdcName)) w->setFocus();
        return;
    }
    enteredAddress = CutField(ToCp949(GetDlgItemText(kIdcAddress)));
    if (enteredAddress.empty()) {
        AfxMessageBox(57399, MB_OK | MB_ICONSTOP);
        if (QWidget* w = GetDlgItem(kIdcAddress)) w->setFocus();
        return;
    }
    const char first = enteredAddress[0];
    if (first >= '0' && first <= '9' && !IsNumericAddress(enteredAddress)) {
        AfxMessageBox(57354, MB_OK | MB_ICONSTOP);
        if (QWidget* w = GetDlgItem(kIdcAddress)) w->setFocus();
        return;
    }
    EndDialog(1);
}

void CRecipientDlg::OnControlClicked(int id) {
    if (id != kIdcBrowse) return;
    QStringList computers;
    CAddressBook book;
    if (!bookPath.isEmpty()) book.Load(bookPath);
    for (const auto& e : book.Entries()) {
        if (!e->hostName.empty() && !IsNumericAddress(e->hostName))
            computers.append(FromCp949(e->hostName));
    }
    const QString chosen = PickComputer(this, computers);
    // A cancelled choice leaves the field as it was.
    if (!chosen.isEmpty()) SetDlgItemText(kIdcAddress, chosen.toLower());
}

// --- Dialog 503 ---

CSendProgressDlg::CSendProgressDlg(NoteSender& sender, QWidget* parent)
    : CNoteDialog(IDD_SEND_PROGRESS, parent), sender_(sender) {}

CSendProgressDlg::~CSendProgressDlg() {
    sender_.outcome = -1;
}

bool CSendProgressDlg::OnInitDialog() {
    const QList<QLabel*> labels = findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    if (!labels.isEmpty()) {
        labels.first()->setTextFormat(Qt::PlainText);
        labels.first()->setText(progressText);
    }
    return true;
}

void CSendProgressDlg::OnCancel() {
    sender_.outcome = -1;
    hide();
}

// --- Dialog 501 ---

CSendDlg::CSendDlg(CNote* note, NetworkState& network)
    : CNoteDialog(IDD_NETWORK_SEND, nullptr),
      note(note),
      mainFrame(note ? note->mainFrame : nullptr),
      network(network) {
    recipientList = Item<QListWidget>(kIdcList);
    // A note that ends has nothing left to send: the dialog closes as cancelled.
    if (note) connect(note, &QObject::destroyed, this, [this] { EndDialog(IDCANCEL); });
    // Before the window exists, so that the window manager centres it by its frame.
    CenterOnScreen(this);
}

int CSendDlg::DoModal() {
    const int result = CNoteDialog::DoModal();
    OnClosed();
    return result;
}

bool CSendDlg::OnInitDialog() {
    if (!ownAddress.isEmpty()) setWindowTitle(windowTitle() + " (" + ownAddress + ")");
    if (mainFrame) {
        bool replaceable = true;
        LoadListFile(network.addressFilePath, &replaceable);
        addressFileKept_ = !replaceable;
        mainFrame->EnableNotes(false);
    }
    return true;
}

void CSendDlg::OnClosed() {
    if (!mainFrame) return;
    SaveAddressFile();
    network.ReloadAddressLookup();
    mainFrame->EnableNotes(true);
}

void CSendDlg::SaveAddressFile() {
    if (!mainFrame) return;
    if (!addressFileKept_) {
        book.Save(network.addressFilePath, network.folderLock);
        return;
    }
    // What the list holds cannot go there; the user is told that it is not kept.
    if (!book.IsEmpty()) SayAddressFileFault(kIdsFileUnreadable, network.addressFilePath);
}

bool CSendDlg::LoadListFile(const QString& path, bool* replaceable) {
    CAddressBook loaded;
    if (!loaded.Load(path, replaceable)) return false;
    book = std::move(loaded);
    recipientList->clear();
    int position = 0;
    std::string line;
    while (position >= 0) {
        book.FormatLine(&position, &line);
        if (!line.empty()) recipientList->addItem(FromCp949(line));
    }
    if (recipientList->count() > 0) recipientList->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    return true;
}

void CSendDlg::OnControlClicked(int id) {
    switch (id) {
        case kIdcAdd:
            OnAdd();
            break;
        case kIdcEdit:
            OnEdit();
            break;
        case kIdcDelete:
            OnDelete();
            break;
        case kIdcLoad:
            OnLoad();
            break;
        case kIdcSave:
            OnSave();
            break;
        default:
            break;
    }
}

void CSendDlg::OnAdd() {
    CRecipientDlg dialog(this, 0);
    dialog.bookPath = network.addressFilePath;
    if (dialog.DoModal() == 1) {
        const int at = book.Add(dialog.enteredName, dialog.enteredAddress);
        if (const AddressEntry* entry = book.At(at)) {
            recipientList->addItem(FromCp949(CAddressBook::FormatEntry(*entry)));
            recipientList->setCurrentRow(recipientList->count() - 1, QItemSelectionModel::NoUpdate);
        }
    }
    recipientList->setFocus();
}

void CSendDlg::OnEdit() {
    if (recipientList->count() == 0) return;
    const int i = recipientList->currentRow();
    AddressEntry* entry = book.At(i);
    if (!entry) return;
    CRecipientDlg dialog(this, 1);
    dialog.bookPath = network.addressFilePath;
    dialog.enteredName = entry->name;
    dialog.enteredAddress = entry->ShownAddress();
    if (dialog.DoModal() == 1) {
        if (book.Change(i, dialog.enteredName, dialog.enteredAddress)) {
            recipientList->insertItem(i, FromCp949(CAddressBook::FormatEntry(*book.At(i))));
            delete recipientList->takeItem(i + 1);
            recipientList->setCurrentRow(i, QItemSelectionModel::NoUpdate);
        }
    }
    recipientList->setFocus();
}

void CSendDlg::OnDelete() {
    if (recipientList->count() == 0) return;
    const int i = recipientList->currentRow();
    if (!book.At(i)) return;
    if (AfxMessageBox(57402, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
        const int last = recipientList->count() - 1;
        if (i != 0 && i == last) recipientList->setCurrentRow(i - 1, QItemSelectionModel::NoUpdate);
        if (QListWidgetItem* item = recipientList->takeItem(i)) {
            delete item;
            book.RemoveAt(i);
        }
    }
    recipientList->setFocus();
}

void CSendDlg::ReadWorkFolder() {
    // Read at each use, as the design does; without one the home folder serves.
    workFolder = ResolveFolder("WORK", HomeFolder());
    if (!workFolder.endsWith('/')) workFolder += '/';
    QDir::setCurrent(workFolder);
}

void CSendDlg::OnLoad() {
    ReadWorkFolder();
    FileChooserRequest request;
    request.open = true;
    request.filter = LoadString(57403);
    request.defaultExtension = "uip";
    request.initialFolder = workFolder;
    request.initialName = "*.uip";
    QString path;
    bool chosen;
    {
        ModalDepthGuard depth;
        chosen = Modal().ChooseFileName(this, request, &path);
    }
    if (chosen) {
        SaveAddressFile();
        if (!LoadListFile(path)) AfxMessageBox(kIdsFileUnreadable, MB_OK | MB_ICONSTOP);
    }
    recipientList->setFocus();
}

void CSendDlg::OnSave() {
    ReadWorkFolder();
    FileChooserRequest request;
    request.open = false;
    request.filter = LoadString(57403);
    request.defaultExtension = "uip";
    request.initialFolder = workFolder;
    request.initialName = "*.uip";
    QString path;
    bool chosen;
    {
        ModalDepthGuard depth;
        chosen = Modal().ChooseFileName(this, request, &path);
    }
    if (chosen) book.Save(path);
}

void CSendDlg::OnOK() {
    if (recipientList->count() == 0) return;
    if (recipientList->selectedItems().isEmpty()) {
        AfxMessageBox(57404, MB_OK | MB_ICONSTOP);
        recipientList->setFocus();
        return;
    }
    int sent = 0;
    QPointer<CSendDlg> self(this);
    for (int j = 0; j < recipientList->count(); ++j) {
        QListWidgetItem* item = recipientList->item(j);
        if (!item->isSelected()) continue;
        const AddressEntry* entry = book.At(j);
        if (!entry) break;
        const AddressEntry copy = *entry;
        const int ok = SendToEntry(copy.name, copy.address, copy.hostName);
        if (!self) return;
        item = recipientList->item(j);
        if (item) item->setSelected(ok == 1);
        sent += ok == 1 ? 1 : 0;
    }
    if (sent > 0)
        MessageBoxText(LoadString(57405).replace("%d", QString::number(sent)), MB_OK, this);
    recipientList->setFocus();
}

int CSendDlg::SendToEntry(const std::string& name, const std::string& address,
                          const std::string& hostName) {
    QPointer<CNote> sending = note;
    NoteSender& sender = network.sender;
    if (!sending || !sender.ConnectToRecipient(sending, name, address, hostName)) return 0;
    sender.outcome = 1;
    std::uint32_t deadline = GetTickCount() + 3000;
    bool deadlineSet = true;
    BlockInput(this, true);
    std::unique_ptr<CSendProgressDlg> progress;
    // Wakes the wait when the progress window is due.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(3000);
    while (sender.outcome == 1) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (sender.outcome != 1) break;
        if (!sending || ModalLoopsEnding()) {
            sender.outcome = -1;
            break;
        }
        if (deadlineSet && static_cast<std::int32_t>(GetTickCount() - deadline) >= 0) {
            progress = std::make_unique<CSendProgressDlg>(sender, this);
            progress->progressText = FormatString1(57406, FromCp949(name));
            progress->show();
            deadlineSet = false;
        }
    }
    const int outcome = sender.outcome;
    if (outcome == -1 && sending && sending->sendSocket != -1) sender.CloseSendSocket(sending);
    progress.reset();
    BlockInput(this, false);
    return outcome == 0 ? 1 : 0;
}
