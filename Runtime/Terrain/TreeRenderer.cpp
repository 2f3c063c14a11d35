/*
 * Draws a terrain's trees for a camera, near ones as meshes and distant ones as billboards. The
 * instances are sorted into a binary tree of cells, and Render culls it each frame into three
 * lists: far leaves with a billboard mesh of their own, single far trees that share one mesh, and
 * candidates for full meshes. CullFrame stores each tree's squared horizontal distance in the
 * database's instances, where CullCells and DrawMeshTrees read it, so culling must come before
 * drawing. Cells hold instance numbers, not trees, and must be rebuilt when those numbers shift.
 */
#include "Runtime/Terrain/TreeRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Core/Math/FloatFunctions.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Lighting/Effects/IntermediateRenderer.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRecords.h"
#include "Runtime/Meshes/VertexFormatConversion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainDatabases.h"
#include "Runtime/Terrain/TreeImposters.h"
#include "Runtime/Textures/RenderTexture.h"


namespace TreeRendering
{
// Gives 1 up to billboardDistance and 0 from billboardDistance + crossFade on, with a smoothstep
// between. For 50 and 5, a tree at 53.75 has t = 0.25 and a fade of 0.15625. A band of zero width
// returns 1 first, which avoids the division by zero.
float Fade(float billboardDistance, float crossFade, float squaredDistance)
{
    if (std::fabs(crossFade) <= 0.000001f)
        return 1.0f;
    const float t = std::clamp(((billboardDistance + crossFade) - std::sqrt(squaredDistance)) / crossFade, 0.0f, 1.0f);
    return 3.0f * t * t - 2.0f * t * t * t;
}

// Combines a steady lean with the wind and a noisy sway into one rotation. Both angles scale with
// fade, so at fade 0 the matrix is the identity, the unbent pose the imposters are painted in.
Matrix4x4f TreeBend(const Vector4f& wind, float bendFactor, float fade, const Vector3f& centre, float time)
{
    const float bend = bendFactor * fade;
    float length = std::sqrt(wind.x * wind.x + wind.z * wind.z);
    Vector3f axis;
    if (length <= 0.00001f)
    {
        length = 0.0f;
        // In still air the length becomes 0 and so does the lean angle; the axis just has to be
        // finite.
        axis = Vector3f(wind.z, 0.0f, 1.0f);
    }
    else
        axis = Normalize(Vector3f(wind.z, 0.0f, -wind.x));
    // The noise depends on time and on the tree's place, so trees apart from each other sway out
    // of step. The shift and scale take noise of -0.69 to 0 and of 0.793 to 1.
    const float sz = (PerlinNoise2D(centre.z * 0.22f - time * 4.3f, centre.z * 9.005f) + 0.69f) / 1.483f;
    const float sx = 0.7f * (PerlinNoise2D(centre.x * 0.22f - time * 4.7f, centre.x * 9.005f) + 0.69f) / 1.483f;
    const float g = bend * 0.017453292f * wind.w;
    const Quaternionf sway = EulerToQuaternion(Vector3f(g * sx, 0.0f, g * sz / 2.0f));
    // A quaternion takes half the angle, hence the division by 2: bend 1 and a horizontal wind of
    // 2 give a = 7 degrees and a lean of 14.
    const float a = bend * 7.0f * 0.017453292f * length / 2.0f;
    Quaternionf rotation(axis.x * std::sin(a), axis.y * std::sin(a), axis.z * std::sin(a), std::cos(a));
    rotation *= sway;
    Matrix4x4f matrix;
    QuaternionToMatrix(rotation, matrix);
    return matrix;
}

// Numbers the nine areas around a box seen from above, row by row from high z to low z, with 4
// over the box itself. The numbers index kDirections in SortCellBillboards, so the two must agree:
// beyond the max x edge and level in z is 2 + 3 = 5, whose direction is +x.
int CameraZone(const AABB& box, const Vector3f& camera)
{
    const Vector3f lo = box.GetMin(), hi = box.GetMax();
    const int column = camera.x <= lo.x ? 0 : camera.x > hi.x ? 2 : 1;
    const int row = camera.z > hi.z ? 0 : camera.z <= lo.z ? 2 : 1;
    return column + 3 * row;
}
} // namespace TreeRendering

