#include <wx/timer.h>

#include "app/frame_qtn_lan_status.h"

void frame_qtn_lan_status::OnSearch(wxCommandEvent& event) {}
bool frame_qtn_lan_status::SearchChronexs() { return false; }
bool frame_qtn_lan_status::GetDeviceInformation(QTN_SERVICE_RESULT* result) { return false; }
void frame_qtn_lan_status::AddChronexToResult(const wxString& address, const wxString& text, bool manual) {}
void frame_qtn_lan_status::OnTimerEvent(wxTimerEvent& event) {}
bool frame_qtn_lan_status::StartTimer() { return false; }
void frame_qtn_lan_status::OnMaxResultKillFocus(wxFocusEvent& event) {}
