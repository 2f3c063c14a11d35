/*
 * Holds a terrain's elevation samples and keeps the data derived from them in step. A sample edit
 * goes through SetHeights: it stores quantized samples, patches the physics height field and
 * rebuilds its colliders if that field exists, refreshes the patch tables, and last notifies the
 * owner. Reads go through clamped indices, so interpolation and normal filters may step past the
 * edge. After loading, RepairAfterRead must have made sizes and tables agree before AwakeFromLoad
 * builds the height field.
 */
#include "Runtime/Terrain/Heightmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "PlatformLayers/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/PhysicsInterface.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
// Doubles as the mark of a patch whose error is still owed: UpdatePatchErrors stores it when the
// work is deferred and RecomputeInvalidPatches searches for it.
const float kInfinity = std::numeric_limits<float>::infinity();

int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// A normalized coordinate as the grid reads it: the sample index is clamped
// anyway, so the coordinate is clamped first (and a coordinate that is not a
// number reads the first sample) before it becomes an integer.
float ClampUnit(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}
} // namespace

Heightmap::Heightmap(TerrainData* owner) : m_Owner(owner) {}

Heightmap::~Heightmap()
{
    ReleasePhysicsHeightField();
    m_Colliders.clear();
}

// One function serves reading and writing, so the order of the calls is the stored layout. The
// grid side is odd, so the 16-bit samples end two bytes past a multiple of four (33 x 33 x 2 =
// 2178), hence the alignment before the float tables.
template <class TransferFunction>
void Heightmap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Heights, "m_Heights");
    transfer.Align();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_DefaultPhysicMaterial, "m_DefaultPhysicMaterial");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Levels, "m_Levels");
    transfer.Transfer(m_Scale, "m_Scale");
    // The repair compares sizes with array lengths, so it can only run once the last field has
    // been read.
    if (transfer.IsReading())
        RepairAfterRead();
}

KAVIO_INSTANTIATE_TRANSFER(Heightmap)

// Stored arrays that disagree with the stored sizes would send every read
// past their ends: sizes outside the grid rule read as the empty terrain a
// new asset has, and tables of the wrong length are rebuilt from the heights.
void Heightmap::RepairAfterRead()
{
    // The level range is tested first, which keeps a wild stored value out of the shift. Level 1
    // demands a side of 33, level 10 a side of 16385.
    const bool sizeValid = m_Levels >= 1 && m_Levels <= kMaxHeightmapLevels && m_Width == m_Height &&
                           m_Width == 16 * (1 << m_Levels) + 1;
    if (!sizeValid || m_Heights.size() != size_t(m_Width) * size_t(m_Height))
    {
        const Vector3f scale = m_Scale;
        m_Width = m_Height = m_Levels = 0;
        // Size 0 adjusts to the smallest grid, 33 x 33 samples with one level, all at height 0.
        ResetToResolution(0);
        m_Scale = scale;
        return;
    }
    const size_t patches = size_t(GetPatchCount());
    // The min/max table holds two floats per patch, lowest then highest. Both tables get their
    // full length before the update, which skips patches lying past a table's end.
    if (m_PrecomputedError.size() != patches || m_MinMaxPatchHeights.size() != 2 * patches)
    {
        m_PrecomputedError.assign(patches, 0.0f);
        m_MinMaxPatchHeights.assign(2 * patches, 0.0f);
        UpdatePatchErrors(0, 0, m_Width, m_Height, false);
    }
}

// ---- queries -----------------------------------------------------------------

Vector3f Heightmap::GetSize() const
{
    // A side of n samples has n - 1 steps: 33 samples spaced 2 apart span 64. The vertical scale
    // is already the full height, not a step.
    return Vector3f(float(m_Width - 1) * m_Scale.x, m_Scale.y, float(m_Height - 1) * m_Scale.z);
}

