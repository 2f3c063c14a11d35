/*
 * Draws a heightmap terrain as a quadtree of patches, each 17 by 17 vertices, with larger and
 * coarser patches where the error allows. SelectLevels marks nodes drawn, split or unvisited,
 * LimitNeighborLevels narrows the steps between adjoining patches, and SubmitNodes queues a
 * QuadTreeNodeRenderer per node and material, which calls back into RenderNode to fill and draw
 * the node's buffer. Linked terrains read and change each other's node states, so each step has to
 * be finished on all of them before the next begins. previousState remembers the last submitted
 * state, from which buffers are kept, refilled or recycled.
 */
#include "Runtime/Terrain/TerrainRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"

// ---- index lists ----------------------------------------------------------------

namespace
{
// i runs along x and j along z, 17 vertices to a column: V(1, 15) is 32, and the highest index,
// V(16, 16), is 288, too large for 8 bits.
inline uint16_t V(int i, int j)
{
    return uint16_t(17 * i + j);
}

void Add(std::vector<uint16_t>& out, int ai, int aj, int bi, int bj, int ci, int cj)
{
    out.push_back(V(ai, aj));
    out.push_back(V(bi, bj));
    out.push_back(V(ci, cj));
}

// Corner triangles by (i, j) triples.
struct CornerTriangles
{
    int count;
    int v[4][6];
};
// Per corner: both edges clear, only the top-or-bottom edge clear, only the
// left-or-right edge clear.
const CornerTriangles kCorners[4][3] = {
    // top-left
    {{4, {{0, 14, 1, 15, 1, 14}, {1, 15, 2, 16, 2, 15}, {0, 16, 1, 15, 0, 14}, {2, 16, 1, 15, 0, 16}}},
     {3, {{0, 16, 1, 15, 0, 15}, {1, 15, 2, 16, 2, 15}, {2, 16, 1, 15, 0, 16}}},
     {3, {{1, 15, 1, 14, 0, 14}, {0, 16, 1, 15, 0, 14}, {1, 15, 0, 16, 1, 16}}}},
    // top-right
    {{4, {{15, 15, 16, 14, 15, 14}, {14, 16, 15, 15, 14, 15}, {15, 15, 16, 16, 16, 14}, {15, 15, 14, 16, 16, 16}}},
     {3, {{15, 15, 16, 16, 16, 15}, {14, 16, 15, 15, 14, 15}, {15, 15, 14, 16, 16, 16}}},
     {3, {{15, 14, 15, 15, 16, 14}, {15, 15, 16, 16, 16, 14}, {16, 16, 15, 15, 15, 16}}}},
    // bottom-left
    {{4, {{1, 1, 0, 2, 1, 2}, {2, 0, 1, 1, 2, 1}, {1, 1, 0, 0, 0, 2}, {1, 1, 2, 0, 0, 0}}},
     {3, {{1, 1, 0, 0, 0, 1}, {2, 0, 1, 1, 2, 1}, {1, 1, 2, 0, 0, 0}}},
     {3, {{1, 2, 1, 1, 0, 2}, {1, 1, 0, 0, 0, 2}, {0, 0, 1, 1, 1, 0}}}},
    // bottom-right
    {{4, {{16, 2, 15, 1, 15, 2}, {15, 1, 14, 0, 14, 1}, {16, 0, 15, 1, 16, 2}, {14, 0, 15, 1, 16, 0}}},
     {3, {{16, 0, 15, 1, 16, 1}, {15, 1, 14, 0, 14, 1}, {14, 0, 15, 1, 16, 0}}},
     {3, {{15, 1, 15, 2, 16, 2}, {16, 0, 15, 1, 16, 2}, {15, 1, 16, 0, 15, 0}}}},
};

// One strip per edge mask, built on first use. References from GetPatchIndexStrip stay valid until
// FreePatchIndexStrips.
std::vector<uint16_t>* s_Strips[16] = {};
} // namespace

