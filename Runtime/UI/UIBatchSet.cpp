#include "Runtime/UI/UIBatchSet.h"

// How a build runs.
//
// 1. Layers. An item's layer is one more than the highest layer of the
//    earlier items whose rects overlap its own (touching counts), 0 when
//    none does. Sorting by layer first therefore never moves an item in
//    front of an earlier item it overlaps: that item has a lower layer.
// 2. The items are ordered by (layer, material, texture); equal keys keep
//    their item order, one of the orders an unstable sort may give, chosen
//    so that builds are repeatable.
// 3. Batches are runs of items with one material and texture; a nested
//    canvas's placeholder is a batch of its own and ends the run. Vertices
//    are laid out batch after batch; when the next quad would pass the
//    16-bit bound of the current mesh, a further mesh starts, and a batch
//    that was filling the full mesh is closed there and continued, same
//    material, as a new batch in the next.
// 4. Each mesh is refilled: stream 0 holds position, colour and the first
//    UV set (the packed layout the strided transform writes), stream 1 the
//    normal, second UV set and tangent when asked for.
//
// The scratch arrays are kept between builds (main thread only), so a
// steady canvas allocates nothing per build.

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TransformVertices.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "Runtime/Textures/Texture.h"

namespace
{
constexpr int kBatchedMeshHideFlags = 13;
constexpr uint32_t kBaseChannels = kVertexBit | kColorBit | kTexCoord0Bit;

struct SortKey
{
    int layer;
    int item;
    int material;
    int texture;
};
static_assert(sizeof(SortKey) == 16, "sort key of four ints");

// A piece of one item's vertices placed in a batch.
struct VertexRun
{
    int item;
    int firstVertex;
    int vertexCount;
};

struct BuildScratch
{
    std::vector<int> layers;
    std::vector<SortKey> keys;
    std::vector<VertexRun> runs;
    std::vector<int> batchFirstRun;
    std::vector<int> batchRunCount;
    std::vector<uint16_t> indices;
};
BuildScratch& GetScratch()
{
    static BuildScratch s_Scratch;
    return s_Scratch;
}

bool RectsOverlap(const Rectf& a, const Rectf& b)
{
    return !(a.x + a.width < b.x || b.x + b.width < a.x || a.y + a.height < b.y || b.y + b.height < a.y);
}

void ComputeLayers(const UIDrawItem* items, int count, std::vector<int>& layers)
{
    layers.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        const Rectf& rect = items[i].rect;
        int layer = 0;
        for (int j = 0; j < i; ++j)
            if (layers[size_t(j)] + 1 > layer && RectsOverlap(rect, items[j].rect))
                layer = layers[size_t(j)] + 1;
        layers[size_t(i)] = layer;
    }
}

// k per channel: the item colour's channel times (tint channel + 1) / 256.
void ColorFactors(ColorRGBA32 color, const uint8_t tint[4], int out[4])
{
    for (int c = 0; c < 4; ++c)
        out[c] = (int(color[c]) * (int(tint[c]) + 1)) >> 8;
}

// The vertices of one run into stream 0 (and stream 1) at vertex `at`.
void WriteRun(const UIDrawItem& item, const VertexRun& run, const StridedData& stream0, const StridedData& normals,
              const StridedData& uv1, const StridedData& tangents, const uint8_t tint[4], bool swapRedBlue, int at)
{
    const UIVertex* source = item.vertices + run.firstVertex;
    const int count = run.vertexCount;
    uint8_t* out = stream0.At(size_t(at));
    TransformVerticesStrided(StridedChannel(&source->position, sizeof(UIVertex)), StridedChannel(),
                             StridedChannel(&source->color, sizeof(UIVertex)),
                             StridedChannel(&source->uv, sizeof(UIVertex)), StridedChannel(), StridedChannel(), out,
                             item.matrix, count);
    int k[4];
    ColorFactors(item.color, tint, k);
    for (int v = 0; v < count; ++v)
    {
        uint8_t* color = out + size_t(v) * stream0.stride + 12;
        uint8_t result[4];
        for (int c = 0; c < 4; ++c)
            result[c] = uint8_t((int(color[c]) * (k[c] + 1)) >> 8);
        if (swapRedBlue)
            std::swap(result[0], result[2]);
        std::memcpy(color, result, 4);
    }
    if (uv1.pointer)
        for (int v = 0; v < count; ++v)
        {
            const float local[2] = {source[v].position.x, source[v].position.y};
            std::memcpy(uv1.At(size_t(at + v)), local, sizeof(local));
        }
    if (normals.pointer)
    {
        const Vector3f n = item.matrix.MultiplyVector3(Vector3f(0.0f, 0.0f, -1.0f));
        const Vector3f t = item.matrix.MultiplyVector3(Vector3f(1.0f, 0.0f, 0.0f));
        const float normal[3] = {n.x, n.y, n.z};
        const float tangent[4] = {t.x, t.y, t.z, -1.0f};
        for (int v = 0; v < count; ++v)
        {
            std::memcpy(normals.At(size_t(at + v)), normal, sizeof(normal));
            std::memcpy(tangents.At(size_t(at + v)), tangent, sizeof(tangent));
        }
    }
}
} // namespace