// Samples are stored with z fastest, at x * m_Height + z. An index outside the grid reads the
// nearest border sample, and an empty grid reads 0.
int Heightmap::ClampedSample(int x, int z) const
{
    if (m_Heights.empty())
        return 0;
    x = ClampInt(x, 0, m_Width - 1);
    z = ClampInt(z, 0, m_Height - 1);
    return m_Heights[size_t(x) * size_t(m_Height) + size_t(z)];
}

int Heightmap::GetRawHeight(int x, int z) const
{
    return ClampedSample(x, z);
}

// Sample 16383 is half of the maximum, so with a vertical scale of 600 it stands for 300.
float Heightmap::GetHeight(int x, int z) const
{
    return float(ClampedSample(x, z)) * m_Scale.y / kHeightmapMaxSample;
}

// Follows the two triangles of a cell, split along the diagonal from (ix, iz) to (ix + 1, iz + 1),
// and not a bilinear surface. With h00 = 0, h10 = 4, h11 = 8, tx = 0.5 and tz = 0.25 the first
// branch gives 0 + 0.5 * 4 + 0.25 * 4 = 3. At coordinate 1 the cell starts on the last sample; the
// reads beyond it clamp and their weight is 0.
float Heightmap::GetInterpolatedHeight(float x, float z) const
{
    const float fx = ClampUnit(x) * float(m_Width - 1);
    const float fz = ClampUnit(z) * float(m_Height - 1);
    const int ix = int(fx);
    const int iz = int(fz);
    const float tx = fx - float(ix);
    const float tz = fz - float(iz);
    const float h00 = GetHeight(ix, iz);
    const float h11 = GetHeight(ix + 1, iz + 1);
    if (tz < tx)
    {
        const float h10 = GetHeight(ix + 1, iz);
        return h00 + tx * (h10 - h00) + tz * (h11 - h10);
    }
    const float h01 = GetHeight(ix, iz + 1);
    return h00 + tz * (h01 - h00) + tx * (h11 - h01);
}

// Writes normalized heights, not world heights, with x fastest, which is the transpose of the
// stored order. The caller provides width * height floats; an empty grid leaves them untouched.
void Heightmap::GetHeights(int xBase, int zBase, int width, int height, float* out) const
{
    if (m_Heights.empty())
        return;
    const long last = long(m_Heights.size()) - 1;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            long index = long(xBase + i) * m_Height + (zBase + j);
            index = std::clamp(index, 0L, last);
            out[j * width + i] = float(m_Heights[size_t(index)]) / kHeightmapMaxSample;
        }
}

namespace
{
// The 1-2-1 weights add up to 4 on each side and the sides lie two samples apart, so the sums are
// 8 times the slope per step; the y component of 8 balances that. A rise of 1 per sample along x
// with a step of 1 gives (-8, 8, 0), a 45 degree slope. The height source is a parameter so that
// one filter serves both the lone grid and the grid with neighbours.
template <class HeightAt>
Vector3f SobelNormal(int x, int z, const Vector3f& scale, HeightAt h)
{
    const float sx = h(x + 1, z - 1) + 2.0f * h(x + 1, z) + h(x + 1, z + 1) - h(x - 1, z - 1) - 2.0f * h(x - 1, z) -
                     h(x - 1, z + 1);
    const float sz = h(x - 1, z + 1) + 2.0f * h(x, z + 1) + h(x + 1, z + 1) - h(x - 1, z - 1) - 2.0f * h(x, z - 1) -
                     h(x + 1, z - 1);
    return Normalize(Vector3f(-sx / scale.x, 8.0f, -sz / scale.z));
}

Vector3f LerpVector(const Vector3f& a, const Vector3f& b, float t)
{
    return a + (b - a) * t;
}
} // namespace

// On the border the outer reads repeat the edge sample; ComputeNormalRespectingNeighbors continues
// into the adjoining terrain instead.
Vector3f Heightmap::CalculateNormalSobel(int x, int z) const
{
    return SobelNormal(x, z, m_Scale, [this](int a, int b) { return GetHeight(a, b); });
}

