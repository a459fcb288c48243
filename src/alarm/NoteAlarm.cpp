#include "app/MainFrame.h"
#include "note/Note.h"

void CNote::MapAlarmCommands() {}

void CNote::OnAlarmButton() {}

bool CNote::AnswerRing() { return false; }

void CMainFrame::AddAlarmNote(CNote* note) {
    if (note && !alarmNotes.contains(note)) alarmNotes.append(note);
}

void CMainFrame::RemoveAlarmNote(CNote* note) { alarmNotes.removeAll(note); }
