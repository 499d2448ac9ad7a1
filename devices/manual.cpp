/*
 * Applies the rules for devices added by hand: parsing "host[:port]", the one-entry description
 * text, the unconfigured location test and the edit dialog's check that no field is empty.
 */
#include "devices/manual.h"

#include "devices/qtn_device.h"

namespace qtn {

const char* const DEFAULT_REMOTE_DISPLAY_PORT = "10000";

ManualInput ParseManualInput(const wxString& text) {
    ManualInput in;
    if (text.empty()) {
        in.status = ManualInputStatus::NoInput;
        return in;
    }
    const size_t colon = text.find(':');
    if (colon == wxString::npos) {
        in.host = text;
        in.port = text;
    } else {
        in.host = text.substr(0, colon);
        in.port = text.substr(colon + 1);
    }
    in.host.Trim(true);
    in.port.Trim(true);
    if (in.host == in.port) in.port = DEFAULT_REMOTE_DISPLAY_PORT;
    in.status = in.host.empty() ? ManualInputStatus::InvalidInput : ManualInputStatus::Ok;
    return in;
}

wxString ManualDescriptionText(const wxString& port) { return MakeTextEntry("remote display port=", port); }

bool IsUnconfiguredLocation(const wxString& location) {
    const wxString lower = location.Lower();
    return lower == "unconfigured" || lower == "n/a";
}

bool AllFieldsFilled(const wxString* fields, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (fields[i].empty()) return false;
    return true;
}

}  // namespace qtn