UIBatchSet::~UIBatchSet()
{
    ClearBatches();
}

void UIBatchSet::ClearBatches()
{
    for (Batch& batch : m_Batches)
        if (batch.properties)
            KAVIO_DELETE(batch.properties, kMemRenderer);
    m_Batches.clear();
}

void UIBatchSet::Clear()
{
    ClearBatches();
    for (int id : m_Meshes)
        if (Object::FindByInstanceID(id))
            Object::DestroyByInstanceID(id);
    m_Meshes.clear();
    m_Alpha = -1.0f;
}

Mesh* UIBatchSet::GetMeshAt(int index) const
{
    if (index < 0 || index >= int(m_Meshes.size()))
        return nullptr;
    Object* found = Object::FindByInstanceID(m_Meshes[size_t(index)]);
    return found && found->IsDerivedFrom(ClassID::Mesh) ? static_cast<Mesh*>(found) : nullptr;
}

Mesh* UIBatchSet::GetMesh() const
{
    return GetMeshAt(0);
}

Mesh* UIBatchSet::GetBatchMesh(int batch, int& subMesh) const
{
    const Batch& record = m_Batches[size_t(batch)];
    subMesh = record.subMesh;
    return record.isCanvas ? nullptr : GetMeshAt(record.mesh);
}

Mesh* UIBatchSet::MakeMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    if (!mesh)
        return nullptr;
    mesh->Reset();
    mesh->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    mesh->SetHideFlags(kBatchedMeshHideFlags);
    mesh->SetName("BatchedMesh");
    mesh->MarkDynamic();
    return mesh;
}

