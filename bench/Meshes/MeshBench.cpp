// Mesh decompression and triangle strips against their peers.
//
// DecompressMesh: a 60,025-vertex grid (positions, normals, colours, uv0;
// 119,072 triangles) compressed at level 2, decompressed into a mesh; bytes
// are the decompressed vertex data and indices. Peers: meshoptimizer's
// vertex decoder on the same vertices (36-byte interleaved records) and a
// plain loop that unpacks the same packed vectors into an interleaved block
// with no checks, no layout and no mesh.
//
// BuildTriangleStrips: a 250 x 200 quad grid (100,000 triangles) against
// meshopt_stripify (degenerate joins, no restart index).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <meshoptimizer.h>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCompression.h"
#include "Runtime/Meshes/TriangleStrips.h"

namespace
{
// Adds the mesh class to the owners that the base startup registers. The base call comes first,
// and NewMesh relies on this registration when it asks for ClassID::Mesh.
struct MeshStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterMeshClass();
    }
};

// Later calls return at once. The order matters: the main thread is recorded and memory set up
// before the classes register. The flag is a plain bool set before the work, so this is for one
// thread only.
void StartEngineOnce()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    RecordMainThreadID();
    InitializeMemory();
    MeshStartup startup;
    RunClassStartup(startup);
}

// Needs StartEngineOnce to have run. The caller owns the mesh and ends it with
// Object::DestroyByInstanceID.
Mesh* NewMesh()
{
    return static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
}

// A grid of quads in the xy plane, two triangles each.
std::vector<uint32_t> GridTriangles(uint32_t columns, uint32_t rows)
{
    std::vector<uint32_t> triangles;
    triangles.reserve(size_t(columns) * rows * 6);
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < columns; ++x)
        {
            // A row holds columns + 1 vertices, so c lies directly above a. With 244 columns, the
            // quad at x = 0, y = 1 has a = 245, b = 246, c = 490, d = 491 and gives (245, 490,
            // 246) and (246, 490, 491): the two share the edge b-c and wind the same way.
            const uint32_t a = y * (columns + 1) + x, b = a + 1, c = a + columns + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    return triangles;
}

// Keep this at 255 or less: indices are counted as two bytes in outputBytes and narrowed to
// uint16_t in the plain loop, so the grid may have at most 65,536 vertices.
const uint32_t kGridSide = 244; // 245 x 245 = 60,025 vertices

// The interleaved vertex the peers decode into: position, normal, colour, uv.
struct Vertex
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv[2];
};
// 12 + 12 + 4 + 8 bytes. The plain loop also depends on this, as it addresses the fields by float
// slot: normal at 3, colour at 6, uv at 7.
static_assert(sizeof(Vertex) == 36, "the mesh's default layout of these channels");

std::vector<Vertex> GridVertices()
{
    std::vector<Vertex> vertices;
    for (uint32_t y = 0; y <= kGridSide; ++y)
        for (uint32_t x = 0; x <= kGridSide; ++x)
        {
            Vertex v;
            // Both loops include kGridSide, so u and w reach exactly 1 at the far edges.
            const float u = float(x) / kGridSide, w = float(y) / kGridSide;
            v.position[0] = u * 10.0f;
            v.position[1] = w * 10.0f;
            v.position[2] = std::sin(u * 6.0f) * std::cos(w * 5.0f);
            const float nx = -std::cos(u * 6.0f) * 0.3f, ny = std::sin(w * 5.0f) * 0.3f;
            // The z part is 1 before scaling, so the length is never below 1 and the division is
            // always valid. The normal's z therefore stays positive over the whole grid.
            const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
            v.normal[0] = nx / length;
            v.normal[1] = ny / length;
            v.normal[2] = 1.0f / length;
            v.color[0] = uint8_t(x);
            v.color[1] = uint8_t(y);
            v.color[2] = 128;
            v.color[3] = 255;
            v.uv[0] = u;
            v.uv[1] = w;
            vertices.push_back(v);
        }
    return vertices;
}

