/*
 * Implements the length-prefixed description text and the device array helpers. A description text
 * is a run of entries. Each entry is one character whose code is the entry's length, followed by
 * that many characters of "Key=value". MakeTextEntry and CreateConfigString build such text;
 * GetValueFromText and ExtractValuesFromText search it. Other helpers pick an image from the model
 * name, find a record by address and empty the array, deleting what they remove.
 */
#include "devices/qtn_device.h"

namespace qtn {

// Tokens are tried in this order and the first one found wins; the image id is the index plus 1,
// and 0 means no match.
const char* const MODEL_TOKENS[6] = {"orca", "lynx", "puma", "ibex", "dune", "opal"};

QTN_DEVICE* CreateQtnDevice() { return new QTN_DEVICE(); }

// Matching ignores case and finds the key anywhere in an entry; the value keeps its case. Example:
// an entry of length 8, "Model=ab", searched with "model=" returns "ab". A missing key, empty text
// or empty key yields "n/a".
wxString GetValueFromText(const wxString& text, const wxString& key) {
    wxString result = "n/a";
    if (text.empty() || key.empty()) return result;
    const wxString lowerKey = key.Lower();
    const size_t len = text.length();
    size_t p = 0;
    while (p < len) {
        // The length character is read from the unchanged text: lower-casing would
        // turn lengths 65-90 into 97-122.
        const size_t n = static_cast<size_t>(text[p].GetValue());
        // Mid stops at the end of the text, so a length running past the end reads only what
        // remains.
        const wxString entry = text.Mid(p + 1, n);
        const size_t at = entry.Lower().find(lowerKey);
        if (at != wxString::npos) return entry.Mid(at + lowerKey.length());
        // Stops when the next entry would start at or past the end; comparing against the
        // remaining length avoids overflow in p + n + 1.
        if (n >= len - p) break;
        p += n + 1;
    }
    return result;
}

bool ExtractValuesFromText(QTN_DEVICE* device, const wxString& text) {
    if (!device || text.empty()) return false;
    device->m_firmwareVersion = GetValueFromText(text, "Firmware Version=");
    device->m_location = GetValueFromText(text, "Location=");
    device->m_model = GetValueFromText(text, "Model=");
    device->m_product = GetValueFromText(text, "Product=");
    device->m_remoteDisplayPort = GetValueFromText(text, "Remote Display Port=");
    device->m_serialNumber = GetValueFromText(text, "Serial Number=");
    // Only the exact value "1" counts; a missing entry yields "n/a", which is false.
    device->m_manuallyAdded = GetValueFromText(text, "Manually Added=") == "1";
    const wxString loc = device->m_location.Lower();
    device->m_unconfigured = loc == "unconfigured" || loc == "n/a";
    return true;
}

wxString MakeTextEntry(const wxString& key, const wxString& value) {
    const wxString body = key + value;
    // The length character's code is the body length: "Model=" plus "ab" gives code 8. Bodies of
    // length 10 or 13 give a line break character here.
    wxString entry(wxUniChar(static_cast<unsigned>(body.length())), 1);
    return entry + body;
}

wxString CreateConfigString(const QTN_DEVICE* device) {
    if (!device) return wxString();
    wxString s;
    s += MakeTextEntry("Product=", device->m_product);
    s += MakeTextEntry("Model=", device->m_model);
    s += MakeTextEntry("Firmware Version=", device->m_firmwareVersion);
    s += MakeTextEntry("Serial Number=", device->m_serialNumber);
    s += MakeTextEntry("Remote Display Port=", device->m_remoteDisplayPort);
    s += MakeTextEntry("Location=", device->m_location);
    s += MakeTextEntry("Manually Added=", device->m_manuallyAdded ? "1" : "0");
    return s;
}

int GetImageIdByModel(const wxString& model) {
    const wxString lower = model.Lower();
    if (lower.empty()) return 0;
    // "Lynx-Orca" yields 1, because "orca" is tested before "lynx".
    for (int i = 0; i < 6; ++i)
        if (lower.find(MODEL_TOKENS[i]) != wxString::npos) return i + 1;
    return 0;
}

// Compares exactly and case-sensitively, and returns the first match or null.
QTN_DEVICE* DeviceExists(const ArrOfDevices& devices, const wxString& address) {
    for (size_t i = 0; i < devices.GetCount(); ++i)
        if (devices[i]->m_address == address) return devices[i];
    return nullptr;
}

void ClearDeviceArray(ArrOfDevices& devices, bool preserve) {
    size_t i = 0;
    while (i < devices.GetCount()) {
        QTN_DEVICE* d = devices[i];
        if (preserve && (d->m_savedToConfig || d->m_manuallyAdded)) {
            ++i;
            continue;
        }
        // i is not advanced, because the next record shifts into slot i.
        devices.RemoveAt(i);
        delete d;
    }
    // Clear on an empty array also releases its storage.
    if (devices.IsEmpty()) devices.Clear();
}

}  // namespace qtn
