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
#include <cmath>
#include <cstring>
#include <limits>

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

// (layer, material, texture, item) packed so that two unsigned compares
// order them; the signed ids are biased to keep their order.
struct SortKey
{
    uint64_t layerAndMaterial;
    uint64_t textureAndItem;

    SortKey(int layer, int item, int material, int texture)
        : layerAndMaterial((uint64_t(uint32_t(layer)) << 32) | (uint32_t(material) ^ 0x80000000u)),
          textureAndItem((uint64_t(uint32_t(texture) ^ 0x80000000u) << 32) | uint32_t(item))
    {
    }
    int Item() const { return int(uint32_t(textureAndItem)); }
    bool operator<(const SortKey& other) const
    {
        return layerAndMaterial != other.layerAndMaterial ? layerAndMaterial < other.layerAndMaterial
                                                          : textureAndItem < other.textureAndItem;
    }
};
static_assert(sizeof(SortKey) == 16, "sort key of 16 bytes");

// A piece of one item's vertices placed in a batch.
struct VertexRun
{
    int item;
    int firstVertex;
    int vertexCount;
};

// An item's rect as its corners (x1 = x + width, y1 = y + height).
struct Box
{
    float x0, y0, x1, y1;
    bool finite;
};

// The grid cells an item's rect covers: columns c0..c1, rows r0..r1.
struct CellRange
{
    int c0, c1, r0, r1;
};