void UIBatchSet::Build(const UIDrawItem* items, int count, float alpha, bool normals, bool positionUVs)
{
    ClearBatches();
    if (count < 0 || (count > 0 && !items))
        count = 0;
    BuildScratch& scratch = GetScratch();

    // 1-2. Layers and the order.
    ComputeLayers(items, count, scratch.layers);
    scratch.keys.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        scratch.keys[size_t(i)] = SortKey {scratch.layers[size_t(i)], i, items[i].material, items[i].texture};
    std::sort(scratch.keys.begin(), scratch.keys.end(), [](const SortKey& a, const SortKey& b) {
        if (a.layer != b.layer)
            return a.layer < b.layer;
        if (a.material != b.material)
            return a.material < b.material;
        if (a.texture != b.texture)
            return a.texture < b.texture;
        return a.item < b.item;
    });

    // 3. Batches and their vertex runs, meshes filled up to the bound.
    scratch.runs.clear();
    scratch.batchFirstRun.clear();
    scratch.batchRunCount.clear();
    int meshIndex = 0;
    int meshVertices = 0;
    bool batchOpen = false;
    auto openBatch = [&](int material, int texture, int firstItem) {
        Batch batch;
        batch.firstItem = firstItem;
        batch.material = material;
        batch.texture = texture;
        batch.mesh = meshIndex;
        m_Batches.push_back(batch);
        scratch.batchFirstRun.push_back(int(scratch.runs.size()));
        scratch.batchRunCount.push_back(0);
        batchOpen = true;
    };
    for (const SortKey& key : scratch.keys)
    {
        const UIDrawItem& item = items[key.item];
        if (item.isCanvas)
        {
            Batch batch;
            batch.material = item.material;
            batch.firstItem = key.item;
            batch.isCanvas = true;
            m_Batches.push_back(batch);
            scratch.batchFirstRun.push_back(int(scratch.runs.size()));
            scratch.batchRunCount.push_back(0);
            batchOpen = false;
            continue;
        }
        if (!batchOpen || m_Batches.back().material != item.material ||
            m_Batches.back().texture != item.texture)
            openBatch(item.material, item.texture, key.item);
        // Whole quads only; an item without its vertex array has none.
        int remaining = item.vertices && item.vertexCount > 0 ? item.vertexCount & ~3 : 0;
        int first = 0;
        while (remaining > 0)
        {
            const int space = (kMaxMeshVertices - meshVertices) & ~3;
            if (space == 0)
            {
                ++meshIndex;
                meshVertices = 0;
                if (m_Batches.back().vertexCount > 0)
                    openBatch(item.material, item.texture, key.item);
                else
                    m_Batches.back().mesh = meshIndex;
                continue;
            }
            const int take = std::min(remaining, space);
            scratch.runs.push_back(VertexRun {key.item, first, take});
            ++scratch.batchRunCount.back();
            m_Batches.back().vertexCount += take;
            meshVertices += take;
            first += take;
            remaining -= take;
        }
    }

    // 4-6. The meshes.
    const int meshCount = meshIndex + 1;
    while (int(m_Meshes.size()) > meshCount)
    {
        if (Object::FindByInstanceID(m_Meshes.back()))
            Object::DestroyByInstanceID(m_Meshes.back());
        m_Meshes.pop_back();
    }
    for (int m = 0; m < meshCount; ++m)
        if (!GetMeshAt(m))
        {
            Mesh* made = MakeMesh();
            const int id = made ? made->GetInstanceID() : 0;
            if (m < int(m_Meshes.size()))
                m_Meshes[size_t(m)] = id;
            else
                m_Meshes.push_back(id);
        }

    const int alphaByte = int(alpha * 255.0f + 0.5f);
    const uint8_t tint[4] = {255, 255, 255, uint8_t(std::clamp(alphaByte, 0, 255))};
    const bool swapRedBlue = GetGraphicsCaps().needsToSwizzleVertexColors;
    uint32_t channels = kBaseChannels;
    VertexStreamsLayout streams = {{kBaseChannels, 0, 0, 0}};
    if (normals)
    {
        channels |= kNormalBit | kTangentBit;
        streams.channelMasks[1] |= kNormalBit | kTangentBit;
    }
    if (positionUVs)
    {
        channels |= kTexCoord1Bit;
        streams.channelMasks[1] |= kTexCoord1Bit;
    }

    size_t batchCursor = 0;
    for (int m = 0; m < meshCount; ++m)
    {
        Mesh* mesh = GetMeshAt(m);
        // The batches of this mesh: from the cursor while their mesh is m
        // (nested-canvas batches belong to none and are passed over).
        size_t end = batchCursor;
        int total = 0, subMeshes = 0;
        for (; end < m_Batches.size() && (m_Batches[end].isCanvas || m_Batches[end].mesh == m); ++end)
            if (!m_Batches[end].isCanvas)
            {
                total += m_Batches[end].vertexCount;
                ++subMeshes;
            }
        if (!mesh)
        {
            batchCursor = end;
            continue;
        }
        mesh->ResizeVertices(uint32_t(total), channels, streams, kVertexChannelsDefault);
        mesh->SetVertexColorsSwizzled(swapRedBlue);
        const StridedData stream0 = mesh->GetVertexBegin();
        const StridedData normalData = normals ? mesh->GetNormalBegin() : StridedData();
        const StridedData tangentData = normals ? mesh->GetTangentBegin() : StridedData();
        const StridedData uv1Data = positionUVs ? mesh->GetUvBegin(1) : StridedData();

        int at = 0;
        int subMesh = 0;
        for (size_t b = batchCursor; b < end; ++b)
        {
            Batch& batch = m_Batches[b];
            if (batch.isCanvas)
                continue;
            batch.subMesh = subMesh++;
            const int firstRun = scratch.batchFirstRun[b];
            for (int r = firstRun; r < firstRun + scratch.batchRunCount[b]; ++r)
            {
                const VertexRun& run = scratch.runs[size_t(r)];
                WriteRun(items[run.item], run, stream0, normalData, uv1Data, tangentData, tint, swapRedBlue, at);
                at += run.vertexCount;
            }
        }

        // Two triangles a quad, over the whole mesh; each sub-mesh takes its
        // own slice, so its indices name its vertices within the mesh.
        scratch.indices.resize(size_t(total / 4) * 6);
        uint16_t* index = scratch.indices.data();
        for (int v = 0; v < total; v += 4, index += 6)
        {
            index[0] = uint16_t(v);
            index[1] = uint16_t(v + 1);
            index[2] = uint16_t(v + 2);
            index[3] = uint16_t(v + 2);
            index[4] = uint16_t(v + 3);
            index[5] = uint16_t(v);
        }
        mesh->SetSubMeshCount(0);
        mesh->SetSubMeshCount(unsigned(std::max(subMeshes, 1)));
        size_t firstIndex = 0;
        for (size_t b = batchCursor; b < end; ++b)
        {
            const Batch& batch = m_Batches[b];
            if (batch.isCanvas)
                continue;
            const unsigned indexCount = unsigned(batch.vertexCount / 4 * 6);
            mesh->SetIndicesInternal(scratch.indices.data() + firstIndex, indexCount, unsigned(batch.subMesh),
                                     kTopologyTriangles, kSetIndices16Bit);
            firstIndex += indexCount;
        }
        for (int s = 0; s < mesh->GetSubMeshCount(); ++s)
            mesh->RecalculateSubMeshVertexRange(unsigned(s));
        mesh->RecalculateBounds();
        mesh->SetChannelsDirty(channels, true);
        batchCursor = end;
    }

    // 7. Per batch: its texture, when the id names one, as "_MainTex".
    const ShaderPropertyName mainTexture("_MainTex");
    for (Batch& batch : m_Batches)
    {
        if (batch.isCanvas || batch.texture == 0)
            continue;
        Texture* texture = PPtr<Texture>(batch.texture).Resolve();
        if (!texture)
            continue;
        batch.properties = KAVIO_NEW(MaterialPropertyBlock, kMemRenderer, kMemRenderer);
        batch.properties->AddTexture(mainTexture, texture->GetTextureID(), texture->GetDimension());
    }
    m_Alpha = alpha;
}