namespace
{
constexpr int kTreeRendererHideFlags = 13;
constexpr int kBillboardMeshHideFlags = 4;

float HorizontalSqrDistance(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// Height is ignored and a point over the box gives 0. For a box from 0 to 10 on both axes, the
// point x 13, z -4 is 3 and 4 away, which gives 25.
float HorizontalSqrDistanceToBox(const Vector3f& point, const AABB& box)
{
    const Vector3f lo = box.GetMin(), hi = box.GetMax();
    const float dx = point.x < lo.x ? lo.x - point.x : point.x > hi.x ? point.x - hi.x : 0.0f;
    const float dz = point.z < lo.z ? lo.z - point.z : point.z > hi.z ? point.z - hi.z : 0.0f;
    return dx * dx + dz * dz;
}

uint8_t TreeColourByte(float value)
{
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

Mesh* NewTreeMesh(const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    if (!mesh)
        return nullptr;
    mesh->Reset();
    mesh->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    mesh->SetHideFlags(kBillboardMeshHideFlags);
    mesh->SetName(name);
    return mesh;
}
} // namespace

TreeCell::~TreeCell()
{
    DestroyMesh();
    delete left;
    delete right;
}

// The sorted zone is forgotten with the mesh, because a new mesh starts without a triangle order.
void TreeCell::DestroyMesh()
{
    if (mesh)
        Object::Delete(mesh);
    mesh = nullptr;
    sortedZone = -1;
}

TreeRenderer::TreeRenderer(TreeDatabase& database, const Vector3f& position, int lightmapIndex)
    : m_Position(position), m_LightmapIndex(lightmapIndex)
{
    bool hasRenderData = false;
    // With no prototype that has materials there is nothing to draw. The constructor then returns
    // before m_Database is set, and the methods that test it do nothing.
    for (const TreeDatabase::Prototype& prototype : database.GetPrototypes())
        hasRenderData = hasRenderData || !prototype.materials.empty();
    if (!hasRenderData)
        return;
    m_Database = &database;
    if (database.GetOwner())
        m_TerrainSize = database.GetOwner()->GetHeightmap().GetSize();
    std::vector<float> ratios;
    for (const TreeDatabase::Prototype& prototype : database.GetPrototypes())
        ratios.push_back(prototype.dimensions.widthToHeightRatio);
    int width = 0;
    // Made from the same ratios as the imposter texture's own strips, so the billboards' texture
    // coordinates match the painted picture.
    TreeImposters::LayoutStrips(ratios, width, m_Strips);

    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper ? mapper->FindShader("Hidden/TerrainEngine/BillboardTree") : nullptr;
    if (!shader)
    {
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader "
                    "in Graphics settings.");
        shader = mapper ? mapper->FindShader("Diffuse") : nullptr;
    }
    m_BillboardMaterial = Material::CreateMaterial(shader, kTreeRendererHideFlags);
    m_BillboardProperties = new MaterialPropertyBlock(kMemDynamicArray);
    // Needs the billboard material to exist already, because it puts the imposter texture into it.
    MakeImposters();
    if (!database.GetInstances().empty())
        BuildCells(TreeRendering::kCellSize);
}

// Also called from Render when the device's support for render textures changes. The new object
// has no last angle, so its strips are painted at the next update.
void TreeRenderer::MakeImposters()
{
    delete m_Imposters;
    m_Imposters = new ImposterRenderTexture(*m_Database);
    m_ImpostersSupported = m_Imposters->IsSupported();
    const ShaderPropertyName mainTexture("_MainTex");
    if (m_BillboardMaterial && m_BillboardMaterial->HasProperty(mainTexture))
        m_BillboardMaterial->SetTexture(mainTexture, m_Imposters->GetTexture());
}

void TreeRenderer::SetBillboardCameraProperties(Camera& camera)
{
    if (!m_ImpostersSupported)
        return;
    m_BillboardProperties->Clear();
    // The axes come from the imposter camera, not the viewing one, so the quads face the way their
    // picture was taken even if the view has turned slightly since. Must run after
    // UpdateImposters. The spare w components carry the blend and offset factors.
    const Matrix4x4f& cameraToWorld = m_Imposters->GetCameraToWorld();
    const Vector3f right = cameraToWorld.GetAxisX(), up = cameraToWorld.GetAxisY(), front = cameraToWorld.GetAxisZ();
    float offset = 0.0f, blend = 0.0f;
    m_Imposters->GetBillboardParams(offset, blend);
    Transform* transform = camera.GetGameObjectPtr() ? camera.GetGameObject().QueryTransform() : nullptr;
    const Vector3f eye = transform ? transform->GetPosition() : Vector3f::zero;
    m_BillboardProperties->AddVector(ShaderPropertyName("_TreeBillboardCameraRight"), Vector4f(right.x, right.y, right.z, 0));
    m_BillboardProperties->AddVector(ShaderPropertyName("_TreeBillboardCameraUp"), Vector4f(up.x, up.y, up.z, blend));
    m_BillboardProperties->AddVector(ShaderPropertyName("_TreeBillboardCameraFront"), Vector4f(front.x, front.y, front.z, 0));
    m_BillboardProperties->AddVector(ShaderPropertyName("_TreeBillboardCameraPos"), Vector4f(eye.x, eye.y, eye.z, offset));
    m_BillboardProperties->AddVector(ShaderPropertyName("_TreeBillboardDistances"), Vector4f(m_SqrTreeDistance, 0, 0, 0));
}

TreeRenderer::~TreeRenderer()
{
    delete m_Root;
    delete m_Imposters;
    delete m_BillboardProperties;
    if (m_IndividualBillboards)
        Object::Delete(m_IndividualBillboards);
    if (m_BillboardMaterial)
        Object::Delete(m_BillboardMaterial);
}

// The stored position is a fraction of the terrain: x of 0.5 on a terrain 2000 wide is 1000 from
// m_Position. Rotation of the terrain plays no part.
Vector3f TreeRenderer::BasePosition(int instance) const
{
    const TreeInstance& tree = m_Database->GetInstances()[size_t(instance)];
    return m_Position + Scale(tree.position, m_TerrainSize);
}

AABB TreeRenderer::TreeBox(int instance) const
{
    const TreeInstance& tree = m_Database->GetInstances()[size_t(instance)];
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    // The cast turns a negative index into a huge one, so a single comparison rejects both ends.
    // Such a tree gets a box of no size at its foot.
    const AABB local = size_t(tree.index) < prototypes.size() ? prototypes[size_t(tree.index)].dimensions.bounds
                                                               : AABB(Vector3f::zero, Vector3f::zero);
    const Vector3f s(tree.widthScale, tree.heightScale, tree.widthScale);
    return AABB(BasePosition(instance) + Scale(local.GetCenter(), s), Scale(local.GetExtent(), s));
}

// The bounds enclose whole trees, crowns included, while SplitCell divides by the feet, so the
// boxes of neighbouring cells may overlap.
void TreeRenderer::RecalculateCell(TreeCell& cell) const
{
    MinMaxBounds bounds;
    std::vector<bool> used(m_Database->GetTreePrototypes().size(), false);
    for (int i : cell.instances)
    {
        bounds.EncapsulateAABB(TreeBox(i));
        const int index = m_Database->GetInstances()[size_t(i)].index;
        if (index >= 0 && size_t(index) < used.size())
            used[size_t(index)] = true;
    }
    cell.bounds = cell.instances.empty() ? AABB(Vector3f::zero, Vector3f::zero)
                                         : AABB(bounds.GetCenter(), bounds.GetExtent());
    cell.prototypes.clear();
    for (size_t p = 0; p < used.size(); ++p)
        if (used[p])
            cell.prototypes.push_back(int(p));
}

void TreeRenderer::SplitCell(TreeCell& cell, int cellSize)
{
    RecalculateCell(cell);
    // Small enough cells stay leaves. Their bounds have already been computed, as every cell needs
    // them for culling.
    if (int(cell.instances.size()) <= cellSize)
        return;
    MinMaxBounds feet;
    for (int i : cell.instances)
        feet.Encapsulate(BasePosition(i));
    // Trees that all stand on one spot can't be divided, and without this test the recursion would
    // gain nothing.
    const Vector3f extent = feet.GetExtent(), centre = feet.GetCenter();
    if (extent.x < 0.000001f && extent.z < 0.000001f)
        return;
    // Cuts across the longer side through the middle of the feet. Feet from x 0 to 100 and z 0 to
    // 40 give the normal +x and the distance -50: a tree at x 60 gives 10 and goes left, one at
    // exactly 50 gives 0 and goes right. InjectTree and CullCells rely on left being the positive
    // side.
    cell.planeNormal = extent.z < extent.x ? Vector3f(1.0f, 0.0f, 0.0f) : Vector3f(0.0f, 0.0f, 1.0f);
    cell.planeDistance = -Dot(cell.planeNormal, centre);
    std::vector<int> left, right;
    for (int i : cell.instances)
        (Dot(cell.planeNormal, BasePosition(i)) + cell.planeDistance > 0.0f ? left : right).push_back(i);
    if (left.empty() || right.empty())
        return;
    // From here on the trees are listed in the children alone, so each instance number sits in
    // exactly one leaf.
    cell.instances.clear();
    cell.left = new TreeCell;
    cell.right = new TreeCell;
    cell.left->instances.swap(left);
    cell.right->instances.swap(right);
    SplitCell(*cell.left, cellSize);
    SplitCell(*cell.right, cellSize);
}

void TreeRenderer::BuildCells(int cellSize)
{
    delete m_Root;
    m_Root = nullptr;
    // The list points into the cells just deleted, so it must be emptied with them.
    m_VisibleCells.clear();
    m_CellSize = cellSize;
    if (!m_Database || m_Database->GetInstances().empty())
        return;
    m_Root = new TreeCell;
    for (int i = 0; i < int(m_Database->GetInstances().size()); ++i)
        m_Root->instances.push_back(i);
    SplitCell(*m_Root, cellSize);
}

void TreeRenderer::ReloadAll(int cellSize)
{
    if (!m_Database)
        return;
    BuildCells(cellSize);
    // The candidates are instance numbers from the last cull and may lie past the end once trees
    // have been removed.
    m_MeshCandidates.clear();
}

// Puts the database's last instance into the cells without a full rebuild, so it must be called
// once after each tree appended. A tree added while there are no cells yet causes a first build
// instead.
void TreeRenderer::InjectTree()
{
    if (!m_Database || m_Database->GetInstances().empty())
        return;
    const int tree = int(m_Database->GetInstances().size()) - 1;
    if (!m_Root)
    {
        BuildCells(m_CellSize);
        return;
    }
    const AABB box = TreeBox(tree);
    const Vector3f base = BasePosition(tree);
    TreeCell* cell = m_Root;
    while (!cell->IsLeaf())
    {
        // Each cell on the way down grows to hold the new tree, or culling could reject the cell
        // while the tree is in view. The side is chosen by the same test as in SplitCell.
        MinMaxBounds grown;
        grown.EncapsulateAABB(cell->bounds);
        grown.EncapsulateAABB(box);
        cell->bounds = AABB(grown.GetCenter(), grown.GetExtent());
        cell = Dot(cell->planeNormal, base) + cell->planeDistance > 0.0f ? cell->left : cell->right;
    }
    // The leaf's billboard mesh lacks the new tree; AddVisibleCell makes another when the cell is
    // next seen as billboards.
    cell->DestroyMesh();
    cell->visibility = 0;
    if (!TreeRendering::LeafTakesTree(int(cell->instances.size())))
    {
        BuildCells(m_CellSize);
        return;
    }
    cell->instances.push_back(tree);
    RecalculateCell(*cell);
}

// Writes four vertices per tree, all at the tree's foot; the offsets of the corners travel in the
// second texture coordinate, for the shader to spread them along the camera's axes. With `indices`
// false the mesh has no triangles until SortCellBillboards sets them.
void TreeRenderer::BuildBillboardMesh(Mesh& mesh, const std::vector<int>& instances, bool indices) const
{
    const size_t count = instances.size() * 4;
    std::vector<Vector3f> positions(count);
    std::vector<PackedColorRGBA> colours(count);
    std::vector<Vector2f> uv0(count), uv1(count);
    MinMaxBounds bounds;
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    for (size_t t = 0; t < instances.size(); ++t)
    {
        const TreeInstance& tree = m_Database->GetInstances()[size_t(instances[t])];
        const TreeDatabase::Dimensions& p = prototypes[size_t(tree.index)].dimensions;
        const Rectf strip = size_t(tree.index) < m_Strips.size() ? m_Strips[size_t(tree.index)] : Rectf(0, 0, 1, 1);
        const Vector3f base = BasePosition(instances[t]);
        const PackedColorRGBA colour(
            TreeColourByte(tree.color.r / 255.0f * (tree.lightmapColor.r / 255.0f)),
            TreeColourByte(tree.color.g / 255.0f * (tree.lightmapColor.g / 255.0f)),
            TreeColourByte(tree.color.b / 255.0f * (tree.lightmapColor.b / 255.0f)),
            TreeColourByte(tree.color.a / 255.0f * (tree.lightmapColor.a / 255.0f)));
        const float w = p.treeWidth * tree.widthScale / 2.0f, h = p.treeHeight * tree.heightScale / 2.0f;
        // The strip was painted with a view as high as the larger side, so a tree wider than it is
        // high needs the same margin here. Height 10, width 14 and top 9 give m = 14 and e = 2:
        // the quad reaches 11 above the foot and 3 below it, 14 in all, the height of that view.
        const float m = std::max(p.treeWidth, p.treeHeight), e = (m - p.treeHeight) / 2.0f;
        const float q = m * tree.widthScale / 2.0f;
        const float top = (e + p.treeTop) * tree.heightScale;
        const float bottom = (p.treeHeight - p.treeTop + e) * tree.heightScale;
        // The first coordinate holds the strip's left or right edge, and the second is negative at
        // the bottom corners and positive at the top ones. The corner order is bottom left, bottom
        // right, top left, top right, as the triangles below expect.
        const Vector2f corners0[4] = {Vector2f(strip.x, -q), Vector2f(strip.x + strip.width, -q), Vector2f(strip.x, q),
                                      Vector2f(strip.x + strip.width, q)};
        const Vector2f corners1[4] = {Vector2f(-w, -bottom), Vector2f(w, -bottom), Vector2f(-w, top),
                                      Vector2f(w, top)};
        for (size_t c = 0; c < 4; ++c)
        {
            positions[t * 4 + c] = base;
            colours[t * 4 + c] = colour;
            uv0[t * 4 + c] = corners0[c];
            uv1[t * 4 + c] = corners1[c];
        }
        // Because all the vertices lie at the feet, bounds taken from them would be flat and the
        // billboards would be culled too early. The box is therefore built from the tree's size.
        bounds.EncapsulateAABB(AABB(
            Vector3f(base.x, base.y + (p.treeTop - p.treeHeight / 2.0f) * tree.heightScale, base.z), Vector3f(w, h, w)));
    }
    const uint32_t mask = kVertexBit | kColorBit | kTexCoord0Bit | kTexCoord1Bit;
    mesh.Clear(true);
    mesh.ResizeVerticesWithLayouts(uint32_t(count), mask);
    if (count > 0)
    {
        CopyPackedIntoChannel(positions.data(), sizeof(Vector3f), count, mesh.GetVertexBegin());
        CopyPackedIntoChannel(colours.data(), sizeof(PackedColorRGBA), count, mesh.GetColorBegin());
        CopyPackedIntoChannel(uv0.data(), sizeof(Vector2f), count, mesh.GetUvBegin(0));
        CopyPackedIntoChannel(uv1.data(), sizeof(Vector2f), count, mesh.GetUvBegin(1));
    }
    if (indices)
    {
        std::vector<uint32_t> triangles;
        for (uint32_t t = 0; t < uint32_t(instances.size()); ++t)
            triangles.insert(triangles.end(), {4 * t, 4 * t + 1, 4 * t + 2, 4 * t + 2, 4 * t + 1, 4 * t + 3});
        mesh.SetIndices32(triangles.data(), unsigned(triangles.size()), 0, kTopologyTriangles);
    }
    mesh.SetChannelsDirty(mask, indices);
    if (count > 0)
        mesh.SetBounds(AABB(bounds.GetCenter(), bounds.GetExtent()));
}

// Orders a cell's quads back to front for a camera in the given zone. Every position in a zone
// shares one direction, so the order is approximate but stays usable until the camera changes
// zone. Zone 4 has no direction; CullCells doesn't send it, since a camera over the box is at
// distance 0 and takes another path.
void TreeRenderer::SortCellBillboards(TreeCell& cell, int zone)
{
    if (!cell.mesh || zone == 4)
        return;
    static const Vector3f kDirections[9] = {Vector3f(-1, 0, 1), Vector3f(0, 0, 1),  Vector3f(1, 0, 1),
                                            Vector3f(-1, 0, 0), Vector3f(0, 0, 0),  Vector3f(1, 0, 0),
                                            Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1)};
    const Vector3f d = kDirections[zone];
    const uint32_t trees = cell.mesh->GetVertexCount() / 4;
    std::vector<std::pair<float, uint32_t>> keys;
    const StridedData positions = cell.mesh->GetVertexBegin();
    for (uint32_t t = 0; t < trees; ++t)
    {
        Vector3f p;
        // One vertex per tree is enough, as all four hold the foot's position.
        std::memcpy(&p, positions.At(size_t(t) * 4), sizeof(Vector3f));
        keys.emplace_back(Dot(d, p), t);
    }
    // The direction points towards the camera, so ascending keys put the farthest first. In zone 5
    // with trees at x 2 and x 8, the one at 2 is drawn first and the one at 8, nearer the camera,
    // covers it.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const std::pair<float, uint32_t>& a, const std::pair<float, uint32_t>& b) { return a.first < b.first; });
    std::vector<uint32_t> triangles;
    for (const auto& key : keys)
    {
        const uint32_t t = key.second;
        triangles.insert(triangles.end(), {4 * t, 4 * t + 1, 4 * t + 2, 4 * t + 2, 4 * t + 1, 4 * t + 3});
    }
    cell.mesh->SetIndices32(triangles.data(), unsigned(triangles.size()), 0, kTopologyTriangles);
}

