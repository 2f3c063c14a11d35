/*
 * Stores how many detail objects stand on each terrain texel, in a square grid of patches, and
 * works out how large a patch's mesh will be. A patch keeps blocks only for the prototypes painted
 * in it: layerIndices names them, and numberOfObjects holds one S by S block of bytes for each, in
 * the same order. SetDetailResolution has to lay out the grid before layers can be read or
 * written. Those calls find the touched patches with RangeOf and clip the rectangle to each with
 * LocalRect. CountPatchMesh then turns the stored counts into vertex and index totals through the
 * dither table.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainDatabases.h"

namespace
{
// Holds each value from 1 to 64 once, so the thresholds made from it in InstancesOfTexel are
// evenly spaced.
const int kDither[8][8] = {
    {1, 49, 13, 61, 4, 52, 16, 64},   {33, 17, 45, 29, 36, 20, 48, 32}, {9, 57, 5, 53, 12, 60, 8, 56},
    {41, 25, 37, 21, 44, 28, 40, 24}, {3, 51, 15, 63, 2, 50, 14, 62},   {35, 19, 47, 31, 34, 18, 46, 30},
    {11, 59, 7, 55, 10, 58, 6, 54},   {43, 27, 39, 23, 42, 26, 38, 22},
};
const char* const kZeroResolution = "Terrain has zero detail resolution";

// Returns the position of the prototype's block within this patch, not a prototype index, or -1 if
// the patch has no such layer.
int LayerOf(const DetailPatch& patch, int prototype)
{
    for (size_t i = 0; i < patch.layerIndices.size(); ++i)
        if (patch.layerIndices[i] == prototype)
            return int(i);
    return -1;
}
} // namespace

// Adding 1 at each step keeps the state from being all zero, which Next could never leave: seed 0
// gives x = 0 but y = 1.
void DetailDatabase::Random::Seed(uint32_t value)
{
    x = value;
    y = x * 1812433253u + 1u;
    z = y * 1812433253u + 1u;
    w = z * 1812433253u + 1u;
}

uint32_t DetailDatabase::Random::Next()
{
    // The oldest word must be mixed into t before the shift below overwrites it.
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
}

float DetailDatabase::Random::NextFloat()
{
    // 2^-23 + 2^-46 maps the 23 bits onto [0, 1] with 1 itself reachable.
    const double scale = 1.0 / 8388608.0 + 1.0 / 70368744177664.0;
    // The largest input, 8388607, gives 1 - 2^-46 as a double, which rounds to 1 as a float. Code
    // that scales the result to an index must allow for that.
    return float(double(Next() & 0x7FFFFFu) * scale);
}

void DetailDatabase::SetDetailResolution(int resolution, int resolutionPerPatch)
{
    // A resolution per patch of 0 or below would divide by zero or give a
    // negative patch count: it counts as 1 for the division.
    const int divisor = std::max(resolutionPerPatch, 1);
    m_PatchCount = std::clamp(resolution / divisor, 0, 10000);
    m_PatchSamples = std::clamp(resolutionPerPatch, 8, 1000);
    // Replacing the whole grid discards all painted layers. For example, resolution 512 with 16
    // per patch gives 32 * 32 = 1024 empty patches.
    m_Patches.assign(size_t(m_PatchCount) * size_t(m_PatchCount), DetailPatch());
}

// Needs at least one patch, since last would otherwise be below the lower clamp bound; callers
// check this first. Both ends are inclusive, so the range can hold a patch the rectangle only
// borders: with S = 16, xBase 8 and width 24 it runs from 0 to 2, and LocalRect then rejects patch
// 2.
DetailDatabase::PatchRange DetailDatabase::RangeOf(int xBase, int zBase, int width, int height) const
{
    const int last = m_PatchCount - 1;
    return {std::clamp(xBase / m_PatchSamples, 0, last), std::clamp((xBase + width) / m_PatchSamples, 0, last),
            std::clamp(zBase / m_PatchSamples, 0, last), std::clamp((zBase + height) / m_PatchSamples, 0, last)};
}

bool DetailDatabase::LocalRect(int px, int pz, int xBase, int zBase, int width, int height, int& x0, int& x1, int& z0,
                               int& z1) const
{
    // The start clamps to S, not S - 1: a rectangle beyond the grid's edge
    // then touches no texel of the last patch (which would be read from or
    // written to a place before the caller's array).
    const int s = m_PatchSamples;
    // Results are half-open and local to the patch: with S = 16, px = 1, xBase 10 and width 12, x
    // runs from 0 up to but not including 6.
    x0 = std::clamp(xBase - px * s, 0, s);
    x1 = std::clamp(xBase + width - px * s, 0, s);
    z0 = std::clamp(zBase - pz * s, 0, s);
    z1 = std::clamp(zBase + height - pz * s, 0, s);
    return x0 < x1 && z0 < z1;
}

// Works by patch, not by texel: a layer is reported if a touched patch holds it, even where the
// rectangle itself has no objects. Indices come out in ascending order, and a null out only counts
// them, which lets a caller size its array.
int DetailDatabase::GetSupportedLayers(int xBase, int zBase, int width, int height, int* out) const
{
    if (m_PatchCount < 1)
    {
        ErrorString(kZeroResolution);
        return 0;
    }
    bool used[256] = {};
    const PatchRange r = RangeOf(xBase, zBase, width, height);
    for (int pz = r.pz0; pz <= r.pz1; ++pz)
        for (int px = r.px0; px <= r.px1; ++px)
        {
            int x0, x1, z0, z1;
            if (!LocalRect(px, pz, xBase, zBase, width, height, x0, x1, z0, z1))
                continue;
            for (uint8_t index : m_Patches[size_t(px + pz * m_PatchCount)].layerIndices)
                used[index] = true;
        }
    int count = 0;
    for (int i = 0; i < 256; ++i)
        if (used[i])
        {
            if (out)
                out[count] = i;
            ++count;
        }
    return count;
}

void DetailDatabase::GetLayer(int xBase, int zBase, int width, int height, int prototype, int* out) const
{
    if (m_PatchCount < 1)
    {
        ErrorString(kZeroResolution);
        return;
    }
    const int s = m_PatchSamples;
    const PatchRange r = RangeOf(xBase, zBase, width, height);
    for (int pz = r.pz0; pz <= r.pz1; ++pz)
        for (int px = r.px0; px <= r.px1; ++px)
        {
            int x0, x1, z0, z1;
            if (!LocalRect(px, pz, xBase, zBase, width, height, x0, x1, z0, z1))
                continue;
            const DetailPatch& patch = m_Patches[size_t(px + pz * m_PatchCount)];
            const int layer = LayerOf(patch, prototype);
            // Nothing is written for a patch without this layer, so the caller must fill out
            // beforehand with the value it wants there.
            if (layer < 0)
                continue;
            for (int z = z0; z < z1; ++z)
                for (int x = x0; x < x1; ++x)
                {
                    const int gx = px * s + x - xBase, gz = pz * s + z - zBase;
                    // Blocks are stored row by row, one after another: with S = 16, layer 1, z = 2
                    // and x = 3 the index is (16 + 2) * 16 + 3 = 291.
                    out[gz * width + gx] = patch.numberOfObjects[size_t((layer * s + z) * s + x)];
                }
        }
}

void DetailDatabase::SetLayers(int xBase, int zBase, int width, int height, int prototype, const int* in)
{
    if (prototype < 0 || prototype >= int(m_DetailPrototypes.size()))
    {
        ErrorString("Detail index out of bounds in DetailDatabase.SetLayers");
        return;
    }
    if (m_PatchCount < 1)
    {
        ErrorString(kZeroResolution);
        return;
    }
    const int s = m_PatchSamples;
    const PatchRange r = RangeOf(xBase, zBase, width, height);
    for (int pz = r.pz0; pz <= r.pz1; ++pz)
        for (int px = r.px0; px <= r.px1; ++px)
        {
            int x0, x1, z0, z1;
            if (!LocalRect(px, pz, xBase, zBase, width, height, x0, x1, z0, z1))
                continue;
            DetailPatch& patch = m_Patches[size_t(px + pz * m_PatchCount)];
            int layer = LayerOf(patch, prototype);
            if (layer < 0)
            {
                // Both arrays must grow together, or later lookups would read another layer's
                // block. The zero fill covers the patch's texels outside the rectangle.
                layer = int(patch.layerIndices.size());
                patch.layerIndices.push_back(uint8_t(prototype));
                patch.numberOfObjects.resize(patch.numberOfObjects.size() + size_t(s * s), 0);
            }
            for (int z = z0; z < z1; ++z)
                for (int x = x0; x < x1; ++x)
                {
                    const int gx = px * s + x - xBase, gz = pz * s + z - zBase;
                    // Counts are stored in a byte, so 300 becomes 255 and -5 becomes 0.
                    const uint8_t value = uint8_t(std::clamp(in[gz * width + gx], 0, 255));
                    uint8_t& stored = patch.numberOfObjects[size_t((layer * s + z) * s + x)];
                    if (stored != value)
                        patch.dirty = true;
                    stored = value;
                }
            // The whole block is tested, not just the rectangle, since other texels may still hold
            // objects. Erasing the same position in both arrays keeps the later layers matched to
            // their blocks.
            const auto first = patch.numberOfObjects.begin() + layer * s * s;
            if (std::all_of(first, first + s * s, [](uint8_t c) { return c == 0; }))
            {
                patch.numberOfObjects.erase(first, first + s * s);
                patch.layerIndices.erase(patch.layerIndices.begin() + layer);
            }
        }
    // The owner is told while the dirty marks are still set; once this method returns, no patch is
    // marked.
    if (m_Owner)
        m_Owner->UpdateUsers(kDetailLayersChanged);
    ResetDirtyDetails();
}

// This works because SetLayers drops blocks that have become all zero.
bool DetailDatabase::IsPatchEmpty(int px, int pz) const
{
    return m_Patches[size_t(px + pz * m_PatchCount)].numberOfObjects.empty();
}

bool DetailDatabase::IsPatchDirty(int px, int pz) const
{
    return m_Patches[size_t(px + pz * m_PatchCount)].dirty;
}

void DetailDatabase::ResetDirtyDetails()
{
    for (DetailPatch& patch : m_Patches)
        patch.dirty = false;
}

void DetailDatabase::RemoveDetailPrototype(int)
{
    ErrorString("only implemented in editor");
}

int DetailDatabase::DitherEntry(int x, int z)
{
    return kDither[x % 8][z % 8];
}

// The dither offset stays between 0 and 1, so it decides only how the fraction rounds. With count
// 1 and density 0.5, entries 33 to 64 give one instance and the rest none; at density 1 the result
// is exactly count.
int DetailDatabase::InstancesOfTexel(int x, int z, int count, float density)
{
    // Densities above 1 would yield more instances than the counting pass
    // reserved room for.
    const float d = std::clamp(density, 0.0f, 1.0f);
    return int((float(DitherEntry(x, z)) - 0.5f) / 64.0f + d * float(count));
}

void DetailDatabase::CountPatchMesh(int px, int pz, int renderMode, float density, int& vertices, int& indices) const
{
    vertices = 0;
    indices = 0;
    const DetailPatch& patch = m_Patches[size_t(px + pz * m_PatchCount)];
    const int s = m_PatchSamples;
    for (size_t i = 0; i < patch.layerIndices.size(); ++i)
    {
        // A layer may name a prototype beyond the current list; it adds nothing to the mesh.
        if (patch.layerIndices[i] >= m_DetailPrototypes.size())
            continue;
        const DetailPrototype& prototype = m_DetailPrototypes[patch.layerIndices[i]];
        const int l = int(prototype.vertices.size());
        if (prototype.renderMode != renderMode || l == 0)
            continue;
        int n = 0;
        for (int z = 0; z < s; ++z)
            for (int x = 0; x < s; ++x)
                n += InstancesOfTexel(x, z, patch.numberOfObjects[(i * size_t(s) + size_t(z)) * size_t(s) + size_t(x)],
                                      density);
        // Caps by whole instances: with room for 10 more vertices and 4 per instance, at most 2
        // are added.
        n = std::min(n, (kMaxPatchVertices - vertices) / l);
        vertices += n * l;
        indices += n * int(prototype.triangles.size());
    }
    if (vertices == 0 || indices == 0)
        vertices = indices = 0;
}

void DetailDatabase::SetBillboardQuad(DetailPrototype& prototype)
{
    prototype.vertices = {Vector3f(-0.5f, 0.0f, 0.0f), Vector3f(-0.5f, 1.0f, 0.0f), Vector3f(0.5f, 1.0f, 0.0f),
                          Vector3f(0.5f, 0.0f, 0.0f)};
    prototype.uvs = {Vector2f(0.0f, 0.0f), Vector2f(0.0f, 1.0f), Vector2f(1.0f, 1.0f), Vector2f(1.0f, 0.0f)};
    // The quad's foot is darker and transparent, so grass fades into the
    // ground.
    prototype.colors = {PackedColorRGBA(160, 160, 160, 0), PackedColorRGBA(255, 255, 255, 255),
                        PackedColorRGBA(255, 255, 255, 255), PackedColorRGBA(160, 160, 160, 0)};
    // Both triangles share the diagonal from corner 0 to corner 2.
    prototype.triangles = {0, 1, 2, 2, 3, 0};
}

void DetailDatabase::MapIntoAtlas(DetailPrototype& prototype, const Rectf& rect)
{
    for (Vector2f& uv : prototype.uvs)
        uv = Vector2f(rect.x + rect.width * uv.x, rect.y + rect.height * uv.y);
}
