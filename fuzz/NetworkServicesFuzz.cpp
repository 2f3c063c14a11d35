// The network services' readers on arbitrary bytes: the first byte picks
// the master server's host-list table (then the HostData built from it) or
// text message, the proxy's answer and relayed packets, the tester's NAT
// type byte, or a DNS reply. Counts and lengths are bounded by the input
// (the sanitizers watch for reads past it and for huge allocations).

#include <cstddef>
#include <cstdint>

#include "PlatformLayers/NetworkTransport/HostServices.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerMessages.h"
#include "Runtime/Network/ProxyMessages.h"
#include "fuzz/FuzzSupport.h"

using NetworkTransport::BitStream;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzProcess();
    if (size == 0)
        return 0;
    const uint8_t choice = data[0] % 5;
    ++data;
    --size;
    switch (choice)
    {
    case 0:
    {
        BitStream in(data, size);
        DatabaseTable table;
        if (ReadTable(table, in))
        {
            FUZZ_CHECK(table.rows.size() * 32 <= size * 8);
            for (const HostData& host : BuildHostList(table, "fuzz"))
                FUZZ_CHECK(host.port != 0 && host.gameType == "fuzz");
        }
        break;
    }
    case 1:
    {
        BitStream in(data, size);
        std::string text;
        if (ReadTextMessage(in, text))
            FUZZ_CHECK(text.size() + 4 <= size);
        break;
    }
    case 2:
    {
        if (auto relayed = ReadRelayedPacket(data, size))
            FUZZ_CHECK(relayed->inner.size() + 7 == size);
        ReadProxyServerInitReply(data, size);
        break;
    }
    case 3:
    {
        const int status = StatusOfNatType(size ? data[0] : 0);
        FUZZ_CHECK(status == -2 || (status >= 2 && status <= 8));
        break;
    }
    case 4:
    {
        std::vector<NetworkTransport::DnsRecord> answers;
        NetworkTransport::ParseDnsReply(data, size, answers);
        FUZZ_CHECK(answers.size() * 11 <= size);
        break;
    }
    }
    return 0;
}
