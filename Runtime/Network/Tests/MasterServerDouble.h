/*
 * Takes host list queries, row updates and row removals and keeps the resulting tables in memory.
 * Pump is the way in: it records each message, then lets the silent and redirect settings cut in,
 * and only after that decodes the shared leading fields and hands over to AnswerQuery or
 * UpdateRow, or removes the row itself. The tables, counters and switches are public, so tests can
 * seed them before pumping and inspect them afterwards.
 */
#pragma once
// A master server for tests, on 127.0.0.1 with a kernel-chosen port: one
// table per game type whose columns 0-3 are its own ("Row", "Address",
// "Seen", "Version") and 4-12 the host's eight columns and the GUID. It
// answers 75 with 78 (79 for an unknown game type), a new row with 200,
// removes a row on 77, and can be told to stay silent, to redirect (201)
// or to send a text (202) to whoever speaks to it next.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlatformLayers/NetworkTransport/Peer.h"
#include "PlatformLayers/NetworkTransport/StringCompressor.h"
#include "Runtime/Network/MasterServerMessages.h"

namespace networktest
{
class MasterServerDouble
{
public:
    MasterServerDouble() : peer(NetworkTransport::CreatePeer())
    {
        peer->SetMaximumIncomingConnections(8);
        peer->Startup(8, 0, 0, "127.0.0.1");
        port = peer->GetInternalID().port;
    }
    ~MasterServerDouble() { peer->Shutdown(0); }

    std::unique_ptr<NetworkTransport::Peer> peer;
    uint16_t port = 0;
    // A query for a game type without an entry gets 79. To have an empty list answered with 78, a
    // test puts in an empty NewTable first.
    std::map<std::string, DatabaseTable> tables;
    std::vector<std::vector<uint8_t>> received; // every message led by 75-77
    uint32_t nextRow = 1;
    bool silent = false;
    // The first address is the new master server, the second the new facilitator. It is used for
    // one message and then cleared.
    std::optional<std::pair<NetworkTransport::SystemAddress, NetworkTransport::SystemAddress>> redirect;

    int Count(uint8_t id) const
    {
        int n = 0;
        for (const auto& message : received)
            n += !message.empty() && message[0] == id;
        return n;
    }

    // The order of the columns matters: UpdateRow fills cells 0, 1 and 12 by index and matches
    // names only in 4 to 11.
    static DatabaseTable NewTable()
    {
        DatabaseTable table;
        const std::pair<const char*, TableCellType> columns[] = {
            {"Row", kCellNumber},        {"Address", kCellString},          {"Seen", kCellNumber},
            {"Version", kCellNumber},    {"NAT", kCellNumber},              {"Game name", kCellString},
            {"Connected players", kCellNumber}, {"Player limit", kCellNumber}, {"Password protected", kCellNumber},
            {"IP address", kCellBytes},  {"Port", kCellNumber},             {"Comment", kCellString},
            {"GUID", kCellString}};
        for (const auto& [name, type] : columns)
            table.columns.push_back({name, type});
        return table;
    }

    void Send(const NetworkTransport::BitStream& stream, const NetworkTransport::SystemAddress& to)
    {
        peer->Send(stream.GetData(), stream.GetNumberOfBytesUsed(), NetworkTransport::kHighPriority,
                   NetworkTransport::kReliableOrdered, 0, to, false);
    }