// Blends the normals of the cell's four corners bilinearly. A blend of unit vectors is shorter
// than one, so the result is normalized again.
Vector3f Heightmap::GetInterpolatedNormal(float x, float z) const
{
    const float fx = ClampUnit(x) * float(m_Width - 1);
    const float fz = ClampUnit(z) * float(m_Height - 1);
    const int ix = int(fx);
    const int iz = int(fz);
    const float tx = fx - float(ix);
    const float tz = fz - float(iz);
    const Vector3f a = LerpVector(CalculateNormalSobel(ix, iz), CalculateNormalSobel(ix + 1, iz), tx);
    const Vector3f b = LerpVector(CalculateNormalSobel(ix, iz + 1), CalculateNormalSobel(ix + 1, iz + 1), tx);
    return Normalize(LerpVector(a, b, tz));
}

float Heightmap::GetSteepness(float x, float z) const
{
    // Rounding can leave a unit vector's y slightly above 1, where acos would return not-a-number.
    // Flat ground gives 0 degrees.
    const float y = std::clamp(GetInterpolatedNormal(x, z).y, -1.0f, 1.0f);
    return std::acos(y) * 180.0f / 3.14159265358979f;
}

// Takes size / 17, rounds it up to a power of two and builds the side from that. 100 gives 5, then
// 8, so 3 levels and a side of 129. Sizes below 51 end at 33 because at least one level is kept,
// and a side that already fits the rule, such as 513, comes back unchanged.
int Heightmap::GetAdjustedSize(int size)
{
    const int n = size / 17;
    int p = 1;
    while (p < n)
        p <<= 1;
    int levels = 0;
    while ((1 << levels) < p)
        ++levels;
    levels = std::max(1, levels);
    return 16 * (1 << levels) + 1;
}

// Skips the finer levels, each holding 4 to the power (m_Levels - l) patches, then counts within
// the level. With 2 levels there are 16 + 4 + 1 patches: patch (1, 1) of level 1 is 16 + 2 + 1 =
// 19 and the root is 20. Coordinates are not checked, so x and z must lie within the level.
int Heightmap::GetPatchIndex(int x, int z, int level) const
{
    int index = 0;
    for (int l = 0; l < level; ++l)
        index += 1 << (2 * (m_Levels - l));
    return index + z * (1 << (m_Levels - level)) + x;
}

// An index outside the table reads as error 0. A patch whose update was deferred reads as infinity
// until RecomputeInvalidPatches has run.
float Heightmap::GetPatchError(int x, int z, int level) const
{
    const int index = GetPatchIndex(x, z, level);
    return index >= 0 && size_t(index) < m_PrecomputedError.size() ? m_PrecomputedError[size_t(index)] : 0.0f;
}

// The box is relative to the terrain's own corner. A level 1 patch spans 32 steps, so x = 1 starts
// at sample 32. The stored heights are normalized and get the vertical scale here; without a table
// entry the box is flat at height 0.
AABB Heightmap::GetPatchBounds(int x, int z, int level) const
{
    const float span = float(16 * (1 << level));
    const int index = GetPatchIndex(x, z, level);
    float lo = 0.0f, hi = 0.0f;
    if (index >= 0 && size_t(2 * index + 1) < m_MinMaxPatchHeights.size())
    {
        lo = m_MinMaxPatchHeights[size_t(2 * index)];
        hi = m_MinMaxPatchHeights[size_t(2 * index + 1)];
    }
    const Vector3f min(span * float(x) * m_Scale.x, lo * m_Scale.y, span * float(z) * m_Scale.z);
    const Vector3f max(span * float(x + 1) * m_Scale.x, hi * m_Scale.y, span * float(z + 1) * m_Scale.z);
    AABB box;
    box.SetFromMinMax(min, max);
    return box;
}

