// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPointer>

#include "platform/TemplateDialog.h"

class CNote;
class QListWidget;
class QPainter;

// The text column of a line: the first 39 bytes of the note's text, line breaks as spaces.
QString AlarmLineText(const CNote* note);

// The list of every note whose alarm waits or rings (template 500), in alarm order. It
// follows the alarm clock's two lists while open. A plain dialog: it leaves
// g_modalDepth alone, so the tray menu stays usable.
class CAlarmListDlg : public CDialog {
    Q_OBJECT
public:
    CAlarmListDlg(const QList<CNote*>& alarmNotes, const QList<CNote*>& ringQueue,
                  QWidget* parent = nullptr);
    ~CAlarmListDlg() override;

    // Rebuilds the list when the sizes of the two alarm lists have changed.
    void CheckCounts();
    // The notes of the lines, top to bottom (a note gone meanwhile is null).
    QList<CNote*> Lines() const;
    int SelectedLine() const;
    void SelectLine(int line);
    // Draws one line as the list shows it.
    void DrawLine(QPainter& p, const QRect& item, CNote* note, bool selected);

    int alarmCountSeen = 0;
    int ringCountSeen = 0;
    const QList<CNote*>& alarmNotes;
    const QList<CNote*>& ringQueue;

    void OnTimer(UINT timerId) override;

protected:
    bool OnInitDialog() override;
    void OnControlClicked(int id) override;
    void hideEvent(QHideEvent* e) override;

private:
    void Fill();
    void AddLine(CNote* note);
    CNote* SelectedNote() const;

    QListWidget* list_ = nullptr;
    QList<QPointer<CNote>> lines_;
};
