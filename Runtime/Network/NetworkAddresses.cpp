#include "Runtime/Network/NetworkAddresses.h"

#include <cstring>

#include "Runtime/Network/NetworkLog.h"

using namespace NetworkTransport;

namespace
{
// Created on first use, so it does not depend on the order in which static objects are
// initialised.
std::unique_ptr<AddressProvider>& Provider()
{
    static std::unique_ptr<AddressProvider> provider = CreateSystemAddressProvider();
    return provider;
}

DnsQuery& Query()
{
    static DnsQuery query = SystemDnsQuery;
    return query;
}

// A public address on the internet's own side, used only to choose the
// outgoing interface: nothing is sent to it.
uint32_t g_ProbeTarget = 0x08080808;

const uint32_t kLoopback = 0x7f000001;

bool InRange(uint32_t address, uint32_t first, uint32_t last) { return address >= first && address <= last; }

bool IsPrivate(uint32_t address)
{
    // The private blocks with both their ends, and loopback.
    return InRange(address, 0x0a000000, 0x0affffff) || InRange(address, 0xa9fe0000, 0xa9feffff) ||
           InRange(address, 0xac100000, 0xac1fffff) || InRange(address, 0xc0a80000, 0xc0a8ffff) ||
           address == kLoopback;
}
} // namespace

void SetAddressProvider(std::unique_ptr<AddressProvider> provider)
{
    Provider() = provider ? std::move(provider) : CreateSystemAddressProvider();
}

void SetDnsQuery(DnsQuery query) { Query() = query ? std::move(query) : DnsQuery(SystemDnsQuery); }

std::vector<std::string> GetLocalAddresses()
{
    std::vector<uint32_t> table;
    std::string error;
    if (!Provider()->GetIPv4Addresses(table, error))
    {
        NetworkReport("getifaddrs failed with error %s\n", error.c_str());
        return {};
    }
    std::vector<std::string> result;
    for (uint32_t address : table)
    {
        if (address == kLoopback)
            continue;
        // Tested after the loopback skip, so loopback takes up no place. The overload that fills
        // the caller's ten slots relies on this limit.
        if (result.size() == kMaxLocalAddresses)
            break;
        result.push_back(FormatIPv4(address));
    }
    return result;
}

int GetLocalAddresses(char slots[kMaxLocalAddresses][16])
{
    const std::vector<std::string> addresses = GetLocalAddresses();
    for (size_t i = 0; i < addresses.size(); ++i)
    {
        // Clearing first and copying at most 15 characters keeps each slot terminated. Slots past
        // the returned count are left untouched.
        std::memset(slots[i], 0, 16);
        std::memcpy(slots[i], addresses[i].data(), addresses[i].size() < 15 ? addresses[i].size() : 15);
    }
    return int(addresses.size());
}

bool HavePublicAddress(const std::vector<std::string>& addresses)
{
    for (const std::string& text : addresses)
    {
        uint32_t address = 0;
        // Text that does not parse is passed over, and an empty list gives false.
        if (ParseIPv4(text, address) && !IsPrivate(address))
            return true;
    }
    return false;
}

bool HavePublicAddress() { return HavePublicAddress(GetLocalAddresses()); }

void SetLocalAddressProbeTarget(uint32_t address) { g_ProbeTarget = address; }

std::string GetLocalIP()
{
    uint32_t local = 0;
    std::string error;
    if (!GetLocalAddressTowards(g_ProbeTarget, 80, local, error))
    {
        NetworkReport("%s", error.c_str());
        return "0.0.0.0";
    }
    return FormatIPv4(local);
}

std::optional<std::string> DNSLookup(const std::string& name)
{
    std::string current = name;
    // Each alias uses up one lookup: seven aliases followed by an address still resolve on the
    // eighth, but eight aliases do not.
    for (int step = 0; step < kMaxDnsChain; ++step)
    {
        std::vector<DnsRecord> answers;
        const int error = Query()(current, answers);
        if (error != 0 || answers.empty())
        {
            NetworkReport("DNSLookup: Error looking up %s (%d)\n", current.c_str(), error);
            return std::nullopt;
        }
        // Only the first answer counts. If it is an alias, its target is queried afresh even when
        // the same reply holds further records.
        const DnsRecord& first = answers.front();
        if (first.type == DnsRecord::kTypeCNAME)
        {
            current = first.target;
            continue;
        }
        if (first.type != DnsRecord::kTypeA)
        {
            NetworkReport("DNSLookup: Error looking up %s (%d)\n", current.c_str(), -1);
            return std::nullopt;
        }
        return FormatIPv4(first.address);
    }
    // A chain longer than the bound (a loop among them) resolves to nothing.
    NetworkReport("DNSLookup: Error looking up %s (%d)\n", name.c_str(), -1);
    return std::nullopt;
}
