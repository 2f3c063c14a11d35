/*
 * Builds the master server's request messages as bit streams and turns the table of a reply back
 * into HostData. Nothing in a stream names its fields, so a writer and its reader must keep the
 * same order and change together. WriteCell and ReadCell are the shared unit for both row updates
 * and tables. A reply goes through ReadTable first and then BuildHostList, which picks its columns
 * by position. Readers stop at the first field that fails and can leave their output partly
 * filled, so use it only after a true result.
 */
#include "Runtime/Network/MasterServerMessages.h"

#include <cstring>

#include "PlatformLayers/NetworkTransport/StringCompressor.h"
#include "Runtime/Network/NetworkLog.h"

using NetworkTransport::BitStream;

namespace
{
// Follows the message id in the query and in the row update; the removal is written without it.
const uint8_t kProtocolTag[3] = {2, 0, 0};
const size_t kTableNameLimit = 32;
const size_t kColumnNameLimit = 64;
const size_t kCellStringLimit = 65535;

void WriteTag(BitStream& out)
{
    for (uint8_t byte : kProtocolTag)
        out.Write(byte);
}

// Folds a row that is too short and a cell marked empty into one null result, so callers test
// once. The pointer goes into the row and lasts only while its cells stay unchanged.
const TableCell* CellOf(const DatabaseTable::Row& row, size_t column)
{
    if (column >= row.cells.size() || row.cells[column].empty)
        return nullptr;
    return &row.cells[column];
}

// A null cell or one of another type counts as 0, and a fraction is cut off: 3.9 gives 3.
int NumberOf(const TableCell* cell) { return cell && cell->type == kCellNumber ? int(cell->number) : 0; }
} // namespace

TableCell TableCell::Number(double value)
{
    TableCell cell;
    cell.empty = false;
    cell.type = kCellNumber;
    cell.number = value;
    return cell;
}

TableCell TableCell::String(const std::string& value)
{
    TableCell cell;
    cell.empty = false;
    cell.type = kCellString;
    cell.text = value;
    return cell;
}

TableCell TableCell::Bytes(std::vector<uint8_t> value)
{
    TableCell cell;
    cell.empty = false;
    cell.type = kCellBytes;
    cell.bytes = std::move(value);
    return cell;
}

// Only the payload selected by the type is compared. Two empty cells are equal whatever payload
// they hold, but an empty number cell and an empty string cell differ.
bool TableCell::operator==(const TableCell& other) const
{
    if (empty != other.empty || type != other.type)
        return false;
    if (empty)
        return true;
    switch (type)
    {
    case kCellNumber: return number == other.number;
    case kCellString: return text == other.text;
    case kCellBytes: return bytes == other.bytes;
    }
    return false;
}

void WriteCell(const TableCell& cell, BitStream& out)
{
    // The cell's type is not written here. The reader has to know it already, from the type byte
    // in the table's column list or the one put before each cell of a row update.
    out.Write(cell.empty);
    if (cell.empty)
        return;
    switch (cell.type)
    {
    case kCellNumber:
    {
        uint64_t bits = 0;
        // Copies the double's bit pattern; a cast to the integer would turn 0.5 into 0.
        std::memcpy(&bits, &cell.number, sizeof(bits));
        out.Write(bits);
        break;
    }
    case kCellString: NetworkTransport::EncodeString(cell.text, kCellStringLimit, out); break;
    case kCellBytes:
        out.Write(uint32_t(cell.bytes.size()));
        // The empty bit leaves the stream off a byte boundary. A cell starting at bit 0 uses 1 +
        // 32 = 33 bits, so 7 bits are skipped and the bytes start at bit 40. ReadCell skips at the
        // same point.
        out.AlignWriteToByteBoundary();
        if (!cell.bytes.empty())
            out.WriteBytes(cell.bytes.data(), cell.bytes.size());
        break;
    }
}