// The input shared by the decoding benchmarks: the source vertices for meshoptimizer, the
// compressed mesh for the engine and the plain loop, and the byte count those two report.
struct CompressedGrid
{
    CompressedGrid()
    {
        StartEngineOnce();
        vertices = GridVertices();
        const size_t count = vertices.size();
        // The mesh setters take one array per channel, so the interleaved records are split first.
        std::vector<Vector3f> positions(count), normals(count);
        std::vector<Vector2f> uvs(count);
        std::vector<ColorRGBA32> colors(count);
        for (size_t i = 0; i < count; ++i)
        {
            const Vertex& v = vertices[i];
            positions[i] = Vector3f(v.position[0], v.position[1], v.position[2]);
            normals[i] = Vector3f(v.normal[0], v.normal[1], v.normal[2]);
            uvs[i] = Vector2f(v.uv[0], v.uv[1]);
            colors[i] = ColorRGBA32(v.color[0], v.color[1], v.color[2], v.color[3]);
        }
        Mesh* mesh = NewMesh();
        mesh->SetVertices(positions.data(), count);
        mesh->SetNormals(normals.data(), count);
        mesh->SetUv(0, uvs.data(), count);
        mesh->SetColors32(colors.data(), count);
        const std::vector<uint32_t> triangles = GridTriangles(kGridSide, kGridSide);
        mesh->SetIndices32(triangles.data(), unsigned(triangles.size()), 0, kTopologyTriangles);
        CompressMesh(compressed, *mesh, 2);
        // The indices add 357,216 * 2 = 714,432 bytes to the vertex data. The mesh must still be
        // alive here, as its own vertex data supplies the size.
        outputBytes = int64_t(mesh->GetVertexData().GetDataSize()) + int64_t(triangles.size()) * 2;
        Object::DestroyByInstanceID(mesh->GetInstanceID());
    }
    std::vector<Vertex> vertices;
    CompressedMesh compressed;
    int64_t outputBytes = 0;
};

// Built on the first call, not at program load. Callers fetch it before their timed loop, which
// keeps engine startup and compression out of the figures.
CompressedGrid& Grid()
{
    static CompressedGrid s_Grid;
    return s_Grid;
}

// Every iteration decompresses into the same mesh, so creating and destroying the object is not
// timed.
void BM_DecompressMesh(benchmark::State& state)
{
    CompressedGrid& grid = Grid();
    Mesh* mesh = NewMesh();
    for (auto _ : state)
    {
        DecompressMesh(grid.compressed, *mesh);
        benchmark::DoNotOptimize(mesh->GetVertexData().GetDataPtr());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * grid.outputBytes);
    Object::DestroyByInstanceID(mesh->GetInstanceID());
}
BENCHMARK(BM_DecompressMesh)->Unit(benchmark::kMicrosecond);

void BM_MeshoptDecodeVertexBuffer(benchmark::State& state)
{
    CompressedGrid& grid = Grid();
    const size_t count = grid.vertices.size();
    // The buffer starts at the worst-case size and is then cut to the length the encoder returns,
    // since the decoder is given encoded.size() as the length of the stream.
    std::vector<unsigned char> encoded(meshopt_encodeVertexBufferBound(count, sizeof(Vertex)));
    encoded.resize(meshopt_encodeVertexBuffer(encoded.data(), encoded.size(), grid.vertices.data(), count,
                                              sizeof(Vertex)));
    std::vector<Vertex> decoded(count);
    for (auto _ : state)
    {
        meshopt_decodeVertexBuffer(decoded.data(), count, sizeof(Vertex), encoded.data(), encoded.size());
        benchmark::DoNotOptimize(decoded.data());
    }
    // Vertex bytes only, 60,025 * 36 = 2,160,900: this decoder handles no indices, unlike the
    // other two benchmarks.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count * sizeof(Vertex)));
    state.counters["encoded_bytes"] = double(encoded.size());
}
BENCHMARK(BM_MeshoptDecodeVertexBuffer)->Unit(benchmark::kMicrosecond);

// The plain loop: every item read from its bit position, dequantised and
// stored; normals get their z back; colours and indices copied.
inline uint32_t ReadBits(const uint8_t* data, uint64_t position, int bits)
{
    uint64_t window = 0;
    // Loads the eight bytes that hold the item, at any alignment, so the data must extend eight
    // bytes from the item's first byte. For position 21 and 10 bits it loads from byte 2, shifts
    // right by 5 and masks with 1023. The 64-bit window leaves room for a 32-bit item after a
    // shift of up to 7; the order assumes a little-endian processor.
    std::memcpy(&window, data + (position >> 3), 8);
    return uint32_t((window >> (position & 7)) & ((uint64_t(1) << bits) - 1));
}

void UnpackFloatsPlain(const PackedFloatVector& vector, float* out, size_t itemsPerVertex, size_t strideFloats,
                       size_t vertexCount)
{
    // The largest code maps to m_Start + m_Range: with 10 bits the divisor is 1023. m_BitSize must
    // be at least 1, or the divisor is zero.
    const float scale = vector.m_Range / float((uint64_t(1) << vector.m_BitSize) - 1);
    // Runs on across vertices without rounding up to a byte, as items are packed back to back.
    uint64_t position = 0;
    for (size_t v = 0; v < vertexCount; ++v)
        for (size_t i = 0; i < itemsPerVertex; ++i, position += vector.m_BitSize)
            out[v * strideFloats + i] = vector.m_Start + float(ReadBits(vector.m_Data.data(), position, vector.m_BitSize)) * scale;
}

