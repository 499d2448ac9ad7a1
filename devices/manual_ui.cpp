/*
 * Adds a device by hand and edits the selected device in the main window. OnAddChronex asks for
 * "host[:port]" and rejects empty input, input with no host and a host already listed. It then
 * adds a record carrying only the remote display port, redraws with the current filter, selects
 * the last row and marks it for saving. OnEditDevice copies the selected record into the dialog.
 * On Save it writes the fields back, recomputes the unconfigured flag and redraws the list.
 */
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "app/frame_qtn_lan_status.h"
#include "app/messages_ui.h"
#include "devices/dialog_edit_device_ui.h"
#include "devices/manual.h"

void frame_qtn_lan_status::OnAddChronex(wxCommandEvent& event) {
    wxTextEntryDialog entry(this, _("Enter IP and port in format:\nIPv4[:Remote Display Port]"),
                            _("Remote connection data"), wxEmptyString, wxOK, wxDefaultPosition);
    // The dialog offers only OK, so whatever text it holds is parsed.
    entry.ShowModal();
    const qtn::ManualInput input = qtn::ParseManualInput(entry.GetValue());
    switch (input.status) {
        case qtn::ManualInputStatus::NoInput: qtn::ShowError(this, _("No input")); return;
        case qtn::ManualInputStatus::InvalidInput: qtn::ShowError(this, _("Invalid input")); return;
        case qtn::ManualInputStatus::Ok: break;
    }
    if (DeviceExists(input.host)) {
        qtn::ShowError(this, _("Device already exists in view"));
        return;
    }
    // The list control is emptied here and rebuilt from m_devices by the redraw below.
    m_deviceList->DeleteAllItems();
    AddChronexToResult(input.host, qtn::ManualDescriptionText(input.port), true);
    ShowQTN_SERVICE_RESULT(m_devices, m_filterChoice->GetSelection());
    m_selectedItem = static_cast<wxInt32>(m_devices.GetCount() - 1);
    // The handler is called directly with a synthesized event. It marks the record at
    // m_selectedItem for saving and shows its notice.
    wxCommandEvent save(wxEVT_MENU, ID_SAVE_TO_CONFIG);
    OnSaveToConfig(save);
}

void frame_qtn_lan_status::OnEditDevice(wxCommandEvent& event) {
    if (m_selectedItem < 0 || static_cast<size_t>(m_selectedItem) >= m_devices.GetCount()) return;
    QTN_DEVICE* device = m_devices[m_selectedItem];

    qtnDialogEditDevice dialog(this);
    dialog.m_heading->SetLabel(device->m_address);
    dialog.m_productCtrl->ChangeValue(device->m_product);
    dialog.m_modelCtrl->ChangeValue(device->m_model);
    dialog.m_firmwareCtrl->ChangeValue(device->m_firmwareVersion);
    dialog.m_serialCtrl->ChangeValue(device->m_serialNumber);
    dialog.m_remotePortCtrl->ChangeValue(device->m_remoteDisplayPort);
    dialog.m_locationCtrl->ChangeValue(device->m_location);
    dialog.m_optionsList->Check(0, device->m_savedToConfig);

    // The counter is raised for the whole modal loop and lowered right after it, whatever the
    // result.
    ++m_selectionHolds;
    const int result = dialog.ShowModal();
    --m_selectionHolds;
    if (result != wxID_SAVE) return;
    // Nothing removes records while the dialog is open; this only guards the assumption.
    if (m_devices.Index(device) != m_selectedItem) return;

    {
        // Only the string fields are written under m_devicesLock; the two flags below are set
        // after it is released.
        wxCriticalSectionLocker lock(m_devicesLock);
        device->m_product = dialog.m_productCtrl->GetValue();
        device->m_model = dialog.m_modelCtrl->GetValue();
        device->m_firmwareVersion = dialog.m_firmwareCtrl->GetValue();
        device->m_serialNumber = dialog.m_serialCtrl->GetValue();
        device->m_remoteDisplayPort = dialog.m_remotePortCtrl->GetValue();
        device->m_location = dialog.m_locationCtrl->GetValue();
    }
    device->m_savedToConfig = dialog.m_optionsList->IsChecked(0);
    // A location of "n/a" or "unconfigured", in any case, marks the device unconfigured, the same
    // test ExtractValuesFromText applies.
    device->m_unconfigured = qtn::IsUnconfiguredLocation(device->m_location);

    // Redraws with FILTER_SHOW_ALL, not the filter chosen in m_filterChoice.
    ShowQTN_SERVICE_RESULT(m_devices, FILTER_SHOW_ALL);
    ShowDeviceDetails(device);
    SelectItem(m_selectedItem);
}
