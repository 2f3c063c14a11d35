#pragma once

// The patch renderer: draws one terrain's heightmap from one camera. Each
// frame it picks, per quad-tree patch, whether the patch is drawn at its own
// level or split into its four children (the patch's height error projected
// to the screen against the pixel error), keeps drawn neighbours within one
// level of each other (across linked terrains too), gives every drawn patch
// the index strip that stitches its edges to coarser neighbours, builds the
// 17 x 17 vertices of drawn patches into pooled vertex buffers, and queues
// every drawn patch on the camera as one node renderer per material pass.
// Main thread, inside the camera's culling and rendering.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Lighting/Effects/IntermediateRenderer.h"
#include "Runtime/Terrain/SplatDatabase.h"

class Camera;
class Material;
class TerrainData;
class VBO;

enum TerrainNeighbor
{
    kNeighborTop = 0,    // +z
    kNeighborRight = 1,  // +x
    kNeighborBottom = 2, // -z
    kNeighborLeft = 3    // -x
};

enum QuadTreeNodeState
{
    kNodeUnvisited = 0,
    kNodeSplit = 1,
    kNodeDrawn = 2
};

enum QuadTreeNodeFlags : uint8_t
{
    kNodeNear = 1,
    kNodeRebuildVertices = 2,
    kNodeRebuildIndices = 4
};

// Edge-mask bits: a set bit means that edge uses all 17 of its vertices.
enum PatchEdgeMask
{
    kEdgeLeft = 1,   // i = 0
    kEdgeRight = 2,  // i = 16
    kEdgeTop = 4,    // j = 16
    kEdgeBottom = 8  // j = 0
};

constexpr int kPatchVertexCount = 289;
constexpr int kPatchVertexStride = 32;

struct QuadTreeNode
{
    VBO* vbo = nullptr;
    int firstIndex = 0;
    int indexCount = 0;
    int primitiveType = 1;
    int firstVertex = 0;
    int vertexCount = kPatchVertexCount;
    AABB localBounds = AABB(Vector3f::zero, Vector3f::zero);
    int edgeMask = -1;
    float error = 1.0f;
    int state = kNodeUnvisited;
    int previousState = kNodeUnvisited;
    int x = 0, z = 0, level = 0;
    AABB worldBounds = AABB(Vector3f::zero, Vector3f::zero);
    uint8_t flags = 0;
};

// The triangles of a patch whose clear edge bits meet a coarser neighbour
// (v(i, j) = 17 i + j, clockwise seen from +y), before strip conversion.
void BuildPatchTriangles(int mask, std::vector<uint16_t>& out);
// The shared strip of a mask, built on first use.
const std::vector<uint16_t>& GetPatchIndexStrip(int mask);
void FreePatchIndexStrips();

class TerrainRenderer
{
public:
    TerrainRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex);
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom);
    TerrainRenderer* GetNeighbor(int side) const { return m_Neighbors[side]; }
    void ForgetNeighbor(const TerrainRenderer* neighbor)
    {
        for (TerrainRenderer*& link : m_Neighbors)
            if (link == neighbor)
                link = nullptr;
    }
    TerrainData* GetTerrainData() const { return m_TerrainData.Resolve(); }
    // The terrain's position when the renderer was made.
    const Vector3f& GetPosition() const { return m_Position; }

    // The three steps of a frame, in order over every visible terrain.
    void SelectLevels(Camera& camera, int maximumLevel, float pixelError, float basemapDistance);
    // As SelectLevels with the camera's numbers given (tests, tools).
    void SelectLevels(const Vector3f& cameraPosition, float fieldOfView, float nearClip, float viewportHeight,
                      int maximumLevel, float pixelError, float basemapDistance);
    void LimitNeighborLevels();
    void SubmitNodes(Camera* camera, int layer, bool castShadows, Material* templateMaterial);

    void ReloadAll();
    void ReloadPrecomputedError();
    void ReloadBounds();
    void UnloadBuffers();
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }

    // ---- for the node renderers and tests ----
    QuadTreeNode* GetNode(int x, int z, int level) { return GetNodeAndRenderer(x, z, level, nullptr); }
    QuadTreeNode* GetNodeAndRenderer(int x, int z, int level, TerrainRenderer** renderer);
    std::vector<QuadTreeNode>& GetNodes() { return m_Nodes; }
    int GetLevels() const { return m_Levels; }
    float GetLODScale() const { return m_LODScale; }
    int ComputeEdgeMask(const QuadTreeNode& node);
    VBO* GetVertexBuffer();
    void RenderNode(QuadTreeNode& node, const VertexChannelBindings& channels);
    size_t GetFreeVertexBufferCount() const { return m_FreeVBOs.size(); }
    // The node renderers queued by the last SubmitNodes (tests).
    int GetSubmittedCount() const { return m_Submitted; }

private:
    void BuildNodes();
    int NodeIndex(int x, int z, int level) const;
    QuadTreeNode& Root() { return m_Nodes.back(); }
    QuadTreeNode* Child(const QuadTreeNode& node, int child);
    float SqrDistance(const QuadTreeNode& node) const;
    void Traverse(QuadTreeNode& node);
    void MarkDrawn(QuadTreeNode& node);
    void SetChildrenState(QuadTreeNode& node, int state);
    void FixCracks(QuadTreeNode& node);
    void ForceSplit(QuadTreeNode& node);
    void UpdateNodes(QuadTreeNode& node);
    void PrepareNode(QuadTreeNode& node);
    void SubmitNode(QuadTreeNode& node);
    void ReleaseSubtree(QuadTreeNode& node);
    void ReleaseNodeBuffer(QuadTreeNode& node);

    TerrainRenderer* m_Neighbors[4] = {nullptr, nullptr, nullptr, nullptr};
    Vector3f m_Scale = Vector3f(1, 1, 1);
    std::vector<QuadTreeNode> m_Nodes;
    int m_Levels = 0;
    SplatMaterials* m_SplatMaterials = nullptr;
    Vector3f m_Position;
    bool m_CastShadows = true;
    Vector3f m_CameraPosition = Vector3f::zero;
    int m_MaximumLevel = 0;
    float m_LODScale = 1.0f;
    float m_BasemapDistanceSqr = 0.0f;
    int m_Layer = 0;
    Camera* m_Camera = nullptr;
    Material* m_BasemapMaterial = nullptr;
    int m_SplatPassCount = 0;
    Material** m_SplatPassMaterials = nullptr;
    PPtr<TerrainData> m_TerrainData;
    int m_LightmapIndex = -1;
    std::vector<VBO*> m_FreeVBOs;
    int m_Submitted = 0;
};

// One drawn patch with one material, queued on a camera for one frame.
class QuadTreeNodeRenderer final : public IntermediateRenderer
{
public:
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

    static QuadTreeNodeRenderer* Create(const Matrix4x4f& matrix, const AABB& bounds, Material* material, int layer,
                                        bool castShadows, bool receiveShadows, Camera* camera);
    void SetNode(TerrainRenderer* renderer, QuadTreeNode* node)
    {
        m_TerrainRenderer = renderer;
        m_Node = node;
    }

    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return m_Material; }
    uint32_t GetLayerMask() const override { return 1u << m_Layer; }

private:
    PPtr<Material> m_Material;
    int m_Layer = 0;
    TerrainRenderer* m_TerrainRenderer = nullptr;
    QuadTreeNode* m_Node = nullptr;
};

// The node renderers' pool ("QuadTreeNodeRenderer", 65536-byte bubbles).
void CreateQuadTreeNodeRendererPool();
void DestroyQuadTreeNodeRendererPool();
