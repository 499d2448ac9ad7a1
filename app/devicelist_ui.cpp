/*
 * Fills and drives the device list control. Each row stores its device's m_devices index as item
 * data, and DeviceOfRow maps a row back, rejecting any row or index that is out of range.
 * Selecting shows details, a right-click builds and binds a pop-up menu, and a double-click runs
 * the stored action. Every removal clears and rebuilds the rows and is refused while
 * qtnServiceThread::m_counter is nonzero.
 */
#include <climits>

#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "app/frame_qtn_lan_status.h"
#include "app/list_rules.h"
#include "app/messages_ui.h"
#include "discovery/search_rules.h"
#include "monitor/service_thread_ui.h"

namespace {

// The index in m_devices of the device a row shows, or -1.
long DeviceOfRow(frame_qtn_lan_status* f, long row) {
    if (row < 0 || row >= f->m_deviceList->GetItemCount()) return -1;
    const wxUIntPtr index = f->m_deviceList->GetItemData(row);
    // Example: with three devices, item data 2 gives 2, while 5 gives -1 because m_devices has no
    // index 5.
    return index < f->m_devices.GetCount() ? static_cast<long>(index) : -1;
}

// Records must not go while a probe still holds its device's index and mask.
bool RefuseWhileProbing(frame_qtn_lan_status* f) {
    // A nonzero m_counter shows a notice and returns true, and the caller then returns without
    // deleting anything.
    if (qtnServiceThread::m_counter == 0) return false;
    qtn::ShowInfo(f, _("Threads are still running!\n\rPlease wait some seconds..."));
    return true;
}

}  // namespace

void frame_qtn_lan_status::ShowQTN_SERVICE_RESULT(ArrOfDevices& devices, int filter) {
    // Freeze suspends repainting while the rows are rebuilt; Thaw below repaints once.
    m_deviceList->Freeze();
    m_deviceList->DeleteAllItems();
    m_detailsBox->Clear();
    for (size_t i = 0; i < devices.GetCount(); ++i) {
        const QTN_DEVICE* d = devices[i];
        // Devices the filter rejects get no row, so row numbers and m_devices indices stop lining
        // up, which is why each row keeps its index as item data.
        if (!qtn::DeviceShownByFilter(*d, filter)) continue;
        const long at = m_deviceList->GetItemCount();
        if (m_viewMode == VIEW_MODE_REPORT) {
            const long row = m_deviceList->InsertItem(at, qtn::DeviceRowText(*d), d->m_imageId);
            m_deviceList->SetItemData(row, static_cast<long>(i));
            // A synthetic event carrying the device index in its int field runs
            // OnUpdateItemReachable at once, not through the event queue.
            wxCommandEvent reach(wxEVT_BUTTON, ID_UPDATE_ITEM_REACHABLE);
            reach.SetInt(static_cast<int>(i));
            OnUpdateItemReachable(reach);
            m_deviceList->SetItem(row, 2, d->m_location);
        } else {
            const long row = m_deviceList->InsertItem(at, d->m_model, d->m_imageId);
            m_deviceList->SetItemData(row, static_cast<long>(i));
        }
    }
    m_deviceList->Thaw();
    if (m_deviceList->GetItemCount() > 0) {
        // The row travels in the int field, which OnItemClick falls back to when GetIndex is
        // negative.
        wxListEvent first(wxEVT_LIST_ITEM_SELECTED, ID_DEVICE_LIST);
        first.SetInt(0);
        OnItemClick(first);
    }
}

void frame_qtn_lan_status::ChangeViewMode(int mode) {
    m_viewMode = mode;
    // ClearAll drops columns as well as rows; report mode then adds three columns, and the rebuild
    // fills column 2 with the location.
    m_deviceList->ClearAll();
    if (mode == VIEW_MODE_REPORT) {
        m_deviceList->SetImageList(m_smallImages, wxIMAGE_LIST_NORMAL);
        m_deviceList->SetWindowStyleFlag(wxLC_REPORT);
        m_deviceList->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, 400);
        m_deviceList->InsertColumn(1, _("Reachable"), wxLIST_FORMAT_LEFT, 200);
        m_deviceList->InsertColumn(2, _("Location"), wxLIST_FORMAT_LEFT, 200);
    } else {
        m_deviceList->SetImageList(m_largeImages, wxIMAGE_LIST_NORMAL);
        m_deviceList->SetWindowStyleFlag(wxLC_ICON);
    }
    ShowQTN_SERVICE_RESULT(m_devices, FILTER_SHOW_ALL);
}

// The view menu items use VIEW_MODE_REPORT and VIEW_MODE_ICON as their ids, so the event id is the
// mode.
void frame_qtn_lan_status::OnViewChange(wxCommandEvent& event) { ChangeViewMode(event.GetId()); }

void frame_qtn_lan_status::OnFilterChange(wxCommandEvent& event) {
    // The choice lists its strings in qtnFilter order, so position 2, "Show manually added",
    // equals FILTER_MANUALLY_ADDED.
    ShowQTN_SERVICE_RESULT(m_devices, m_filterChoice->GetSelection());
}

