// Rules of the remote client without a window: forwarded keys, the connection fields,
// the texts for device answers and the session column.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <wx/defs.h>
#include <wx/init.h>

#include "qtnlib/qtn_network_packet.h"
#include "remote/remote_rules.h"

namespace {

// Global environment for the run: it sets a UTF-8 C locale and keeps wx initialised from SetUp to
// TearDown, so the wxString and key values below are used with the library set up.
class Toolkit : public ::testing::Environment {
public:
    void SetUp() override {
        // setlocale returns null when the locale is missing, and the assertion then stops the run
        // rather than letting text conversions go on under some other locale.
        ASSERT_NE(nullptr, std::setlocale(LC_ALL, "C.UTF-8"));
        // The unique_ptr lets TearDown destroy the initializer, and so shut wx down, at a set
        // point instead of during static destruction.
        m_init = std::make_unique<wxInitializer>();
        ASSERT_TRUE(m_init->IsOk());
    }
    void TearDown() override { m_init.reset(); }

private:
    std::unique_ptr<wxInitializer> m_init;
};
// The namespace-scope initializer registers the environment before main runs the tests, and gtest
// takes ownership of it; the pointer is kept only so the call has somewhere to go.
const auto* const g_toolkit = ::testing::AddGlobalTestEnvironment(new Toolkit);

// Computes the expected key on its own with OpenSSL's one-shot EVP_Digest and lowercase hex, so
// the key check does not rely on the code it tests; the 16 bytes of MD5 become 32 characters.
std::string Md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_Digest returns 1 on success and writes the digest length into size; EXPECT rather than
    // ASSERT lets the function still return a string, which is empty if the call failed.
    EXPECT_EQ(1, EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr));
    std::string hex;
    // Three bytes: two hex digits and the NUL that snprintf always writes.
    char two[3];
    for (unsigned i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

}  // namespace

TEST(RemoteKeys, EachKeyOfTheTableAndNothingElse) {
    // Each code is a different single bit, from 1 up to 128, so no two forwarded keys can share a
    // value.
    const std::vector<std::pair<int, int>> table = {
        {WXK_RETURN, 1}, {WXK_ESCAPE, 2}, {WXK_UP, 4},  {WXK_DOWN, 8},
        {WXK_LEFT, 16},  {WXK_RIGHT, 32}, {WXK_F1, 64}, {WXK_F2, 128},
    };
    for (const auto& [key, code] : table) EXPECT_EQ(code, qtn::RemoteKeyCode(key)) << "key " << key;
    // Letters, a digit, space, other special keys, the numpad Enter, F3 and 0 must all give -1;
    // only the eight keys in the table are forwarded.
    for (int key : {int('a'), int('Z'), int('1'), int(' '), int(WXK_TAB), int(WXK_BACK), int(WXK_DELETE),
                    int(WXK_F3), int(WXK_NUMPAD_ENTER), int(WXK_HOME), 0}) {
        EXPECT_EQ(-1, qtn::RemoteKeyCode(key)) << "key " << key;
    }
}

// ParseRemotePort accepts only decimal digits whose value is 1 to 65535; the table also fixes what
// it writes to port when it refuses.
TEST(RemoteFields, PortMustBeAWholeNumberFrom1To65535) {
    struct Case {
        const char* text;
        bool valid;
        long port;  // the value kept when the text is a whole number
    };
    const std::vector<Case> cases = {
        {"10000", true, 10000}, {"1", true, 1},        {"65535", true, 65535}, {"65536", false, 65536},
        {"99999", false, 99999}, {"0", false, 0},     {"-1", false, -1},     {"", false, -1},
        {"80a", false, -1},     {"a80", false, -1},   {"0x50", false, -1},   {"1e3", false, -1},
    };
    for (const Case& c : cases) {
        // The sentinel shows that port is written in every case: "65536" is refused but leaves
        // 65536, while "80a", "0x50" or "" are refused and leave -1.
        long port = 12345;
        EXPECT_EQ(c.valid, qtn::ParseRemotePort(c.text, port)) << c.text;
        EXPECT_EQ(c.port, port) << c.text;
    }
}

