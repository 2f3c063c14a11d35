#pragma once

// What the tree renderer decides per tree and cell (the cross-fade between
// mesh and billboard, the squash of a fading mesh, the bend of the wind,
// the camera's zone around a cell, the leaf sizes of the cell tree), the
// cell tree itself and the renderer.

#include <vector>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

namespace TreeRendering
{
// Leaves split above this many trees; an insert into a leaf of twice as
// many rebuilds the cells.
enum { kCellSize = 500, kMaxLeafInsert = 2 * kCellSize };

// 1 for a full mesh tree, down to 0 at the end of the cross-fade band, for
// a tree at `squaredDistance` with billboard distance B and band C.
float Fade(float billboardDistance, float crossFade, float squaredDistance);
// A fading mesh is squashed towards the camera, to 0.04 at the band's end.
inline float Squash(float fade) { return fade + (1.0f - fade) * 0.04f; }
// Whether a tree goes on a leaf of `leafCount` trees (false: the cells are
// rebuilt).
inline bool LeafTakesTree(int leafCount) { return leafCount < kMaxLeafInsert; }
// The bend of a tree at `centre` under `wind` (the wind zones' summed
// force; zero without zones) at `time`.
Matrix4x4f TreeBend(const Vector4f& wind, float bendFactor, float fade, const Vector3f& centre, float time);
// 0 .. 8: the camera's column and row around the box (4 above or inside).
int CameraZone(const AABB& box, const Vector3f& camera);
} // namespace TreeRendering


class Camera;
class Material;
class Mesh;
class ImposterRenderTexture;
class MaterialPropertyBlock;
class TreeDatabase;
struct TreeInstance;

// One cell of the hierarchy over a terrain's trees: leaves hold instance
// indices and, while in billboard range, a cached billboard mesh sorted for
// the camera's side; inner cells split their trees in two along a plane.
struct TreeCell
{
    std::vector<int> instances;
    AABB bounds = AABB(Vector3f::zero, Vector3f::zero);
    Mesh* mesh = nullptr;
    int sortedZone = -1;
    int zone = -1;
    // 1 seen this frame, -1 seen last frame only, 0 not seen.
    int visibility = 0;
    Vector3f planeNormal = Vector3f::zero;
    float planeDistance = 0.0f;
    std::vector<int> prototypes;
    TreeCell* left = nullptr;
    TreeCell* right = nullptr;

    TreeCell() = default;
    ~TreeCell();
    TreeCell(const TreeCell&) = delete;
    TreeCell& operator=(const TreeCell&) = delete;
    bool IsLeaf() const { return !left && !right; }
    void DestroyMesh();
};

// A terrain's trees for one camera: near trees as their prototype's mesh
// (one intermediate renderer per material, bent by the wind), trees in the
// cross-fade band as meshes squashed towards the camera, farther trees as
// billboards from the imposter strips, far leaves' billboards cached per
// cell. Main thread, during the camera's culling.
class TreeRenderer
{
public:
    TreeRenderer(TreeDatabase& database, const Vector3f& position, int lightmapIndex);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    void Render(Camera& camera, const std::vector<class Light*>& lights, float billboardDistance,
                float treeDistance, float crossFade, int layer);
    // The first four directional lights as the tree shaders' global
    // "_TerrainTreeLightDirections<k>" and "_TerrainTreeLightColors<k>".
    static void SetTreeLights(const std::vector<class Light*>& lights);
    // The cull of a frame for a camera at `eye` with these frustum planes
    // and distances already set by Render: the trees' distances, the
    // visible cells, the mesh candidates and the trees drawn as single
    // billboards (nearest first).
    void CullFrame(const Vector3f& eye, const struct Plane* planes, std::vector<int>& individual);
    void SetDistances(float billboardDistance, float treeDistance, float crossFade);
    void ReloadAll(int cellSize = TreeRendering::kCellSize);
    // The database's last instance placed in its leaf (or every cell
    // rebuilt when the leaf is full).
    void InjectTree();
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }

    const TreeCell* GetRoot() const { return m_Root; }
    bool IsActive() const { return m_Database != nullptr; }
    bool ImpostersSupported() const { return m_ImpostersSupported; }
    const std::vector<int>& GetMeshCandidates() const { return m_MeshCandidates; }
    const std::vector<TreeCell*>& GetVisibleCells() const { return m_VisibleCells; }
    const std::vector<Rectf>& GetStrips() const { return m_Strips; }
    ImposterRenderTexture* GetImposters() const { return m_Imposters; }
    Material* GetBillboardMaterial() const { return m_BillboardMaterial; }
    // The box of instance i: its prototype's mesh bounds scaled and placed.
    AABB TreeBox(int instance) const;
    Vector3f BasePosition(int instance) const;
    // Four vertices per tree: the billboard of each instance, its bounds,
    // and with `indices` the triangles in list order.
    void BuildBillboardMesh(Mesh& mesh, const std::vector<int>& instances, bool indices) const;
    static void SortCellBillboards(TreeCell& cell, int zone);

private:
    void BuildCells(int cellSize);
    void SplitCell(TreeCell& cell, int cellSize);
    void RecalculateCell(TreeCell& cell) const;
    void CullCells(TreeCell& cell, const Vector3f& camera, const struct Plane* planes, std::vector<int>& individual);
    void AddVisibleCell(TreeCell& cell);
    void DrawMeshTrees(Camera& camera, int layer, const Vector3f& forward);
    void MakeImposters();
    void SetBillboardCameraProperties(Camera& camera);

    TreeDatabase* m_Database = nullptr;
    Material* m_BillboardMaterial = nullptr;
    Vector3f m_TerrainSize = Vector3f::zero;
    Vector3f m_Position;
    TreeCell* m_Root = nullptr;
    float m_SqrTreeDistance = 0.0f;
    float m_CrossFade = 0.0f;
    float m_BillboardDistance = 0.0f;
    float m_SqrBillboardEnd = 0.0f;
    int m_LightmapIndex;
    Mesh* m_IndividualBillboards = nullptr;
    std::vector<int> m_MeshCandidates;
    std::vector<TreeCell*> m_VisibleCells;
    // Without render textures there are no imposters: trees beyond the
    // billboard distance are not drawn then.
    ImposterRenderTexture* m_Imposters = nullptr;
    bool m_ImpostersSupported = false;
    // The imposter strips' layout (the billboards' texture coordinates).
    std::vector<Rectf> m_Strips;
    MaterialPropertyBlock* m_BillboardProperties = nullptr;
    int m_CellSize = TreeRendering::kCellSize;
};