// Resolves x first and then z from whichever terrain x led to, so a corner sample can pass through
// two neighbours. Adjoining terrains share their border samples: with a side of 33, x = -1 is
// sample 31 on the left and x = 33 is sample 1 on the right. Without a neighbour, or with a null
// renderer, the index stays outside and the last read clamps it.
float Heightmap::GetHeightRespectingNeighbors(int x, int z, const TerrainRenderer* renderer) const
{
    const Heightmap* map = this;
    const TerrainRenderer* current = renderer;
    auto follow = [&](int side) -> bool
    {
        const TerrainRenderer* next = current ? current->GetNeighbor(side) : nullptr;
        TerrainData* data = next ? next->GetTerrainData() : nullptr;
        if (!data)
            return false;
        current = next;
        map = &data->GetHeightmap();
        return true;
    };
    if (x < 0)
    {
        const TerrainRenderer* next = current ? current->GetNeighbor(kNeighborLeft) : nullptr;
        TerrainData* data = next ? next->GetTerrainData() : nullptr;
        if (data)
        {
            // Going left the shift uses the neighbour's width, since it is that grid's last sample
            // that coincides with sample 0 here.
            x += data->GetHeightmap().GetWidth() - 1;
            follow(kNeighborLeft);
        }
    }
    else if (x >= map->m_Width)
    {
        // Read before follow runs, because follow switches map to the neighbour while the shift
        // needs the width of the grid being left.
        const int width = map->m_Width;
        if (follow(kNeighborRight))
            x -= width - 1;
    }
    if (z < 0)
    {
        const TerrainRenderer* next = current ? current->GetNeighbor(kNeighborBottom) : nullptr;
        TerrainData* data = next ? next->GetTerrainData() : nullptr;
        if (data)
        {
            z += data->GetHeightmap().GetHeight() - 1;
            follow(kNeighborBottom);
        }
    }
    else if (z >= map->m_Height)
    {
        const int height = map->m_Height;
        if (follow(kNeighborTop))
            z -= height - 1;
    }
    return map->GetHeight(x, z);
}

Vector3f Heightmap::ComputeNormalRespectingNeighbors(int x, int z, const TerrainRenderer* renderer) const
{
    return SobelNormal(x, z, m_Scale,
                       [this, renderer](int a, int b) { return GetHeightRespectingNeighbors(a, b, renderer); });
}

// An unset or unresolved material, or one without a positive index, counts as material 0.
int Heightmap::GetMaterialIndex() const
{
    const PhysicMaterial* material = m_DefaultPhysicMaterial.Resolve();
    return material && material->GetMaterialIndex() > 0 ? material->GetMaterialIndex() : 0;
}

// ---- patch tables ------------------------------------------------------------

void Heightmap::FillCoarseGrid(int x, int z, int level, float grid[kPatchVertices][kPatchVertices]) const
{
    // A level 2 patch reads every fourth sample. Vertex 16 is the first vertex of the next patch,
    // so adjoining patches share their border.
    const int s = 1 << level;
    for (int i = 0; i < kPatchVertices; ++i)
        for (int j = 0; j < kPatchVertices; ++j)
            grid[i][j] = GetHeight(s * (16 * x + i), s * (16 * z + j));
}

