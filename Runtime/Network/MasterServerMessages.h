#pragma once
// The master server's messages as bit streams: the host-list query (75),
// the host row update (76) and removal (77) with the table cells they carry,
// the host-list table of a 78 reply and the HostData entries built from its
// rows, and the readers of 200, 201 and 202. Every reader is bounded by the
// message: a count or length larger than what is left fails the read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PlatformLayers/NetworkTransport/BitStream.h"
#include "PlatformLayers/NetworkTransport/NetworkTypes.h"

enum MasterServerMessageID : uint8_t
{
    kMasterHostListQuery = 75,
    kMasterHostRowUpdate = 76,
    kMasterHostRowRemoval = 77,
    kMasterHostList = 78,
    kMasterNoTable = 79,
    kMasterWrongPassword = 80,
    kMasterRowIdentifier = 200,
    kMasterRedirect = 201,
    kMasterTextMessage = 202,
};

enum TableCellType : uint8_t
{
    kCellNumber = 0,
    kCellString = 1,
    kCellBytes = 2,
};

struct TableCell
{
    bool empty = true;
    TableCellType type = kCellNumber;
    double number = 0;
    std::string text;
    std::vector<uint8_t> bytes;

    static TableCell Number(double value);
    static TableCell String(const std::string& value);
    static TableCell Bytes(std::vector<uint8_t> value);
    bool operator==(const TableCell& other) const;
};

struct ColumnUpdate
{
    std::string name;
    TableCell cell;
};

struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

// One table of the lightweight database as the master server sends it.
struct DatabaseTable
{
    struct Column
    {
        std::string name;
        TableCellType type = kCellNumber;
    };
    struct Row
    {
        uint32_t id = 0;
        std::vector<TableCell> cells; // one per column
    };
    std::vector<Column> columns;
    std::vector<Row> rows;
};

// The cell encoding: 1 bit empty; a number as a 64-bit double, a string
// compressed (at most 65535 bytes), bytes as a uint32 length then the bytes
// from the next byte boundary.
void WriteCell(const TableCell& cell, NetworkTransport::BitStream& out);
bool ReadCell(TableCellType type, TableCell& cell, NetworkTransport::BitStream& in);

void WriteHostListQuery(const std::string& gameType, NetworkTransport::BitStream& out);
void WriteHostRowUpdate(const std::string& gameType, std::optional<uint32_t> rowID,
                        const std::vector<ColumnUpdate>& row, NetworkTransport::BitStream& out);
void WriteHostRowRemoval(const std::string& gameType, uint32_t rowID, NetworkTransport::BitStream& out);

// The table that follows the id of a 78 (the stream's read position past it).
void WriteTable(const DatabaseTable& table, NetworkTransport::BitStream& out);
bool ReadTable(DatabaseTable& table, NetworkTransport::BitStream& in);

// HostData of each well-formed row (columns 4 to 12), reporting malformed
// rows and address data.
std::vector<HostData> BuildHostList(const DatabaseTable& table, const std::string& gameType);

// The addresses of a host as 16-byte zero-padded slots.
std::vector<uint8_t> PackAddressSlots(const std::vector<std::string>& addresses);

// 202's text: a uint32 length then that many bytes, bounded by the message.
bool ReadTextMessage(NetworkTransport::BitStream& in, std::string& text);
