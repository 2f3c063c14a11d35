// The system resolver's path (res_query and the reply parser) with the
// resolver wrapper preloaded: its hosts file gives A and CNAME records, so
// no query leaves the process. Without the wrapper the test is skipped.
// (A looping chain is left to the injected-reply test: the wrapper itself
// recurses on one without end.)

#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/Network/NetworkAddresses.h"

namespace
{
TEST(DnsSystem, ACnameChainResolvesAndAMissingNameDoesNot)
{
    if (!std::getenv("RESOLV_WRAPPER_HOSTS"))
        GTEST_SKIP() << "the resolver wrapper is not preloaded";
    EXPECT_EQ(DNSLookup("host.kavio.test"), std::optional<std::string>("198.51.100.7"));
    EXPECT_EQ(DNSLookup("master.kavio.test"), std::optional<std::string>("198.51.100.7"));
    EXPECT_EQ(DNSLookup("missing.kavio.test"), std::nullopt);
}
} // namespace
