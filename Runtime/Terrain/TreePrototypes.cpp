// A tree prototype's render data made from its prefab: the mesh, private
// copies of the materials (one set as they are, one turned into
// billboards), the colours and cut-offs the tree shaders are given, and
// the mesh's size.

#include <string>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainDatabases.h"

namespace
{
constexpr int kTreeMaterialHideFlags = 13;

// Takes the pointer by reference and nulls it, so a slot can be destroyed twice or filled again
// without a dangling pointer.
void DestroyMaterial(Material*& material)
{
    if (material)
        Object::Delete(material);
    material = nullptr;
}
} // namespace

TreeDatabase::~TreeDatabase()
{
    for (Prototype& prototype : m_Prototypes)
        prototype.Release();
}

// Frees the private material copies, which must happen before the entry is dropped or refilled,
// since the vectors hold plain pointers. The mesh and prefab are left alone. Calling it again does
// nothing.
void TreeDatabase::Prototype::Release()
{
    for (Material*& material : materials)
        DestroyMaterial(material);
    for (Material*& material : imposterMaterials)
        DestroyMaterial(material);
    materials.clear();
    imposterMaterials.clear();
}

// Fills one slot with two copies of the source, so that later changes of colour or shader don't
// reach the prefab's material. False means just that the shader names no billboard shader; the
// billboard copy then keeps the original shader. A bad index or null source changes nothing and
// returns true.
bool TreeDatabase::Prototype::SetMaterial(int index, Material* source)
{
    if (index < 0 || index >= int(materials.size()) || !source)
        return true;
    const ShaderPropertyName color("_Color"), cutoff("_Cutoff");
    originalMaterialColors[size_t(index)] =
        source->HasProperty(color) ? source->GetColor(color) : ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    // Stored as half over the cut-off: 0.25 becomes 2, and DrawMeshTrees turns it back with 0.5 /
    // 2 = 0.25. The default of 1 stands for a cut-off of 0.5.
    inverseAlphaCutoff[size_t(index)] = source->HasProperty(cutoff) ? 0.5f / source->GetFloat(cutoff) : 1.0f;
    DestroyMaterial(materials[size_t(index)]);
    DestroyMaterial(imposterMaterials[size_t(index)]);
    materials[size_t(index)] = Material::CreateMaterialCopy(*source, kTreeMaterialHideFlags);
    Material* billboard = Material::CreateMaterialCopy(*source, kTreeMaterialHideFlags);
    imposterMaterials[size_t(index)] = billboard;
    Shader* shader = billboard ? billboard->GetShader() : nullptr;
    Shader* billboardShader = shader ? shader->GetDependency("BillboardShader") : nullptr;
    if (!billboardShader)
        return false;
    billboard->SetShader(billboardShader);
    return true;
}

void TreeDatabase::Prototype::Set(PPtr<Kavio::GameObject> source, float bend, const TerrainData* terrainData)
{
    prefab = source;
    Kavio::GameObject* go = source.Resolve();
    if (!go)
    {
        ErrorStringObject(Format("A tree couldn't be loaded because the prefab is missing.\nPlease select any instance "
                                 "of the %s asset in a scene and make it reference only tree prefabs that exist.",
                                 terrainData ? terrainData->GetName() : ""),
                          terrainData ? terrainData->GetInstanceID() : 0);
        return;
    }
    const std::string name = go->GetName();
    MeshFilter* filter = go->QueryComponent<MeshFilter>();
    Renderer* renderer = go->QueryComponent<Renderer>();
    Mesh* meshObject = filter ? filter->GetMeshPPtr().Resolve() : nullptr;
    if (!filter || !renderer || !meshObject)
    {
        WarningStringObject("The tree " + name + " couldn't be instanced because the prefab contains no valid mesh "
                                                 "renderer",
                            go->GetInstanceID());
        return;
    }
    mesh = PPtr<Mesh>(meshObject);
    const int count = renderer->GetMaterialCount();
    // All materials are checked before Release, so a missing one leaves the slots as they were
    // instead of half filled.
    for (int i = 0; i < count; ++i)
        if (!renderer->GetMaterial(i).Resolve())
        {
            WarningStringObject("The tree " + name + " couldn't be instanced because one of the materials is missing",
                                go->GetInstanceID());
            return;
        }
    Release();
    materials.assign(size_t(count), nullptr);
    imposterMaterials.assign(size_t(count), nullptr);
    originalMaterialColors.assign(size_t(count), ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    inverseAlphaCutoff.assign(size_t(count), 1.0f);
    bool billboards = true;
    // SetMaterial stands left of the && so that it still runs for the remaining materials after
    // one has returned false.
    for (int i = 0; i < count; ++i)
        billboards = SetMaterial(i, renderer->GetMaterial(i).Resolve()) && billboards;
    if (!billboards)
        WarningStringObject("The tree " + name + " must use the Nature/Soft Occlusion shader. Otherwise "
                                                 "billboarding/lighting will not work correctly.",
                            go->GetInstanceID());
    dimensions.SetBounds(meshObject->GetBounds());
    bendFactor = bend;
}

// Rebuilds the render data from m_TreePrototypes. The new list has the same length and order, and
// a prototype whose prefab failed keeps its place with no materials, because trees refer to
// prototypes by index. Users are told last, when the new data is complete.
void TreeDatabase::RefreshPrototypes()
{
    for (Prototype& prototype : m_Prototypes)
        prototype.Release();
    m_Prototypes.clear();
    m_Prototypes.resize(m_TreePrototypes.size());
    for (size_t i = 0; i < m_TreePrototypes.size(); ++i)
        m_Prototypes[i].Set(m_TreePrototypes[i].prefab, m_TreePrototypes[i].bendFactor, m_Owner);
    if (m_Owner)
        m_Owner->UpdateUsers(kTerrainRebuildAll);
}
