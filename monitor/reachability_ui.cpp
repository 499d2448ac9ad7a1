/*
 * Starts a probe worker for one device. When the worker's completion event arrives, the device's
 * list row is redrawn with the reachability image chosen from its service mask.
 */
#include <wx/listctrl.h>

#include "app/frame_qtn_lan_status.h"
#include "app/list_rules.h"
#include "monitor/service_thread_ui.h"

void frame_qtn_lan_status::UpdateItem(frame_qtn_lan_status* frame, wxUint32* services, unsigned int index,
                                      unsigned int timeout) {
    qtnServiceThread* worker = new qtnServiceThread(frame, services, index, timeout, &frame->m_devicesLock);
    // A worker that fails to be created or started is deleted here. Once Run succeeds, the
    // detached thread owns itself.
    if (worker->Create() != wxTHREAD_NO_ERROR || worker->Run() != wxTHREAD_NO_ERROR) delete worker;
}

void frame_qtn_lan_status::OnUpdateItemReachable(wxCommandEvent& event) {
    if (m_viewMode != VIEW_MODE_REPORT) return;
    const int index = event.GetInt();
    if (index < 0 || static_cast<size_t>(index) >= m_devices.GetCount()) return;
    // Under "Show all" the row number is the index; otherwise look for the row.
    long row = -1;
    const long rows = m_deviceList->GetItemCount();
    if (index < rows && m_deviceList->GetItemData(index) == static_cast<wxUIntPtr>(index))
        row = index;
    else
        row = m_deviceList->FindItem(-1, static_cast<wxUIntPtr>(index));
    if (row < 0) return;
    wxString address;
    wxUint32 services = 0;
    {
        // The worker sets bits in m_services under this same lock, so address and mask are read as
        // one consistent snapshot.
        wxCriticalSectionLocker lock(m_devicesLock);
        address = m_devices[index]->m_address;
        services = m_devices[index]->m_services;
    }
    m_deviceList->SetItem(row, 1, address, qtn::ReachableImage(services));
}
