#include "app/frame_qtn_lan_status.h"

void frame_qtn_lan_status::OnAddChronex(wxCommandEvent& event) {}
void frame_qtn_lan_status::OnEditDevice(wxCommandEvent& event) {}