// CheckRemoteFields copies the five texts into the parameters, converts the port and replaces the
// encryption password with its MD5 hex text, here the digest of "Fjordlux" rather than the word
// itself.
TEST(RemoteFields, EveryFieldIsNeededAndTheKeyIsTheDigestText) {
    const qtn::RemoteFields good{"127.0.0.2", "10000", "root", "plumquartz", "Fjordlux"};
    qtn::RemoteConnectionParameters p;
    ASSERT_TRUE(qtn::CheckRemoteFields(good, p));
    EXPECT_EQ("127.0.0.2", p.host);
    EXPECT_EQ(10000, p.port);
    EXPECT_EQ("root", p.user);
    EXPECT_EQ("plumquartz", p.password);
    EXPECT_EQ(Md5Hex("Fjordlux"), p.encryptionKey.ToStdString());
    EXPECT_EQ(32u, p.encryptionKey.length());

    struct Case {
        const char* name;
        qtn::RemoteFields fields;
    };
    // Each case breaks exactly one field of the good set, so a false result can only come from
    // that field.
    const std::vector<Case> bad = {
        {"no host", {"", "10000", "root", "plumquartz", "Fjordlux"}},
        {"no port", {"127.0.0.2", "", "root", "plumquartz", "Fjordlux"}},
        {"port 0", {"127.0.0.2", "0", "root", "plumquartz", "Fjordlux"}},
        {"port above 65535", {"127.0.0.2", "70000", "root", "plumquartz", "Fjordlux"}},
        {"no user", {"127.0.0.2", "10000", "", "plumquartz", "Fjordlux"}},
        {"no password", {"127.0.0.2", "10000", "root", "", "Fjordlux"}},
        {"no encryption password", {"127.0.0.2", "10000", "root", "plumquartz", ""}},
    };
    for (const Case& c : bad) {
        // A fresh q for each case, so values left by an earlier case cannot make the host and user
        // checks pass.
        qtn::RemoteConnectionParameters q;
        EXPECT_FALSE(qtn::CheckRemoteFields(c.fields, q)) << c.name;
        // The values are taken over even when the check fails.
        EXPECT_EQ(c.fields.host, q.host) << c.name;
        EXPECT_EQ(c.fields.user, q.user) << c.name;
    }
    qtn::RemoteConnectionParameters empty;
    // The last bad case is the one with an empty encryption password; the key must stay empty
    // rather than become the digest of an empty text.
    qtn::CheckRemoteFields(bad.back().fields, empty);
    EXPECT_TRUE(empty.encryptionKey.empty()) << "an empty encryption password gives no key";
}

// Only four error codes have a text, and only the expiry text names the host.
TEST(RemoteMessages, ErrorCodes) {
    EXPECT_EQ("Authentication failed", qtn::RemoteErrorMessage(NW_ERR_AUTHENTICATION, "127.0.0.9"));
    EXPECT_EQ("Session creation error", qtn::RemoteErrorMessage(NW_ERR_SESSION_CREATION, "127.0.0.9"));
    EXPECT_EQ("Session expired for host 127.0.0.9", qtn::RemoteErrorMessage(NW_ERR_SESSION_EXPIRED, "127.0.0.9"));
    EXPECT_EQ("Another session is already active", qtn::RemoteErrorMessage(NW_ERR_SESSION_ACTIVE, "127.0.0.9"));
    // Zero and codes outside the four known constants give an empty string.
    for (int code : {0, 5, 6, 127, 255}) EXPECT_TRUE(qtn::RemoteErrorMessage(code, "127.0.0.9").empty()) << code;
}

// The status alone decides between success and failure: 0 succeeds and any other value fails.
// Command 1 takes the invoking texts, and every other command, including 0 and 7, takes the
// finishing ones.
TEST(RemoteMessages, AttentionAnswers) {
    struct Case {
        uint8_t command, status;
        const char* text;
    };
    const std::vector<Case> cases = {
        {1, 0, "Invoking attention successful for device 127.0.0.9"},
        {1, 1, "Invoking attention failed for device 127.0.0.9"},
        {1, 255, "Invoking attention failed for device 127.0.0.9"},
        {2, 0, "Invoking attention finished for device 127.0.0.9"},
        {2, 3, "Finishing invoking attention failed for device 127.0.0.9"},
        {0, 0, "Invoking attention finished for device 127.0.0.9"},
        {7, 1, "Finishing invoking attention failed for device 127.0.0.9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, qtn::RemoteAttentionMessage(c.command, c.status, "127.0.0.9"))
            << int(c.command) << "/" << int(c.status);
    }
}

TEST(RemoteSessions, OpenedColumnInUtcWhateverTheLocalZone) {
    // The old TZ is copied into a string before setenv, because setenv may invalidate the pointer
    // that getenv returned.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "XYZ-05:45", 1);  // 5:45 east of UTC: any shift shows in the hour and minute
    // tzset makes the C library read TZ again; without it the old zone could stay in effect, and a
    // local-time format would go unnoticed.
    tzset();
    // The C time locale keeps the date at the month/day/two-digit-year order that the expected
    // texts use.
    std::setlocale(LC_TIME, "C");
    // 123456 seconds after the epoch: 2 January 1970, 10:17:36 UTC.
    EXPECT_EQ("01/02/70 10:17:36", qtn::SessionOpenedText(123456));
    // 1700000000: 14 November 2023, 22:13:20 UTC.
    EXPECT_EQ("11/14/23 22:13:20", qtn::SessionOpenedText(1700000000));
    // Zero seconds means there is no session, so the text replaces a 1970 date.
    EXPECT_EQ("Session not active", qtn::SessionOpenedText(0));
    // The checks above are EXPECTs, so this restore runs even when they fail and later tests keep
    // the original zone.
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// The short form 127.2 puts the last part in the low byte and fills the bytes between with zero,
// and 0x7f is hex for 127; both come back as the full dotted quad. Empty text does not resolve.
TEST(RemoteAddresses, SpellingsOfOneAddressResolveAlike) {
    wxString dotted;
    ASSERT_TRUE(qtn::ResolveIPv4("127.0.0.2", dotted));
    EXPECT_EQ("127.0.0.2", dotted);
    ASSERT_TRUE(qtn::ResolveIPv4("127.2", dotted));
    EXPECT_EQ("127.0.0.2", dotted);
    ASSERT_TRUE(qtn::ResolveIPv4("0x7f.0.0.3", dotted));
    EXPECT_EQ("127.0.0.3", dotted);
    EXPECT_FALSE(qtn::ResolveIPv4("", dotted));
}
