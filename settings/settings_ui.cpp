#include "app/frame_qtn_lan_status.h"

void frame_qtn_lan_status::LoadUserConfiguration() {}
void frame_qtn_lan_status::OnDeleteConfig(wxCommandEvent& event) {}
void frame_qtn_lan_status::OnSettings(wxCommandEvent& event) {}
