#pragma once
// The host's own network queries that the game network layer needs beside
// the peer: ICMP echo (pings), the machine's IPv4 address table, the local
// address used towards a probe target, and DNS A/CNAME lookups. Each query
// sits behind a small interface or callback so that tests replace it; the
// system forms are here because only this layer includes socket headers.
//
// Addresses are IPv4 numbers in host order (most significant byte = the
// first dotted number). Every function here may run on any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NetworkTransport
{
// One echo request and its reply. Echo gives the round trip in ms, or -1
// when no reply came within the timeout or no ICMP socket could be opened.
class Pinger
{
public:
    virtual ~Pinger() = default;
    virtual int Echo(uint32_t address, int timeoutMs) = 0;
};

// An unprivileged ICMP datagram socket, else a raw one, else never answered.
std::unique_ptr<Pinger> CreateSystemPinger();

// The machine's IPv4 addresses in the system's table order (loopback
// included when the system lists it).
class AddressProvider
{
public:
    virtual ~AddressProvider() = default;
    // False when the system query failed; `error` then holds its text.
    virtual bool GetIPv4Addresses(std::vector<uint32_t>& addresses, std::string& error) = 0;
};

// getifaddrs: every interface address of family AF_INET.
std::unique_ptr<AddressProvider> CreateSystemAddressProvider();

// The local address a UDP socket gets when connected towards `probe`:`port`
// (nothing is sent). False with `error` set when a step fails.
bool GetLocalAddressTowards(uint32_t probe, uint16_t port, uint32_t& local, std::string& error);

// One answer record of a DNS reply: an A record's address or a CNAME's
// target name; other record types are kept with their type only.
struct DnsRecord
{
    static const uint16_t kTypeA = 1;
    static const uint16_t kTypeCNAME = 5;
    uint16_t type = 0;
    uint32_t address = 0;
    std::string target;
};

// A standard A query for `name`: 0 with the answer records in reply order,
// or the resolver's error code.
using DnsQuery = std::function<int(const std::string& name, std::vector<DnsRecord>& answers)>;

// The system resolver (res_query, class IN, type A).
int SystemDnsQuery(const std::string& name, std::vector<DnsRecord>& answers);

// Parses a DNS reply message into its answer records; false when the bytes
// are not a well-formed reply.
bool ParseDnsReply(const uint8_t* data, size_t length, std::vector<DnsRecord>& answers);

// Dotted text of an address and back (false for anything but four numbers).
std::string FormatIPv4(uint32_t address);
bool ParseIPv4(const std::string& text, uint32_t& address);
} // namespace NetworkTransport
