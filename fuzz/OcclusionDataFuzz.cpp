// Occlusion-data blocks from arbitrary bytes: loaded in either byte order,
// checked, validated, and when the validator accepts them read throughout
// (every table through the runtime's readers, every tile path through a
// query). The validator must never let through a block that a reader then
// reads out of bounds, and a block the builder makes must always pass.
//
// Input: byte 0 selects the mode.
// - Bit 0 clear: the rest is a block as stored.
// - Bit 0 set: the rest describes a world (a grid of rooms, doorways
//   between neighbours and out of the data, objects, tile splits at grid
//   lines, plane trees, cell runs); the builder makes its block, bit 1 of
//   byte 0 picks its byte order, and the bytes after the description are
//   edits of the block's words (word index, operation, value), so that the
//   mutations reach deep into valid blocks.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Visibility/OcclusionData.h"
#include "Runtime/Camera/Visibility/OcclusionDataValidator.h"
#include "Runtime/Camera/Visibility/QueryState.h"
#include "Runtime/Camera/Visibility/VisibilityHandles.h"
#include "Tools/OcclusionDataBuilder/OcclusionDataBuilder.h"
#include "fuzz/FuzzSupport.h"

namespace
{
struct Input
{
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;

    uint32_t Byte() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }
    uint32_t Word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= Byte() << (8 * i);
        return v;
    }
    bool AtEnd() const { return m_Position >= m_Size; }
};

OcclusionWorld WorldFrom(Input& in)
{
    OcclusionWorld world;
    const uint32_t nx = 1 + in.Byte() % 4, ny = 1 + in.Byte() % 3, nz = 1 + in.Byte() % 2;
    const float size[3] = {8.0f, 6.0f, 5.0f};
    const uint32_t n[3] = {nx, ny, nz};
    world.m_Bounds = OcclusionBox{{0, 0, 0}, {size[0] * nx, size[1] * ny, size[2] * nz}};
    const uint32_t flags = in.Byte();
    world.m_DistanceScale = float(in.Byte()) * 0.25f;
    world.m_PlaneTreeDepth = (flags & 1) != 0 ? int32_t(in.Byte() % 4) : -1;
    world.m_CellRuns = (flags & 2) != 0;
    world.m_ContentMargin = (flags & 4) != 0 ? 0.5f : 0.0f;
    world.m_OpenFaces = (flags & 8) != 0 ? int32_t(in.Byte() % 64) : -1;
    world.m_DistanceRanges = (flags & 16) != 0;

    // Rooms: grid cells, some left out.
    std::vector<int32_t> roomAt(nx * ny * nz, -1);
    const uint32_t present = in.Word() | 1;
    for (uint32_t z = 0; z < nz; ++z)
        for (uint32_t y = 0; y < ny; ++y)
            for (uint32_t x = 0; x < nx; ++x)
            {
                uint32_t index = x + nx * (y + ny * z);
                if (((present >> (index & 31)) & 1) == 0)
                    continue;
                roomAt[index] = int32_t(world.m_Rooms.size());
                world.m_Rooms.push_back(OcclusionBox{{size[0] * x, size[1] * y, size[2] * z},
                                                     {size[0] * (x + 1), size[1] * (y + 1), size[2] * (z + 1)}});
            }
    // Doorways on the faces between neighbours and on the outer faces.
    const uint32_t doors = in.Byte() % 24;
    for (uint32_t d = 0; d < doors; ++d)
    {
        uint32_t room = in.Byte() % uint32_t(world.m_Rooms.size());
        uint32_t axis = in.Byte() % 3, options = in.Byte();
        const OcclusionBox& box = world.m_Rooms[room];
        uint32_t cell[3];
        for (int a = 0; a < 3; ++a)
            cell[a] = uint32_t(box.m_Min[a] / size[a] + 0.5f);
        OcclusionWorld::Doorway door;
        door.m_RoomA = int32_t(room);
        bool upper = (options & 1) != 0;
        uint32_t next[3] = {cell[0], cell[1], cell[2]};
        if (upper ? next[axis] + 1 < n[axis] : next[axis] > 0)
        {
            next[axis] = upper ? next[axis] + 1 : next[axis] - 1;
            door.m_RoomB = roomAt[next[0] + nx * (next[1] + ny * next[2])];
            if (door.m_RoomB < 0)
                continue;
        }
        else
            door.m_RoomB = -1;
        door.m_Box = box;
        float face = upper ? box.m_Max[axis] : box.m_Min[axis];
        door.m_Box.m_Min[axis] = door.m_Box.m_Max[axis] = face;
        for (uint32_t a = 0; a < 3; ++a)
            if (a != axis)
            {
                door.m_Box.m_Min[a] += 1.0f;
                door.m_Box.m_Max[a] -= 1.0f;
            }
        door.m_Dynamic = (options & 2) != 0;
        door.m_UserId = int32_t(options >> 2);
        door.m_NoRayWalk = (options & 4) != 0;
        world.m_Doorways.push_back(door);
    }
    // Objects anywhere in the bounds.
    const uint32_t objects = in.Byte() % 40;
    for (uint32_t o = 0; o < objects; ++o)
    {
        OcclusionWorld::Object object;
        for (int a = 0; a < 3; ++a)
        {
            float extent = world.m_Bounds.m_Max[a];
            object.m_Box.m_Min[a] = extent * float(in.Byte()) / 256.0f;
            object.m_Box.m_Max[a] = object.m_Box.m_Min[a] + extent * float(in.Byte()) / 1024.0f;
        }
        object.m_UserId = int32_t(o);
        object.m_NearLimit = 1.0f;
        object.m_FarLimit = float(in.Byte()) * 16.0f;
        world.m_Objects.push_back(object);
    }
    // Tile splits: the root, then its children, at grid lines.
    const uint32_t splits = in.Byte() % 4;
    for (uint32_t s = 0; s < splits; ++s)
    {
        uint32_t axis = in.Byte() % 3;
        if (n[axis] < 2)
            continue;
        uint32_t line = 1 + in.Byte() % (n[axis] - 1);
        if (world.m_TileSplits.empty())
        {
            world.m_TileSplits = {{int32_t(axis), size[axis] * line, 1, 2}, {}, {}};
            continue;
        }
        // Split a leaf of the current split tree whose box holds the line.
        int32_t leaf = int32_t(world.m_TileSplits.size()) - 1;
        OcclusionTileSplit& node = world.m_TileSplits[size_t(leaf)];
        node = {int32_t(axis), size[axis] * line, int32_t(world.m_TileSplits.size()),
                int32_t(world.m_TileSplits.size()) + 1};
        world.m_TileSplits.push_back({});
        world.m_TileSplits.push_back({});
    }
    return world;
}

