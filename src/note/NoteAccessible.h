// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "note/Note.h"

class CNoteEdit;

// What assistive technology (a screen reader on the desktop's accessibility bus) finds of a
// note: a window named by its title, holding the painted parts of its title strip as
// buttons whose action is their click, and the text area "쪽지 내용". Qt makes these objects
// only when something asks for them, and the notices below cost nothing while nothing
// listens.
//
// The parts, each a button whose action is its click:
//   MenuIcon  "쪽지 메뉴": opens the note menu.
//   Grip      "쪽지 접기", on the tab "쪽지 펼치기": folds, unfolds.
//   Alarm     "알람", checked while an alarm is set or rings; its description is the
//             alarm's time, or "알람이 울리고 있습니다." while it rings.
//   NewNote   "새 쪽지".
//   Discard   "쪽지 버리기": discards, after its question.

// The name of a note: its title as the note manager lists it, without control characters
// (a file or a peer may bring them), and " (접힘)" after it while the note is folded.
QString NoteAccessibleName(const CNote& note);
// A title as it is read out: control characters left out, "제목 없음" when nothing is left.
QString SpokenTitle(const QString& title);
// The name and the description of a part of the title strip.
QString TitlePartName(const CNote& note, CNote::TitlePart part);
QString TitlePartDescription(const CNote& note, CNote::TitlePart part);

// "쪽지 내용": what a note's text area is called, wherever it shows.
QString NoteTextAreaName();

// From now on Qt asks here for the accessible object of a note. Cheap to call again.
void InstallNoteAccessibility();
// The edit is named "쪽지 내용" (named once, when assistive technology first meets it).
void NameNoteTextArea(CNoteEdit* edit);

// Tell listening assistive technology that the note's name may have changed (its text, or
// folding), or that its alarm changed state (the alarm part's checked state and
// description; a note that starts ringing is announced so).
void NoteTitleMayHaveChanged(CNote* note);
void NoteAlarmChanged(CNote* note, int previousState);