bool ReadCell(TableCellType type, TableCell& cell, BitStream& in)
{
    // A reused cell must not keep old content. The type is set even when the cell turns out empty,
    // because operator== compares it.
    cell = TableCell();
    cell.type = type;
    bool empty = true;
    if (!in.Read(empty))
        return false;
    cell.empty = empty;
    if (empty)
        return true;
    switch (type)
    {
    case kCellNumber:
    {
        uint64_t bits = 0;
        if (!in.Read(bits))
            return false;
        std::memcpy(&cell.number, &bits, sizeof(bits));
        return true;
    }
    case kCellString: return NetworkTransport::DecodeString(cell.text, kCellStringLimit, in);
    case kCellBytes:
    {
        uint32_t length = 0;
        if (!in.Read(length))
            return false;
        in.AlignReadToByteBoundary();
        // Widened before multiplying: in 32 bits a length of 0x20000000 times 8 would wrap to 0
        // and pass. The check also has to precede the resize, so that the message's size bounds
        // the allocation.
        if (uint64_t(length) * 8 > in.GetNumberOfUnreadBits())
            return false;
        cell.bytes.resize(length);
        return length == 0 || in.ReadBytes(cell.bytes.data(), length);
    }
    }
    return false;
}

void WriteHostListQuery(const std::string& gameType, BitStream& out)
{
    out.Write(uint8_t(kMasterHostListQuery));
    WriteTag(out);
    NetworkTransport::EncodeString(gameType, kTableNameLimit, out);
    out.Write(false);      // no query password
    out.Write(uint8_t(0)); // column subset
    out.Write(uint8_t(0)); // filters
    out.Write(uint8_t(0)); // row ids
}

void WriteHostRowUpdate(const std::string& gameType, std::optional<uint32_t> rowID,
                        const std::vector<ColumnUpdate>& row, BitStream& out)
{
    out.Write(uint8_t(kMasterHostRowUpdate));
    WriteTag(out);
    NetworkTransport::EncodeString(gameType, kTableNameLimit, out);
    out.Write(false);      // no update password
    out.Write(uint8_t(1)); // update mode
    // This bit tells the reader whether a 32-bit row id follows or the column count comes next.
    out.Write(rowID.has_value());
    if (rowID)
        out.Write(*rowID);
    // The count travels in one byte, so the row must hold at most 255 columns.
    out.Write(uint8_t(row.size()));
    for (const ColumnUpdate& column : row)
    {
        NetworkTransport::EncodeString(column.name, kColumnNameLimit, out);
        out.Write(uint8_t(column.cell.type));
        WriteCell(column.cell, out);
    }
}

void WriteHostRowRemoval(const std::string& gameType, uint32_t rowID, BitStream& out)
{
    out.Write(uint8_t(kMasterHostRowRemoval));
    NetworkTransport::EncodeString(gameType, kTableNameLimit, out);
    out.Write(false); // no remove password
    out.Write(rowID);
}

// The table: uint32 column count, each column's name (compressed, at most
// 64 bytes) and type byte; uint32 row count, each row's id and one cell per
// column.
void WriteTable(const DatabaseTable& table, BitStream& out)
{
    out.Write(uint32_t(table.columns.size()));
    for (const DatabaseTable::Column& column : table.columns)
    {
        NetworkTransport::EncodeString(column.name, kColumnNameLimit, out);
        out.Write(uint8_t(column.type));
    }
    out.Write(uint32_t(table.rows.size()));
    for (const DatabaseTable::Row& row : table.rows)
    {
        out.Write(row.id);
        // Runs over the columns, not the row's own cells, because ReadTable expects exactly one
        // cell per column. With three columns and one cell, two empty cells are added; surplus
        // cells are dropped.
        for (size_t i = 0; i < table.columns.size(); ++i)
            WriteCell(i < row.cells.size() ? row.cells[i] : TableCell(), out);
    }
}