struct BuildScratch
{
    std::vector<int> layers;
    std::vector<SortKey> keys;
    std::vector<VertexRun> runs;
    std::vector<int> batchFirstRun;
    std::vector<int> batchRunCount;
    std::vector<uint16_t> indices;
    std::vector<Vector3f> batchBounds; // min and max per batch of one mesh
    // The layers' grid (ComputeLayersByGrid).
    std::vector<Box> boxes;
    std::vector<CellRange> ranges;
    std::vector<int> cellStart;
    std::vector<int> cellFill;
    std::vector<int> cellItems;
    std::vector<int> everywhere;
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

void ComputeLayersByPairs(const UIDrawItem* items, int count, std::vector<int>& layers)
{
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

// The same layers through a uniform grid over the items' rects: an item is
// compared only with the earlier items sharing a cell with it (a point where
// two rects meet, edges included, falls into one cell that both cover).
// Items whose rect is not finite or covers many cells are compared with
// every earlier item, and every item with them, so the result equals the
// pairwise walk's. The rects are first copied into compact boxes (the
// overlap test on a box is RectsOverlap's arithmetic), and the cells are one
// array of item lists in item order (counted, then filled), so a cell's
// earlier items are its list's front.
void ComputeLayersByGrid(const UIDrawItem* items, int count, std::vector<int>& layers, BuildScratch& scratch)
{
    constexpr int kMaxCellsPerItem = 64;
    constexpr int kMaxCellsPerSide = 256;
    std::vector<Box>& boxes = scratch.boxes;
    boxes.resize(size_t(count));
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = -minX, maxY = -minX, sumWidth = 0, sumHeight = 0;
    int finite = 0;
    for (int i = 0; i < count; ++i)
    {
        const Rectf& r = items[i].rect;
        Box& box = boxes[size_t(i)];
        box.x0 = r.x;
        box.y0 = r.y;
        box.x1 = r.x + r.width;
        box.y1 = r.y + r.height;
        // Finite corners (differences of infinities or NaNs are not 0).
        box.finite = box.x0 - box.x0 == 0.0f && box.y0 - box.y0 == 0.0f && box.x1 - box.x1 == 0.0f &&
                     box.y1 - box.y1 == 0.0f;
        if (!box.finite)
            continue;
        minX = std::min(minX, std::min(box.x0, box.x1));
        minY = std::min(minY, std::min(box.y0, box.y1));
        maxX = std::max(maxX, std::max(box.x0, box.x1));
        maxY = std::max(maxY, std::max(box.y0, box.y1));
        sumWidth += std::fabs(box.x1 - box.x0);
        sumHeight += std::fabs(box.y1 - box.y0);
        ++finite;
    }
    // Cells about the size of an average item, at most 256 a side. Cell
    // numbers grow with the coordinate (a product by a positive constant),
    // which is all the sharing of cells needs.
    const float cellWidth =
        std::max({2.0f * sumWidth / float(std::max(finite, 1)), (maxX - minX) / float(kMaxCellsPerSide), 1e-3f});
    const float cellHeight =
        std::max({2.0f * sumHeight / float(std::max(finite, 1)), (maxY - minY) / float(kMaxCellsPerSide), 1e-3f});
    const int columns = finite ? std::min(kMaxCellsPerSide, int((maxX - minX) / cellWidth) + 1) : 1;
    const int rows = finite ? std::min(kMaxCellsPerSide, int((maxY - minY) / cellHeight) + 1) : 1;
    const float perCellX = 1.0f / cellWidth, perCellY = 1.0f / cellHeight;
    auto column = [&](float x) { return std::clamp(int((x - minX) * perCellX), 0, columns - 1); };
    auto row = [&](float y) { return std::clamp(int((y - minY) * perCellY), 0, rows - 1); };

    // Each item's cell range; an empty range marks one compared with all.
    std::vector<CellRange>& ranges = scratch.ranges;
    ranges.resize(size_t(count));
    std::vector<int>& cellStart = scratch.cellStart;
    cellStart.assign(size_t(columns) * size_t(rows) + 1, 0);
    std::vector<int>& everywhere = scratch.everywhere;
    everywhere.clear();
    for (int i = 0; i < count; ++i)
    {
        const Box& box = boxes[size_t(i)];
        CellRange range {0, -1, 0, -1};
        if (box.finite)
            range = CellRange {column(std::min(box.x0, box.x1)), column(std::max(box.x0, box.x1)),
                               row(std::min(box.y0, box.y1)), row(std::max(box.y0, box.y1))};
        if (range.c1 < range.c0 || (range.c1 - range.c0 + 1) * (range.r1 - range.r0 + 1) > kMaxCellsPerItem)
        {
            range = CellRange {0, -1, 0, -1};
            everywhere.push_back(i);
        }
        ranges[size_t(i)] = range;
        for (int y = range.r0; y <= range.r1; ++y)
            for (int x = range.c0; x <= range.c1; ++x)
                ++cellStart[size_t(y) * size_t(columns) + size_t(x) + 1];
    }
    for (size_t c = 1; c < cellStart.size(); ++c)
        cellStart[c] += cellStart[c - 1];
    std::vector<int>& cellItems = scratch.cellItems;
    cellItems.resize(size_t(cellStart.back()));
    std::vector<int>& fill = scratch.cellFill;
    fill.assign(cellStart.begin(), cellStart.end() - 1);
    for (int i = 0; i < count; ++i)
    {
        const CellRange& range = ranges[size_t(i)];
        for (int y = range.r0; y <= range.r1; ++y)
            for (int x = range.c0; x <= range.c1; ++x)
                cellItems[size_t(fill[size_t(y) * size_t(columns) + size_t(x)]++)] = i;
    }

    size_t everywhereSeen = 0; // the wide items before i
    for (int i = 0; i < count; ++i)
    {
        const Box& a = boxes[size_t(i)];
        const CellRange& range = ranges[size_t(i)];
        int layer = 0;
        // Without branches on the outcome (which varies from item to item).
        auto consider = [&](int j) {
            const Box& b = boxes[size_t(j)];
            const bool apart = (a.x1 < b.x0) | (b.x1 < a.x0) | (a.y1 < b.y0) | (b.y1 < a.y0);
            const int above = apart ? 0 : layers[size_t(j)] + 1;
            layer = std::max(layer, above);
        };
        if (range.c1 < range.c0)
            for (int j = 0; j < i; ++j)
                consider(j);
        else
        {
            for (size_t w = 0; w < everywhereSeen; ++w)
                consider(everywhere[w]);
            for (int y = range.r0; y <= range.r1; ++y)
                for (int x = range.c0; x <= range.c1; ++x)
                {
                    const size_t cell = size_t(y) * size_t(columns) + size_t(x);
                    for (int e = cellStart[cell]; e < cellStart[cell + 1] && cellItems[size_t(e)] < i; ++e)
                        consider(cellItems[size_t(e)]);
                }
        }
        if (everywhereSeen < everywhere.size() && everywhere[everywhereSeen] == i)
            ++everywhereSeen;
        layers[size_t(i)] = layer;
    }
}

void ComputeLayers(const UIDrawItem* items, int count, std::vector<int>& layers, BuildScratch& scratch)
{
    layers.resize(size_t(count));
    if (count < 32)
        ComputeLayersByPairs(items, count, layers);
    else
        ComputeLayersByGrid(items, count, layers, scratch);
}

// k per channel: the item colour's channel times (tint channel + 1) / 256.
void ColorFactors(ColorRGBA32 color, const uint8_t tint[4], int out[4])
{
    for (int c = 0; c < 4; ++c)
        out[c] = (int(color[c]) * (int(tint[c]) + 1)) >> 8;
}

// Vertices moved by the affine matrix m (the strided transform's
// arithmetic), each colour channel x becoming x (k + 1) / 256 and red and
// blue exchanged when asked, the uv copied; the bounds of the moved
// positions extended.
void TransformAndTint(const UIVertex* __restrict source, UIVertex* __restrict out, int count, const float m[16],
                      const int k[4], bool swapRedBlue, Vector3f& boundsMin, Vector3f& boundsMax)
{
    Vector3f low = boundsMin, high = boundsMax;
    for (int v = 0; v < count; ++v)
    {
        const UIVertex& in = source[v];
        const float px = in.position.x, py = in.position.y, pz = in.position.z;
        const float x = px * m[0] + py * m[4] + pz * m[8] + m[12];
        const float y = px * m[1] + py * m[5] + pz * m[9] + m[13];
        const float z = px * m[2] + py * m[6] + pz * m[10] + m[14];
        low = Vector3f(std::min(low.x, x), std::min(low.y, y), std::min(low.z, z));
        high = Vector3f(std::max(high.x, x), std::max(high.y, y), std::max(high.z, z));
        ColorRGBA32 color(uint8_t((int(in.color.r) * (k[0] + 1)) >> 8), uint8_t((int(in.color.g) * (k[1] + 1)) >> 8),
                          uint8_t((int(in.color.b) * (k[2] + 1)) >> 8), uint8_t((int(in.color.a) * (k[3] + 1)) >> 8));
        if (swapRedBlue)
            color = ColorRGBA32(color.b, color.g, color.r, color.a);
        out[v].position = Vector3f(x, y, z);
        out[v].color = color;
        out[v].uv = in.uv;
    }
    boundsMin = low;
    boundsMax = high;
}

// Vertices moved by the affine matrix m with colour and uv copied, the
// bounds of the moved positions extended: the common case of a white item
// under an opaque canvas (k = 255 gives x (256) / 256 = x). The SSE form
// computes each coordinate with TransformAndTint's operations in its order
// (no fused multiply-add), so both give the same bits.
void TransformPositionsKeepingColors(const UIVertex* __restrict source, UIVertex* __restrict out, int count,
                                     const float m[16], Vector3f& boundsMin, Vector3f& boundsMax)
{
#if KAVIO_MATH_SSE
    const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8), c3 = _mm_loadu_ps(m + 12);
    __m128 low = _mm_setr_ps(boundsMin.x, boundsMin.y, boundsMin.z, 0.0f);
    __m128 high = _mm_setr_ps(boundsMax.x, boundsMax.y, boundsMax.z, 0.0f);
    for (int v = 0; v < count; ++v)
    {
        const float* in = reinterpret_cast<const float*>(source + v);
        const __m128 p = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(in[0]), c0), _mm_mul_ps(_mm_set1_ps(in[1]), c1)),
                       _mm_mul_ps(_mm_set1_ps(in[2]), c2)),
            c3);
        // min and max keep the earlier value when the new one is NaN, as
        // std::min and std::max do with the accumulated value first.
        low = _mm_min_ps(p, low);
        high = _mm_max_ps(p, high);
        // Position (the fourth lane lands on the colour, written next), then
        // colour and uv as they are.
        float* written = reinterpret_cast<float*>(out + v);
        _mm_storeu_ps(written, p);
        std::memcpy(written + 3, in + 3, 12);
    }
    float lows[4], highs[4];
    _mm_storeu_ps(lows, low);
    _mm_storeu_ps(highs, high);
    boundsMin = Vector3f(lows[0], lows[1], lows[2]);
    boundsMax = Vector3f(highs[0], highs[1], highs[2]);
