#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include "app/frame_qtn_lan_status.h"

void frame_qtn_lan_status::ShowQTN_SERVICE_RESULT(ArrOfDevices& devices, int filter) {}
void frame_qtn_lan_status::ChangeViewMode(int mode) {
    m_viewMode = mode;
    ShowQTN_SERVICE_RESULT(m_devices, FILTER_SHOW_ALL);
}
void frame_qtn_lan_status::OnViewChange(wxCommandEvent& event) { ChangeViewMode(event.GetId()); }
void frame_qtn_lan_status::OnFilterChange(wxCommandEvent& event) {}
bool frame_qtn_lan_status::ShowDeviceDetails(QTN_DEVICE* device) { return false; }
void frame_qtn_lan_status::OnItemClick(wxListEvent& event) {}
bool frame_qtn_lan_status::SelectItem(long row) { return false; }
void frame_qtn_lan_status::OnItemRightClick(wxListEvent& event) {}
wxMenu* frame_qtn_lan_status::BuildPopupMenu() { return new wxMenu; }
void frame_qtn_lan_status::CreatePopupMenu() {}
void frame_qtn_lan_status::OnListItemActivate(wxListEvent& event) {}
void frame_qtn_lan_status::OnDeleteFromList(wxCommandEvent& event) {}
void frame_qtn_lan_status::OnDeleteChronex(wxCommandEvent& event) {}
