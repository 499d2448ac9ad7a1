/*
 * Checks host addresses and SSH user names, turns the SSH and browser command templates into
 * command lines, and decides through PlanLaunch what a launch action does. PlanLaunch checks the
 * template, then the host, then the user name, and only then builds the command, returning at the
 * first failing check with an information text or a refusal. Commands are split Unix style by
 * SplitCommandLine, which is also how a template is judged to name no program.
 */
#include "settings/launcher.h"

#include <arpa/inet.h>

#include <wx/cmdline.h>
#include <wx/intl.h>

namespace {

bool IsAsciiAlnum(wxUniChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsDigitsAndDots(const wxString& s) {
    for (wxUniChar c : s)
        if (!((c >= '0' && c <= '9') || c == '.')) return false;
    return true;
}

bool IsIpv4(const wxString& s) {
    in_addr addr;
    // inet_pton for AF_INET accepts only the four-part dotted decimal form, so "1.2.3" is refused
    // here rather than taken as a host name.
    return inet_pton(AF_INET, s.utf8_str(), &addr) == 1;
}

bool IsIpv6(const wxString& s) {
    wxString address = s;
    // The zone follows the first '%': "fe80::1%eth0" gives the address "fe80::1" and the zone
    // "eth0"; only the address part goes to inet_pton.
    const int percent = s.Find('%');
    if (percent != wxNOT_FOUND) {
        // An interface zone: a name or number, nothing a shell would read.
        const wxString zone = s.Mid(percent + 1);
        address = s.Left(percent);
        if (zone.empty() || zone[0] == '-') return false;
        for (wxUniChar c : zone)
            if (!(IsAsciiAlnum(c) || c == '.' || c == '_' || c == '-')) return false;
    }
    in6_addr addr;
    return inet_pton(AF_INET6, address.utf8_str(), &addr) == 1;
}

bool IsHostName(const wxString& s) {
    wxString name = s;
    // One trailing dot of a fully qualified name is dropped before the 253-character limit; "a.."
    // still ends in an empty label and is refused below.
    if (name.EndsWith(".")) name.RemoveLast();
    if (name.empty() || name.length() > 253) return false;
    size_t labelLength = 0;
    for (size_t i = 0; i < name.length(); ++i) {
        const wxUniChar c = name[i];
        if (c == '.') {
            // Two dots in a row, or a leading dot, make an empty label: "a..b" is refused at its
            // second dot.
            if (labelLength == 0) return false;
            labelLength = 0;
            continue;
        }
        if (!(IsAsciiAlnum(c) || c == '-')) return false;
        if (labelLength == 0 && c == '-') return false;
        // Each label holds 1 to 63 characters of letters, digits and hyphens, and must not begin
        // with a hyphen.
        if (++labelLength > 63) return false;
    }
    return labelLength > 0;
}

bool HasNoProgram(const wxString& commandLine) { return qtn::SplitCommandLine(commandLine).empty(); }

}  // namespace

namespace qtn {

bool IsValidHostAddress(const wxString& host) {
    if (host.empty()) return false;
    // Any colon means IPv6, so "host:22" is refused rather than read as a name with a port.
    if (host.Find(':') != wxNOT_FOUND) return IsIpv6(host);
    // Something made only of digits and dots is meant as an IPv4 address and must be one.
    if (IsDigitsAndDots(host)) return IsIpv4(host);
    return IsHostName(host);
}

bool IsValidSshUsername(const wxString& user) {
    // An empty name passes here; an empty name in a template made only of "[user]" is caught later
    // in PlanLaunch.
    if (!user.empty() && user[0] == '-') return false;
    for (wxUniChar c : user)
        if (!(IsAsciiAlnum(c) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

wxString BuildSshCommand(const wxString& sshTemplate, const wxString& user, const wxString& host) {
    // One pass over the template: text put in is never searched for placeholders again.
    const wxString userMark = "[user]";
    const wxString hostMark = "[host]";
    wxString command;
    size_t i = 0;
    while (i < sshTemplate.length()) {
        if (sshTemplate.compare(i, userMark.length(), userMark) == 0) {
            command += user;
            i += userMark.length();
        } else if (sshTemplate.compare(i, hostMark.length(), hostMark) == 0) {
            command += host;
            i += hostMark.length();
        } else {
            command += sshTemplate[i++];
        }
    }
    return command;
}

wxString BuildBrowserCommand(const wxString& browserTemplate, bool https, const wxString& host) {
    // Without "[url]" the template is used as it is and no address is added.
    if (browserTemplate.Find("[url]") == wxNOT_FOUND) return browserTemplate;
    const wxString urlHost = host.Find(':') != wxNOT_FOUND ? "[" + host + "]" : host;
    wxString command = browserTemplate;
    command.Replace("[url]", wxEmptyString, true);
    // Wherever "[url]" stood, the address goes last.
    return command + (https ? " https://" : " http://") + urlHost;
}

wxArrayString SplitCommandLine(const wxString& commandLine) {
    // Unix style: blanks separate words, quotes and backslashes group them, matching the escaping
    // of paths picked in the settings dialog.
    return wxCmdLineParser::ConvertStringToArgs(commandLine, wxCMD_LINE_SPLIT_UNIX);
}

LaunchPlan PlanLaunch(long action, const LaunchInput& input) {
    LaunchPlan plan;
    // Both lambdas set the kind and text on plan and return a copy of it.
    const auto refuse = [&plan](const wxString& text) {
        plan.kind = LaunchPlan::REFUSED;
        plan.text = text;
        return plan;
    };
    const auto inform = [&plan](const wxString& text) {
        plan.kind = LaunchPlan::INFORMATION;
        plan.text = text;
        return plan;
    };
    switch (action) {
        case LAUNCH_SSH: {
            const wxString noTool = _("No SSH tool specified.\r\nCheck 'Settings->User Settings' for settings");
            // A template of blanks names no program either; starting it would fail in the launcher.
            if (HasNoProgram(input.sshTemplate)) return inform(noTool);
            if (!IsValidHostAddress(input.host)) return refuse(_("Invalid host address: ") + input.host);
            if (!IsValidSshUsername(input.sshUsername))
                return refuse(_("Invalid SSH user name: ") + input.sshUsername);
            plan.text = BuildSshCommand(input.sshTemplate, input.sshUsername, input.host);
            // "[user]" alone with an empty user name leaves nothing to start.
            if (HasNoProgram(plan.text)) return inform(noTool);
            plan.kind = LaunchPlan::RUN_COMMAND;
            return plan;
        }
        case LAUNCH_HTTP:
        case LAUNCH_HTTPS:
            if (HasNoProgram(input.browserTemplate))
                return inform(_("No browser specified.\r\nCheck 'Settings->User Settings' for settings!"));
            if (!IsValidHostAddress(input.host)) return refuse(_("Invalid host address: ") + input.host);
            plan.kind = LaunchPlan::RUN_COMMAND;
            plan.text = BuildBrowserCommand(input.browserTemplate, action == LAUNCH_HTTPS, input.host);
            return plan;
        case LAUNCH_REMOTE_DISPLAY:
        case LAUNCH_INVOKE_ATTENTION:
            // These two actions check neither the host nor a template here; they only choose the
            // remote display, with or without an attention request.
            plan.kind = LaunchPlan::OPEN_REMOTE_DISPLAY;
            plan.invokeAttention = action == LAUNCH_INVOKE_ATTENTION;
            return plan;
        default:
            // An unknown action gets the plan as default-constructed, with empty text.
            return plan;
    }
}

}  // namespace qtn