// A set bit keeps that edge at full resolution; a clear bit drops every second border vertex, so
// that the edge matches a neighbour one level coarser. All bits set gives 16 x 16 cells, 512
// triangles; each clear edge saves 8, so mask 0 gives 480.
void BuildPatchTriangles(int mask, std::vector<uint16_t>& out)
{
    out.clear();
    const bool left = !(mask & kEdgeLeft), right = !(mask & kEdgeRight);
    const bool top = !(mask & kEdgeTop), bottom = !(mask & kEdgeBottom);
    // Each step covers two cells with three triangles. For k = 1 the border runs from (0, 2)
    // straight to (0, 4), skipping (0, 3), whose height the coarser neighbour lacks. The steps
    // cover 2 to 14; both ends belong to the corners, where two edges may meet. The other three
    // edges work alike.
    if (left)
        for (int k = 1; k <= 6; ++k)
        {
            const int j = 2 * k;
            Add(out, 1, j, 0, j, 1, j + 1);
            Add(out, 0, j, 0, j + 2, 1, j + 1);
            Add(out, 0, j + 2, 1, j + 2, 1, j + 1);
        }
    if (right)
        for (int k = 1; k <= 6; ++k)
        {
            const int j = 2 * k;
            Add(out, 15, j, 15, j + 1, 16, j);
            Add(out, 16, j, 15, j + 1, 16, j + 2);
            Add(out, 16, j + 2, 15, j + 1, 15, j + 2);
        }
    if (top)
        for (int k = 1; k <= 6; ++k)
        {
            const int i = 2 * k;
            Add(out, i, 16, i + 1, 15, i, 15);
            Add(out, i + 1, 15, i, 16, i + 2, 16);
            Add(out, i + 2, 16, i + 2, 15, i + 1, 15);
        }
    if (bottom)
        for (int k = 1; k <= 6; ++k)
        {
            const int i = 2 * k;
            Add(out, i, 0, i, 1, i + 1, 1);
            Add(out, i + 1, 1, i + 2, 0, i, 0);
            Add(out, i + 2, 0, i + 1, 1, i + 2, 1);
        }
    // Corners: (its side edge, its top/bottom edge).
    const bool sides[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (int c = 0; c < 4; ++c)
    {
        const bool side = sides[c][0], across = sides[c][1];
        if (!side && !across)
            continue;
        // A corner between two full edges was skipped above, as the plain cells cover it. Row 0 is
        // for both edges clear, row 1 for top or bottom only, row 2 for left or right only.
        const CornerTriangles& t = kCorners[c][side && across ? 0 : (across ? 1 : 2)];
        for (int n = 0; n < t.count; ++n)
            Add(out, t.v[n][0], t.v[n][1], t.v[n][2], t.v[n][3], t.v[n][4], t.v[n][5]);
    }
    // The remaining cells.
    const int x0 = left ? 1 : 0, x1 = right ? 14 : 15;
    // A clear edge takes its whole row or column of cells out of this grid, since the edge and
    // corner triangles already cover it; drawing it here too would overlap them.
    const int z0 = bottom ? 1 : 0, z1 = top ? 14 : 15;
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
        {
            Add(out, x, z, x, z + 1, x + 1, z + 1);
            Add(out, x, z, x + 1, z + 1, x + 1, z);
        }
}

const std::vector<uint16_t>& GetPatchIndexStrip(int mask)
{
    mask &= 15;
    if (!s_Strips[mask])
    {
        std::vector<uint16_t> triangles;
        BuildPatchTriangles(mask, triangles);
        std::vector<uint32_t> wide(triangles.begin(), triangles.end());
        dynamic_array<uint32_t> strip;
        // Stored before the strip is built, so a failed build leaves an empty list that later
        // calls return without trying again.
        s_Strips[mask] = new std::vector<uint16_t>();
        if (BuildTriangleStrips(wide.data(), wide.size(), strip))
            s_Strips[mask]->assign(strip.begin(), strip.end());
    }
    return *s_Strips[mask];
}

void FreePatchIndexStrips()
{
    for (std::vector<uint16_t>*& strip : s_Strips)
    {
        delete strip;
        strip = nullptr;
    }
}

// ---- TerrainRenderer --------------------------------------------------------------

TerrainRenderer::TerrainRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex)
    : m_Position(position), m_TerrainData(terrainData), m_LightmapIndex(lightmapIndex)
{
    if (TerrainData* data = m_TerrainData.Resolve())
    {
        m_Scale = data->GetHeightmap().GetScale();
        m_Levels = data->GetHeightmap().GetLevels();
    }
    m_SplatMaterials = new SplatMaterials(m_TerrainData);
    BuildNodes();
}

TerrainRenderer::~TerrainRenderer()
{
    delete m_SplatMaterials;
    m_SplatMaterials = nullptr;
    // Buffers exist only where a device made them.
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        for (QuadTreeNode& node : m_Nodes)
            if (node.vbo)
                device.DeleteVBO(node.vbo);
        for (VBO* vbo : m_FreeVBOs)
            device.DeleteVBO(vbo);
    }
    m_FreeVBOs.clear();
}

