#include "app/frame_qtn_lan_status.h"
#include "monitor/service_thread_ui.h"

void frame_qtn_lan_status::UpdateItem(frame_qtn_lan_status* frame, wxUint32* services, unsigned int index,
                                      unsigned int timeout) {}

void frame_qtn_lan_status::OnUpdateItemReachable(wxCommandEvent& event) {}
