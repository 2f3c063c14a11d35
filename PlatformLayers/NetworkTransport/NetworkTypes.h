#pragma once

// The plain values of the network transport: system addresses (IPv4 and
// port), peer GUIDs, send priorities and reliabilities, and the library's
// message identifiers (the first byte of every packet the transport hands up).
// Nothing here allocates but the text conversions; any thread.

#include <cstdint>
#include <string>

namespace NetworkTransport
{
// An IPv4 address and a port. The address is held as a number whose most
// significant byte is the first part of the dotted text (127.0.0.1 is
// 0x7f000001). Address 0 is "unset": a service address waiting to be
// resolved keeps its port; address 0 with port 0 is the unassigned address.
struct SystemAddress
{
    uint32_t address = 0;
    uint16_t port = 0;

    bool IsUnassigned() const { return address == 0 && port == 0; }
    bool IsAddressUnset() const { return address == 0; }
    bool operator==(const SystemAddress& other) const { return address == other.address && port == other.port; }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool operator<(const SystemAddress& other) const
    {
        return address != other.address ? address < other.address : port < other.port;
    }

    // "a.b.c.d", with ":port" when asked; the unassigned address is
    // "UNASSIGNED_SYSTEM_ADDRESS".
    std::string ToString(bool withPort = true) const;
};

const SystemAddress kUnassignedSystemAddress = {};

// Parses address text into `address`, keeping what the text does not name:
// text beginning with "localhost" (any case) sets 127.0.0.1; dotted IPv4
// text sets the address, and a following ':' with digits sets the port too;
// any other text is looked up as a host name (the system resolver) and sets
// the address only. False, `address` unchanged, when nothing could be read.
bool ParseAddressText(const char* text, SystemAddress& address);

// Dotted IPv4 text (exactly four parts 0-255) into an address number.
bool ParseDottedAddress(const char* text, uint32_t& address);

// A peer's 64-bit identity, drawn at random when the peer is made. Its text
// is the decimal number.
struct NetworkGUID
{
    uint64_t g = UINT64_MAX;

    bool IsUnassigned() const { return g == UINT64_MAX; }
    bool operator==(const NetworkGUID& other) const { return g == other.g; }
    bool operator!=(const NetworkGUID& other) const { return g != other.g; }
    std::string ToString() const;
    // Decimal text; anything that is no number gives 0.
    static NetworkGUID FromString(const char* text);
};

const NetworkGUID kUnassignedNetworkGUID = {};

// What a send asks of delivery. ENet has no priorities: high and immediate
// go out at once, medium and low with the network thread's next pass.
enum Priority
{
    kImmediatePriority = 0,
    kHighPriority = 1,
    kMediumPriority = 2,
    kLowPriority = 3,
};

enum Reliability
{
    kUnreliable = 0,
    kUnreliableSequenced = 1,
    kReliable = 2,
    kReliableOrdered = 3,
    kReliableSequenced = 4,
};

// The number of ordering channels a send may name (0-31).
const int kOrderingChannelCount = 32;

// The library's message identifiers: the first byte of a packet the
// transport makes itself, and of the packets it recognises.
enum LibraryMessageID : uint8_t
{
    kIdUnconnectedPing = 1,
    kIdRemoteProcedureCall = 11,
    kIdConnectionRequestAccepted = 14,
    kIdConnectionAttemptFailed = 15,
    kIdAlreadyConnected = 16,
    kIdNewIncomingConnection = 17,
    kIdNoFreeIncomingConnections = 18,
    kIdDisconnectionNotification = 19,
    kIdConnectionLost = 20,
    kIdPublicKeyMismatch = 21,
    kIdConnectionBanned = 22,
    kIdInvalidPassword = 23,
    kIdModifiedPacket = 26,
    kIdTimestamp = 27,
    kIdPong = 28,
    // The NAT punch-through, database and NAT-type plug-ins' results.
    kIdNatTargetNotConnected = 69,
    kIdNatConnectionToTargetLost = 71,
    kIdNatPunchthroughFailed = 73,
    kIdNatPunchthroughSucceeded = 74,
    kIdDatabaseQueryRequest = 75,
    kIdDatabaseUpdateRow = 76,
    kIdDatabaseRemoveRow = 77,
    kIdDatabaseQueryReply = 78,
    kIdDatabaseUnknownTable = 79,
    kIdDatabaseIncorrectPassword = 80,
    kIdNatTypeDetectionResult = 108,
    // The first identifier the transport leaves to its users.
    kIdUserPacketEnum = 127,
};

// Milliseconds of the transport's clock: a monotonic clock of the process,
// starting near 0 when the first peer is made.
uint64_t GetTransportTime();
} // namespace NetworkTransport
