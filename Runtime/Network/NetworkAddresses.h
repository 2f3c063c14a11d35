#pragma once
// The machine's addresses as the network layer sees them: the local IPv4
// list (loopback 127.0.0.1 left out, at most 10), whether one of them is
// public, the local address towards the probe target, and the DNS lookup
// that follows CNAME answers. The system queries are replaceable so that
// tests feed their own tables and answers. Main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlatformLayers/NetworkTransport/HostServices.h"

// At most this many local addresses are listed.
const size_t kMaxLocalAddresses = 10;
// A CNAME chain is followed through at most this many names.
const int kMaxDnsChain = 8;

// Replaces the address table (null: the system's again).
void SetAddressProvider(std::unique_ptr<NetworkTransport::AddressProvider> provider);
// Replaces the DNS query (empty: the system resolver again).
void SetDnsQuery(NetworkTransport::DnsQuery query);

// Dotted texts in table order, 127.0.0.1 left out, at most 10.
std::vector<std::string> GetLocalAddresses();
// The same into the caller's ten 16-character slots; gives the count.
int GetLocalAddresses(char slots[kMaxLocalAddresses][16]);

// True when an address in the list lies outside the private ranges.
bool HavePublicAddress(const std::vector<std::string>& addresses);
bool HavePublicAddress();

// Probe target of the local-address query (a setting; port 80).
void SetLocalAddressProbeTarget(uint32_t address);
std::string GetLocalIP();

// Dotted IPv4 text of `name`, or none.
std::optional<std::string> DNSLookup(const std::string& name);
