/*
 * Checks that ProbePlan always yields ports 22, 80 and 443 with bits 1, 2 and 4 in that order, and
 * appends the remote display port with bit 8 only when the port text gives a number.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "monitor/probe_rules.h"

TEST(ProbePlan, PortsAndBitsInOrder) {
    using Plan = std::vector<std::pair<unsigned, unsigned>>;
    const Plan base = {{22, 1}, {80, 2}, {443, 4}};
    struct Case {
        const char* port;
        bool withRemote;
        unsigned remote;
    };
    // The number wraps modulo 65536: 70000 gives 70000 - 65536 = 4464, 65536 gives 0 and -1 gives
    // 65535. A leading space, a plus sign and trailing letters are accepted, while "n/a", empty
    // text and letters add no entry.
    const std::vector<Case> cases = {
        {"10000", true, 10000}, {"n/a", false, 0},     {"", false, 0},       {" 4000", true, 4000},
        {"4000x", true, 4000},  {"70000", true, 4464}, {"-1", true, 65535},  {"65536", true, 0},
        {"abc", false, 0},      {"+23", true, 23},
    };
    for (const auto& c : cases) {
        Plan got;
        for (const auto& t : qtn::ProbePlan(c.port)) got.push_back({t.port, t.bit});
        Plan expected = base;
        if (c.withRemote) expected.push_back({c.remote, 8});
        EXPECT_EQ(expected, got) << '"' << c.port << '"';
    }
}
