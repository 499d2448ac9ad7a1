/*
 * Tests the device-record helpers in qtn: key lookup in description text, filling a QTN_DEVICE
 * from that text, writing the text back from a record, choosing an image id from the model name,
 * and clearing and searching an ArrOfDevices. Description text is a run of entries, each made of
 * one character whose code is the entry's length, followed by the key and value; E builds one such
 * entry. The record tests feed CreateConfigString output back into ExtractValuesFromText, so both
 * directions are checked against each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/qtn_device.h"

namespace {

// One description-text entry: the length character, then key and value.
wxString E(const wxString& body) { return wxString(wxUniChar(static_cast<unsigned>(body.length())), 1) + body; }

// One lookup case; name labels the failure output, and expected is "n/a" where the key is not
// found.
struct ValueCase {
    const char* name;
    wxString text;
    const char* key;
    const char* expected;
};

}  // namespace

// In "match inside another entry" the key "Model=" is found inside "SubModel=x" and the first hit
// wins, giving "x" rather than "y"; in "zero length entry" the 0 length skips only itself and the
// following "Model=z" entry is read.
TEST(DescriptionText, GetValueFromText) {
    const std::vector<ValueCase> cases = {
        {"empty text", "", "Model=", "n/a"},
        {"empty key", E("Model=x"), "", "n/a"},
        {"lower-case key found", E("remote display port=10001"), "Remote Display Port=", "10001"},
        {"value keeps its case", E("MODEL=Orca 3"), "Model=", "Orca 3"},
        {"match inside another entry", E("SubModel=x") + E("Model=y"), "Model=", "x"},
        {"first entry wins", E("Location=Lab") + E("Location=Hall"), "Location=", "Lab"},
        {"second entry", E("Product=ABC") + E("Model=Puma"), "Model=", "Puma"},
        {"missing key", E("Product=ABC"), "Model=", "n/a"},
        {"empty value", E("Model="), "Model=", ""},
        // A length that points past the end: the entry ends with the text.
        {"length past end", wxString(wxUniChar(40), 1) + "Model=short", "Model=", "short"},
        {"length past end hides nothing after", wxString(wxUniChar(40), 1) + "Product=a", "Model=", "n/a"},
        // A zero length skips one character only.
        {"zero length entry", wxString(wxUniChar(0), 1) + E("Model=z"), "Model=", "z"},
    };
    // Each case reports its name on failure and the loop goes on to the next case.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.expected), qtn::GetValueFromText(c.text, c.key).utf8_string()) << c.name;
}

TEST(DescriptionText, LengthsOfUpperCaseLettersAreNotFolded) {
    // 65..90 are 'A'..'Z': lower-casing the length character would change the entry bounds.
    for (unsigned n = 65; n <= 90; ++n) {
        // "Model=" has 6 characters, so for n = 65 the value has 59 characters and the entry's
        // length character is 'A'.
        const wxString value(wxUniChar('v'), n - 6);  // "Model=" + value has length n
        const wxString text = E("Model=" + value) + E("Location=Roof");
        // Confirms the first character really is the length n, so the test covers every code from
        // 'A' to 'Z'.
        ASSERT_EQ(n, static_cast<unsigned>(text[0].GetValue()));
        EXPECT_EQ(value, qtn::GetValueFromText(text, "Model=")) << n;
        // The Location entry is found only if the first entry's bounds were read from its
        // unchanged length; lower-casing 65 would give 97 and move the start of the next entry.
        EXPECT_EQ("Roof", qtn::GetValueFromText(text, "Location=")) << n;
    }
}

TEST(DescriptionText, ExtractValuesFromText) {
    QTN_DEVICE d;
    // A null device and empty text both return false; the model still reads "n/a" afterwards, so a
    // default QTN_DEVICE starts with "n/a" fields.
    EXPECT_FALSE(qtn::ExtractValuesFromText(nullptr, E("Model=x")));
    EXPECT_FALSE(qtn::ExtractValuesFromText(&d, ""));
    EXPECT_EQ("n/a", d.m_model);

    // The lower-case key still fills m_remoteDisplayPort, every other text field is "n/a", and
    // with Location "n/a" the device counts as unconfigured.
    ASSERT_TRUE(qtn::ExtractValuesFromText(&d, E("remote display port=10001")));
    EXPECT_EQ("10001", d.m_remoteDisplayPort);
    for (const wxString* f : {&d.m_product, &d.m_model, &d.m_firmwareVersion, &d.m_serialNumber, &d.m_location})
        EXPECT_EQ("n/a", *f);
    EXPECT_TRUE(d.m_unconfigured);
    EXPECT_FALSE(d.m_manuallyAdded);

    // Fields missing from a later text are reset, not kept.
    d.m_model = "old";
    // Only "1" sets m_manuallyAdded here; a Location other than "n/a" or "Unconfigured" clears
    // m_unconfigured.
    ASSERT_TRUE(qtn::ExtractValuesFromText(&d, E("Product=P") + E("Manually Added=1") + E("Location=Lab")));
    EXPECT_EQ("n/a", d.m_model);
    EXPECT_EQ("P", d.m_product);
    EXPECT_TRUE(d.m_manuallyAdded);
    EXPECT_FALSE(d.m_unconfigured);

    // "Unconfigured" in any case and "N/A" mark the device unconfigured, while an empty location
    // does not.
    struct {
        const char* location;
        bool unconfigured;
    } locations[] = {{"Unconfigured", true}, {"UNCONFIGURED", true}, {"N/A", true}, {"Lab", false}, {"", false}};
    for (const auto& c : locations) {
        ASSERT_TRUE(qtn::ExtractValuesFromText(&d, E(wxString("Location=") + c.location)));
        EXPECT_EQ(c.unconfigured, d.m_unconfigured) << c.location;
    }

    // None of these values sets the flag: it needs exactly the value "1", as at the earlier
    // extraction.
    for (const char* v : {"0", "true", "11", ""}) {
        ASSERT_TRUE(qtn::ExtractValuesFromText(&d, E(wxString("Manually Added=") + v)));
        EXPECT_FALSE(d.m_manuallyAdded) << v;
    }
}

TEST(DescriptionText, CreateConfigStringWritesSevenEntriesAndReadsBack) {
    QTN_DEVICE fresh;
    // A fresh record writes all seven entries in this fixed order, with "n/a" for each text field
    // and 0 for the flag.
    const wxString text = qtn::CreateConfigString(&fresh);
    const wxString expected = E("Product=n/a") + E("Model=n/a") + E("Firmware Version=n/a") +
                              E("Serial Number=n/a") + E("Remote Display Port=n/a") + E("Location=n/a") +
                              E("Manually Added=0");
    EXPECT_EQ(expected, text);

    QTN_DEVICE back;
    // The flags start opposite to the fresh record's, so equal values afterwards show that
    // extraction set them.
    back.m_unconfigured = false;
    back.m_manuallyAdded = true;
    ASSERT_TRUE(qtn::ExtractValuesFromText(&back, text));
    EXPECT_EQ(fresh.m_product, back.m_product);
    EXPECT_EQ(fresh.m_model, back.m_model);
    EXPECT_EQ(fresh.m_firmwareVersion, back.m_firmwareVersion);
    EXPECT_EQ(fresh.m_serialNumber, back.m_serialNumber);
    EXPECT_EQ(fresh.m_remoteDisplayPort, back.m_remoteDisplayPort);
    EXPECT_EQ(fresh.m_location, back.m_location);
    EXPECT_EQ(fresh.m_manuallyAdded, back.m_manuallyAdded);
    EXPECT_EQ(fresh.m_unconfigured, back.m_unconfigured);

    QTN_DEVICE full;
    full.m_product = "ABC";
    full.m_model = "Lynx 200";
    full.m_firmwareVersion = "4.2.1";
    full.m_serialNumber = "SN-0042";
    full.m_remoteDisplayPort = "10000";
    full.m_location = wxString::FromUTF8("Gebäude 7");
    full.m_manuallyAdded = true;
    const wxString fullText = qtn::CreateConfigString(&full);
    // "Product=ABC" has 11 characters, so the text starts with the character of code 11.
    EXPECT_EQ(wxUniChar(11), fullText[0]);
    EXPECT_TRUE(fullText.Mid(1, 11) == "Product=ABC");
    QTN_DEVICE again;
    ASSERT_TRUE(qtn::ExtractValuesFromText(&again, fullText));
    EXPECT_EQ(full.m_model, again.m_model);
    EXPECT_EQ(full.m_location, again.m_location);
    EXPECT_EQ(full.m_serialNumber, again.m_serialNumber);
    EXPECT_TRUE(again.m_manuallyAdded);
}

// "PUMA lynx" gives 2 rather than 3 and "opalorca" gives 1 rather than 6, so where two names occur
// the lower id wins; "Or ca" shows the name must be contiguous.
TEST(DeviceImages, ModelRule) {
    const struct {
        const char* model;
        int id;
    } cases[] = {{"Orca 1000", 1}, {"LYNX", 2}, {"puma", 3}, {"Ibex-S", 4}, {"dune", 5}, {"x-opal-y", 6},
                 {"PUMA lynx", 2}, {"n/a", 0}, {"", 0}, {"Or ca", 0}, {"opalorca", 1}};
    for (const auto& c : cases) EXPECT_EQ(c.id, qtn::GetImageIdByModel(c.model)) << c.model;
}

namespace {

// Devices come from qtn::CreateQtnDevice; each array test ends by clearing its array with preserve
// off.
QTN_DEVICE* Make(const char* address, bool saved, bool manual) {
    QTN_DEVICE* d = qtn::CreateQtnDevice();
    d->m_address = address;
    d->m_savedToConfig = saved;
    d->m_manuallyAdded = manual;
    return d;
}

std::vector<std::string> Addresses(const ArrOfDevices& a) {
    std::vector<std::string> out;
    for (size_t i = 0; i < a.GetCount(); ++i) out.push_back(a[i]->m_address.utf8_string());
    return out;
}

}  // namespace

// With preserve on, a saved device and a manually added one stay while the three discovered ones
// go, including disc2 and disc3 which sit next to each other; with it off, everything goes.
TEST(DeviceArray, ClearWithAndWithoutPreserve) {
    ArrOfDevices a;
    a.Add(Make("saved", true, false));
    a.Add(Make("disc1", false, false));
    a.Add(Make("manual", false, true));
    a.Add(Make("disc2", false, false));
    a.Add(Make("disc3", false, false));  // two removals in a row
    qtn::ClearDeviceArray(a, true);
    EXPECT_EQ((std::vector<std::string>{"saved", "manual"}), Addresses(a));
    qtn::ClearDeviceArray(a, false);
    EXPECT_TRUE(a.IsEmpty());
    qtn::ClearDeviceArray(a, true);  // empty array: nothing to do
    EXPECT_TRUE(a.IsEmpty());
}

// The match is exact: a trailing blank, a leading zero or another letter case gives no hit, and of
// the equal addresses at indexes 3 and 4 the one at index 3 is returned.
TEST(DeviceArray, DeviceExistsIsExact) {
    ArrOfDevices a;
    a.Add(Make("10.0.0.1 ", false, false));
    a.Add(Make("010.0.0.1", false, false));
    a.Add(Make("Host", false, false));
    EXPECT_EQ(nullptr, qtn::DeviceExists(a, "10.0.0.1"));
    EXPECT_EQ(nullptr, qtn::DeviceExists(a, "host"));
    EXPECT_EQ(a[1], qtn::DeviceExists(a, "010.0.0.1"));
    a.Add(Make("10.0.0.1", false, false));
    a.Add(Make("10.0.0.1", false, false));
    EXPECT_EQ(a[3], qtn::DeviceExists(a, "10.0.0.1"));  // the first of equal addresses
    qtn::ClearDeviceArray(a, false);
}
