// What a connection command on a device does: which command line the SSH or browser
// template gives, or which message the user gets instead. No window code: the main
// window's OnTryConnectRemoteDisplay asks PlanLaunch and carries the plan out.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

namespace qtn {

// Action codes: the pop-up menu ids, the LeftDBClick values and (1 to 8) the service bits.
enum LaunchAction {
    LAUNCH_SSH = 1,
    LAUNCH_HTTP = 2,
    LAUNCH_HTTPS = 4,
    LAUNCH_REMOTE_DISPLAY = 8,
    LAUNCH_INVOKE_ATTENTION = 16,
};

// The default templates hand the finished command to a shell inside the terminal, so a
// device address or a user name is put into a command line only when it cannot be read
// as anything but itself.

// An IPv4 address in dotted decimal, an IPv6 address (an interface zone after '%' is
// allowed), or a host name: ASCII letters, digits, '-' and '.', labels of 1 to 63
// characters that do not begin with '-', at most 253 characters, one trailing dot allowed.
bool IsValidHostAddress(const wxString& host);

// ASCII letters, digits, '.', '_' and '-', not beginning with '-' (ssh would read it as
// an option); empty is allowed (the command then holds "@host").
bool IsValidSshUsername(const wxString& user);

// The SSH template with every "[user]" and every "[host]" replaced; the values put in
// are not searched for placeholders again.
wxString BuildSshCommand(const wxString& sshTemplate, const wxString& user, const wxString& host);

// The browser template with every "[url]" removed and the address appended at the end
// (" http://host" or " https://host"); a template without "[url]" is returned unchanged.
// An IPv6 address is written in brackets, as a URL needs it.
wxString BuildBrowserCommand(const wxString& browserTemplate, bool https, const wxString& host);

// The arguments the process launcher makes of a command line (the toolkit's Unix rule:
// blanks outside quotes separate, quotes group and are dropped, a backslash escapes).
wxArrayString SplitCommandLine(const wxString& commandLine);

struct LaunchInput {
    wxString sshTemplate;      // the effective SSH template
    wxString browserTemplate;  // the effective browser template
    wxString sshUsername;      // the effective SSH user name
    wxString host;             // the device's address
};

struct LaunchPlan {
    enum Kind {
        NOTHING,              // not an action code
        RUN_COMMAND,          // start `text` without waiting
        OPEN_REMOTE_DISPLAY,  // open the remote client for the device
        INFORMATION,          // show `text` as a notice, start nothing
        REFUSED,              // show `text` as an error, start nothing
    };
    Kind kind = NOTHING;
    wxString text;
    bool invokeAttention = false;  // with OPEN_REMOTE_DISPLAY
};

// The plan for an action code (any long: a stored LeftDBClick arrives here unchecked).
LaunchPlan PlanLaunch(long action, const LaunchInput& input);

}  // namespace qtn