bool ReadTable(DatabaseTable& table, BitStream& in)
{
    table = DatabaseTable();
    uint32_t columnCount = 0;
    // A column takes at least 40 bits, a row at least 32 and a bit a cell:
    // counts beyond what is left are refused before anything is allocated.
    if (!in.Read(columnCount) || uint64_t(columnCount) * 40 > in.GetNumberOfUnreadBits())
        return false;
    table.columns.resize(columnCount);
    for (DatabaseTable::Column& column : table.columns)
    {
        uint8_t type = 0;
        if (!NetworkTransport::DecodeString(column.name, kColumnNameLimit, in) || !in.Read(type) || type > kCellBytes)
            return false;
        // The range check above makes this cast valid, so ReadCell gets only the three known
        // types.
        column.type = TableCellType(type);
    }
    uint32_t rowCount = 0;
    // With 10 columns a row needs at least 42 bits, so 420 unread bits admit at most 10 rows.
    if (!in.Read(rowCount) || uint64_t(rowCount) * (32 + columnCount) > in.GetNumberOfUnreadBits())
        return false;
    table.rows.resize(rowCount);
    for (DatabaseTable::Row& row : table.rows)
    {
        if (!in.Read(row.id))
            return false;
        row.cells.resize(columnCount);
        for (uint32_t i = 0; i < columnCount; ++i)
            if (!ReadCell(table.columns[i].type, row.cells[i], in))
                return false;
    }
    return true;
}

// Columns are found by fixed position and their names are not looked at. A bad row is reported and
// skipped while the others are kept in table order.
std::vector<HostData> BuildHostList(const DatabaseTable& table, const std::string& gameType)
{
    std::vector<HostData> list;
    for (const DatabaseTable::Row& row : table.rows)
    {
        const TableCell* name = CellOf(row, 5);
        const TableCell* addresses = CellOf(row, 9);
        const TableCell* port = CellOf(row, 10);
        const TableCell* guid = CellOf(row, 12);
        // Name, addresses, port and guid are required. A missing port gives 0 through NumberOf and
        // fails like a port of 0. The other columns fall back to 0, false or empty text.
        if (!name || name->type != kCellString || !guid || guid->type != kCellString || !addresses ||
            addresses->type != kCellBytes || addresses->bytes.empty() || NumberOf(port) == 0)
        {
            NetworkReport("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = NumberOf(CellOf(row, 4));
        host.gameType = gameType;
        host.gameName = name->text;
        host.connectedPlayers = NumberOf(CellOf(row, 6));
        host.playerLimit = NumberOf(CellOf(row, 7));
        host.passwordProtected = NumberOf(CellOf(row, 8)) != 0;
        const std::vector<uint8_t>& slots = addresses->bytes;
        // A bad size costs the host its addresses, not its place in the list: 40 bytes leave a
        // remainder of 8, so IP stays empty. Otherwise reading ends at the first slot that starts
        // with a zero byte, and later slots are ignored.
        if (slots.size() % 16 != 0)
            NetworkReport("Malformed data inside IP information packet. Size was %f", double(slots.size()));
        else
            for (size_t at = 0; at < slots.size() && slots[at] != 0; at += 16)
            {
                size_t length = 0;
                while (length < 16 && slots[at + length] != 0)
                    ++length;
                host.IP.emplace_back(reinterpret_cast<const char*>(&slots[at]), length);
            }
        host.port = NumberOf(port);
        const TableCell* comment = CellOf(row, 11);
        host.comment = comment && comment->type == kCellString ? comment->text : std::string();
        host.guid = guid->text;
        list.push_back(std::move(host));
    }
    return list;
}

std::vector<uint8_t> PackAddressSlots(const std::vector<std::string>& addresses)
{
    // The zero fill supplies the padding and the terminator, since at most 15 bytes are copied
    // into each slot. Two addresses give 32 bytes, the second starting at 16. An empty text leaves
    // a slot where BuildHostList stops reading.
    std::vector<uint8_t> slots(addresses.size() * 16, 0);
    for (size_t i = 0; i < addresses.size(); ++i)
        std::memcpy(&slots[i * 16], addresses[i].data(), addresses[i].size() < 15 ? addresses[i].size() : 15);
    return slots;
}

// Unlike the bytes of a cell, the text follows its length directly, with no skip to a byte
// boundary.
bool ReadTextMessage(BitStream& in, std::string& text)
{
    text.clear();
    uint32_t length = 0;
    if (!in.Read(length) || uint64_t(length) * 8 > in.GetNumberOfUnreadBits())
        return false;
    text.resize(length);
    return length == 0 || in.ReadBytes(text.data(), length);
}
