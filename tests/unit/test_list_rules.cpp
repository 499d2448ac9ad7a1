/*
 * Tests the device-list rules: which devices each view filter shows, the row and detail texts
 * built from a device, the reachability image index, and the popup menu entries for a selection
 * state. Devices are built with only the three flags the filter reads. Menus are rendered to
 * "id:label" strings so that each case compares a single vector.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/defs.h>

#include "app/list_rules.h"

namespace {

// Sets only the three flags the filter reads; every other field keeps the default of QTN_DEVICE.
QTN_DEVICE Device(bool unconfigured, bool manual, bool saved) {
    QTN_DEVICE d;
    d.m_unconfigured = unconfigured;
    d.m_manuallyAdded = manual;
    d.m_savedToConfig = saved;
    return d;
}

// The menu as "id:label" items; separators as "-".
std::vector<std::string> Render(const std::vector<qtn::PopupEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.id == wxID_SEPARATOR ? std::string("-") : std::to_string(e.id) + ":" + e.label.utf8_string());
    return out;
}

}  // namespace

// Filter 0 shows every device, 1 shows unconfigured ones, 2 manually added ones and 3 those saved
// to config. Values outside 0 to 3, such as -1 and 4, show everything, as the last two columns
// require.
TEST(ListRules, FilterTable) {
    struct Case {
        const char* name;
        QTN_DEVICE device;
        bool shown[6];  // filters 0, 1, 2, 3, then -1 and 4 (outside the range: show all)
    };
    const std::vector<Case> cases = {
        {"discovered, configured", Device(false, false, false), {true, false, false, false, true, true}},
        {"discovered, unconfigured", Device(true, false, false), {true, true, false, false, true, true}},
        {"manual only", Device(false, true, false), {true, false, true, false, true, true}},
        {"saved only", Device(false, false, true), {true, false, false, true, true, true}},
        {"manual and saved, unconfigured", Device(true, true, true), {true, true, true, true, true, true}},
    };
    const int filters[6] = {0, 1, 2, 3, -1, 4};
    for (const auto& c : cases)
        for (int f = 0; f < 6; ++f)
            EXPECT_EQ(c.shown[f], qtn::DeviceShownByFilter(c.device, filters[f])) << c.name << ", filter " << filters[f];
}

// Without a model the row reads the address, then "n/a". The details are six "Label=value" lines
// in a fixed order, product first.
TEST(ListRules, RowAndDetailTexts) {
    QTN_DEVICE d;
    d.m_address = "192.0.2.7";
    EXPECT_EQ("192.0.2.7 n/a", qtn::DeviceRowText(d).utf8_string()) << "a device without model text";
    d.m_product = "CHRONEX";
    d.m_model = "Orca 3";
    d.m_firmwareVersion = "2.1";
    d.m_serialNumber = "S1";
    d.m_remoteDisplayPort = "10000";
    d.m_location = "Lab";
    EXPECT_EQ("192.0.2.7 Orca 3", qtn::DeviceRowText(d).utf8_string());
    const wxArrayString lines = qtn::DeviceDetailsLines(d);
    const std::vector<std::string> expected = {"Product=CHRONEX",          "Model=Orca 3",
                                               "Firmware Version=2.1",     "Serial Number=S1",
                                               "Remote Display Port=10000", "Location=Lab"};
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], lines[i].utf8_string()) << "line " << i;
}

// A zero service mask gives image 8. Every nonzero mask tried gives 7, whichever bits are set.
TEST(ListRules, ReachableDot) {
    EXPECT_EQ(8, qtn::ReachableImage(0));
    for (wxUint32 mask : {1u, 2u, 4u, 8u, 9u, 15u}) EXPECT_EQ(7, qtn::ReachableImage(mask)) << mask;
}

// Without a selection, only Add can appear; mask and saved flag are ignored. Add, Delete and Edit
// appear only while the fourth value is below the fifth, so a zero or negative fifth value removes
// them. With a selection, separators frame the service items. Service items follow mask bits 1, 2
// and 4, and bit 8 adds both remote display and attention, while bit 16 alone adds nothing. The
// third value chooses unsave over save.
TEST(ListRules, PopupEntries) {
    using V = std::vector<std::string>;
    const std::string add = "50:Add device to view", del = "51:Delete device in view", edit = "55:Edit device";
    const std::string ssh = "1:Connect via SSH", http = "2:Connect via HTTP", https = "4:Connect via HTTPS";
    const std::string rd = "8:Connect via Qualtern Remote Display", att = "16:Invoke attention";
    const std::string save = "52:Save device to config", unsave = "53:Delete device from config";
    struct Case {
        const char* name;
        qtn::PopupState state;
        V expected;
    };
    const std::vector<Case> cases = {
        {"nothing selected, room", {false, 0, false, 0, 30}, {add}},
        {"nothing selected, mask ignored", {false, 15, true, 2, 30}, {add}},
        {"nothing selected, list full", {false, 0, false, 30, 30}, {}},
        {"selected, unreachable, unsaved", {true, 0, false, 1, 30}, {add, del, edit, "-", save}},
        {"selected, saved", {true, 0, true, 1, 30}, {add, del, edit, "-", unsave}},
        {"mask 9", {true, 9, false, 3, 30}, {add, del, edit, "-", ssh, rd, att, "-", save}},
        {"mask 4 only", {true, 4, true, 3, 30}, {add, del, edit, "-", https, "-", unsave}},
        {"all services", {true, 15, false, 3, 30}, {add, del, edit, "-", ssh, http, https, rd, att, "-", save}},
        {"bit 16 alone offers nothing", {true, 16, false, 3, 30}, {add, del, edit, "-", "-", save}},
        {"as many devices as the maximum", {true, 9, false, 3, 3}, {"-", ssh, rd, att, "-", save}},
        {"more devices than the maximum", {true, 0, false, 5, 3}, {"-", save}},
        {"maximum field 0", {true, 0, false, 0, 0}, {"-", save}},
        {"negative maximum", {false, 0, false, 0, -5}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, Render(qtn::PopupMenuEntries(c.state))) << c.name;
}
