#include "app/frame_qtn_lan_status.h"

void frame_qtn_lan_status::OnTryConnectRemoteDisplay(wxCommandEvent& event) {}
