// The frame's record methods delegate to the display-free rules of qtn_device.h.
#include "app/frame_qtn_lan_status.h"

QTN_DEVICE* frame_qtn_lan_status::CreateQtnDevice() { return qtn::CreateQtnDevice(); }

wxString frame_qtn_lan_status::GetValueFromText(const wxString& text, const wxString& key) {
    return qtn::GetValueFromText(text, key);
}

bool frame_qtn_lan_status::ExtractValuesFromText(QTN_DEVICE* device, const wxString& text) {
    return qtn::ExtractValuesFromText(device, text);
}

wxString frame_qtn_lan_status::CreateConfigString(QTN_DEVICE* device) { return qtn::CreateConfigString(device); }

int frame_qtn_lan_status::GetImageIdByModel(const wxString& model) { return qtn::GetImageIdByModel(model); }

QTN_DEVICE* frame_qtn_lan_status::DeviceExists(const wxString& address) {
    return qtn::DeviceExists(m_devices, address);
}

void frame_qtn_lan_status::ClearDeviceArray(bool preserve) {
    // Probe workers read the array; it changes only under their lock.
    wxCriticalSectionLocker lock(m_devicesLock);
    qtn::ClearDeviceArray(m_devices, preserve);
}