#else
    static const int kWhite[4] = {255, 255, 255, 255};
    TransformAndTint(source, out, count, m, kWhite, false, boundsMin, boundsMax);
#endif
}

// The vertices of one run into stream 0 (and stream 1) at vertex `at`, the
// run's position bounds extended. Stream 0 holds exactly a UIVertex a vertex
// (position, colour, uv), written in one pass: the position by the item
// matrix (affine, the strided transform's arithmetic), the colour through
// the tint formula, the uv as it is.
void WriteRun(const UIDrawItem& item, const VertexRun& run, const StridedData& stream0, const StridedData& normals,
              const StridedData& uv1, const StridedData& tangents, const uint8_t tint[4], bool swapRedBlue, int at,
              Vector3f& boundsMin, Vector3f& boundsMax)
{
    static_assert(sizeof(UIVertex) == 24, "stream 0 is position, colour and uv");
    const UIVertex* source = item.vertices + run.firstVertex;
    const int count = run.vertexCount;
    UIVertex* __restrict out = reinterpret_cast<UIVertex*>(stream0.At(size_t(at)));
    // The matrix in locals: the output could otherwise alias it.
    float m[16];
    std::memcpy(m, item.matrix.GetPtr(), sizeof(m));
    int k[4];
    ColorFactors(item.color, tint, k);
    const bool plainColor = k[0] == 255 && k[1] == 255 && k[2] == 255 && k[3] == 255 && !swapRedBlue;
    if (plainColor)
        TransformPositionsKeepingColors(source, out, count, m, boundsMin, boundsMax);
    else
        TransformAndTint(source, out, count, m, k, swapRedBlue, boundsMin, boundsMax);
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
    ComputeLayers(items, count, scratch.layers, scratch);
    scratch.keys.clear();
    for (int i = 0; i < count; ++i)
        scratch.keys.emplace_back(scratch.layers[size_t(i)], i, items[i].material, items[i].texture);
    std::sort(scratch.keys.begin(), scratch.keys.end());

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
        const int itemIndex = key.Item();
        const UIDrawItem& item = items[itemIndex];
        if (item.isCanvas)
        {
            Batch batch;
            batch.material = item.material;
            batch.firstItem = itemIndex;
            batch.isCanvas = true;
            m_Batches.push_back(batch);
            scratch.batchFirstRun.push_back(int(scratch.runs.size()));
            scratch.batchRunCount.push_back(0);
            batchOpen = false;
            continue;
        }
        if (!batchOpen || m_Batches.back().material != item.material ||
            m_Batches.back().texture != item.texture)
            openBatch(item.material, item.texture, itemIndex);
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
                    openBatch(item.material, item.texture, itemIndex);
                else
                    m_Batches.back().mesh = meshIndex;
                continue;
            }
            const int take = std::min(remaining, space);
            scratch.runs.push_back(VertexRun {itemIndex, first, take});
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

        const float infinity = std::numeric_limits<float>::infinity();
        Vector3f meshMin(infinity, infinity, infinity), meshMax(-infinity, -infinity, -infinity);
        int at = 0;
        int subMesh = 0;
        scratch.batchBounds.clear();
        for (size_t b = batchCursor; b < end; ++b)
        {
            Batch& batch = m_Batches[b];
            if (batch.isCanvas)
                continue;
            batch.subMesh = subMesh++;
            Vector3f low(infinity, infinity, infinity), high(-infinity, -infinity, -infinity);
            const int firstRun = scratch.batchFirstRun[b];
            for (int r = firstRun; r < firstRun + scratch.batchRunCount[b]; ++r)
            {
                const VertexRun& run = scratch.runs[size_t(r)];
                WriteRun(items[run.item], run, stream0, normalData, uv1Data, tangentData, tint, swapRedBlue, at, low,
                         high);
                at += run.vertexCount;
            }
            scratch.batchBounds.push_back(low);
            scratch.batchBounds.push_back(high);
            meshMin = Vector3f(std::min(meshMin.x, low.x), std::min(meshMin.y, low.y), std::min(meshMin.z, low.z));
            meshMax = Vector3f(std::max(meshMax.x, high.x), std::max(meshMax.y, high.y), std::max(meshMax.z, high.z));
        }


        // Two triangles a quad, over the whole mesh; each sub-mesh takes its
        // own slice, so its indices name its vertices within the mesh. The
        // pattern of the first n quads is the same for every mesh: the
        // scratch copy only grows.
        const size_t indexCount = size_t(total / 4) * 6;
        for (size_t made = scratch.indices.size(); made < indexCount; made += 6)
        {
            const uint16_t v = uint16_t(made / 6 * 4);
            const uint16_t quad[6] = {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 3), v};
            scratch.indices.insert(scratch.indices.end(), quad, quad + 6);
        }
        const unsigned wantedSubMeshes = unsigned(std::max(subMeshes, 1));
        if (unsigned(mesh->GetSubMeshCount()) != wantedSubMeshes)
        {
            mesh->SetSubMeshCount(0);
            mesh->SetSubMeshCount(wantedSubMeshes);
        }
        if (subMeshes == 0)
            mesh->SetIndicesInternal(nullptr, 0, 0, kTopologyTriangles, kSetIndices16Bit);
        // Each sub-mesh's indices name exactly its batch's vertices, and the
        // bounds were gathered while writing: the range and bounds the
        // recalculations from the indices would give.
        size_t firstIndex = 0;
        uint32_t firstVertex = 0;
        for (size_t b = batchCursor, bounds = 0; b < end; ++b)
        {
            const Batch& batch = m_Batches[b];
            if (batch.isCanvas)
                continue;
            const unsigned indexCount = unsigned(batch.vertexCount / 4 * 6);
            mesh->SetIndicesInternal(scratch.indices.data() + firstIndex, indexCount, unsigned(batch.subMesh),
                                     kTopologyTriangles, kSetIndices16Bit);
            AABB box;
            box.SetFromMinMax(scratch.batchBounds[bounds], scratch.batchBounds[bounds + 1]);
            bounds += 2;
            mesh->SetSubMeshVertexRangeAndBounds(unsigned(batch.subMesh), firstVertex, uint32_t(batch.vertexCount),
                                                 box);
            firstIndex += indexCount;
            firstVertex += uint32_t(batch.vertexCount);
        }

        AABB meshBounds;
        if (total > 0)
            meshBounds.SetFromMinMax(meshMin, meshMax);
        mesh->SetBounds(meshBounds);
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