// Sets this side of the links only; the neighbours need their own call. The pointers are not owned
// and must be cleared or replaced before a neighbour is destroyed, because the neighbour lookup
// follows them.
void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right,
                                   TerrainRenderer* bottom)
{
    m_Neighbors[kNeighborLeft] = left;
    m_Neighbors[kNeighborTop] = top;
    m_Neighbors[kNeighborRight] = right;
    m_Neighbors[kNeighborBottom] = bottom;
}

// Levels are stored finest first, each row by row. With m_Levels = 2, level 0 takes indices 0 to
// 15, level 1 takes 16 to 19 and the root is 20, so NodeIndex(1, 0, 1) is 16 + 0 + 1 = 17.
int TerrainRenderer::NodeIndex(int x, int z, int level) const
{
    int index = 0;
    for (int l = 0; l < level; ++l)
        index += 1 << (2 * (m_Levels - l));
    return index + z * (1 << (m_Levels - level)) + x;
}

void TerrainRenderer::BuildNodes()
{
    TerrainData* data = m_TerrainData.Resolve();
    const Heightmap* heightmap = data ? &data->GetHeightmap() : nullptr;
    // NodeIndex relies on m_Levels, so a heightmap with another level count would be indexed
    // wrongly. The tree is left empty instead, and selecting, limiting and submitting all skip an
    // empty tree.
    if (!heightmap || heightmap->GetLevels() != m_Levels || heightmap->GetPatchCount() <= 0)
    {
        m_Nodes.clear();
        return;
    }
    m_Nodes.resize(size_t(heightmap->GetPatchCount()));
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int count = 1 << (m_Levels - level);
        for (int z = 0; z < count; ++z)
            for (int x = 0; x < count; ++x)
            {
                QuadTreeNode& node = m_Nodes[size_t(NodeIndex(x, z, level))];
                node.x = x;
                node.z = z;
                node.level = level;
                node.error = heightmap->GetPatchError(x, z, level);
                node.worldBounds = heightmap->GetPatchBounds(x, z, level);
                node.worldBounds.m_Center += m_Position;
            }
    }
}

void TerrainRenderer::ReloadPrecomputedError()
{
    TerrainData* data = m_TerrainData.Resolve();
    if (!data)
        return;
    for (QuadTreeNode& node : m_Nodes)
        node.error = data->GetHeightmap().GetPatchError(node.x, node.z, node.level);
}

// Refreshes the world bounds that distances are measured to. The local bounds used for culling are
// renewed separately, by PrepareNode and when RenderNode refills the vertices.
void TerrainRenderer::ReloadBounds()
{
    TerrainData* data = m_TerrainData.Resolve();
    if (!data)
        return;
    for (QuadTreeNode& node : m_Nodes)
    {
        node.worldBounds = data->GetHeightmap().GetPatchBounds(node.x, node.z, node.level);
        node.worldBounds.m_Center += m_Position;
    }
}

void TerrainRenderer::ReloadAll()
{
    for (QuadTreeNode& node : m_Nodes)
    {
        // Buffers go back to the free list before BuildNodes can clear or resize the nodes, which
        // would lose the only pointer to them. With both states unvisited, the next submission
        // prepares each drawn node from scratch.
        if (node.vbo)
            ReleaseNodeBuffer(node);
        node.state = node.previousState = kNodeUnvisited;
    }
    delete m_SplatMaterials;
    if (TerrainData* data = m_TerrainData.Resolve())
    {
        m_Scale = data->GetHeightmap().GetScale();
        m_Levels = data->GetHeightmap().GetLevels();
    }
    m_SplatMaterials = new SplatMaterials(m_TerrainData);
    BuildNodes();
}

// Deletes the free buffers as well as those in use. The nodes keep their states, and the flags
// make RenderNode refill a new buffer when one is next drawn.
void TerrainRenderer::UnloadBuffers()
{
    for (QuadTreeNode& node : m_Nodes)
    {
        if (node.vbo)
        {
            m_FreeVBOs.push_back(node.vbo);
            node.vbo = nullptr;
        }
        node.flags |= kNodeRebuildVertices | kNodeRebuildIndices;
    }
    if (IsGfxDevice())
        for (VBO* vbo : m_FreeVBOs)
            GetGfxDevice().DeleteVBO(vbo);
    m_FreeVBOs.clear();
}

