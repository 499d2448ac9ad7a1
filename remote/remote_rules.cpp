/*
 * Rules of the remote front-panel client that need no window: key mapping, the Connect check of
 * the connection fields, message texts for device answers, the session column text and IPv4
 * resolution. Each function is independent and keeps no state; CheckRemoteFields relies on
 * ParseRemotePort and on the MD5 digest text of the encryption password as the key.
 */
#include "remote/remote_rules.h"

#include <ctime>

#include <wx/datetime.h>
#include <wx/defs.h>
#include <wx/intl.h>
#include <wx/socket.h>

#include "qtnlib/qtn_network_packet.h"
#include "qtnlib/qtn_openssl.h"

namespace qtn {

int RemoteKeyCode(int wxKey) {
    switch (wxKey) {
        case WXK_RETURN: return NW_KEY_ENTER;
        case WXK_ESCAPE: return NW_KEY_ESCAPE;
        case WXK_UP: return NW_KEY_UP;
        case WXK_DOWN: return NW_KEY_DOWN;
        case WXK_LEFT: return NW_KEY_LEFT;
        case WXK_RIGHT: return NW_KEY_RIGHT;
        case WXK_F1: return NW_KEY_F1;
        case WXK_F2: return NW_KEY_F2;
        default: return -1;
    }
}

bool ParseRemotePort(const wxString& text, long& port) {
    long value = -1;
    const bool whole = text.ToLong(&value, 10);
    // Text that is not a whole number leaves port at -1; a whole number out of range, such as
    // 70000, is still stored in port, but the result is false.
    port = whole ? value : -1;
    return whole && value > 0 && value <= 65535;
}

bool CheckRemoteFields(const RemoteFields& fields, RemoteConnectionParameters& out) {
    out.host = fields.host;
    const bool portOk = ParseRemotePort(fields.port, out.port);
    out.user = fields.user;
    out.password = fields.password;
    // An empty encryption password gives an empty key without digesting anything, and that empty
    // key alone makes the check fail.
    out.encryptionKey = fields.encryptionPassword.empty()
                            ? wxString()
                            : qtnOpenSSLwxString::StringToDigeststring(fields.encryptionPassword, DIGEST_MD5);
    return portOk && !out.host.empty() && !out.user.empty() && !out.password.empty() &&
           !out.encryptionKey.empty();
}

wxString RemoteErrorMessage(int code, const wxString& peer) {
    switch (code) {
        case NW_ERR_AUTHENTICATION: return _("Authentication failed");
        case NW_ERR_SESSION_CREATION: return _("Session creation error");
        case NW_ERR_SESSION_EXPIRED: return _("Session expired for host ") + peer;
        case NW_ERR_SESSION_ACTIVE: return _("Another session is already active");
        default: return wxString();
    }
}

wxString RemoteAttentionMessage(uint8_t command, uint8_t status, const wxString& peer) {
    wxString text;
    // Any command other than NW_ATTENTION_INVOKE is reported as finishing attention; status 0
    // means success and every other value failure.
    if (command == NW_ATTENTION_INVOKE) {
        text = status == 0 ? _("Invoking attention successful ") : _("Invoking attention failed ");
    } else {
        text = status == 0 ? _("Invoking attention finished ") : _("Finishing invoking attention failed ");
    }
    return text + _("for device ") + peer;
}

wxString SessionOpenedText(uint64_t sessionId) {
    if (sessionId == 0) return _("Session not active");
    // The id is read as seconds since 1970, so id 1 shows the first second of 1970 in UTC; 0 never
    // gets here.
    const wxDateTime opened(static_cast<time_t>(sessionId));
    return opened.Format("%x", wxDateTime::UTC) + " " + opened.Format("%X", wxDateTime::UTC);
}

bool ResolveIPv4(const wxString& host, wxString& dotted) {
    wxIPV4address address;
    // An empty host is refused before the resolver is asked; a host that resolves but gives an
    // empty dotted text also yields false.
    if (host.empty() || !address.Hostname(host)) return false;
    dotted = address.IPAddress();
    return !dotted.empty();
}

}  // namespace qtn
