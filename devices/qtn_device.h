// The device record, the main window's array of records and the rules of the
// length-prefixed description text. No window code.
#pragma once

#include <wx/dynarray.h>
#include <wx/string.h>
#include <wx/thread.h>

struct QTN_DEVICE {
    wxString m_address = "n/a";
    wxString m_ipv6Address = "n/a";
    wxString m_product = "n/a";
    wxString m_model = "n/a";
    wxString m_firmwareVersion = "n/a";
    wxString m_serialNumber = "n/a";
    wxString m_remoteDisplayPort = "n/a";
    wxString m_location = "n/a";
    int m_imageId = 0;
    bool m_savedToConfig = false;
    bool m_manuallyAdded = false;
    bool m_unconfigured = true;
    wxUint32 m_services = 0;
};

WX_DEFINE_ARRAY_PTR(QTN_DEVICE*, ArrOfDevices);

namespace qtn {

// Model tokens in the order they are tested; the image index is the position + 1.
extern const char* const MODEL_TOKENS[6];

QTN_DEVICE* CreateQtnDevice();
wxString GetValueFromText(const wxString& text, const wxString& key);
bool ExtractValuesFromText(QTN_DEVICE* device, const wxString& text);
wxString CreateConfigString(const QTN_DEVICE* device);
int GetImageIdByModel(const wxString& model);
QTN_DEVICE* DeviceExists(const ArrOfDevices& devices, const wxString& address);
// Removes and destroys records; with preserve, saved and manually added ones stay.
// The caller holds whatever lock guards the array against readers on other threads.
void ClearDeviceArray(ArrOfDevices& devices, bool preserve);
// One entry of a description text: the length character, key and value.
wxString MakeTextEntry(const wxString& key, const wxString& value);

}  // namespace qtn