// Finds the node at (x, z) of a level, following the neighbour links when the position lies one
// step outside this terrain. Returns null past an unlinked border, or where the terrain reached
// has no such level or no nodes. outRenderer is written only on success, and names the renderer
// whose m_Nodes holds the result.
QuadTreeNode* TerrainRenderer::GetNodeAndRenderer(int x, int z, int level, TerrainRenderer** outRenderer)
{
    if (level < 0)
        return nullptr;
    TerrainRenderer* current = this;
    // Each step crosses one border; a ring of links cannot loop forever.
    for (int steps = 0; current && current->m_Levels >= level && steps < 8; ++steps)
    {
        const int n = 1 << (current->m_Levels - level);
        if (x >= 0 && x < n && z >= 0 && z < n)
        {
            if (current->m_Nodes.empty())
                return nullptr;
            if (outRenderer)
                *outRenderer = current;
            return &current->m_Nodes[size_t(current->NodeIndex(x, z, level))];
        }
        if (x == -1 && current->m_Neighbors[kNeighborLeft])
        {
            current = current->m_Neighbors[kNeighborLeft];
            // The column is counted in the neighbour's own grid, which may have another level
            // count: with m_Levels = 3 there, level 0 has 8 columns and x = -1 becomes 7.
            x = (1 << (current->m_Levels - level)) - 1;
        }
        else if (x == n && current->m_Neighbors[kNeighborRight])
        {
            current = current->m_Neighbors[kNeighborRight];
            x = 0;
        }
        else if (z == n && current->m_Neighbors[kNeighborTop])
        {
            current = current->m_Neighbors[kNeighborTop];
            z = 0;
        }
        else if (z == -1 && current->m_Neighbors[kNeighborBottom])
        {
            current = current->m_Neighbors[kNeighborBottom];
            z = (1 << (current->m_Levels - level)) - 1;
        }
        else
            return nullptr;
        if (current->m_Levels < level)
            return nullptr;
    }
    return nullptr;
}

// Bit 0 of the child number picks the x half and bit 1 the z half: child 3 of node (2, 1) is (5,
// 3) one level finer.
QuadTreeNode* TerrainRenderer::Child(const QuadTreeNode& node, int child)
{
    if (node.level == 0)
        return nullptr;
    const int x = 2 * node.x + (child & 1);
    const int z = 2 * node.z + (child >> 1);
    return &m_Nodes[size_t(NodeIndex(x, z, node.level - 1))];
}

// Squared distance from the camera to the nearest point of the node's box, 0 when the camera is
// inside it. It uses the position stored by the last SelectLevels.
float TerrainRenderer::SqrDistance(const QuadTreeNode& node) const
{
    const Vector3f lo = node.worldBounds.GetMin(), hi = node.worldBounds.GetMax();
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float p = m_CameraPosition[axis];
        float d = 0.0f;
        if (p < lo[axis])
            d = lo[axis] - p;
        else if (p > hi[axis])
            d = p - hi[axis];
        sum += d * d;
    }
    return sum;
}

void TerrainRenderer::SelectLevels(Camera& camera, int maximumLevel, float pixelError, float basemapDistance)
{
    Transform* transform = camera.GetGameObjectPtr() ? camera.GetGameObject().QueryTransform() : nullptr;
    const Vector3f position = transform ? transform->GetPosition() : Vector3f::zero;
    SelectLevels(position, camera.GetFov(), camera.GetNear(), camera.GetScreenViewportRect().height, maximumLevel,
                 pixelError, basemapDistance);
}

void TerrainRenderer::SelectLevels(const Vector3f& cameraPosition, float fieldOfView, float nearClip,
                                   float viewportHeight, int maximumLevel, float pixelError, float basemapDistance)
{
    // Level 0 is the finest, so this is the finest level that may be drawn: 0 allows full detail,
    // and m_Levels draws the root alone.
    m_MaximumLevel = std::clamp(maximumLevel, 0, m_Levels);
    const float halfAngle = fieldOfView * 0.5f / 360.0f * 2.0f * 3.14159265358979f;
    // The near distance cancels out, leaving height / (2 * tan(half angle) * pixelError), though
    // it must not be zero. A 90 degree view 1000 pixels high with a pixel error of 5 gives 1000 /
    // (2 * 1 * 5) = 100: the distance needed per unit of height error.
    m_LODScale = (nearClip / std::fabs(std::tan(halfAngle) * nearClip)) * viewportHeight / (2.0f * pixelError);
    m_CameraPosition = cameraPosition;
    m_BasemapDistanceSqr = basemapDistance * basemapDistance;
    if (!m_Nodes.empty())
        Traverse(Root());
}

