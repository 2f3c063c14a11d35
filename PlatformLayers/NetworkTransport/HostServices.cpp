#include "PlatformLayers/NetworkTransport/HostServices.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <resolv.h>
#include <sys/socket.h>
#include <unistd.h>

namespace NetworkTransport
{
namespace
{
// The echo request carries 56 bytes of 'X' after its 8-byte header.
const size_t kEchoPayload = 56;

uint16_t InternetChecksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += uint32_t(data[i]) << 8 | data[i + 1];
    if (length & 1)
        sum += uint32_t(data[length - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

class SystemPinger : public Pinger
{
public:
    int Echo(uint32_t address, int timeoutMs) override
    {
        // The datagram form needs no privilege (net.ipv4.ping_group_range);
        // the raw one needs CAP_NET_RAW. Without either, no reply.
        bool raw = false;
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd < 0)
        {
            fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
            raw = true;
        }
        if (fd < 0)
            return -1;

        uint8_t request[8 + kEchoPayload];
        std::memset(request, 0, sizeof(request));
        request[0] = ICMP_ECHO;
        const uint16_t id = uint16_t(getpid());
        request[4] = uint8_t(id >> 8);
        request[5] = uint8_t(id);
        request[7] = 1;
        std::memset(request + 8, 'X', kEchoPayload);
        const uint16_t checksum = InternetChecksum(request, sizeof(request));
        request[2] = uint8_t(checksum >> 8);
        request[3] = uint8_t(checksum);

        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(address);
        const auto start = std::chrono::steady_clock::now();
        int result = -1;
        if (sendto(fd, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) ==
            ssize_t(sizeof(request)))
        {
            for (;;)
            {
                const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count();
                if (elapsed >= timeoutMs)
                    break;
                pollfd p {fd, POLLIN, 0};
                if (poll(&p, 1, int(timeoutMs - elapsed)) <= 0)
                    break;
                uint8_t reply[128];
                sockaddr_in from {};
                socklen_t fromLength = sizeof(from);
                const ssize_t n =
                    recvfrom(fd, reply, sizeof(reply), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
                if (n <= 0)
                    break;
                size_t offset = 0;
                if (raw)
                    offset = size_t(reply[0] & 0x0f) * 4;
                if (size_t(n) < offset + 8 || from.sin_addr.s_addr != to.sin_addr.s_addr)
                    continue;
                if (reply[offset] != ICMP_ECHOREPLY)
                    continue;
                result = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
                break;
            }
        }
        close(fd);
        return result;
    }
};

class SystemAddressProvider : public AddressProvider
{
public:
    bool GetIPv4Addresses(std::vector<uint32_t>& addresses, std::string& error) override
    {
        addresses.clear();
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0)
        {
            error = std::strerror(errno);
            return false;
        }
        for (ifaddrs* entry = list; entry; entry = entry->ifa_next)
        {
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
                continue;
            addresses.push_back(ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr));
        }
        freeifaddrs(list);
        return true;
    }
};

// Reads a possibly compressed name at `offset`; at most 64 pointer jumps so
// a looping reply cannot hold the reader.
bool ReadName(const uint8_t* data, size_t length, size_t& offset, std::string& name)
{
    name.clear();
    size_t cursor = offset;
    bool jumped = false;
    int jumps = 0;
    for (;;)
    {
        if (cursor >= length)
            return false;
        const uint8_t label = data[cursor];
        if ((label & 0xc0) == 0xc0)
        {
            if (cursor + 1 >= length || ++jumps > 64)
                return false;
            if (!jumped)
                offset = cursor + 2;
            jumped = true;
            cursor = size_t(label & 0x3f) << 8 | data[cursor + 1];
            continue;
        }
        if (label & 0xc0)
            return false;
        if (label == 0)
        {
            if (!jumped)
                offset = cursor + 1;
            return true;
        }
        if (cursor + 1 + label > length || name.size() + label + 1 > 255)
            return false;
        if (!name.empty())
            name += '.';
        name.append(reinterpret_cast<const char*>(data + cursor + 1), label);
        cursor += 1 + size_t(label);
    }
}

uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
} // namespace

std::unique_ptr<Pinger> CreateSystemPinger() { return std::make_unique<SystemPinger>(); }

std::unique_ptr<AddressProvider> CreateSystemAddressProvider() { return std::make_unique<SystemAddressProvider>(); }

bool GetLocalAddressTowards(uint32_t probe, uint16_t port, uint32_t& local, std::string& error)
{
    local = 0;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        error = "GetLocalIP: Error setting socket, " + std::to_string(errno);
        return false;
    }
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(probe);
    bool ok = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0)
        error = "GetLocalIP: Error during connect, " + std::to_string(errno) + "\n";
    else
    {
        sockaddr_in own {};
        socklen_t ownLength = sizeof(own);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownLength) != 0)
            error = "GetLocalIP: Error using getsockname, " + std::to_string(errno) + "\n";
        else
        {
            local = ntohl(own.sin_addr.s_addr);
            ok = true;
        }
    }
    close(fd);
    return ok;
}

bool ParseDnsReply(const uint8_t* data, size_t length, std::vector<DnsRecord>& answers)
{
    answers.clear();
    if (length < 12)
        return false;
    const uint16_t questions = Read16(data + 4);
    const uint16_t answerCount = Read16(data + 6);
    size_t offset = 12;
    std::string name;
    for (uint16_t i = 0; i < questions; ++i)
    {
        if (!ReadName(data, length, offset, name) || offset + 4 > length)
            return false;
        offset += 4;
    }
    for (uint16_t i = 0; i < answerCount; ++i)
    {
        if (!ReadName(data, length, offset, name) || offset + 10 > length)
            return false;
        DnsRecord record;
        record.type = Read16(data + offset);
        const uint16_t dataLength = Read16(data + offset + 8);
        offset += 10;
        if (offset + dataLength > length)
            return false;
        if (record.type == DnsRecord::kTypeA)
        {
            if (dataLength != 4)
                return false;
            record.address = uint32_t(data[offset]) << 24 | uint32_t(data[offset + 1]) << 16 |
                             uint32_t(data[offset + 2]) << 8 | data[offset + 3];
        }
        else if (record.type == DnsRecord::kTypeCNAME)
        {
            size_t nameOffset = offset;
            if (!ReadName(data, offset + dataLength, nameOffset, record.target))
                return false;
        }
        offset += dataLength;
        answers.push_back(record);
    }
    return true;
}

int SystemDnsQuery(const std::string& name, std::vector<DnsRecord>& answers)
{
    answers.clear();
    struct __res_state state;
    std::memset(&state, 0, sizeof(state));
    if (res_ninit(&state) != 0)
        return -1;
    uint8_t reply[NS_PACKETSZ * 4];
    const int length = res_nquery(&state, name.c_str(), ns_c_in, ns_t_a, reply, sizeof(reply));
    const int error = length < 0 ? (state.res_h_errno ? state.res_h_errno : -1) : 0;
    res_nclose(&state);
    if (length < 0)
        return error;
    if (!ParseDnsReply(reply, size_t(length) < sizeof(reply) ? size_t(length) : sizeof(reply), answers))
        return -1;
    return 0;
}

std::string FormatIPv4(uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xff, (address >> 8) & 0xff,
                  address & 0xff);
    return text;
}

bool ParseIPv4(const std::string& text, uint32_t& address)
{
    in_addr parsed {};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    address = ntohl(parsed.s_addr);
    return true;
}
} // namespace NetworkTransport
