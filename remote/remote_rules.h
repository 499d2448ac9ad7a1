// Rules of the remote front-panel client that need no window: the keys it forwards, the
// check of the connection fields, the texts it shows for device answers and sessions.
#pragma once

#include <cstdint>

#include <wx/string.h>

namespace qtn {

// The front-panel key code for a keyboard key (a wxKeyCode of a character event), or -1
// for a key that is not forwarded.
int RemoteKeyCode(int wxKey);

// The Port field: a whole base-10 number from 1 to 65535. A larger number is refused
// rather than cut to 16 bits, which would connect to another port than the one typed.
bool ParseRemotePort(const wxString& text, long& port);

// The connection fields as the Connect button checks them.
struct RemoteFields {
    wxString host;
    wxString port;
    wxString user;
    wxString password;
    wxString encryptionPassword;
};
struct RemoteConnectionParameters {
    wxString host;
    long port = -1;
    wxString user;
    wxString password;
    wxString encryptionKey;  // lowercase hexadecimal MD5 text of the encryption password
};
// Fills `out` from the fields (also when they are not valid) and tells whether they are.
bool CheckRemoteFields(const RemoteFields& fields, RemoteConnectionParameters& out);

// The message for an error code of the device, or an empty text for a code that has none.
wxString RemoteErrorMessage(int code, const wxString& peer);
// The message for the device's answer to an attention request.
wxString RemoteAttentionMessage(uint8_t command, uint8_t status, const wxString& peer);

// "Session opened (UTC)" column: the session id as seconds since 1970 shown in UTC with
// the locale's date and time; "Session not active" for a session without id.
wxString SessionOpenedText(uint64_t sessionId);

// The dotted IPv4 address a host text stands for (a name, or any spelling of an address
// that the resolver accepts); false when it resolves to none.
bool ResolveIPv4(const wxString& host, wxString& dotted);

}  // namespace qtn
