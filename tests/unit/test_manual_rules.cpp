/*
 * Checks the rules for devices entered by hand: how typed text splits into host and port, how a
 * description text carries only the port into a device, which location texts count as
 * unconfigured, and that every edit field needs text. Each table-driven test streams the failing
 * input after the assertion, so a failure names its row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/manual.h"
#include "devices/qtn_device.h"

// Trailing spaces are dropped and leading ones kept, no colon gives port 10000, text after the
// first colon is the port, and a colon with no host text is InvalidInput. The rows pin behaviour
// as it stands: "abc:abc" yields the default port while "4000:5" is kept whole.
TEST(ManualInput, SplitsHostAndPort) {
    using S = qtn::ManualInputStatus;
    struct Case {
        const char* text;
        S status;
        const char* host;
        const char* port;
    };
    const std::vector<Case> cases = {
        {"", S::NoInput, "", ""},
        {"10.0.0.7", S::Ok, "10.0.0.7", "10000"},
        {"10.0.0.7:4000 ", S::Ok, "10.0.0.7", "4000"},
        {"10.0.0.7 :4000", S::Ok, "10.0.0.7", "4000"},
        {" 10.0.0.7", S::Ok, " 10.0.0.7", "10000"},
        {"10.0.0.7 ", S::Ok, "10.0.0.7", "10000"},
        {":4000", S::InvalidInput, "", "4000"},
        {":", S::InvalidInput, "", "10000"},
        {"   ", S::InvalidInput, "", "10000"},
        {"abc:abc", S::Ok, "abc", "10000"},
        {"abc:abc  ", S::Ok, "abc", "10000"},
        {"10.0.0.7:", S::Ok, "10.0.0.7", ""},
        {"10.0.0.7:4000:5", S::Ok, "10.0.0.7", "4000:5"},
        {"a=b:12", S::Ok, "a=b", "12"},
    };
    for (const auto& c : cases) {
        const qtn::ManualInput in = qtn::ParseManualInput(c.text);
        EXPECT_EQ(c.status, in.status) << '"' << c.text << '"';
        // For NoInput the host and port are not compared, so whatever ParseManualInput leaves in
        // them is unchecked.
        if (c.status == S::NoInput) continue;
        EXPECT_EQ(c.host, in.host.utf8_string()) << '"' << c.text << '"';
        EXPECT_EQ(c.port, in.port.utf8_string()) << '"' << c.text << '"';
    }
}

TEST(ManualInput, DescriptionTextSetsOnlyThePort) {
    const wxString text = qtn::ManualDescriptionText("4000");
    // 25 characters: one leading character with code 24, then the 24 characters of "remote display
    // port=4000".
    ASSERT_EQ(25u, text.length());
    EXPECT_EQ(24u, static_cast<unsigned>(text[0].GetValue()));
    EXPECT_EQ("remote display port=4000", text.Mid(1).utf8_string());
    QTN_DEVICE d;
    // Parsing that text back sets the port, leaves product and model as "n/a" and marks the device
    // unconfigured.
    ASSERT_TRUE(qtn::ExtractValuesFromText(&d, text));
    EXPECT_EQ("4000", d.m_remoteDisplayPort.utf8_string());
    EXPECT_EQ("n/a", d.m_product.utf8_string());
    EXPECT_EQ("n/a", d.m_model.utf8_string());
    EXPECT_TRUE(d.m_unconfigured);
}

TEST(EditRules, UnconfiguredLocation) {
    struct Case {
        const char* location;
        bool unconfigured;
    };
    // The match ignores case but not surrounding spaces: " n/a" is a configured location, and so
    // is the empty text.
    const std::vector<Case> cases = {
        {"unconfigured", true}, {"UNCONFIGURED", true}, {"Unconfigured", true}, {"n/a", true},
        {"N/A", true},          {"Lab", false},         {"", false},            {" n/a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.unconfigured, qtn::IsUnconfiguredLocation(c.location)) << c.location;
}

TEST(EditRules, AllFieldsFilled) {
    wxString fields[6] = {"a", "b", "c", "d", "1", "Lab"};
    EXPECT_TRUE(qtn::AllFieldsFilled(fields, 6));
    // Each of the six fields is emptied in turn on a fresh copy, so only one field is empty per
    // check.
    for (int i = 0; i < 6; ++i) {
        wxString copy[6];
        for (int j = 0; j < 6; ++j) copy[j] = fields[j];
        copy[i].clear();
        EXPECT_FALSE(qtn::AllFieldsFilled(copy, 6)) << "field " << i << " empty";
    }
    // A single space counts as filled, so only truly empty text fails.
    fields[2] = " ";
    EXPECT_TRUE(qtn::AllFieldsFilled(fields, 6)) << "a blank is text";
}