void TreeRenderer::AddVisibleCell(TreeCell& cell)
{
    // Meshes are made when a cell first becomes visible and kept while it stays so. The sorted
    // zone of -1 matches no real zone, so CullCells sorts the new mesh right away.
    if (!cell.mesh)
    {
        cell.mesh = NewTreeMesh("tree billboard");
        if (cell.mesh)
            BuildBillboardMesh(*cell.mesh, cell.instances, false);
        cell.sortedZone = -1;
    }
    cell.visibility = 1;
    m_VisibleCells.push_back(&cell);
}

void TreeRenderer::CullCells(TreeCell& cell, const Vector3f& camera, const Plane* planes, std::vector<int>& individual)
{
    // Distance to the nearest side of the box; when even that lies beyond the tree distance, the
    // whole branch is skipped.
    const float distance = HorizontalSqrDistanceToBox(camera, cell.bounds);
    if (m_SqrTreeDistance < distance)
        return;
    if (!IntersectAABBFrustumFull(cell.bounds, planes))
    {
        m_MeshCandidates.insert(m_MeshCandidates.end(), cell.instances.begin(), cell.instances.end());
        return;
    }
    if (!cell.IsLeaf())
    {
        // The positive side is the left child. With the camera there, the right child is farther
        // and goes first, so the visible cells are listed back to front.
        const bool positive = Dot(cell.planeNormal, camera) + cell.planeDistance > 0.0f;
        TreeCell* first = positive ? cell.right : cell.left;
        TreeCell* second = positive ? cell.left : cell.right;
        if (first)
            CullCells(*first, camera, planes, individual);
        if (second)
            CullCells(*second, camera, planes, individual);
        return;
    }
    // The whole box lies past the cross-fade band, so the leaf is drawn as one mesh. That mesh
    // holds all its trees, also those past the tree distance, which the shader is given in
    // _TreeBillboardDistances.
    if (distance > m_SqrBillboardEnd)
    {
        cell.zone = TreeRendering::CameraZone(cell.bounds, camera);
        AddVisibleCell(cell);
        if (cell.zone != cell.sortedZone)
        {
            SortCellBillboards(cell, cell.zone);
            cell.sortedZone = cell.zone;
        }
        return;
    }
    // The leaf reaches into the band or nearer, so its trees are judged one by one by the
    // distances CullFrame stored.
    for (int i : cell.instances)
    {
        const float d = m_Database->GetInstances()[size_t(i)].temporaryDistance;
        if (d >= m_SqrTreeDistance)
            continue;
        if (d > m_SqrBillboardEnd && IntersectAABBFrustumFull(TreeBox(i), planes))
            individual.push_back(i);
        else
            m_MeshCandidates.push_back(i);
    }
}