void Heightmap::RecomputePatchMinMax(int x, int z, int level)
{
    float grid[kPatchVertices][kPatchVertices];
    FillCoarseGrid(x, z, level, grid);
    float lo = kInfinity, hi = -kInfinity;
    for (auto& row : grid)
        for (float h : row)
        {
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    const size_t index = size_t(GetPatchIndex(x, z, level));
    if (2 * index + 1 >= m_MinMaxPatchHeights.size())
        return;
    // Stored without the vertical scale, which GetPatchBounds multiplies back in.
    m_MinMaxPatchHeights[2 * index] = lo / m_Scale.y;
    m_MinMaxPatchHeights[2 * index + 1] = hi / m_Scale.y;
}

// Compares every full-resolution sample under the patch with the bilinear surface through its 17 x
// 17 vertices. Level 0 draws each sample, so its error is 0. The work grows fourfold per level: a
// level 5 patch visits 513 x 513 samples, which is the cost a deferred update puts off.
float Heightmap::ComputeMaximumHeightError(int x, int z, int level) const
{
    if (level == 0)
        return 0.0f;
    float grid[kPatchVertices][kPatchVertices];
    FillCoarseGrid(x, z, level, grid);
    const int s = 1 << level;
    const int n = 16 * s + 1;
    const float inverse = 1.0f / float(s);
    float error = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float fi = float(i) * inverse;
        // The last sample gives fi = 16; holding the cell at 15 makes it the far end of that cell,
        // with ti = 1, and keeps ci + 1 inside the grid.
        const int ci = std::min(int(fi), 15);
        const float ti = fi - float(ci);
        for (int j = 0; j < n; ++j)
        {
            const float fj = float(j) * inverse;
            const int cj = std::min(int(fj), 15);
            const float tj = fj - float(cj);
            const float a = grid[ci][cj] + (grid[ci + 1][cj] - grid[ci][cj]) * ti;
            const float b = grid[ci][cj + 1] + (grid[ci + 1][cj + 1] - grid[ci][cj + 1]) * ti;
            const float approx = a + (b - a) * tj;
            const float truth = GetHeight(16 * s * x + i, 16 * s * z + j);
            error = std::max(error, std::fabs(truth - approx));
        }
    }
    return error;
}

void Heightmap::UpdatePatchErrors(int xBase, int zBase, int width, int height, bool delayLod)
{
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int s = 1 << level;
        const int count = 1 << (m_Levels - level);
        for (int pz = 0; pz < count; ++pz)
            for (int px = 0; px < count; ++px)
            {
                // The test is inclusive and generous because patches share border vertices:
                // changing sample 16 must refresh level 0 patch 0, where it is the last vertex,
                // and patch 1, where it is the first.
                const bool touched = 16 * s * px <= xBase + width && 16 * s * px + 17 * s >= xBase &&
                                     16 * s * pz <= zBase + height && 16 * s * pz + 17 * s >= zBase;
                if (!touched)
                    continue;
                const size_t index = size_t(GetPatchIndex(px, pz, level));
                // Only the error is deferred. The min/max heights are refreshed at once below, so
                // bounds follow an edit even while its errors are owed.
                if (index < m_PrecomputedError.size())
                    m_PrecomputedError[index] = delayLod ? kInfinity : ComputeMaximumHeightError(px, pz, level);
                RecomputePatchMinMax(px, pz, level);
            }
    }
}

// Settles the errors that deferred edits left at infinity and lists the patches concerned, finest
// level first. The computed errors replace the marks, so patches are not reported again until
// another deferred edit.
void Heightmap::RecomputeInvalidPatches(std::vector<int>& out)
{
    out.clear();
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int count = 1 << (m_Levels - level);
        for (int pz = 0; pz < count; ++pz)
            for (int px = 0; px < count; ++px)
            {
                const int index = GetPatchIndex(px, pz, level);
                if (size_t(index) >= m_PrecomputedError.size() || m_PrecomputedError[size_t(index)] != kInfinity)
                    continue;
                m_PrecomputedError[size_t(index)] = ComputeMaximumHeightError(px, pz, level);
                RecomputePatchMinMax(px, pz, level);
                out.push_back(index);
            }
    }
}

// ---- edits -------------------------------------------------------------------