bool frame_qtn_lan_status::ShowDeviceDetails(QTN_DEVICE* device) {
    if (!device) return false;
    m_detailsBox->Clear();
    m_detailsBox->Append(qtn::DeviceDetailsLines(*device));
    return true;
}

void frame_qtn_lan_status::OnItemClick(wxListEvent& event) {
    long row = event.GetIndex();
    if (row < 0) row = event.GetInt();
    const long index = DeviceOfRow(this, row);
    if (index >= 0) ShowDeviceDetails(m_devices[index]);
}

bool frame_qtn_lan_status::SelectItem(long row) {
    if (row < 0 || row >= m_deviceList->GetItemCount()) return false;
    m_deviceList->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    return true;
}

void frame_qtn_lan_status::OnItemRightClick(wxListEvent& event) {
    m_selectedItem = DeviceOfRow(this, event.GetIndex());
    CreatePopupMenu();
}

wxMenu* frame_qtn_lan_status::BuildPopupMenu() {
    qtn::PopupState state;
    state.deviceCount = m_devices.GetCount();
    // An index left over from before a deletion names no device.
    state.deviceSelected = m_selectedItem >= 0 && static_cast<size_t>(m_selectedItem) < m_devices.GetCount();
    if (state.deviceSelected) {
        const QTN_DEVICE* d = m_devices[m_selectedItem];
        {
            wxCriticalSectionLocker lock(m_devicesLock);
            // m_services is copied under m_devicesLock, the same lock taken when a record is
            // removed from m_devices.
            state.services = d->m_services;
        }
        state.savedToConfig = d->m_savedToConfig;
    }
    state.maxField = qtn::MaxFieldNumber(m_maxResultsCtrl->GetValue());

    wxMenu* menu = new wxMenu;
    for (const qtn::PopupEntry& e : qtn::PopupMenuEntries(state)) {
        if (e.id == wxID_SEPARATOR) {
            menu->AppendSeparator();
            continue;
        }
        menu->Append(e.id, e.label, wxEmptyString, wxITEM_NORMAL);
        // Each non-separator entry gets a handler; ids without a case of their own go to
        // OnTryConnectRemoteDisplay, with the entry's id as the event id.
        void (frame_qtn_lan_status::*handler)(wxCommandEvent&) = nullptr;
        switch (e.id) {
            case ID_ADD_DEVICE: handler = &frame_qtn_lan_status::OnAddChronex; break;
            case ID_DELETE_DEVICE_IN_VIEW: handler = &frame_qtn_lan_status::OnDeleteChronex; break;
            case ID_EDIT_DEVICE: handler = &frame_qtn_lan_status::OnEditDevice; break;
            case ID_SAVE_TO_CONFIG: handler = &frame_qtn_lan_status::OnSaveToConfig; break;
            case ID_DELETE_FROM_CONFIG: handler = &frame_qtn_lan_status::OnDeleteFromConfig; break;
            default: handler = &frame_qtn_lan_status::OnTryConnectRemoteDisplay; break;
        }
        menu->Bind(wxEVT_MENU, handler, this, e.id);
    }
    return menu;
}

void frame_qtn_lan_status::CreatePopupMenu() {
    wxMenu* menu = BuildPopupMenu();
    // PopupMenu returns only after the menu closes, so the hold covers the whole time it is open;
    // the menu and its bindings are then deleted.
    ++m_selectionHolds;
    PopupMenu(menu);
    --m_selectionHolds;
    delete menu;
}

void frame_qtn_lan_status::OnListItemActivate(wxListEvent& event) {
    m_selectedItem = DeviceOfRow(this, event.GetIndex());
    // A stored action too large for an event id must not wrap onto a real one.
    const wxInt64 action = m_leftDoubleClickAction;
    // Example: the default ID_CONNECT_SSH gives id 1, while a stored 5000000000 lies outside int
    // and gives 0.
    const int id = (action >= INT_MIN && action <= INT_MAX) ? static_cast<int>(action) : 0;
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    OnTryConnectRemoteDisplay(command);
}

void frame_qtn_lan_status::OnDeleteFromList(wxCommandEvent& event) {
    if (RefuseWhileProbing(this)) return;
    // One handler serves both items: the flag is true for Delete no preserve and false for Delete
    // all.
    ClearDeviceArray(event.GetId() == ID_DELETE_NO_PRESERVE);
    ShowQTN_SERVICE_RESULT(m_devices, FILTER_SHOW_ALL);
}

void frame_qtn_lan_status::OnDeleteChronex(wxCommandEvent& event) {
    if (RefuseWhileProbing(this)) return;
    if (m_selectedItem < 0 || static_cast<size_t>(m_selectedItem) >= m_devices.GetCount()) return;
    // Rows are cleared before the removal, since the stored indices above the removed one are
    // about to shift down by one.
    m_deviceList->DeleteAllItems();
    m_detailsBox->Clear();
    QTN_DEVICE* gone = m_devices[m_selectedItem];
    {
        wxCriticalSectionLocker lock(m_devicesLock);
        m_devices.RemoveAt(static_cast<size_t>(m_selectedItem));
    }
    // The record is freed outside the lock, once no array slot points at it.
    delete gone;
    ShowQTN_SERVICE_RESULT(m_devices, FILTER_SHOW_ALL);
}
