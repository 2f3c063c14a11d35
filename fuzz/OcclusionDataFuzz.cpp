// Occlusion-data blocks from arbitrary bytes: loaded in either byte order,
// checked, validated, and when the validator accepts them read throughout
// (every table through the runtime's readers, every tile path through a
// query) and queried: a visibility query from cameras the input places
// (portal traversal, and ray casting with bit 2 of byte 0 for inputs whose
// last byte is 0x5A), box tests against its depth, light spheres and a
// shadow-caster preparation (after the first or the second camera's query,
// by bit 3 of byte 0). A ray-cast query casts 128 x 128 rays, a hundred
// times a portal query's work, and the shadow preparation rasterises the
// whole view: run for every input they held the target far below a
// thousand runs a second. The
// validator must never let through a block that a reader or a query then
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

#include <cmath>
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
#include "Runtime/Camera/Visibility/VisibilityQuery.h"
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

// A camera's world-to-clip rows looking from eye along forward (a unit
// vector): 70 degrees, near 0.1, far 1000, clip z in [0, w].
void CameraRows(const float eye[3], const float forward[3], float rows[16])
{
    float up[3] = {0.0f, 1.0f, 0.0f};
    if (forward[1] > 0.99f || forward[1] < -0.99f)
    {
        up[1] = 0.0f;
        up[2] = 1.0f;
    }
    float right[3] = {up[1] * forward[2] - up[2] * forward[1], up[2] * forward[0] - up[0] * forward[2],
                      up[0] * forward[1] - up[1] * forward[0]};
    float length = std::sqrt(right[0] * right[0] + right[1] * right[1] + right[2] * right[2]);
    for (float& v : right)
        v /= length;
    float trueUp[3] = {forward[1] * right[2] - forward[2] * right[1], forward[2] * right[0] - forward[0] * right[2],
                       forward[0] * right[1] - forward[1] * right[0]};
    const float t = 1.4281480f, n = 0.1f, f = 1000.0f;
    const float* axes[4] = {right, trueUp, forward, forward};
    const float scale[4] = {t, t, f / (f - n), 1.0f};
    for (int r = 0; r < 4; ++r)
    {
        float d = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            rows[4 * r + i] = scale[r] * axes[r][i];
            d += rows[4 * r + i] * eye[i];
        }
        rows[4 * r + 3] = -d + (r == 2 ? -f * n / (f - n) : 0.0f);
    }
}

void QueryAccepted(const OcclusionData* block, void* query, const uint8_t* data, size_t size)
{
    auto byte = [&](size_t i) { return size != 0 ? float(data[i % size]) / 255.0f : 0.5f; };
    static std::unique_ptr<uint8_t[]> s_Depth(new uint8_t[kOcclusionDepthBufferBytes]);
    static std::unique_ptr<uint8_t[]> s_Shadow(new uint8_t[kShadowCullBufferBytes]);
    alignas(16) uint8_t cameraBytes[kOcclusionCameraBytes];
    alignas(8) uint8_t objectBytes[kVisIndexListBytes], cellBytes[kVisIndexListBytes], sphereBytes[kVisIndexListBytes];
    alignas(8) uint8_t resultBytes[kVisibilityResultBytes];
    std::vector<int32_t> objects(block->m_ObjectCount + 1), cells(block->m_CellCount + 1), spheres(8);
    std::vector<uint32_t> portalWords(GetPortalStateBytes(block) / 4 + 1, 0);
    PortalStateView portals;
    portals.Init(portalWords.data(), GetPortalStateBytes(block), true);
    for (uint32_t p = 0; p < block->m_DynamicPortalCount; p += 3)
        portals.SetPortalOpen(p, false);
    SetQueryPortalStates(query, &portals);
    void* objectList = ConstructVisIndexList(objectBytes, objects.data(), int32_t(objects.size()), 0);
    void* cellList = ConstructVisIndexList(cellBytes, cells.data(), int32_t(cells.size()), 0);
    void* sphereList = ConstructVisIndexList(sphereBytes, spheres.data(), int32_t(spheres.size()), 0);
    void* depth = ConstructOcclusionDepthBuffer(s_Depth.get());
    void* result = ConstructVisibilityResult(resultBytes, objectList, depth);
    SetVisibleCells(result, cellList);
    void* camera = ConstructOcclusionCamera(cameraBytes);
    const float* lo = block->m_Tree.m_BoundsMin;
    const float* hi = block->m_Tree.m_BoundsMax;
    for (int shot = 0; shot < 2; ++shot)
    {
        size_t k = size_t(shot) * 7;
        float eye[3], forward[3];
        for (int i = 0; i < 3; ++i)
        {
            eye[i] = lo[i] + (hi[i] - lo[i]) * byte(k + size_t(i));
            forward[i] = byte(k + 3 + size_t(i)) - 0.5f;
        }
        float length = std::sqrt(forward[0] * forward[0] + forward[1] * forward[1] + forward[2] * forward[2]);
        if (!(length > 1e-3f))
            forward[0] = length = 1.0f;
        for (float& v : forward)
            v /= length;
        float rows[16];
        CameraRows(eye, forward, rows);
        SetCameraMatrix(camera, rows, eye, 0, 1);
        const bool rayCast = shot == 1 && size > 1 && (data[0] & 4) != 0 && data[size - 1] == 0x5A;
        int32_t flags = kQueryFlagNearPlaneStart | (rayCast ? kQueryFlagRayCast : 0);
        float margin = byte(k + 6) > 0.8f ? 0.25f : 0.0f;
        int32_t splitCount = shot == 0 ? 1 : 1 + int32_t(byte(k + 6) * 63.0f);
        int32_t code = QueryVisibility(query, flags, result, camera, margin, -1.0f, nullptr, 0, splitCount);
        FUZZ_CHECK(code == kQueryOk || code == kQueryOutOfMemory || code == kQueryNoStartCell ||
                   code == kQueryTileDataMissing || code == kQueryInvalidArguments);
        FUZZ_CHECK(GetIndexCount(objectList) <= int32_t(block->m_ObjectCount));
        const float boxLo[3] = {eye[0] + forward[0], eye[1] + forward[1], eye[2] + forward[2]};
        TestBoundsVisibility(depth, boxLo[0], boxLo[1], boxLo[2], boxLo[0] + 1, boxLo[1] + 1, boxLo[2] + 1, 1);
        const VisibilitySphere lights[2] = {{{eye[0], eye[1], eye[2]}, 2.0f},
                                            {{boxLo[0], boxLo[1], boxLo[2]}, 50.0f * byte(k + 2)}};
        QuerySphereVisibility(query, sphereList, 0, lights, 2, cellList, nullptr);
        const float light[3] = {forward[1], -1.0f, forward[0]};
        const float maximum = 30.0f;
        if (shot == ((size != 0 && (data[0] & 8) != 0) ? 1 : 0))
            PrepareShadowCullBuffer(s_Shadow.get(), block, result, light, nullptr, 0, nullptr,
                                    shot == 0 ? nullptr : &maximum);
    }
}

void ReadAccepted(const OcclusionData* block, const uint8_t* data, size_t size)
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
    QueryAccepted(block, query, data, size);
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
            ReadAccepted(block, data, size);
    }
    FreeOcclusionData(block, nullptr);
    return 0;
}
