/*
 * Unit tests for the launcher checks and command building. Host addresses and SSH user names are
 * run against tables of accepted and refused strings, and command lines are split by a Unix-style
 * quoting rule. Placeholder substitution is checked against exact strings. PlanLaunch is driven
 * with action codes and template inputs, and each plan's kind, text and attention flag is
 * compared. RUN_COMMAND text is split back into words with SplitCommandLine, so the tests compare
 * the arguments a process receives rather than the spacing. A last test passes every ASCII
 * character through both checks and requires that any accepted value keeps the argument shape
 * unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/launcher.h"

namespace {

using Args = std::vector<std::string>;

// Converts through UTF-8 into std::string so gtest can compare and print whole argument lists with
// EXPECT_EQ.
Args ToArgs(const wxArrayString& a) {
    Args out;
    for (const wxString& s : a) out.push_back(s.utf8_string());
    return out;
}

// Uses the launcher's own splitter, so expectations state the words a started process would get,
// not the raw text with its quotes and blanks.
Args ArgsOf(const wxString& commandLine) { return ToArgs(qtn::SplitCommandLine(commandLine)); }

// Default SSH templates. The double quotes keep "ssh user@host" as one final argument after
// splitting, which the LaunchPlan and CommandShape cases rely on.
const char* const XTERM_SSH = "xterm -e \"ssh [user]@[host]\"";
const char* const KDE_SSH = "konsole --noclose -e /bin/sh -c \"ssh [user]@[host]\"";
const char* const GNOME_SSH = "gnome-terminal -x /bin/bash -c \"ssh [user]@[host]\"";
// Exact texts of INFORMATION plans. The browser text ends with an exclamation mark and the SSH
// text does not, so both are compared in full.
const char* const NO_SSH = "No SSH tool specified.\r\nCheck 'Settings->User Settings' for settings";
const char* const NO_BROWSER = "No browser specified.\r\nCheck 'Settings->User Settings' for settings!";

// Used by both the host table and the user table: the input string and whether the check must
// accept it.
struct HostCase {
    const char* host;
    bool valid;
};

}  // namespace

// Accepted entries cover dotted IPv4 up to 255 per octet, IPv6 with a scope suffix or mapped IPv4,
// and names with hyphens or one trailing dot. Refused entries cover blanks and control characters,
// shell metacharacters, a hyphen leading any label, empty labels, brackets, non-ASCII bytes,
// underscores, an "@", ports, a bare or bad scope, and IPv4 with the wrong count of octets or an
// octet above 255.
TEST(HostAddressCheck, AcceptsAddressesAndNamesRefusesWhatAShellOrSshWouldRead) {
    const HostCase cases[] = {
        {"127.0.0.1", true},
        {"198.18.0.7", true},
        {"255.255.255.255", true},
        {"::1", true},
        {"fe80::1%eth0", true},
        {"2001:db8::42", true},
        {"::ffff:127.0.0.1", true},
        {"chronex-1", true},
        {"chronex-1.local", true},
        {"chronex-1.local.", true},
        {"A1.b-2.C3", true},
        {"localhost", true},
        {"", false},
        {"n/a", false},
        {"-oProxyCommand=touch", false},
        {"host.-x", false},
        {"a..b", false},
        {".a", false},
        {".", false},
        {"a b", false},
        {"a\tb", false},
        {"a\nb", false},
        {"127.0.0.1 ", false},
        {" 127.0.0.1", false},
        {"127.0.0.1;touch /tmp/x", false},
        {"$(touch x)", false},
        {"`id`", false},
        {"a'b", false},
        {"a\"b", false},
        {"a\\b", false},
        {"a|b", false},
        {"a&b", false},
        {"a>b", false},
        {"a*b", false},
        {"[::1]", false},
        {"h\xc3\xa4st", false},
        {"host_name", false},
        {"user@host", false},
        {"256.1.1.1", false},
        {"1.2.3", false},
        {"1.2.3.4.5", false},
        {"127.0.0.1:22", false},
        {":::", false},
        {"fe80::1%", false},
        {"fe80::1%-x", false},
        {"fe80::1%eth0;id", false},
        {"fe80::1%eth0 x", false},
    };
    // The streamed host names the failing case, and EXPECT lets the loop carry on, so one bad
    // entry does not hide the rest.
    for (const HostCase& c : cases)
        EXPECT_EQ(c.valid, qtn::IsValidHostAddress(wxString::FromUTF8(c.host))) << "host: " << c.host;
}

// A single label may have at most 63 characters, and a whole name at most 253.
TEST(HostAddressCheck, NameLengthLimits) {
    const std::string label63(63, 'a');
    // The name is 65 characters long and is still accepted, so the next line fails only because of
    // the 64-character label, not because of the total length.
    EXPECT_TRUE(qtn::IsValidHostAddress(label63 + ".b"));
    EXPECT_FALSE(qtn::IsValidHostAddress(std::string(64, 'a') + ".b"));
    // 4 labels of 63 and the dots: 255 characters, above the 253 of a name.
    const std::string tooLong = label63 + "." + label63 + "." + label63 + "." + label63;
    EXPECT_FALSE(qtn::IsValidHostAddress(tooLong));
    const std::string longest = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
    // Three labels of 63, one of 61 and three dots: 189 + 61 + 3 = 253. The ASSERT guards this sum
    // before the boundary is tested.
    ASSERT_EQ(253u, longest.size());
    EXPECT_TRUE(qtn::IsValidHostAddress(longest));
}

// The empty name is accepted; PlanLaunch later turns it into "ssh @host". The accepted names here
// use only ASCII letters, digits, dot, underscore and hyphen. A leading hyphen, blanks, quotes,
// "@", "/", brackets and non-ASCII bytes are refused.
TEST(SshUsernameCheck, ConservativeCharacterSet) {
    const HostCase cases[] = {
        {"root", true},
        {"", true},
        {"admin.backup_2-x", true},
        {"Admin", true},
        {"-oProxyCommand=x", false},
        {"ro ot", false},
        {"root;id", false},
        {"$(id)", false},
        {"`id`", false},
        {"a\"b", false},
        {"a'b", false},
        {"a@b", false},
        {"a/b", false},
        {"[host]", false},
        {"r\xc3\xb6t", false},
    };
    for (const HostCase& c : cases)
        EXPECT_EQ(c.valid, qtn::IsValidSshUsername(wxString::FromUTF8(c.host))) << "user: " << c.host;
}

// Runs of blanks or tabs count as one separator. Single and double quotes group text and join with
// touching characters, so x"b c"y becomes xb cy. One kind of quote is literal inside the other,
// and a backslash makes the next character literal. An empty or blank line gives no words.
TEST(CommandSplitting, UnixRuleOfTheProcessLauncher) {
    struct Case {
        const char* line;
        Args args;
    };
    const Case cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"  a\tb ", {"a", "b"}},
        {"xterm -e \"ssh root@h\"", {"xterm", "-e", "ssh root@h"}},
        {"a 'b c' d", {"a", "b c", "d"}},
        {"a x\"b c\"y", {"a", "xb cy"}},
        {"a \"it's\"", {"a", "it's"}},
        {"a 'say \"hi\"'", {"a", "say \"hi\""}},
        {"/opt/My\\ Tools/run", {"/opt/My Tools/run"}},
        {"a\\\"b", {"a\"b"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.args, ArgsOf(c.line)) << "line: " << c.line;
}

// Placeholders match case-sensitively and every occurrence is replaced. Inserted text is not
// searched again, and only an exact "[user]" matches, so "[use[user]r]" with user x becomes
// "[usexr]". Each "[url]" is removed in place and its blanks stay, then one blank and the URL are
// appended. The bool chooses https, and an IPv6 address gets brackets.
TEST(CommandBuilding, PlaceholdersAreExactAndEveryOccurrenceCounts) {
    struct Case {
        wxString built;
        const char* expected;
    };
    const Case cases[] = {
        {qtn::BuildSshCommand("ssh [user]@[host] -l [user]", "root", "h"), "ssh root@h -l root"},
        {qtn::BuildSshCommand("ssh [USER]@[Host] [host]", "root", "h"), "ssh [USER]@[Host] h"},
        {qtn::BuildSshCommand("ssh [user]@[host]", "", "h"), "ssh @h"},
        // Text put in is not searched again.
        {qtn::BuildSshCommand("[user]@[host]", "u[host]", "h"), "u[host]@h"},
        {qtn::BuildSshCommand("[user]@[host]", "[user]", "h"), "[user]@h"},
        {qtn::BuildSshCommand("[use[user]r]", "x", "h"), "[usexr]"},
        // The blanks around a removed "[url]" stay; the address always goes last.
        {qtn::BuildBrowserCommand("b [url] [url]", false, "h"), "b   http://h"},
        {qtn::BuildBrowserCommand("b [URL]", false, "h"), "b [URL]"},
        {qtn::BuildBrowserCommand("b [url] --x", true, "::1"), "b  --x https://[::1]"},
        {qtn::BuildBrowserCommand("[url]b", true, "h"), "b https://h"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(c.expected), c.built.utf8_string());
}

namespace {

// One PlanLaunch expectation. args is checked only for RUN_COMMAND and text only for INFORMATION
// and REFUSED; every other kind must give empty text.
struct PlanCase {
    const char* what;
    long action;
    qtn::LaunchInput input;
    qtn::LaunchPlan::Kind kind;
    Args args;         // RUN_COMMAND: the arguments the command line gives
    const char* text;  // messages: the text
};

}  // namespace

// Action 1 plans SSH, 2 plans HTTP and 4 plans HTTPS; 8 and 16 both open the remote display. Any
// other value, including -1 and one beyond 32 bits, gives NOTHING. A template with no [host] or
// [url] runs as written. A missing or blank template gives INFORMATION, as does "[user]" with an
// empty user, and this is reported before the host is checked, as the "a;b" case shows. A bad host
// or user gives REFUSED with the text repeated.
TEST(LaunchPlan, EachActionGivesItsCommandOrMessage) {
    using K = qtn::LaunchPlan;
    const PlanCase cases[] = {
        {"generic ssh default", 1, {XTERM_SSH, "x-www-browser [url]", "root", "127.0.0.2"}, K::RUN_COMMAND,
         {"xterm", "-e", "ssh root@127.0.0.2"}, ""},
        {"kde ssh default", 1, {KDE_SSH, "kfmclient [url]", "root", "chronex-1.local"}, K::RUN_COMMAND,
         {"konsole", "--noclose", "-e", "/bin/sh", "-c", "ssh root@chronex-1.local"}, ""},
        {"gnome ssh default", 1, {GNOME_SSH, "gnome-open [url]", "admin", "::1"}, K::RUN_COMMAND,
         {"gnome-terminal", "-x", "/bin/bash", "-c", "ssh admin@::1"}, ""},
        {"user twice", 1, {"my-ssh -l [user] [user]@[host]", "", "op", "198.18.0.7"}, K::RUN_COMMAND,
         {"my-ssh", "-l", "op", "op@198.18.0.7"}, ""},
        {"ssh template without host", 1, {"/usr/bin/my-ssh", "", "root", "127.0.0.2"}, K::RUN_COMMAND,
         {"/usr/bin/my-ssh"}, ""},
        {"empty user leaves the at sign", 1, {XTERM_SSH, "", "", "127.0.0.2"}, K::RUN_COMMAND,
         {"xterm", "-e", "ssh @127.0.0.2"}, ""},
        {"address moved to the end, https", 4, {"", "my-browser [url] --new-window", "root", "127.0.0.2"},
         K::RUN_COMMAND, {"my-browser", "--new-window", "https://127.0.0.2"}, ""},
        {"gnome browser, http", 2, {"", "gnome-open [url]", "root", "127.0.0.2"}, K::RUN_COMMAND,
         {"gnome-open", "http://127.0.0.2"}, ""},
        {"browser without url placeholder", 2, {"", "/opt/browser", "root", "127.0.0.2"}, K::RUN_COMMAND,
         {"/opt/browser"}, ""},
        {"ipv6 in a url", 2, {"", "b [url]", "root", "fe80::1%eth0"}, K::RUN_COMMAND, {"b", "http://[fe80::1%eth0]"},
         ""},
        {"empty ssh template", 1, {"", "b [url]", "root", "127.0.0.2"}, K::INFORMATION, {}, NO_SSH},
        {"blank ssh template", 1, {"  \t", "b [url]", "root", "127.0.0.2"}, K::INFORMATION, {}, NO_SSH},
        {"template of the user alone, empty user", 1, {"[user]", "", "", "127.0.0.2"}, K::INFORMATION, {}, NO_SSH},
        {"empty ssh template before a bad host", 1, {"", "", "root", "a;b"}, K::INFORMATION, {}, NO_SSH},
        {"empty browser, http", 2, {XTERM_SSH, "", "root", "127.0.0.2"}, K::INFORMATION, {}, NO_BROWSER},
        {"empty browser, https", 4, {XTERM_SSH, "", "root", "127.0.0.2"}, K::INFORMATION, {}, NO_BROWSER},
        {"hostile host, ssh", 1, {XTERM_SSH, "b [url]", "root", "127.0.0.2;touch /tmp/x"}, K::REFUSED, {},
         "Invalid host address: 127.0.0.2;touch /tmp/x"},
        {"option as host, ssh", 1, {"my-ssh [host]", "b [url]", "root", "-oProxyCommand=id"}, K::REFUSED, {},
         "Invalid host address: -oProxyCommand=id"},
        {"hostile host, https", 4, {XTERM_SSH, "b [url]", "root", "$(id)"}, K::REFUSED, {},
         "Invalid host address: $(id)"},
        {"unset address", 2, {XTERM_SSH, "b [url]", "root", "n/a"}, K::REFUSED, {}, "Invalid host address: n/a"},
        {"hostile user", 1, {XTERM_SSH, "b [url]", "x\"; id; \"", "127.0.0.2"}, K::REFUSED, {},
         "Invalid SSH user name: x\"; id; \""},
        {"remote display", 8, {"", "", "", "n/a"}, K::OPEN_REMOTE_DISPLAY, {}, ""},
        {"invoke attention", 16, {"", "", "", "n/a"}, K::OPEN_REMOTE_DISPLAY, {}, ""},
        {"not an action: 0", 0, {XTERM_SSH, "b [url]", "root", "127.0.0.2"}, K::NOTHING, {}, ""},
        {"not an action: 3", 3, {XTERM_SSH, "b [url]", "root", "127.0.0.2"}, K::NOTHING, {}, ""},
        {"not an action: 32", 32, {XTERM_SSH, "b [url]", "root", "127.0.0.2"}, K::NOTHING, {}, ""},
        {"not an action: -1", -1, {XTERM_SSH, "b [url]", "root", "127.0.0.2"}, K::NOTHING, {}, ""},
        {"not an action: 2^32+1", 4294967297L, {XTERM_SSH, "b [url]", "root", "127.0.0.2"}, K::NOTHING, {}, ""},
    };
    for (const PlanCase& c : cases) {
        // Labels every failure in this pass with the case description, because the assertions
        // below do not print it.
        SCOPED_TRACE(c.what);
        const qtn::LaunchPlan plan = qtn::PlanLaunch(c.action, c.input);
        // ASSERT ends the test on a wrong kind, since the branches below read plan.text
        // differently for each kind.
        ASSERT_EQ(c.kind, plan.kind);
        if (plan.kind == K::RUN_COMMAND) {
            EXPECT_EQ(c.args, ArgsOf(plan.text)) << plan.text.utf8_string();
        } else if (plan.kind == K::INFORMATION || plan.kind == K::REFUSED) {
            EXPECT_EQ(std::string(c.text), plan.text.utf8_string());
        } else {
            EXPECT_TRUE(plan.text.empty());
        }
        // Only action 16 sets invokeAttention, although 8 and 16 share the OPEN_REMOTE_DISPLAY
        // kind.
        EXPECT_EQ(c.action == 16, plan.invokeAttention);
    }
}

TEST(LaunchPlan, GnomeBrowserLineHasTwoBlanksBeforeTheAddress) {
    const qtn::LaunchPlan plan = qtn::PlanLaunch(qtn::LAUNCH_HTTP, {"", "gnome-open [url]", "root", "127.0.0.2"});
    EXPECT_EQ(std::string("gnome-open  http://127.0.0.2"), plan.text.utf8_string());
}

// Every ASCII character at the start, inside and at the end of an address or a user name:
// whatever the checks accept cannot change how the command line splits, nor reach a shell
// as anything but a word of the ssh command.
TEST(CommandShape, AcceptedHostsAndUsersNeverChangeTheArguments) {
    // Characters a shell or the splitter treats specially. No accepted host may contain any of
    // them.
    const std::string shellSpecial = " \t\n\r\v\f'\"\\$`;&|<>()*?[]{}~#!=^";
    size_t accepted = 0;
    // Each code from 1 to 127 is placed before, inside and after a plain name, after an IPv6 scope
    // marker, and around an IPv4 address.
    for (int code = 1; code < 128; ++code) {
        const std::string c(1, static_cast<char>(code));
        const std::string hosts[] = {c + "host", "ho" + c + "st", "host" + c, "fe80::1%" + c, "127.0.0.1" + c,
                                     c + "127.0.0.1"};
        for (const std::string& host : hosts) {
            if (!qtn::IsValidHostAddress(host)) continue;
            ++accepted;
            EXPECT_NE('-', host[0]) << host;
            EXPECT_EQ(std::string::npos, host.find_first_of(shellSpecial)) << host;
            // Any accepted host must give exactly the six konsole words, with the host only inside
            // the last one, and a browser command of exactly two words.
            const qtn::LaunchPlan ssh = qtn::PlanLaunch(qtn::LAUNCH_SSH, {KDE_SSH, "", "root", host});
            ASSERT_EQ(qtn::LaunchPlan::RUN_COMMAND, ssh.kind) << host;
            EXPECT_EQ((Args{"konsole", "--noclose", "-e", "/bin/sh", "-c", "ssh root@" + host}), ArgsOf(ssh.text));
            const qtn::LaunchPlan web = qtn::PlanLaunch(qtn::LAUNCH_HTTP, {"", "b [url]", "root", host});
            ASSERT_EQ(qtn::LaunchPlan::RUN_COMMAND, web.kind) << host;
            ASSERT_EQ(2u, ArgsOf(web.text).size()) << host;
        }
        // User names must also avoid "@", "/", ":" and "%", and must leave the three xterm words
        // intact with the user inside the last one.
        for (const std::string& user : {c + "root", "ro" + c + "ot", "root" + c}) {
            if (!qtn::IsValidSshUsername(user)) continue;
            ++accepted;
            EXPECT_NE('-', user[0]) << user;
            EXPECT_EQ(std::string::npos, user.find_first_of(shellSpecial + "@/:%")) << user;
            const qtn::LaunchPlan ssh = qtn::PlanLaunch(qtn::LAUNCH_SSH, {XTERM_SSH, "", user, "127.0.0.2"});
            ASSERT_EQ(qtn::LaunchPlan::RUN_COMMAND, ssh.kind) << user;
            EXPECT_EQ((Args{"xterm", "-e", "ssh " + user + "@127.0.0.2"}), ArgsOf(ssh.text));
        }
    }
    // Letters, digits and the few separators were among them.
    EXPECT_GT(accepted, 200u);
}