// Stops at a child already in the state, which relies on everything below an unvisited node being
// unvisited too. That keeps the cost to the part of the tree that was in use.
void TerrainRenderer::SetChildrenState(QuadTreeNode& node, int state)
{
    for (int c = 0; c < 4; ++c)
    {
        QuadTreeNode* child = Child(node, c);
        if (!child || child->state == state)
            continue;
        child->state = state;
        SetChildrenState(*child, state);
    }
}

// Everything below a drawn node must be unvisited, as crack fixing and edge masks take an
// unvisited node to mean that something coarser is drawn there. The distance also decides here
// between splat passes and the basemap.
void TerrainRenderer::MarkDrawn(QuadTreeNode& node)
{
    const float d2 = SqrDistance(node);
    node.state = kNodeDrawn;
    if (d2 < m_BasemapDistanceSqr)
        node.flags |= kNodeNear;
    else
        node.flags &= uint8_t(~kNodeNear);
    SetChildrenState(node, kNodeUnvisited);
}

void TerrainRenderer::Traverse(QuadTreeNode& node)
{
    const float d2 = SqrDistance(node);
    const float projected = m_LODScale * node.error;
    // Compares squares to avoid a root. With a scale of 100, a node of error 2 gives 200: at
    // distance 250 it is drawn, as 40000 < 62500, and at 150 it splits. An infinite error splits
    // down to the finest level allowed.
    if (projected * projected < d2 || node.level == m_MaximumLevel || node.level == 0)
    {
        MarkDrawn(node);
        return;
    }
    node.state = kNodeSplit;
    for (int c = 0; c < 4; ++c)
        Traverse(*Child(node, c));
}

// Run after SelectLevels on this terrain and its neighbours: it can split nodes of a neighbour
// too, and a later selection there would undo that.
void TerrainRenderer::LimitNeighborLevels()
{
    if (!m_Nodes.empty())
        FixCracks(Root());
}

// An edge can only be stitched to a neighbour one level coarser, so each drawn node checks its
// four sides and splits whatever is coarser than that.
void TerrainRenderer::FixCracks(QuadTreeNode& node)
{
    if (node.state == kNodeUnvisited)
        return;
    if (node.state == kNodeSplit)
    {
        for (int c = 0; c < 4; ++c)
            FixCracks(*Child(node, c));
        return;
    }
    static const int kDx[4] = {-1, 1, 0, 0};
    static const int kDz[4] = {0, 0, 1, -1};
    for (int d = 0; d < 4; ++d)
    {
        TerrainRenderer* owner = nullptr;
        QuadTreeNode* neighbor = GetNodeAndRenderer(node.x + kDx[d], node.z + kDz[d], node.level, &owner);
        // A drawn or split neighbour is as fine as this node or finer, and the finer side does the
        // stitching. An unvisited one is covered by some coarser node, and a root has no parent to
        // test.
        if (!neighbor || neighbor->state != kNodeUnvisited || neighbor->level >= owner->m_Levels)
            continue;
        QuadTreeNode& parent = owner->m_Nodes[size_t(owner->NodeIndex(neighbor->x / 2, neighbor->z / 2, neighbor->level + 1))];
        // If the parent is drawn, the step is exactly one level and the edge mask handles it. If
        // it is unvisited too, the drawn node lies two or more levels up.
        if (parent.state == kNodeUnvisited)
            owner->ForceSplit(parent);
    }
}

// Makes the given unvisited node a drawn one by splitting its ancestors. If the drawn ancestor is
// at level 3 and the node at level 1, the call first recurses for the level 2 node, which splits
// level 3 into four, then splits that level 2 node in turn.
void TerrainRenderer::ForceSplit(QuadTreeNode& node)
{
    if (node.level >= m_Levels)
        return;
    QuadTreeNode& parent = m_Nodes[size_t(NodeIndex(node.x / 2, node.z / 2, node.level + 1))];
    if (parent.state == kNodeUnvisited)
        ForceSplit(parent);
    if (parent.state != kNodeDrawn)
        return;
    for (int c = 0; c < 4; ++c)
        MarkDrawn(*Child(parent, c));
    // The parent is split before its children look at their neighbours, so
    // that they do not see it as a drawn coarse node.
    parent.state = kNodeSplit;
    // The new, finer nodes may now be two levels below their own neighbours, so the check spreads
    // outwards, across terrain borders as well.
    for (int c = 0; c < 4; ++c)
        FixCracks(*Child(parent, c));
}