void Heightmap::SetHeights(int xBase, int zBase, int width, int height, const float* heights, bool delayLod)
{
    if (m_Heights.empty() || width <= 0 || height <= 0)
        return;
    const long last = long(m_Heights.size()) - 1;
    // The words are laid out with z fastest, as the height field has it, while the input has x
    // fastest; hence the different index and the row stride of height * 4 bytes.
    std::vector<uint32_t> words(size_t(width) * size_t(height));
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            const float v = heights[j * width + i];
            float q = std::floor(v * kHeightmapMaxSample + 0.5f);
            // Written as a negated comparison so that not-a-number also becomes 0. Both limits
            // apply before the cast, as a float outside the 16-bit range has no defined
            // conversion. An input of 0.5 becomes 16383, and 2 becomes 32766.
            if (!(q >= 0.0f))
                q = 0.0f;
            q = std::min(q, kHeightmapMaxSample);
            const int16_t sample = int16_t(q);
            long index = long(xBase + i) * m_Height + (zBase + j);
            m_Heights[size_t(std::clamp(index, 0L, last))] = sample;
            words[size_t(i) * size_t(height) + size_t(j)] = SampleWord(sample);
        }
    // With no height field yet there is nothing to patch; its later creation reads all the
    // samples.
    if (m_PhysicsHeightField)
    {
        m_PhysicsHeightField->ModifySamples(uint32_t(xBase), uint32_t(zBase), uint32_t(width), uint32_t(height),
                                            uint32_t(height) * 4u, words.data());
        RebuildColliders();
    }
    UpdatePatchErrors(xBase, zBase, width, height, delayLod);
    NotifyOwner(delayLod ? kHeightmapChangedLODDeferred : kHeightmapChanged);
}

// The inverse of GetSize: 64 across 33 samples makes a step of 2. The samples stay, but patch
// errors are world heights, so all of them are recomputed.
void Heightmap::SetSize(const Vector3f& size)
{
    m_Scale = Vector3f(size.x / float(m_Width - 1), size.y, size.z / float(m_Height - 1));
    UpdatePatchErrors(0, 0, m_Width, m_Height, false);
    if (m_PhysicsHeightField)
        CreatePhysicsHeightField();
    RebuildColliders();
    NotifyOwner(kHeightmapChanged);
}

// Flattens the grid, so zero is already the right value for both tables. The scale is kept, which
// makes the world size follow the resolution: at a step of 2, going from 33 to 65 samples doubles
// 64 to 128. It neither touches physics nor notifies, so loading can use it too.
void Heightmap::ResetToResolution(int size)
{
    const int resolution = GetAdjustedSize(size);
    m_Levels = 0;
    while (16 * (1 << m_Levels) + 1 < resolution)
        ++m_Levels;
    m_Width = m_Height = resolution;
    m_Heights.assign(size_t(m_Width) * size_t(m_Height), 0);
    const size_t patches = size_t(GetPatchCount());
    m_PrecomputedError.assign(patches, 0.0f);
    m_MinMaxPatchHeights.assign(2 * patches, 0.0f);
}

void Heightmap::SetResolution(int size)
{
    ResetToResolution(size);
    if (m_PhysicsHeightField)
        CreatePhysicsHeightField();
    RebuildColliders();
    NotifyOwner(kHeightmapChanged);
}

// The material index is packed into every sample word, so a new material means a full rebuild of
// the field. The drawn patches do not depend on it and the owner is not notified.
void Heightmap::SetDefaultPhysicMaterial(PPtr<PhysicMaterial> material)
{
    m_DefaultPhysicMaterial = material;
    if (m_PhysicsHeightField)
        CreatePhysicsHeightField();
    RebuildColliders();
}

void Heightmap::AwakeFromLoad()
{
    CreatePhysicsHeightField();
    RebuildColliders();
}

void Heightmap::NotifyOwner(int flags)
{
    if (m_Owner)
        m_Owner->UpdateUsers(flags);
}

void Heightmap::RebuildColliders()
{
    // A collider's rebuild may unlink it and link it again: walk a snapshot.
    std::vector<TerrainColliderLink*> links;
    for (TerrainColliderLink& link : m_Colliders)
        links.push_back(&link);
    for (TerrainColliderLink* link : links)
        link->RebuildCollider();
}

// ---- physics height field -----------------------------------------------------

