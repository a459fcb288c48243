// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/Dispatch.h"

struct DialogTemplate;
class QComboBox;
class QPainter;

// The exclusive radio groups of a template, as control ids in template order: a run of
// consecutive auto radios, split where the numbering jumps by more than 2.
std::vector<std::vector<int>> RadioGroups(const DialogTemplate& tpl);

// The control whose text names control `index` of tpl for assistive technology, as a
// control index, or -1: for a control that shows no text of its own (an edit, a combo or
// list box, a button without text), the text, radio or check box beside it on its row,
// the nearer when there are two, else the group box around it.
int LabelOfControl(const DialogTemplate& tpl, std::size_t index);
// That control's text as a name: without the colon and the spaces around it.
QString LabelName(const char* text);

// Makes combo an editable box whose list only suggests: what is typed stays as typed,
// never completed from the list ("2" stays 2 beside "20") nor added to it.
void MakeSuggestionBox(QComboBox* combo);

// A dialog built from one of the program's templates (res/DialogTemplates): every
// control with its identifier, text, rectangle and style, hidden ones included.
// Dialog units are converted with the dialog font's average character width / 4 and
// height / 8. Buttons 1 and 2 end the dialog through OnOK and OnCancel; Escape is
// cancel, Enter presses the default button. Code finds a control by its identifier.
//
// The parent window the program names is the dialog's owner, never its Qt parent (see
// RunModal): the dialog stays above it and is centred on it, and its modal run blocks it.
class CDialog : public QDialog, public CCmdTarget {
    Q_OBJECT
public:
    CDialog(unsigned templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog modally (RunModal: only the owner is blocked) and returns
    // the end code: IDOK (1), IDCANCEL (2) or what EndDialog was given.
    virtual int DoModal();
    QWidget* Owner() const { return owner_; }
    void EndDialog(int code);

    // The control with identifier id, or nullptr.
    QWidget* GetDlgItem(int id) const;
    template <class T>
    T* Item(int id) const {
        return qobject_cast<T*>(GetDlgItem(id));
    }
    // Puts replacement where control id was (rectangle, visibility, identifier and place
    // in the tab order) and deletes the template's control; the dialog owns replacement.
    void ReplaceDlgItem(int id, QWidget* replacement);
    // Text of a control (label, button, edit, combo box).
    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString& text);

    // Owner-drawn buttons are painted by this hook: (painter, rect, pressed, focused).
    using OwnerDraw = std::function<void(QPainter&, const QRect&, bool pressed, bool focused)>;
    void SetOwnerDraw(int id, OwnerDraw draw);

    unsigned TemplateId() const { return templateId_; }
    const QFont& DialogFont() const { return font_; }
    // Dialog units of this dialog's font to pixels.
    QRect MapDialogRect(int x, int y, int w, int h) const;

    // Command route: the command table, then 1 (OnOK), 2 (OnCancel) and the ids of
    // this dialog's controls (OnControlClicked), then the next target.
    bool HandlesCommand(UINT id) const override;
    bool OnCommand(UINT id) override;

protected:
    // Called once before the first show; return value as the platform's (true: focus
    // to the first control).
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(1); }
    virtual void OnCancel() { EndDialog(2); }
    // Called for a button click of a control other than 1 and 2 (BN_CLICKED) and for
    // the command route (command id = control id).
    virtual void OnControlClicked(int /*id*/) {}

    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;  // window close and Escape
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Build(const DialogTemplate& tpl);
    void FocusFirstControl();
    // Enter: the default push button, or command 1 when the dialog has none.
    bool PressDefaultButton();

    unsigned templateId_;
    QPointer<QWidget> owner_;
    QFont font_;
    double unitX_ = 1.5, unitY_ = 1.625;
    std::map<int, QWidget*> controls_;
    std::map<int, OwnerDraw> ownerDraw_;
    bool initialised_ = false;
    bool initialising_ = false;
    std::optional<int> pendingEnd_;
    friend class OwnerDrawButton;
};