// Sets the bit of each side that needs no stitching: the neighbour is drawn at this level, is
// split finer, or does not exist. Only an unvisited neighbour, covered by a coarser patch, leaves
// its bit clear. Neighbouring terrains must have their final states by now.
int TerrainRenderer::ComputeEdgeMask(const QuadTreeNode& node)
{
    static const int kDx[4] = {-1, 1, 0, 0};
    static const int kDz[4] = {0, 0, 1, -1};
    static const int kBits[4] = {kEdgeLeft, kEdgeRight, kEdgeTop, kEdgeBottom};
    int mask = 0;
    for (int d = 0; d < 4; ++d)
    {
        const QuadTreeNode* neighbor = GetNode(node.x + kDx[d], node.z + kDz[d], node.level);
        if (!(neighbor && neighbor->state == kNodeUnvisited))
            mask |= kBits[d];
    }
    return mask;
}

void TerrainRenderer::SubmitNodes(Camera* camera, int layer, bool castShadows, Material* templateMaterial)
{
    m_Layer = layer;
    m_Camera = camera;
    m_CastShadows = castShadows;
    m_Submitted = 0;
    // Fetched anew on each submission and kept in members for SubmitNode, since ReloadAll replaces
    // the object they come from.
    m_SplatPassMaterials = m_SplatMaterials->GetSplatMaterials(templateMaterial, m_SplatPassCount);
    m_BasemapMaterial = m_SplatMaterials->GetBasemapMaterial(templateMaterial);
    if (!m_Nodes.empty())
        UpdateNodes(Root());
}

void TerrainRenderer::PrepareNode(QuadTreeNode& node)
{
    if (node.vbo)
        ReleaseNodeBuffer(node);
    // SubmitNode hands these bounds to the node renderer before RenderNode has filled any
    // vertices, so they must be set here.
    if (TerrainData* data = m_TerrainData.Resolve())
        node.localBounds = data->GetHeightmap().GetPatchBounds(node.x, node.z, node.level);
    // Set after the release above, because ReleaseNodeBuffer clears both flags.
    node.flags |= kNodeRebuildVertices | kNodeRebuildIndices;
}

void TerrainRenderer::UpdateNodes(QuadTreeNode& node)
{
    switch (node.state)
    {
    case kNodeDrawn:
    {
        const int mask = ComputeEdgeMask(node);
        if (node.previousState == kNodeDrawn)
        {
            // A node of infinite error has its vertices refilled on every submission. Any other
            // node that stays drawn keeps them, and only a changed edge mask rebuilds its indices.
            if (node.error == std::numeric_limits<float>::infinity())
            {
                node.flags |= kNodeRebuildVertices;
                if (mask != node.edgeMask)
                {
                    node.flags |= kNodeRebuildIndices;
                    node.edgeMask = mask;
                }
            }
            else if (mask != node.edgeMask)
            {
                node.flags |= kNodeRebuildIndices;
                node.edgeMask = mask;
            }
        }
        else
        {
            PrepareNode(node);
            node.edgeMask = mask;
        }
        SubmitNode(node);
        // The node has replaced finer patches, whose buffers are now free to be reused.
        if (node.previousState == kNodeSplit)
            for (int c = 0; c < 4; ++c)
                if (QuadTreeNode* child = Child(node, c))
                    ReleaseSubtree(*child);
        break;
    }
    case kNodeSplit:
        if (node.previousState == kNodeDrawn && node.vbo)
            ReleaseNodeBuffer(node);
        for (int c = 0; c < 4; ++c)
            UpdateNodes(*Child(node, c));
        break;
    default:
        if (node.previousState == kNodeSplit)
        {
            for (int c = 0; c < 4; ++c)
                if (QuadTreeNode* child = Child(node, c))
                    ReleaseSubtree(*child);
        }
        else if (node.previousState == kNodeDrawn && node.vbo)
            ReleaseNodeBuffer(node);
        break;
    }
    node.previousState = node.state;
}

// Follows previousState, because MarkDrawn has already reset state below the node. Nodes last
// submitted as drawn may hold buffers, split ones lead on to their children, and resetting each to
// unvisited stops a second release.
void TerrainRenderer::ReleaseSubtree(QuadTreeNode& node)
{
    if (node.previousState == kNodeUnvisited)
        return;
    if (node.previousState == kNodeDrawn)
    {
        if (node.vbo)
            ReleaseNodeBuffer(node);
    }
    else
        for (int c = 0; c < 4; ++c)
            if (QuadTreeNode* child = Child(node, c))
                ReleaseSubtree(*child);
    node.previousState = kNodeUnvisited;
}

