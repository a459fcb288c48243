// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QToolBar>

class CCmdTarget;

// Tool bar 191 of the note manager: the pictures of bitmap 191 and the tool tips of the
// string table. Each button posts its command to the target; UpdateButtons enables each
// button as the target says.
class CManagerToolBar : public QToolBar {
    Q_OBJECT
public:
    CManagerToolBar(CCmdTarget* target, QWidget* parent);
    // The idle update: every button against target->IsCommandEnabled, while the bar shows.
    void UpdateButtons();
    QAction* ButtonFor(unsigned id) const;

private:
    CCmdTarget* target_;
};

// A tool's tip: the part after the first line break of its string, at most 79 characters.
QString ToolTipFor(unsigned id);
