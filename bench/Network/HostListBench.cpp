// A host list of 1,000 rows as the master server sends it (the 78 table):
// read and turned into HostData entries (names, counts, the address slots
// split into texts, the GUID), against reading the table's cells raw and
// summing their sizes, side by side in one run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "PlatformLayers/NetworkTransport/BitStream.h"
#include "Runtime/Network/MasterServerMessages.h"

namespace
{
// MakeHostList writes a table of rows into a bit stream and HostList keeps the resulting bytes for
// both benchmarks. Each timed pass parses those bytes with ReadTable and then either builds the
// host entries or adds up the cells, so the difference between the two is the cost of
// BuildHostList over a plain walk.
const int kRows = 1000;

std::vector<uint8_t> MakeHostList()
{
    DatabaseTable table;
    // The cells of a row are added in this same order and with these types, so a column inserted
    // here needs its cell at the same place below.
    const std::pair<const char*, TableCellType> columns[] = {
        {"Row", kCellNumber},        {"Address", kCellString},    {"Seen", kCellNumber},
        {"Version", kCellNumber},    {"NAT", kCellNumber},        {"Game name", kCellString},
        {"Connected players", kCellNumber}, {"Player limit", kCellNumber}, {"Password protected", kCellNumber},
        {"IP address", kCellBytes},  {"Port", kCellNumber},       {"Comment", kCellString},
        {"GUID", kCellString}};
    for (const auto& [name, type] : columns)
        table.columns.push_back({name, type});
    for (int i = 0; i < kRows; ++i)
    {
        DatabaseTable::Row row {uint32_t(i + 1), {}};
        // The remainders vary the content while keeping values in range: row 260 gets an address
        // ending in 10, 4 players and port 25060. The last cell is a 64-bit number written as
        // decimal text, different in each row.
        row.cells = {TableCell::Number(i),
                     TableCell::String("203.0.113." + std::to_string(i % 250) + ":25000"),
                     TableCell::Number(1000 + i),
                     TableCell::Number(3),
                     TableCell::Number(i % 2),
                     TableCell::String("Game number " + std::to_string(i)),
                     TableCell::Number(i % 16),
                     TableCell::Number(16),
                     TableCell::Number(0),
                     TableCell::Bytes(PackAddressSlots({"192.168.1." + std::to_string(i % 250), "10.0.0.7"})),
                     TableCell::Number(25000 + i % 100),
                     TableCell::String("a comment on the game"),
                     TableCell::String(std::to_string(0x1234567800000000ull + uint64_t(i)))};
        table.rows.push_back(std::move(row));
    }
    NetworkTransport::BitStream out;
    WriteTable(table, out);
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
}

// The bytes are made on the first call and shared afterwards. Both benchmarks call this before
// their loops, so building the table is not timed.
const std::vector<uint8_t>& HostList()
{
    static const std::vector<uint8_t> s_Bytes = MakeHostList();
    return s_Bytes;
}

void BM_HostListIntoHostData(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = HostList();
    for (auto _ : state)
    {
        // Reading moves the stream's position, so each pass wraps the same bytes in a new stream
        // and fills a new table.
        NetworkTransport::BitStream in(bytes.data(), bytes.size());
        DatabaseTable table;
        ReadTable(table, in);
        std::vector<HostData> list = BuildHostList(table, "bench");
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_HostListIntoHostData);

void BM_HostListCellsRaw(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = HostList();
    for (auto _ : state)
    {
        NetworkTransport::BitStream in(bytes.data(), bytes.size());
        DatabaseTable table;
        ReadTable(table, in);
        size_t total = 0;
        // Touches each cell, so the parsed table is really used. A text cell adds its length and a
        // number adds its value, so a port cell adds 25000 or more; the sum has no meaning beyond
        // that.
        for (const DatabaseTable::Row& row : table.rows)
            for (const TableCell& cell : row.cells)
                total += cell.text.size() + cell.bytes.size() + size_t(cell.number);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_HostListCellsRaw);
} // namespace

BENCHMARK_MAIN();