// Keeps the buffer for reuse instead of deleting it. The flags can be cleared because RenderNode
// sets both again whenever a node has no buffer.
void TerrainRenderer::ReleaseNodeBuffer(QuadTreeNode& node)
{
    if (node.vbo)
        m_FreeVBOs.push_back(node.vbo);
    node.flags &= uint8_t(~(kNodeRebuildVertices | kNodeRebuildIndices));
    node.vbo = nullptr;
}

// Near nodes queue one renderer per splat pass, far ones a single basemap renderer: three passes
// add 3 to m_Submitted. All passes share the node's buffer.
void TerrainRenderer::SubmitNode(QuadTreeNode& node)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    auto queue = [&](Material* material)
    {
        QuadTreeNodeRenderer* renderer =
            QuadTreeNodeRenderer::Create(matrix, node.localBounds, material, m_Layer, m_CastShadows, true, m_Camera);
        if (!renderer)
            return;
        // The renderer keeps a pointer into m_Nodes, so the tree must not be rebuilt between
        // queuing and drawing.
        renderer->SetNode(this, &node);
        renderer->SetLightmapIndexInt(m_LightmapIndex);
        ++m_Submitted;
    };
    if (node.flags & kNodeNear)
    {
        for (int i = 0; i < m_SplatPassCount; ++i)
            queue(m_SplatPassMaterials[i]);
    }
    else
        queue(m_BasemapMaterial);
}

// A recycled buffer still holds another patch's vertices and indices, so the caller must refill
// both. Null without a graphics device.
VBO* TerrainRenderer::GetVertexBuffer()
{
    if (!m_FreeVBOs.empty())
    {
        VBO* vbo = m_FreeVBOs.back();
        m_FreeVBOs.pop_back();
        return vbo;
    }
    return IsGfxDevice() ? GetGfxDevice().CreateVBO() : nullptr;
}

// Does the rebuilding that UpdateNodes only flagged. The first pass to draw a node fills its
// buffer and clears the flags, so further passes just draw.
void TerrainRenderer::RenderNode(QuadTreeNode& node, const VertexChannelBindings& channels)
{
    TerrainData* data = m_TerrainData.Resolve();
    if (!data)
        return;
    if (!node.vbo)
    {
        node.vbo = GetVertexBuffer();
        if (!node.vbo)
            return;
        node.flags |= kNodeRebuildVertices | kNodeRebuildIndices;
    }
    if (node.flags & kNodeRebuildVertices)
    {
        // One scratch array serves all nodes, so two calls must not overlap. A vertex is 8 floats:
        // position at byte 0, normal at 12, and at 24 one UV pair that both texture coordinate
        // channels read.
        alignas(32) static float s_Vertices[kPatchVertexCount * 8];
        data->GetHeightmap().FillPatchVertices(s_Vertices, node.x, node.z, node.level, this);
        VertexBufferData vertices;
        vertices.channels[kShaderChannelVertex] = ChannelInfo {0, 0, kChannelFormatFloat, 3};
        vertices.channels[kShaderChannelNormal] = ChannelInfo {0, 12, kChannelFormatFloat, 3};
        vertices.channels[kShaderChannelTexCoord0] = ChannelInfo {0, 24, kChannelFormatFloat, 2};
        vertices.channels[kShaderChannelTexCoord1] = ChannelInfo {0, 24, kChannelFormatFloat, 2};
        vertices.streams[0].channelMask =
            kShaderChannelsVertex | kShaderChannelsNormal | kShaderChannelsTexCoord0 | kShaderChannelsTexCoord1;
        vertices.streams[0].offset = 0;
        vertices.streams[0].stride = kPatchVertexStride;
        vertices.buffer = reinterpret_cast<uint8_t*>(s_Vertices);
        vertices.bufferSize = int(sizeof(s_Vertices));
        vertices.vertexCount = kPatchVertexCount;
        node.vbo->UpdateVertexData(vertices);
        node.localBounds = data->GetHeightmap().GetPatchBounds(node.x, node.z, node.level);
        node.vertexCount = kPatchVertexCount;
        node.flags &= uint8_t(~kNodeRebuildVertices);
    }
    if (node.flags & kNodeRebuildIndices)
    {
        const std::vector<uint16_t>& strip = GetPatchIndexStrip(node.edgeMask);
        IndexBufferData indices;
        indices.indices = strip.data();
        indices.count = int(strip.size());
        indices.hasTopologies = 1u << kPrimitiveTriangleStripDeprecated;
        node.vbo->UpdateIndexData(indices);
        node.indexCount = int(strip.size());
        node.primitiveType = kPrimitiveTriangleStripDeprecated;
        node.flags &= uint8_t(~kNodeRebuildIndices);
    }
    node.vbo->DrawVBO(channels, size_t(node.firstIndex), size_t(node.indexCount), node.primitiveType,
                      node.firstVertex, kPatchVertexCount);
}