    void Pump()
    {
        using namespace NetworkTransport;
        while (std::unique_ptr<Packet> packet = peer->Receive())
        {
            if (packet->bytes.empty())
                continue;
            const uint8_t id = packet->bytes[0];
            // The range test relies on the three message ids being consecutive, 75 to 77.
            if (id < kMasterHostListQuery || id > kMasterHostRowRemoval)
                continue;
            // Recorded before the silent and redirect checks, so Count also includes messages that
            // were not acted on.
            received.push_back(packet->bytes);
            if (silent)
                continue;
            if (redirect)
            {
                BitStream out;
                out.Write(uint8_t(kMasterRedirect));
                out.Write(redirect->first);
                out.Write(redirect->second);
                Send(out, packet->systemAddress);
                redirect.reset();
                // The redirected message itself is dropped, so the client has to send it again to
                // the new address.
                continue;
            }
            BitStream in(packet->data(), packet->length());
            in.IgnoreBits(8);
            // Queries and updates carry three tag bytes after the id; a removal does not, and
            // skipping them there would eat into its name.
            if (id != kMasterHostRowRemoval)
                in.IgnoreBits(24);
            std::string gameType;
            bool password = false;
            // The password bit is not used, but it has to be read so that the fields after it line
            // up. A message cut short here gets no reply.
            if (!DecodeString(gameType, 32, in) || !in.Read(password))
                continue;
            if (id == kMasterHostListQuery)
                AnswerQuery(gameType, packet->systemAddress);
            else if (id == kMasterHostRowUpdate)
                UpdateRow(gameType, in, *packet);
            else
            {
                uint32_t row = 0;
                in.Read(row);
                auto& rows = tables[gameType].rows;
                for (size_t i = 0; i < rows.size(); ++i)
                    if (rows[i].id == row)
                        rows.erase(rows.begin() + long(i));
            }
        }
    }

private:
    void AnswerQuery(const std::string& gameType, const NetworkTransport::SystemAddress& to)
    {
        NetworkTransport::BitStream out;
        // A lookup with find, so that asking about an unknown game type does not create its table.
        auto found = tables.find(gameType);
        if (found == tables.end())
        {
            out.Write(uint8_t(kMasterNoTable));
            Send(out, to);
            return;
        }
        out.Write(uint8_t(kMasterHostList));
        WriteTable(found->second, out);
        Send(out, to);
    }

    void UpdateRow(const std::string& gameType, NetworkTransport::BitStream& in, const NetworkTransport::Packet& packet)
    {
        uint8_t mode = 0;
        bool hasRow = false;
        uint32_t rowID = 0;
        // The row id is on the wire only when the bit before it is set; reading it regardless
        // would take in the cell count.
        if (!in.Read(mode) || !in.Read(hasRow) || (hasRow && !in.Read(rowID)))
            return;
        uint8_t count = 0;
        if (!in.Read(count))
            return;
        // emplace leaves an existing table as it is, so only the first row of a game type creates
        // one.
        auto inserted = tables.emplace(gameType, NewTable());
        DatabaseTable& table = inserted.first->second;
        DatabaseTable::Row* row = nullptr;
        for (DatabaseTable::Row& existing : table.rows)
            if (hasRow && existing.id == rowID)
                row = &existing;
        // A row id that matches nothing is handled like a missing one: a new row with a fresh id
        // is made.
        const bool isNew = row == nullptr;
        if (isNew)
        {
            table.rows.push_back({nextRow++, std::vector<TableCell>(table.columns.size())});
            // The pointer is taken after push_back, which may move the rows.
            row = &table.rows.back();
            row->cells[0] = TableCell::Number(row->id);
            // The address and the GUID come from the packet's sender, not from cells the client
            // sent.
            row->cells[1] = TableCell::String(packet.systemAddress.ToString());
            row->cells[12] = TableCell::String(std::to_string(packet.guid.g));
        }
        for (uint8_t i = 0; i < count; ++i)
        {
            std::string name;
            uint8_t type = 0;
            TableCell cell;
            // The type is checked before the cast to the enum. A bad cell ends the update: cells
            // already stored stay, and a new row's 200 is not sent.
            if (!NetworkTransport::DecodeString(name, 64, in) || !in.Read(type) || type > kCellBytes ||
                !ReadCell(TableCellType(type), cell, in))
                return;
            // Limited to the host's eight columns, so no cell can overwrite the row number, sender
            // address or GUID; unknown names are ignored.
            for (size_t c = 4; c < 12; ++c)
                if (table.columns[c].name == name)
                    row->cells[c] = cell;
        }
        // Only a new row is answered. An update of an existing row gets no reply, as its sender
        // already has the id.
        if (isNew)
        {
            NetworkTransport::BitStream out;
            out.Write(uint8_t(kMasterRowIdentifier));
            out.Write(row->id);
            Send(out, packet.systemAddress);
        }
    }
};
} // namespace networktest
