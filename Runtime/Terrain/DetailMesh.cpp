// One detail patch's mesh: every instance of one render mode, placed, sized,
// coloured and turned by a generator reseeded per texel, so a patch's mesh
// depends only on the stored counts, the terrain and the density.

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Math/FloatFunctions.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRecords.h"
#include "Runtime/Meshes/VertexFormatConversion.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainDatabases.h"

namespace
{
uint8_t DetailColourByte(float value)
{
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Multiplies channel by channel in integers. The +1 makes 255 an exact identity from either side:
// (255 + 1) * v >> 8 is v, and (i + 1) * 255 >> 8 is i. An instance value of 127 halves the vertex
// value, so 200 becomes 128 * 200 >> 8 = 100.
PackedColorRGBA DetailTinted(const PackedColorRGBA& vertex, const PackedColorRGBA& instance)
{
    return PackedColorRGBA(uint8_t(((instance.r + 1) * vertex.r) >> 8), uint8_t(((instance.g + 1) * vertex.g) >> 8),
                           uint8_t(((instance.b + 1) * vertex.b) >> 8), uint8_t(((instance.a + 1) * vertex.a) >> 8));
}

// Hide and keep out of saves and the hierarchy.
constexpr int kBuiltMeshHideFlags = 13;
} // namespace

// Fills parallel arrays, one entry per vertex, in terrain-local space. The output is reset before
// the range check, so a failed call leaves it empty. Layers, texels and instances are visited in a
// fixed order, and the vertex limit is used up in that order, so reordering the loops changes
// which instances survive in a full patch.
bool DetailDatabase::BuildPatchArrays(int px, int pz, const Vector3f& terrainSize, int renderMode, float density,
                                      PatchArrays& out) const
{
    out = PatchArrays();
    if (px < 0 || pz < 0 || px >= m_PatchCount || pz >= m_PatchCount)
        return false;
    // The counting pass lets the arrays be reserved once, and a patch with nothing in this mode
    // stops here before any terrain sampling.
    int vertexTotal = 0, indexTotal = 0;
    CountPatchMesh(px, pz, renderMode, density, vertexTotal, indexTotal);
    if (vertexTotal == 0)
        return false;
    const bool billboard = renderMode == 0;
    out.positions.reserve(size_t(vertexTotal));
    out.normals.reserve(size_t(vertexTotal));
    out.colors.reserve(size_t(vertexTotal));
    out.uvs.reserve(size_t(vertexTotal));
    out.uvs2.reserve(size_t(vertexTotal));
    if (billboard)
        out.tangents.reserve(size_t(vertexTotal));
    out.indices.reserve(size_t(indexTotal));

    const Heightmap* heightmap = m_Owner ? &m_Owner->GetHeightmap() : nullptr;
    const bool swapRedBlue = GetGraphicsCaps().needsToSwizzleVertexColors;
    const DetailPatch& patch = m_Patches[size_t(px + pz * m_PatchCount)];
    const int p = m_PatchCount, s = m_PatchSamples;
    // Width of one texel in 0..1 terrain coordinates: 4 patches of 8 samples give 1/32.
    const float cell = 1.0f / float(p * s);
    const float twoPi = 6.28318530718f;
    const float noiseOffset = 0.69f, noiseScale = 1.483f;
    Random random;
    int v = 0;
    for (size_t layer = 0; layer < patch.layerIndices.size(); ++layer)
    {
        // Skipping a layer leaves the others untouched, since their counts and seeds are found
        // from the layer's position in the patch and not from how many layers were drawn.
        if (patch.layerIndices[layer] >= m_DetailPrototypes.size())
            continue;
        const DetailPrototype& prototype = m_DetailPrototypes[patch.layerIndices[layer]];
        const int l = int(prototype.vertices.size());
        if (prototype.renderMode != renderMode || l == 0)
            continue;
        const bool hasNormals = prototype.normals.size() == size_t(l);
        for (int z = 0; z < s; ++z)
            for (int x = 0; x < s; ++x)
            {
                // Counts lie layer after layer, each s by s and row by row. With s = 8, layer 1, z
                // = 2, x = 3 the index is (8 + 2) * 8 + 3 = 83.
                const size_t k = (layer * size_t(s) + size_t(z)) * size_t(s) + size_t(x);
                int count = patch.numberOfObjects[k];
                if (count <= 0)
                    continue;
                // Seeding from the patch and the texel keeps one texel's random draws independent
                // of every other texel's count. Patch (1, 2) of 4 by 4 at k = 83 gets (4 + 2) *
                // 1013 + 83 = 6161. Within a texel each instance takes the same number of draws,
                // so a smaller n drops the last instances and leaves the earlier ones where they
                // were.
                random.Seed(uint32_t((px * p + pz) * 1013) + uint32_t(k));
                // Allows just the whole instances that still fit: with 10 vertices left and 4 per
                // instance, 2. Once the patch is full this yields 0. Indices are 16-bit, so a
                // limit above 65536 vertices would make them wrap.
                count = std::min(count, (kMaxPatchVertices - v) / l);
                const int n = InstancesOfTexel(x, z, count, density);
                for (int instance = 0; instance < n; ++instance)
                {
                    // Texel corner plus patch corner plus a random offset inside the texel. For px
                    // = 1, x = 3 with 4 patches of 8 samples, u starts at 3/32 + 1/4 = 0.34375 and
                    // moves by less than 1/32. The draw for u must stay ahead of the one for w, or
                    // existing placements change.
                    const float u = (float(x) / float(p * s) + float(px) / float(p)) + cell * random.NextFloat();
                    const float w = (float(z) / float(p * s) + float(pz) / float(p)) + cell * random.NextFloat();
                    const float height = heightmap ? heightmap->GetInterpolatedHeight(u, w) : 0.0f;
                    const Vector3f position(terrainSize.x * u, height, terrainSize.z * w);
                    // Noise sampled at the instance's position, so neighbours get similar values
                    // and a larger noiseSpread varies them over shorter distances. Noise of -0.69
                    // maps to 0 and 0.793 to 1. This one weight drives both the colour and the
                    // size, so healthier instances are also nearer their maximum size.
                    const float t = (PerlinNoise2D(position.x * prototype.noiseSpread,
                                                   position.z * prototype.noiseSpread) +
                                     noiseOffset) /
                                    noiseScale;
                    const ColorRGBA c = prototype.healthyColor * t + prototype.dryColor * (1.0f - t);
                    PackedColorRGBA colour(DetailColourByte(c.r), DetailColourByte(c.g), DetailColourByte(c.b), DetailColourByte(c.a));
                    if (swapRedBlue)
                        std::swap(colour.r, colour.b);
                    const Vector3f groundNormal =
                        heightmap ? heightmap->GetInterpolatedNormal(u, w) : Vector3f(0.0f, 1.0f, 0.0f);
                    // Prototype triangles count from 0 within the prototype, so this base is added
                    // to each index below.
                    const uint16_t first = uint16_t(v);
                    if (billboard)
                    {
                        // Half the width, because the corners lie on both sides of the foot point:
                        // widths 1 to 2 at t = 0.5 give 0.75.
                        const float hw = (prototype.minWidth + (prototype.maxWidth - prototype.minWidth) * t) / 2.0f;
                        const float h = prototype.minHeight + (prototype.maxHeight - prototype.minHeight) * t;
                        const Vector2f corners[4] = {Vector2f(-hw, 0.0f), Vector2f(-hw, h), Vector2f(hw, h),
                                                     Vector2f(hw, 0.0f)};
                        for (int i = 0; i < l; ++i)
                        {
                            // All vertices of a quad share the foot point and the corner offset
                            // travels in the tangent. The quad therefore has no area in the mesh
                            // itself and can be turned to the camera without a rebuild.
                            out.positions.push_back(position);
                            // A vertex past the fourth reuses the last corner, which keeps the
                            // lookup inside the array.
                            const Vector2f corner = corners[std::min(i, 3)];
                            out.tangents.push_back(Vector4f(corner.x, corner.y, 0.0f, 0.0f));
                            out.normals.push_back(groundNormal);
                        }
                        out.maxHalfWidth = std::max(out.maxHalfWidth, hw);
                        out.maxHeight = std::max(out.maxHeight, h);
                    }
                    else
                    {
                        // The third draw of an instance, taken for mesh modes but not for
                        // billboards. The quaternion uses half the angle about y, so a half turn
                        // is (0, 1, 0, 0).
                        const float angle = random.NextFloat() * twoPi;
                        const Quaternionf rotation(0.0f, std::sin(angle / 2.0f), 0.0f, std::cos(angle / 2.0f));
                        const float width = prototype.maxWidth * t + prototype.minWidth * (1.0f - t);
                        const float heightScale = prototype.maxHeight * t + prototype.minHeight * (1.0f - t);
                        Matrix4x4f matrix;
                        matrix.SetTRS(position, rotation, Vector3f(width, heightScale, width));
                        for (int i = 0; i < l; ++i)
                        {
                            out.positions.push_back(matrix.MultiplyPoint3(prototype.vertices[size_t(i)]));
                            // Mode 2 is lit like the ground beneath it, with one normal for the
                            // whole instance. Otherwise the prototype's own normals turn with the
                            // instance, or point straight up when their number does not match the
                            // vertices.
                            if (renderMode == 2)
                                out.normals.push_back(groundNormal);
                            else
                                out.normals.push_back(hasNormals ? rotation * prototype.normals[size_t(i)]
                                                                 : Vector3f(0.0f, 1.0f, 0.0f));
                        }
                    }
                    for (int i = 0; i < l; ++i)
                    {
                        out.uvs.push_back(i < int(prototype.uvs.size()) ? prototype.uvs[size_t(i)] : Vector2f::zero);
                        // White stands in for a missing vertex colour, so the instance's colour
                        // comes through unchanged.
                        const PackedColorRGBA vertexColour = i < int(prototype.colors.size())
                                                                 ? prototype.colors[size_t(i)]
                                                                 : PackedColorRGBA(255, 255, 255, 255);
                        out.colors.push_back(DetailTinted(vertexColour, colour));
                        // The second uv set holds the instance's place on the terrain in 0..1, the
                        // same for all its vertices.
                        out.uvs2.push_back(Vector2f(u, w));
                    }
                    for (uint16_t index : prototype.triangles)
                        out.indices.push_back(uint16_t(first + index));
                    v += l;
                }
            }
    }
    // Counted vertices can still come to nothing, for instance when the prototype has no triangles
    // or the density leaves no instances.
    return !out.positions.empty() && !out.indices.empty();
}

// Returns a new mesh that the caller must delete, or null when there is nothing to draw or the
// object could not be made.
Mesh* DetailDatabase::BuildMesh(int px, int pz, const Vector3f& terrainSize, int renderMode, float density) const
{
    PatchArrays arrays;
    if (!BuildPatchArrays(px, pz, terrainSize, renderMode, density, arrays))
        return nullptr;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    if (!mesh)
        return nullptr;
    mesh->Reset();
    mesh->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    mesh->SetHideFlags(kBuiltMeshHideFlags);

    const bool billboard = renderMode == 0;
    const uint32_t count = uint32_t(arrays.positions.size());
    // The mask must name exactly the channels copied below. Tangents are filled for billboards
    // alone, so other modes leave that bit out.
    const uint32_t mask = kVertexBit | kNormalBit | kColorBit | kTexCoord0Bit | kTexCoord1Bit |
                          (billboard ? kTangentBit : 0u);
    mesh->Clear(true);
    // The vertex layout has to exist before the channel pointers are fetched, as they point into
    // it.
    mesh->ResizeVerticesWithLayouts(count, mask);
    CopyPackedIntoChannel(arrays.positions.data(), sizeof(Vector3f), count, mesh->GetVertexBegin());
    CopyPackedIntoChannel(arrays.normals.data(), sizeof(Vector3f), count, mesh->GetNormalBegin());
    CopyPackedIntoChannel(arrays.colors.data(), sizeof(PackedColorRGBA), count, mesh->GetColorBegin());
    CopyPackedIntoChannel(arrays.uvs.data(), sizeof(Vector2f), count, mesh->GetUvBegin(0));
    CopyPackedIntoChannel(arrays.uvs2.data(), sizeof(Vector2f), count, mesh->GetUvBegin(1));
    if (billboard)
        CopyPackedIntoChannel(arrays.tangents.data(), sizeof(Vector4f), count, mesh->GetTangentBegin());
    mesh->SetIndices(arrays.indices.data(), unsigned(arrays.indices.size()), 0, kTopologyTriangles,
                     kSetIndices16Bit);
    mesh->SetChannelsDirty(mask, true);
    mesh->RecalculateBounds();
    if (billboard)
    {
        // Quads turned towards the camera reach beyond their foot points.
        const float m = std::max(arrays.maxHalfWidth, arrays.maxHeight);
        // The recalculated box covers foot points alone. Sideways it grows by the larger of half
        // width and height, since a quad seen from above leans over by up to its height. Raising
        // extent and centre by the same h2 keeps the bottom in place: flat ground at 0 with height
        // 2 becomes 0 to 2.
        const float h2 = arrays.maxHeight / 2.0f;
        AABB bounds = mesh->GetBounds();
        bounds.GetExtent() += Vector3f(m, h2, m);
        bounds.GetCenter().y += h2;
        mesh->SetBounds(bounds);
    }
    return mesh;
}
