// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "settings/NoteDialog.h"

class QLineEdit;

// "찾기" of the note manager (template 504): the line of text to look for in the notes.
// It opens with the text searched for last, selected, so that typing replaces it; "찾기"
// is greyed while the line is empty. The line takes no line break: of text pasted or
// dropped into it only the first line goes in, as into the platform's one-line edits.
class CFindDlg : public CNoteDialog {
    Q_OBJECT
public:
    // The most characters the line takes.
    static constexpr int kMaxFindLength = 255;

    CFindDlg(QWidget* owner, const QString& lastText);
    // In: the line shown at the start. After OK: the text to look for, never empty.
    QString findText;

    QLineEdit* Line() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void KeepFirstLine();
};
