// Rules of adding a device by hand and of the edit dialog. No window code.
#pragma once

#include <wx/string.h>

namespace qtn {

// Remote display port given to a device added without one.
extern const char* const DEFAULT_REMOTE_DISPLAY_PORT;  // "10000"

enum class ManualInputStatus {
    Ok,
    NoInput,       // the text is empty
    InvalidInput,  // the host is empty (the text began with ":" or holds only blanks)
};

struct ManualInput {
    ManualInputStatus status = ManualInputStatus::NoInput;
    wxString host;
    wxString port;
};

// Splits "host[:port]" at the first ":" and strips trailing (not leading) white space from
// both parts; a missing port (or one equal to the host) becomes the default port.
ManualInput ParseManualInput(const wxString& text);

// The one-entry description text of a device added by hand.
wxString ManualDescriptionText(const wxString& port);

// A location that marks a device as unconfigured: "unconfigured" or "n/a", in any case.
bool IsUnconfiguredLocation(const wxString& location);

// The edit dialog saves only when none of its text fields is empty.
bool AllFieldsFilled(const wxString* fields, size_t count);

}  // namespace qtn