uint32_t Heightmap::SampleWord(int16_t height) const
{
    // Bits 0 to 15 hold the height, 16 to 22 the material, bit 23 is set, and bits 24 to 30 repeat
    // the material. Height 1 with material 2 gives 0x02820001. The mask keeps the material within
    // 7 bits, and the cast through uint16_t stops a negative sample from spreading into the
    // material bits.
    const uint32_t material = uint32_t(GetMaterialIndex()) & 0x7Fu;
    return uint32_t(uint16_t(height)) | (material << 16) | (1u << 23) | (material << 24);
}

void Heightmap::BuildHeightFieldSamples(std::vector<uint32_t>& out) const
{
    out.resize(m_Heights.size());
    for (size_t i = 0; i < m_Heights.size(); ++i)
        out[i] = SampleWord(m_Heights[i]);
}

// The description points into samples, so that vector must stay alive and unresized for as long as
// the description is in use.
void Heightmap::BuildHeightFieldDesc(PhysicsKit::HeightFieldDesc& desc, std::vector<uint32_t>& samples) const
{
    BuildHeightFieldSamples(samples);
    desc.rows = uint32_t(m_Width);
    desc.columns = uint32_t(m_Height);
    desc.format = PhysicsKit::kHeightFieldS16TM;
    desc.sampleStride = 4;
    desc.samples = samples.data();
    desc.thickness = 0.0f;
    desc.convexEdgeThreshold = 4.0f;
    desc.flags = 0;
}

void Heightmap::CreatePhysicsHeightField()
{
    PhysicsInterface* physics = GetPhysicsInterface();
    if (!physics || m_Heights.empty())
        return;
    PhysicsKit::HeightFieldDesc desc;
    std::vector<uint32_t> samples;
    BuildHeightFieldDesc(desc, samples);
    // An existing field is reloaded in place, so pointers handed out by GetPhysicsHeightField stay
    // the same.
    if (m_PhysicsHeightField)
        m_PhysicsHeightField->LoadFromDesc(desc);
    else
        m_PhysicsHeightField = physics->CreateHeightField(desc);
}

// Creates the field on first demand; the result is null while there is no physics interface or no
// samples.
PhysicsKit::HeightField* Heightmap::GetPhysicsHeightField()
{
    if (!m_PhysicsHeightField)
        CreatePhysicsHeightField();
    return m_PhysicsHeightField;
}

void Heightmap::ReleasePhysicsHeightField()
{
    if (!m_PhysicsHeightField)
        return;
    // Without a physics interface the pointer is merely dropped.
    if (PhysicsInterface* physics = GetPhysicsInterface())
        physics->ReleaseHeightField(m_PhysicsHeightField);
    m_PhysicsHeightField = nullptr;
}

// ---- patch vertices ------------------------------------------------------------

void Heightmap::FillPatchVertices(float* out, int x, int z, int level, const TerrainRenderer* renderer) const
{
    const int s = 1 << level;
    const float u = m_Width > 1 ? 1.0f / float(m_Width - 1) : 0.0f;
    const float v = m_Height > 1 ? 1.0f / float(m_Height - 1) : 0.0f;
    for (int i = 0; i < kPatchVertices; ++i)
        for (int j = 0; j < kPatchVertices; ++j)
        {
            const int a = s * (16 * x + i);
            const int b = s * (16 * z + j);
            // Eight floats per vertex with j fastest: vertex (1, 2) is number 19 and starts at
            // float 152.
            float* vertex = out + (i * kPatchVertices + j) * 8;
            vertex[0] = float(a) * m_Scale.x;
            vertex[1] = float(ClampedSample(a, b)) * m_Scale.y / kHeightmapMaxSample;
            vertex[2] = float(b) * m_Scale.z;
            // Normals read across the terrain border so that shading can match on both sides of a
            // seam. The filter steps by single samples whatever the patch's level.
            const Vector3f normal = ComputeNormalRespectingNeighbors(a, b, renderer);
            vertex[3] = normal.x;
            vertex[4] = normal.y;
            vertex[5] = normal.z;
            vertex[6] = float(a) * u;
            vertex[7] = float(b) * v;
        }
}
