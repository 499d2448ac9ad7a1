#include "app/frame_qtn_lan_status.h"

bool frame_qtn_lan_status::WriteDevicesToConfig(ArrOfDevices& devices) { return false; }
bool frame_qtn_lan_status::ReadDevicesFromConfig() { return false; }
void frame_qtn_lan_status::OnSaveToConfig(wxCommandEvent& event) {}
void frame_qtn_lan_status::OnDeleteFromConfig(wxCommandEvent& event) {}
