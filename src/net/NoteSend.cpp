#include "app/MainFrame.h"
#include "note/Note.h"

void CNote::OnNetworkSend() {
    if (!mainFrame || mainFrame->networkReady != 1) return;
}

LRESULT CNote::OnSendSocketEvent(WPARAM, LPARAM) { return 0; }

LRESULT CMainFrame::OnSocketEvent(UINT, WPARAM, LPARAM) { return 0; }
