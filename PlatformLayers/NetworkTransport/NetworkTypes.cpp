/*
 * Converts addresses and GUIDs to and from text. ParseAddressText tries the loopback name first,
 * then ParseDottedAddress, and asks the system resolver last, so dotted text never waits on a
 * lookup. The parsers write their output only once the text has been accepted.
 */
#include "PlatformLayers/NetworkTransport/NetworkTypes.h"

#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace NetworkTransport
{
std::string SystemAddress::ToString(bool withPort) const
{
    if (IsUnassigned())
        return "UNASSIGNED_SYSTEM_ADDRESS";
    char text[32];
    if (withPort)
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", address >> 24, (address >> 16) & 0xff,
                      (address >> 8) & 0xff, address & 0xff, unsigned(port));
    else
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xff,
                      (address >> 8) & 0xff, address & 0xff);
    return text;
}

bool ParseDottedAddress(const char* text, uint32_t& address)
{
    if (!text)
        return false;
    uint32_t out = 0;
    const char* p = text;
    for (int part = 0; part < 4; ++part)
    {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        unsigned value = 0;
        int digits = 0;
        // Reading a fourth digit lets "1234" be refused below, while the cap keeps `value` from
        // overflowing.
        while (std::isdigit(static_cast<unsigned char>(*p)) && digits < 4)
        {
            value = value * 10 + unsigned(*p - '0');
            ++p;
            ++digits;
        }
        if (digits > 3 || value > 255)
            return false;
        out = (out << 8) | value;
        if (part < 3)
        {
            if (*p != '.')
                return false;
            ++p;
        }
    }
    // A ':' may end the address because ParseAddressText passes the whole text and reads the port
    // itself.
    if (*p != '\0' && *p != ':')
        return false;
    address = out;
    return true;
}

bool ParseAddressText(const char* text, SystemAddress& address)
{
    if (!text || !*text)
        return false;
    if (strncasecmp(text, "localhost", 9) == 0)
    {
        address.address = 0x7f000001;
        return true;
    }
    uint32_t dotted = 0;
    if (ParseDottedAddress(text, dotted))
    {
        address.address = dotted;
        const char* colon = std::strchr(text, ':');
        if (colon && std::isdigit(static_cast<unsigned char>(colon[1])))
        {
            const long port = std::strtol(colon + 1, nullptr, 10);
            // A port out of range, such as 70000, leaves the old one in place and the call still
            // succeeds.
            if (port >= 0 && port <= 65535)
                address.port = uint16_t(port);
        }
        return true;
    }
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &found) != 0 || !found)
        return false;
    // The AF_INET hint makes this cast valid; the address must be copied out before the list is
    // freed.
    const sockaddr_in* ipv4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    address.address = ntohl(ipv4->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}

std::string NetworkGUID::ToString() const
{
    return std::to_string(g);
}

NetworkGUID NetworkGUID::FromString(const char* text)
{
    NetworkGUID guid;
    // A default GUID is the unassigned value, so 0 is set first for the early returns: "12a" gives
    // 0, not 12.
    guid.g = 0;
    if (!text)
        return guid;
    uint64_t value = 0;
    for (const char* p = text; *p; ++p)
    {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return guid;
        value = value * 10 + uint64_t(*p - '0');
    }
    guid.g = value;
    return guid;
}
} // namespace NetworkTransport
