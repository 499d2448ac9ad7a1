/*
 * Tests the device file in qtn: reading a whole file into address and text pairs, reading single
 * lines in their plain and percent-escaped forms, writing lines and files, and the UTF-8 encoder
 * and decoder underneath. The plain form is "DEVICE " then address, "=" and text; the escaped form
 * starts "DEVICE% " and decodes %0A, %0D, %3D and %25. The write tests check which form
 * FormatDeviceLine picks and that every text, including ones whose length characters are line feed
 * or carriage return codes, comes back unchanged through ParseDeviceLine and through
 * EncodeDeviceFile followed by ParseDeviceFile. Show makes mismatches readable.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "devices/devicefile.h"
#include "devices/qtn_device.h"

namespace {

// Builds a one-character string of any code, including control codes, surrogates and NUL, which
// literals cannot easily carry.
wxString Ch(unsigned code) { return wxString(wxUniChar(code), 1); }
// One description-text entry: the length character, then key and value.
wxString E(const wxString& body) { return Ch(static_cast<unsigned>(body.length())) + body; }

std::vector<qtn::DeviceFileEntry> Parse(const std::string& bytes) {
    return qtn::ParseDeviceFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Printable ASCII is kept and every other character becomes \x{code}, so a carriage return shows
// as \x{13} in a failed comparison.
std::string Show(const wxString& s) {
    std::string out;
    for (wxUniChar c : s) {
        const unsigned v = c.GetValue();
        if (v >= 32 && v < 127)
            out += static_cast<char>(v);
        else
            out += "\\x{" + std::to_string(v) + "}";
    }
    return out;
}

}  // namespace

// Lines of the plain form, as the format has always been written and read.
TEST(DeviceFileRead, PlainLines) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<wxString, wxString>> expected;
    };
    const wxString text = E("Product=ABC") + E("Model=Orca 3");
    const std::string textUtf8 = text.utf8_string();
    // Traced cases: with no "=" the text repeats the address; inner "DEVICE " text is removed from
    // a plain address; CRLF ends lose their carriage return; a byte-order mark counts only at the
    // start of the file; and a carriage return that does not end a line stays in the text.
    const std::vector<Case> cases = {
        {"one device", "DEVICE 10.1.1.1=" + textUtf8 + "\n", {{"10.1.1.1", text}}},
        {"nothing after =", "DEVICE 10.1.1.1=\n", {{"10.1.1.1", ""}}},
        {"no = at all", "DEVICE 10.1.1.1\n", {{"10.1.1.1", "10.1.1.1"}}},
        {"first = ends the address", "DEVICE a=b=c\n", {{"a", "b=c"}}},
        {"further prefixes leave the address", "DEVICE 10.1.DEVICE 1.1=x\n", {{"10.1.1.1", "x"}}},
        {"other lines skipped", "# note\nDEVICES 1=2\ndevice 1=2\n\nDEVICE 1=2\n", {{"1", "2"}}},
        {"prefix without its blank", "DEVICE\n", {}},
        {"prefix alone", "DEVICE \n", {{"", ""}}},
        {"last line without line feed", "DEVICE 1=a\nDEVICE 2=b", {{"1", "a"}, {"2", "b"}}},
        {"CRLF line ends", "DEVICE 1=a\r\nDEVICE 2\r\n", {{"1", "a"}, {"2", "2"}}},
        {"byte-order mark", "\xEF\xBB\xBF" "DEVICE 1=a\n", {{"1", "a"}}},
        {"mark only at the start", "DEVICE 1=a\n\xEF\xBB\xBF" "DEVICE 2=b\n", {{"1", "a"}}},
        {"UTF-8 values", "DEVICE 1=\xC3\xA9t\xC3\xA9\n", {{"1", wxString::FromUTF8("\xC3\xA9t\xC3\xA9")}}},
        {"invalid UTF-8 reads as Latin-1", "DEVICE 1=\xE9t\xE9\n", {{"1", Ch(0xE9) + "t" + Ch(0xE9)}}},
        {"length 13 in a legacy line stays in the line", "DEVICE 1=" + std::string(1, '\r') + "Model=abcdefg\n",
         {{"1", Ch(13) + "Model=abcdefg"}}},
        {"percent in a plain line is plain", "DEVICE 1%3D2=a%0Ab\n", {{"1%3D2", "a%0Ab"}}},
        {"empty file", "", {}},
        {"only line feeds", "\n\n\n", {}},
    };
    for (const auto& c : cases) {
        const auto got = Parse(c.bytes);
        // The count is asserted first, so the loop never indexes past the parsed list.
        ASSERT_EQ(c.expected.size(), got.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(Show(c.expected[i].first), Show(got[i].address)) << c.name;
            EXPECT_EQ(Show(c.expected[i].second), Show(got[i].text)) << c.name;
        }
    }
}

TEST(DeviceFileRead, EscapedLines) {
    struct Case {
        const char* name;
        std::string line;
        const char* address;
        wxString text;
    };
    // Escapes are decoded in both address and text, with hex digits of either case; malformed
    // escapes such as %G1 or a final % stay as written, and prefix text inside an escaped address
    // is kept.
    const std::vector<Case> cases = {
        {"line breaks", "DEVICE% 1=%0AModel=abcd%0D", "1", Ch(10) + "Model=abcd" + Ch(13)},
        {"= in the address", "DEVICE% a%3Db=x=y", "a=b", "x=y"},
        {"lower-case hex", "DEVICE% 1=%0a%0d", "1", Ch(10) + Ch(13)},
        {"percent", "DEVICE% 1%25=100%25", "1%", "100%"},
        {"stray percent kept", "DEVICE% 1=%G1%4%", "1", "%G1%4%"},
        {"prefix kept in address", "DEVICE% a DEVICE b=t", "a DEVICE b", "t"},
        {"no =", "DEVICE% a%3Db", "a=b", "a=b"},
    };
    for (const auto& c : cases) {
        qtn::DeviceFileEntry e;
        ASSERT_TRUE(qtn::ParseDeviceLine(wxString::FromUTF8(c.line), e)) << c.name;
        EXPECT_EQ(c.address, e.address.utf8_string()) << c.name;
        EXPECT_EQ(Show(c.text), Show(e.text)) << c.name;
    }
}

// Whatever a record holds comes back from the file the same, one line per device.
TEST(DeviceFileWrite, RoundTripKeepsOneLinePerDevice) {
    struct Case {
        const char* name;
        wxString address;
        wxString text;
        bool plain;  // readable by a reader of the plain form
    };
    // The plain flag shows when the escaped form is needed: lengths 10 and 13 (the line feed and
    // carriage return codes), real line breaks, and "=" or the prefix in the address; percent text
    // alone stays plain because plain lines are not decoded.
    const std::vector<Case> cases = {
        {"ordinary", "10.1.1.1", E("Product=ABC") + E("Model=Orca 3"), true},
        {"length 10", "10.1.1.2", E("Model=abcd"), false},
        {"length 13", "10.1.1.3", E("Model=abcdefg"), false},
        {"line feed in a value", "10.1.1.4", E("Location=Hall\nB"), false},
        {"carriage return in a value", "10.1.1.5", E("Location=Hall\rB"), false},
        {"percent with a line break", "10.1.1.6", E("Location=50%\n0A"), false},
        {"percent text alone stays plain", "10.1.1.7", E("Location=%0A"), true},
        {"= in the address", "a=b", E("Model=x"), false},
        {"prefix in the address", "x DEVICE y", E("Model=x"), false},
        {"blank address", "", E("Model=x"), true},
        {"leading blank address", " 10.0.0.7", E("Model=x"), true},
        {"Latin-1 characters", "10.1.1.8", E("Location=K\xF6ln"), true},
        {"length above 127", "10.1.1.9", E("Location=" + wxString('x', 130)), true},
        {"length above 255", "10.1.1.10", E("Location=" + wxString('y', 300)), true},
        {"length 10 after a long entry", "10.1.1.11", E("Location=" + wxString('y', 200)) + E("Model=abcd"), false},
        {"surrogate code", "10.1.1.12", "x" + Ch(0xD800) + "y", true},
        {"NUL", "10.1.1.13", "a" + Ch(0) + "b", true},
        {"astral", "10.1.1.14", E("Location=x" + Ch(0x1F600)), true},
    };
    std::vector<qtn::DeviceFileEntry> all;
    for (const auto& c : cases) {
        const wxString line = qtn::FormatDeviceLine(c.address, c.text);
        EXPECT_EQ(c.plain, line.StartsWith(qtn::DEVICE_LINE_PREFIX)) << c.name;
        // No formatted line holds a line feed or carriage return, so one file line always holds
        // exactly one device.
        EXPECT_EQ(wxString::npos, line.find('\n')) << c.name;
        EXPECT_EQ(wxString::npos, line.find('\r')) << c.name;
        qtn::DeviceFileEntry back;
        ASSERT_TRUE(qtn::ParseDeviceLine(line, back)) << c.name;
        EXPECT_EQ(Show(c.address), Show(back.address)) << c.name;
        EXPECT_EQ(Show(c.text), Show(back.text)) << c.name;
        all.push_back({c.address, c.text});
    }
    const std::string file = qtn::EncodeDeviceFile(all);
    // One line feed per entry means the last line is terminated too and no entry spreads over two
    // lines.
    size_t lineFeeds = 0;
    for (char ch : file) lineFeeds += ch == '\n';
    EXPECT_EQ(all.size(), lineFeeds);
    const auto back = Parse(file);
    ASSERT_EQ(all.size(), back.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(Show(all[i].address), Show(back[i].address)) << cases[i].name;
        EXPECT_EQ(Show(all[i].text), Show(back[i].text)) << cases[i].name;
    }
}

// A record whose model makes an entry of length 10 is read back as the same record.
TEST(DeviceFileWrite, RecordWithLineBreakLengthsReadsBack) {
    QTN_DEVICE d;
    d.m_product = "CHRONEX";
    // Together with the Location entry below, this makes CreateConfigString emit both line-break
    // codes as length characters.
    d.m_model = "abcd";                 // "Model=abcd": length 10
    d.m_firmwareVersion = "1.0\r\n2";   // breaks inside a value
    d.m_serialNumber = "S=1%0A";         // "=" and escape-like text in a value
    d.m_remoteDisplayPort = "10000";
    d.m_location = "abcd";              // "Location=abcd": length 13
    d.m_manuallyAdded = true;
    const wxString text = qtn::CreateConfigString(&d);
    // Both codes are asserted present, so the round trip below really covers them.
    ASSERT_NE(wxString::npos, text.find(Ch(10)));
    ASSERT_NE(wxString::npos, text.find(Ch(13)));
    const auto back = Parse(qtn::EncodeDeviceFile({{"10.1.1.1", text}}));
    ASSERT_EQ(1u, back.size());
    QTN_DEVICE r;
    ASSERT_TRUE(qtn::ExtractValuesFromText(&r, back[0].text));
    EXPECT_EQ(d.m_product, r.m_product);
    EXPECT_EQ(d.m_model, r.m_model);
    EXPECT_EQ(Show(d.m_firmwareVersion), Show(r.m_firmwareVersion));
    EXPECT_EQ(d.m_serialNumber, r.m_serialNumber);
    EXPECT_EQ(d.m_remoteDisplayPort, r.m_remoteDisplayPort);
    EXPECT_EQ(d.m_location, r.m_location);
    EXPECT_EQ(d.m_manuallyAdded, r.m_manuallyAdded);
}

// Each case is one kind of malformed UTF-8, and DecodeUtf8 must reject all of them.
TEST(Utf8, RejectsMalformedInput) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"lone continuation", "\x80"},
        {"truncated two-byte", "\xC3"},
        {"truncated three-byte", "\xE2\x82"},
        {"overlong slash", "\xC0\xAF"},
        {"overlong three-byte", "\xE0\x80\xAF"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"five-byte lead", "\xF8\x88\x80\x80\x80"},
        {"bad continuation", "\xC3\x28"},
    };
    for (const auto& c : cases) {
        // The output is preset, so a failure that wrote part of a decoded string would show up.
        wxString out = "unchanged";
        EXPECT_FALSE(qtn::DecodeUtf8(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), out)) << c.name;
        EXPECT_EQ("unchanged", out.utf8_string()) << c.name;
    }
}

TEST(Utf8, EveryCodePointRoundTrips) {
    // The fixed seed 7 gives the same 5000 code points on every run; the listed values are the
    // edges where the encoded length changes, plus the surrogate range ends.
    std::mt19937 rng(7);
    std::uniform_int_distribution<unsigned> any(0, 0x10FFFF);
    wxString s;
    for (unsigned cp : {0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD800u, 0xDFFFu, 0xFFFFu, 0x10000u, 0x10FFFFu}) s += Ch(cp);
    for (int i = 0; i < 5000; ++i) s += Ch(any(rng));
    const std::string bytes = qtn::EncodeUtf8(s);
    wxString back;
    ASSERT_TRUE(qtn::DecodeUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), back));
    ASSERT_EQ(s.length(), back.length());
    EXPECT_TRUE(s == back);
    EXPECT_EQ("\xC3\xA9", qtn::EncodeUtf8(Ch(0xE9)));
    EXPECT_EQ("\xEF\xBF\xBD", qtn::EncodeUtf8(Ch(0x110000))) << "beyond Unicode becomes U+FFFD";
}
