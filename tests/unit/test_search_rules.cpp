/*
 * Table-driven checks of the search-limit rules: which texts of the maximum-results field stop a
 * search, what the field is rewritten to before a search, which maximum the discovery run gets,
 * the signed number read for the popup, and how LeadingNumber reads the start of a text. Each
 * failing row prints its quoted input so it can be found in the table.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "discovery/search_rules.h"

// The rows show that refusal and the search maximum are separate: "0" is refused yet gives 0,
// while "0 " is refused and gives 30. Any text that does not stay as written, including a sign,
// trailing text or 65536 and above, becomes 30.
TEST(MaxResultField, RefusalAndNormalisation) {
    struct Case {
        const char* text;
        bool refused;        // the search shows the error and stops
        const char* field;   // what the field holds before the search runs (when not refused)
        unsigned forSearch;  // the maximum the discovery run uses
    };
    const std::vector<Case> cases = {
        {"", true, "30", 30},
        {"0", true, "30", 0},
        {"0 ", true, "30", 30},
        {"0\t", true, "30", 30},
        {" 0", false, "30", 0},
        {"00", false, "30", 0},
        {"abc", false, "30", 30},
        {"3", false, "3", 3},
        {"30", false, "30", 30},
        {"999", false, "999", 999},
        {" 7", false, " 7", 7},
        {"7 ", false, "30", 30},
        {"-5", false, "30", 30},
        {"+5", false, "30", 30},
        {"5a", false, "30", 30},
        {"65535", false, "65535", 65535},
        {"65536", false, "30", 30},
        {"99999999999999999999", false, "30", 30},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.refused, qtn::IsMaxResultRefused(c.text)) << '"' << c.text << '"';
        if (!c.refused) {
            EXPECT_EQ(c.field, qtn::NormalizedMaxResultText(c.text).utf8_string()) << '"' << c.text << '"';
        }
        EXPECT_EQ(c.forSearch, qtn::MaxResultsForSearch(c.text)) << '"' << c.text << '"';
    }
}

TEST(MaxResultField, SignedNumberForThePopup) {
    struct Case {
        const char* text;
        int64_t value;
    };
    // Unlike the field rules, leading blanks and trailing text are accepted (" 12x" gives 12) and
    // so is a sign, but a sign followed by a blank gives 0.
    const std::vector<Case> cases = {
        {"30", 30}, {"3", 3}, {"abc", 0}, {"", 0}, {" 12x", 12}, {"-4", -4}, {"+9", 9}, {"0 ", 0}, {"- 3", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, qtn::MaxFieldNumber(c.text)) << '"' << c.text << '"';
}

TEST(LeadingNumber, ReadsTheStartOnly) {
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
    };
    const int64_t max = std::numeric_limits<int64_t>::max(), min = std::numeric_limits<int64_t>::min();
    const std::vector<Case> cases = {
        {"10000", true, 10000},
        {"  4000abc", true, 4000},
        {"\t-1", true, -1},
        {"+22", true, 22},
        {"n/a", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {" +", false, 0},
        {"x10", false, 0},
        {"9223372036854775807", true, max},
        {"9223372036854775808", true, max},
        {"123456789012345678901234567890", true, max},
        {"-9223372036854775808", true, min},
        {"-99999999999999999999999", true, min},
    };
    for (const auto& c : cases) {
        // v starts at 12345 so that, on ok rows, the check proves LeadingNumber wrote the value.
        // Numbers past the int64 range clamp to its limits instead of failing.
        int64_t v = 12345;
        EXPECT_EQ(c.ok, qtn::LeadingNumber(c.text, v)) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(c.value, v) << '"' << c.text << '"';
        }
    }
}