void TreeRenderer::SetDistances(float billboardDistance, float treeDistance, float crossFade)
{
    float b = billboardDistance, t = treeDistance, c = crossFade;
    // Without imposters there are no billboards, so trees end at the billboard distance and don't
    // fade.
    if (!m_ImpostersSupported)
    {
        t = b;
        c = 0.0f;
    }
    // The tree distance caps both values, and b must be limited first so that t - b isn't negative
    // in the clamp. Billboards at 50, trees to 52 and a band of 5 leave a band of 2, and
    // m_SqrBillboardEnd is 52 * 52 = 2704.
    b = std::min(b, t);
    c = std::clamp(c, 0.0f, t - b);
    m_SqrTreeDistance = t * t;
    m_CrossFade = c;
    m_BillboardDistance = b;
    m_SqrBillboardEnd = (b + c) * (b + c);
}

void TreeRenderer::CullFrame(const Vector3f& eye, const Plane* planes, std::vector<int>& individual)
{
    individual.clear();
    if (!m_Root || !m_Database)
        return;
    // Last frame's cells are marked -1, and AddVisibleCell sets those seen again to 1. Whatever is
    // still -1 after the cull has gone out of view and gives up its mesh, so mesh memory follows
    // what is on screen.
    for (TreeCell* cell : m_VisibleCells)
        cell->visibility = -1;
    std::vector<TreeCell*> lastVisible;
    lastVisible.swap(m_VisibleCells);
    m_MeshCandidates.clear();
    std::vector<TreeInstance>& instances = m_Database->GetInstances();
    // Must be done before CullCells, which compares these values with the squared limits. They are
    // overwritten for every cull, so they belong to the last camera.
    for (int i = 0; i < int(instances.size()); ++i)
        instances[size_t(i)].temporaryDistance = HorizontalSqrDistance(eye, BasePosition(i));
    CullCells(*m_Root, eye, planes, individual);
    for (TreeCell* cell : lastVisible)
        if (cell->visibility == -1)
        {
            cell->DestroyMesh();
            cell->visibility = 0;
        }
    std::stable_sort(individual.begin(), individual.end(), [&](int a, int b)
                     { return instances[size_t(a)].temporaryDistance < instances[size_t(b)].temporaryDistance; });
}

