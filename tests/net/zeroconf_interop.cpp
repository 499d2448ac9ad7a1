// find_services against a real multicast DNS responder (python-zeroconf), which answers the
// legacy query with the PTR in the answer section and SRV, TXT and A in the additional one.
// Runs inside the private network namespace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "discovery/find_services.h"
#include "tests/net/child_process.h"

namespace {

TEST(ZeroconfInterop, RegisteredServiceIsFoundWithAddressAndText) {
    // The namespace check comes first, so the responder and the query stay on loopback.
    ASSERT_TRUE(qtntest::OnlyLoopbackPresent())
        << "not inside a private network namespace: run through tests/net/in-netns.sh";
    const char* python = std::getenv("QTN_PYTHON");
    const char* source = std::getenv("QTN_SOURCE_DIR");
    // Rejects an unset or empty variable and any value containing "NOTFOUND".
    ASSERT_TRUE(python && *python && std::string(python).find("NOTFOUND") == std::string::npos)
        << "QTN_PYTHON does not name Debian's python3 (python3-zeroconf is needed)";
    ASSERT_TRUE(source && *source);

    qtntest::ChildProcess responder;
    std::string error;
    // Arguments are the address, the instance name, the port, then one TXT entry each; startup may
    // take up to 30000 ms before "ready".
    ASSERT_TRUE(responder.Start({python, std::string(source) + "/tests/net/zeroconf_responder.py", "127.0.0.5",
                                 "Interop Clock", "10000", "Product=CHRONEX", "Model=Lynx 9", "Firmware Version=5.0",
                                 "Serial Number=ZC-1", "Remote Display Port=10000", "Location=Interop"},
                                "ready", 30000, error))
        << error;

    // A one-entry table, so the run can end at the first answer.
    QTN_SERVICE_RESULT result{nullptr, 1, 0};
    ASSERT_EQ(malloc_qtn_service_memory(&result), 1);
    EXPECT_EQ(find_services("_chronex._tcp.local", &result, 10), 1);
    ASSERT_EQ(result.count, 1);
    const QTN_SERVICE_ENTRY& e = result.entries[0];
    EXPECT_STREQ(e.ipv4, "127.0.0.5");
    std::string expected;
    // Built with one length octet before each entry, in the order the responder was given them.
    for (const std::string entry : {"Product=CHRONEX", "Model=Lynx 9", "Firmware Version=5.0", "Serial Number=ZC-1",
                                    "Remote Display Port=10000", "Location=Interop"}) {
        expected.push_back(char(entry.size()));
        expected += entry;
    }
    ASSERT_NE(e.txt, nullptr);
    EXPECT_EQ(std::string(e.txt), expected);
    free_qtn_service_memory(&result);
}

}  // namespace