// ---- QuadTreeNodeRenderer ------------------------------------------------------------

namespace
{
MemoryPool* s_NodeRendererPool = nullptr;
int s_LiveNodeRenderers = 0;
bool s_NodePoolReleased = false;
} // namespace

void CreateQuadTreeNodeRendererPool()
{
    s_NodePoolReleased = false;
    if (!s_NodeRendererPool)
        s_NodeRendererPool = KAVIO_NEW(MemoryPool, kMemPoolAlloc, true, "QuadTreeNodeRenderer",
                                       int(sizeof(QuadTreeNodeRenderer)), 65536, kMemPoolAlloc);
}

// Blocks of live renderers belong to the pool, so it is freed here only when none are left;
// otherwise the mark lets the last operator delete free it.
void DestroyQuadTreeNodeRendererPool()
{
    s_NodePoolReleased = true;
    if (s_LiveNodeRenderers == 0 && s_NodeRendererPool)
    {
        KAVIO_DELETE(s_NodeRendererPool, kMemPoolAlloc);
        s_NodeRendererPool = nullptr;
    }
}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, which is what Create tests for. Only successful allocations are counted.
void* QuadTreeNodeRenderer::operator new(size_t size) noexcept
{
    if (!s_NodeRendererPool)
        CreateQuadTreeNodeRendererPool();
    void* block = s_NodeRendererPool ? s_NodeRendererPool->Allocate(size) : nullptr;
    if (block)
        ++s_LiveNodeRenderers;
    return block;
}

void QuadTreeNodeRenderer::operator delete(void* block)
{
    if (!block || !s_NodeRendererPool)
        return;
    s_NodeRendererPool->Deallocate(block);
    if (--s_LiveNodeRenderers == 0 && s_NodePoolReleased)
    {
        KAVIO_DELETE(s_NodeRendererPool, kMemPoolAlloc);
        s_NodeRendererPool = nullptr;
    }
}

// Fills in the transform and bounds itself and marks them up to date, then adds the renderer to
// the camera's list, or to the scene-wide one when camera is null.
QuadTreeNodeRenderer* QuadTreeNodeRenderer::Create(const Matrix4x4f& matrix, const AABB& bounds, Material* material,
                                                   int layer, bool castShadows, bool receiveShadows, Camera* camera)
{
    QuadTreeNodeRenderer* renderer = new QuadTreeNodeRenderer();
    if (!renderer)
        return nullptr;
    renderer->m_Material = PPtr<Material>(material);
    // Layers run from 0 to 31; anything outside falls back to layer 0.
    renderer->m_Layer = layer < 0 || layer > 31 ? 0 : layer;
    renderer->m_CastShadows = castShadows;
    renderer->m_ReceiveShadows = receiveShadows;
    renderer->m_TransformInfo.worldMatrix = matrix;
    float scale = 1.0f;
    renderer->m_TransformInfo.transformType = ClassifyMatrixScale(matrix, scale, 0.00001f);
    renderer->m_TransformInfo.invScale = 1.0f / scale;
    renderer->m_TransformInfo.localAABB = bounds;
    renderer->m_TransformInfo.worldAABB = TransformAABB(bounds, matrix);
    renderer->m_TransformDirty = false;
    renderer->m_BoundsDirty = false;
    IntermediateRenderers& list =
        camera ? camera->GetIntermediateRenderers() : GetSceneNodeRegistry().GetIntermediateRenderers();
    list.Add(renderer, renderer->m_Layer);
    return renderer;
}

void QuadTreeNodeRenderer::Render(int /*subsetIndex*/, const VertexChannelBindings& channels)
{
    // Create queues the renderer before SetNode has been called, so one without a node draws
    // nothing.
    if (!m_TerrainRenderer || !m_Node)
        return;
    if (m_CustomProperties && IsGfxDevice())
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    m_TerrainRenderer->RenderNode(*m_Node, channels);
}