namespace
{
// The sRGB curve: a straight line near black and a power above it, so 0.5 becomes about 0.214.
// Values from 1 up use a plain power, which also gives 1 at 1.
float GammaToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    return std::pow(x, 2.4f);
}
} // namespace

// Fills four numbered slots of global shader properties from the first four lights; further lights
// are ignored. Colours are converted before the intensity is applied, since the curve isn't
// linear.
void TreeRenderer::SetTreeLights(const std::vector<Light*>& lights)
{
    PropertySheet& globals = GetGlobalProperties();
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    size_t k = 0;
    for (; k < lights.size() && k < 4; ++k)
    {
        const Light& light = *lights[k];
        Transform* transform = light.GetGameObjectPtr() ? light.GetGameObject().QueryTransform() : nullptr;
        const Vector3f forward =
            transform ? RotateVectorByQuaternion(transform->GetRotation(), Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
        const ColorRGBA& c = light.GetColor();
        const float i = light.GetIntensity();
        ColorRGBA colour(c.r, c.g, c.b, c.a);
        if (linear)
            colour = ColorRGBA(GammaToLinear(c.r), GammaToLinear(c.g), GammaToLinear(c.b), c.a);
        const std::string index = std::to_string(k);
        // The forward axis is negated, so the vector points from the tree towards the light.
        globals.SetVector(ShaderPropertyName(("_TerrainTreeLightDirections" + index).c_str()),
                          Vector4f(-forward.x, -forward.y, -forward.z, 0.0f));
        globals.SetVector(ShaderPropertyName(("_TerrainTreeLightColors" + index).c_str()),
                          Vector4f(colour.r * i, colour.g * i, colour.b * i, colour.a * i));
    }
    // Unused slots are blacked out, otherwise lights from an earlier call would go on shining.
    // Their old directions don't matter then.
    for (; k < 4; ++k)
        globals.SetVector(ShaderPropertyName(("_TerrainTreeLightColors" + std::to_string(k)).c_str()),
                          Vector4f(0, 0, 0, 0));
}

void TreeRenderer::Render(Camera& camera, const std::vector<Light*>& lights, float billboardDistance,
                          float treeDistance, float crossFade, int layer)
{
    if (!m_Root || !m_Database)
        return;
    // Comes before SetDistances, which reads m_ImpostersSupported to decide whether there are
    // billboards at all.
    if (GetGraphicsCaps().hasRenderToTexture != m_ImpostersSupported)
        MakeImposters();
    SetDistances(billboardDistance, treeDistance, crossFade);
    Transform* transform = camera.GetGameObjectPtr() ? camera.GetGameObject().QueryTransform() : nullptr;
    const Vector3f eye = transform ? transform->GetPosition() : Vector3f::zero;
    const Vector3f forward = transform ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
    Plane planes[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
    std::vector<int> individual;
    CullFrame(eye, planes, individual);

    SetTreeLights(lights);
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetupAmbient();
    if (m_ImpostersSupported)
        m_Imposters->UpdateImposters(camera);
    SetBillboardCameraProperties(camera);
    if (m_ImpostersSupported)
    {
        // Billboard vertices are already in world space, so the meshes are drawn without a
        // transform.
        const Matrix4x4f identity = Matrix4x4f::identity;
        for (TreeCell* cell : m_VisibleCells)
            if (cell->mesh)
                if (MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(
                        identity, cell->mesh, m_BillboardMaterial, layer, true, true, 0, &camera))
                    renderer->SetPropertyBlock(m_BillboardProperties);
        if (!individual.empty())
        {
            // One mesh serves all single billboards and is rebuilt each frame, because the list
            // changes with the camera; it is marked dynamic for that reason.
            if (!m_IndividualBillboards)
            {
                m_IndividualBillboards = NewTreeMesh("tree billboards");
                if (m_IndividualBillboards)
                    m_IndividualBillboards->MarkDynamic();
            }
            if (m_IndividualBillboards)
            {
                BuildBillboardMesh(*m_IndividualBillboards, individual, true);
                if (MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(
                        identity, m_IndividualBillboards, m_BillboardMaterial, layer, true, true, 0, &camera))
                    renderer->SetPropertyBlock(m_BillboardProperties);
            }
        }
    }
    DrawMeshTrees(camera, layer, forward);
}

// Draws the mesh candidates of the last cull, one renderer for each tree and submesh. Within the
// band a tree is squashed along the view direction and its bend dies away, which brings it close
// to the flat, still billboard that replaces it.
void TreeRenderer::DrawMeshTrees(Camera& camera, int layer, const Vector3f& forward)
{
    const float time = GetTimeInterface().GetTimeSinceLevelLoad();
    // Stays 1 when there is no imposter to match.
    float blend = 1.0f;
    if (m_ImpostersSupported)
    {
        float offset = 0.0f;
        m_Imposters->GetBillboardParams(offset, blend);
    }
    const std::vector<TreeInstance>& instances = m_Database->GetInstances();
    for (int i : m_MeshCandidates)
    {
        const TreeInstance& tree = instances[size_t(i)];
        if (size_t(tree.index) >= m_Database->GetPrototypes().size())
            continue;
        const TreeDatabase::Prototype& p = m_Database->GetPrototypes()[size_t(tree.index)];
        Mesh* mesh = p.mesh.Resolve();
        if (!mesh)
            continue;
        const float fade = TreeRendering::Fade(m_BillboardDistance, m_CrossFade, tree.temporaryDistance);
        const bool full = fade >= 1.0f;
        const float squash = TreeRendering::Squash(fade);
        const Vector3f base = BasePosition(i);
        // Centred on the foot, not on the crown, so the wind and the noise in TreeBend are taken
        // at the base position.
        const AABB box(base, TreeBox(i).GetExtent());
        const Vector4f wind = ComputeTotalWind(GetWindZoneList(), box);
        const Matrix4x4f bend = TreeRendering::TreeBend(wind, p.bendFactor, fade, box.GetCenter(), time);
        const ColorRGBA tint(tree.color.r / 255.0f * (tree.lightmapColor.r / 255.0f),
                             tree.color.g / 255.0f * (tree.lightmapColor.g / 255.0f),
                             tree.color.b / 255.0f * (tree.lightmapColor.b / 255.0f),
                             tree.color.a / 255.0f * (tree.lightmapColor.a / 255.0f));
        Matrix4x4f matrix;
        matrix.SetTranslate(base);
        const AABB& meshBounds = p.dimensions.bounds;
        const Vector3f s(tree.widthScale, tree.heightScale, tree.widthScale);
        // The matrix just moves the tree; its scale goes to the shader in _Scale, so the culling
        // bounds must be scaled by hand. A mesh from 0 to 10 has centre 5 and extent 5; at height
        // scale 2 the extent becomes 10 and the centre moves up 5 to 10, a box from 0 to 20.
        AABB local(meshBounds.GetCenter(), Scale(meshBounds.GetExtent(), s));
        local.GetCenter().y += (tree.heightScale - 1.0f) * meshBounds.GetExtent().y;
        // Material k draws submesh k, so a surplus on either side is left out.
        const int n = std::min(int(p.materials.size()), mesh->GetSubMeshCount());
        for (int k = 0; k < n; ++k)
        {
            MaterialPropertyBlock block;
            block.AddMatrix(ShaderPropertyName("_TerrainEngineBendTree"), bend);
            const ColorRGBA& original = p.originalMaterialColors[size_t(k)];
            // The tree's tint multiplies the prefab's own colour, which was saved when the
            // material was copied, so the shared material needn't change from tree to tree.
            block.AddColor(ShaderPropertyName("_Color"), ColorRGBA(original.r * tint.r, original.g * tint.g,
                                                                   original.b * tint.b, original.a * tint.a));
            block.AddFloat(ShaderPropertyName("_Cutoff"), 0.5f / p.inverseAlphaCutoff[size_t(k)]);
            block.AddVector(ShaderPropertyName("_Scale"), Vector4f(tree.widthScale, tree.heightScale, tree.widthScale, 1));
            block.AddVector(ShaderPropertyName("_SquashPlaneNormal"),
                            Vector4f(forward.x, forward.y, forward.z, p.dimensions.treeWidth * tree.widthScale / 2.0f * blend));
            block.AddFloat(ShaderPropertyName("_SquashAmount"), squash);
            block.AddVector(ShaderPropertyName("_Wind"), wind);
            MeshIntermediateRenderer* renderer = AddMeshIntermediateRendererWithBounds(
                matrix, mesh, local, p.materials[size_t(k)], layer, full, full, k, &camera);
            if (!renderer)
                continue;
            renderer->SetPropertyBlock(&block);
            renderer->SetLightmapIndexInt(m_LightmapIndex == -1 ? -1 : 254);
        }
    }
}