void SwapWords(std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
}

void Edit(std::vector<uint8_t>& bytes, Input& in, bool bigEndian)
{
    if (bytes.size() < 4)
        return;
    size_t words = bytes.size() / 4;
    size_t index = (in.Byte() | in.Byte() << 8) % words;
    uint32_t op = in.Byte();
    uint32_t operand = in.Word();
    uint32_t value;
    memcpy(&value, &bytes[4 * index], 4);
    if (bigEndian)
        value = __builtin_bswap32(value);
    switch (op % 6)
    {
    case 0: value = operand; break;
    case 1: value ^= 1u << (operand & 31); break;
    case 2: value += operand % 33 - 16; break;
    case 3: value = (value & ~0xFFFFu) | (operand & 0xFFFF); break; // a count or a 16-bit field
    case 4: value = 0; break;
    default: bytes.resize(bytes.size() - 4 * (operand % words)); return; // cut the block short
    }
    if (bigEndian)
        value = __builtin_bswap32(value);
    memcpy(&bytes[4 * index], &value, 4);
}

void ReadAccepted(const OcclusionData* block)
{
    DecodedOcclusionData decoded;
    FUZZ_CHECK(DecodeOcclusionData(block, decoded));
    static std::unique_ptr<uint8_t[]> s_Query(new uint8_t[kOcclusionQueryBytes]);
    void* query = ConstructOcclusionQuery(s_Query.get(), block);
    FUZZ_CHECK(GetOcclusionQuery(query)->HasData());
    for (uint32_t node = 0; node < block->m_NodeCount; ++node)
    {
        uint64_t path;
        TilePath(*GetOcclusionQuery(query), node, path);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Input in{data, size, 1};
    const uint32_t mode = data[0];
    std::vector<uint8_t> bytes;
    bool edited = false;
    if ((mode & 1) == 0)
        bytes.assign(data + 1, data + size);
    else
    {
        OcclusionWorld world = WorldFrom(in);
        bool bigEndian = (mode & 2) != 0;
        std::string error;
        if (!BuildOcclusionData(world, bigEndian ? kOcclusionBigEndian : kOcclusionLittleEndian, bytes, &error))
            return 0;
        for (int edits = 0; !in.AtEnd() && edits < 16; ++edits)
        {
            Edit(bytes, in, bigEndian);
            edited = true;
        }
    }
    OcclusionData* block = LoadOcclusionDataFromMemory(bytes.data(), bytes.size(), nullptr);
    if (block == nullptr)
    {
        FUZZ_CHECK(edited || (mode & 1) == 0);
        return 0;
    }
    if (CheckOcclusionData(block) == kOcclusionDataOk)
    {
        OcclusionDataFault fault = ValidateOcclusionData(block);
        FUZZ_CHECK(fault == kOcclusionFaultNone || edited || (mode & 1) == 0);
        FUZZ_CHECK(GetOcclusionDataFaultName(fault) != nullptr);
        if (fault == kOcclusionFaultNone)
            ReadAccepted(block);
    }
    FreeOcclusionData(block, nullptr);
    return 0;
}