void BM_PlainUnpackingLoop(benchmark::State& state)
{
    CompressedGrid& grid = Grid();
    const CompressedMesh& c = grid.compressed;
    // Positions are stored as three items per vertex.
    const size_t count = c.m_Vertices.m_NumItems / 3;
    // Padded so that the 8-byte windows never read past the data.
    auto pad = [](const dynamic_array<UInt8>& data)
    {
        std::vector<uint8_t> out(data.begin(), data.end());
        out.resize(out.size() + 8, 0);
        return out;
    };
    const std::vector<uint8_t> signs = pad(c.m_NormalSigns.m_Data), colors = pad(c.m_Colors.m_Data),
                               triangles = pad(c.m_Triangles.m_Data);
    PackedFloatVector positions, normals, uvs;
    // Copies just the fields UnpackFloatsPlain reads. The padded m_Data is longer than m_NumItems
    // calls for, so its size must not be used to count items.
    auto copy = [&](const PackedFloatVector& from, PackedFloatVector& to)
    {
        to.m_NumItems = from.m_NumItems;
        to.m_Range = from.m_Range;
        to.m_Start = from.m_Start;
        to.m_BitSize = from.m_BitSize;
        const std::vector<uint8_t> bytes = pad(from.m_Data);
        to.m_Data.assign(bytes.data(), bytes.data() + bytes.size());
    };
    copy(c.m_Vertices, positions);
    copy(c.m_Normals, normals);
    copy(c.m_UV, uvs);
    std::vector<Vertex> out(count);
    std::vector<uint16_t> indices(c.m_Triangles.m_NumItems);
    float* floats = reinterpret_cast<float*>(out.data());
    const size_t stride = sizeof(Vertex) / 4;
    for (auto _ : state)
    {
        // Writes x, y, z at slots 0 to 2, the normal's x and y at 3 and 4, and uv at 7 and 8.
        // Slots 5 and 6, the normal's z and the colour, are filled by the next loop, which needs
        // the normals unpacked first.
        UnpackFloatsPlain(positions, floats, 3, stride, count);
        UnpackFloatsPlain(normals, floats + 3, 2, stride, count);
        UnpackFloatsPlain(uvs, floats + 7, 2, stride, count);
        for (size_t v = 0; v < count; ++v)
        {
            Vertex& vertex = out[v];
            const float x = vertex.normal[0], y = vertex.normal[1];
            const float zz = 1.0f - x * x - y * y;
            // Quantised x and y can give a sum of squares slightly above 1; z is then 0 instead of
            // the NaN a negative square root would yield.
            const float z = zz >= 0.0f ? std::sqrt(zz) : 0.0f;
            // A nonzero sign item means z is positive.
            vertex.normal[2] = ReadBits(signs.data(), v * c.m_NormalSigns.m_BitSize, c.m_NormalSigns.m_BitSize) ? z : -z;
            const uint32_t word = ReadBits(colors.data(), uint64_t(v) * 32, 32);
            std::memcpy(vertex.color, &word, 4);
        }
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = uint16_t(ReadBits(triangles.data(), uint64_t(i) * c.m_Triangles.m_BitSize, c.m_Triangles.m_BitSize));
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(indices.data());
    }
    // The same byte count as BM_DecompressMesh, so the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * grid.outputBytes);
}
BENCHMARK(BM_PlainUnpackingLoop)->Unit(benchmark::kMicrosecond);

const uint32_t kStripColumns = 250, kStripRows = 200; // 100,000 triangles

void BM_BuildTriangleStrips(benchmark::State& state)
{
    const std::vector<uint32_t> triangles = GridTriangles(kStripColumns, kStripRows);
    dynamic_array<uint32_t> strip;
    for (auto _ : state)
    {
        BuildTriangleStrips(triangles.data(), triangles.size(), strip);
        benchmark::DoNotOptimize(strip.data());
    }
    // Counts input triangles, not strip indices, so the rate does not depend on how long a strip
    // comes out; strip_length shows that separately.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(triangles.size() / 3));
    state.counters["strip_length"] = double(strip.size());
}
BENCHMARK(BM_BuildTriangleStrips)->Unit(benchmark::kMillisecond);

void BM_MeshoptStripify(benchmark::State& state)
{
    const std::vector<uint32_t> triangles = GridTriangles(kStripColumns, kStripRows);
    const size_t vertexCount = size_t(kStripColumns + 1) * (kStripRows + 1);
    // Sized once for the worst case, outside the timing. The vector keeps that size, so the
    // strip's real length is the value meshopt_stripify returns.
    std::vector<uint32_t> strip(meshopt_stripifyBound(triangles.size()));
    size_t length = 0;
    for (auto _ : state)
    {
        length = meshopt_stripify(strip.data(), triangles.data(), triangles.size(), vertexCount, 0);
        benchmark::DoNotOptimize(strip.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(triangles.size() / 3));
    state.counters["strip_length"] = double(length);
}
BENCHMARK(BM_MeshoptStripify)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
