// The Renderer part: sorting keys, materials and sub-meshes, material
// instances, scene membership through the update list, the stored forms of
// MeshRenderer, MeshFilter and LODGroup, and the animation bindings.

#include <set>

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Interfaces/MaterialInterface.h"
#include "Runtime/Meshes/Renderers/RendererBindings.h"
#include "Runtime/Meshes/Renderers/Tests/RendererTestFixture.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ShaderPropertyName.h"

using namespace renderertest;
using namespace HandTypedBytes;

namespace
{
// Copies the indices into a std::vector so that EXPECT_EQ can compare them with a literal list.
std::vector<uint32_t> Subsets(const Renderer& renderer)
{
    return std::vector<uint32_t>(renderer.GetSubsetIndices().begin(), renderer.GetSubsetIndices().end());
}

// Records the object events of renderers (0 visible, 1 invisible).
std::vector<int>& Events()
{
    // A function-local static outlives a single test, so a test that reads the list clears it
    // first.
    static std::vector<int> s_Events;
    return s_Events;
}
// Ignores the user data and the sender; the code alone is stored, in order of arrival.
void RecordEvent(void*, Object*, int code)
{
    Events().push_back(code);
}

// Copies are new objects remembered with their owner; a material that is
// already the owner's copy is answered as it is.
class CopyingMaterials : public MaterialInterface
{
public:
    Object* CreateInstanceCopy(Object* material, Object& owner, bool) override
    {
        // Both halves of the pair must match. A copy that belongs to another owner falls through
        // and is copied again.
        for (const auto& [copy, copyOwner] : copies)
            if (copy == material && copyOwner == &owner)
                return material;
        // A Mesh object stands for the material: the tests compare identity and instance ids, not
        // material contents.
        Object* copy = Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault);
        copies.push_back({copy, &owner});
        sources.push_back(material);
        return copy;
    }
    std::vector<std::pair<Object*, Object*>> copies;
    // Filled in step with copies: sources[i] is what copies[i] was made from, and may be null.
    std::vector<Object*> sources;
};
} // namespace

// The key holds the order in its high 16 bits and the layer value in its low 16 bits, both as
// two's complement. Order -1 with Top (value 2) gives 0xFFFF and 0x0002, so 0xFFFF0002.
TEST_F(RendererTest, SortingKeyPacksOrderAndLayerValue)
{
    MeshRenderer& renderer = NewMeshObject("R", nullptr);
    EXPECT_EQ(renderer.GetSortingKey(), 0u);
    renderer.SetSortingLayerName("Top");
    EXPECT_EQ(renderer.GetSortingLayer(), 2);
    EXPECT_EQ(renderer.GetSortingLayerID(), 13u);
    EXPECT_EQ(renderer.GetSortingLayerUserID(), 7);
    EXPECT_EQ(renderer.GetSortingLayerName(), "Top");
    renderer.SetSortingOrder(-1);
    EXPECT_EQ(renderer.GetSortingKey(), 0xFFFF0002u);

    // User id 5 is Back with value -1, so the low half becomes 0xFFFF while the order of -1 still
    // fills the high half.
    renderer.SetSortingLayerUserID(5);
    EXPECT_EQ(renderer.GetSortingLayer(), -1);
    EXPECT_EQ(renderer.GetSortingKey(), 0xFFFFFFFFu);
    // An unknown layer is the default layer.
    renderer.SetSortingLayerName("Nowhere");
    EXPECT_EQ(renderer.GetSortingLayerID(), 0u);
    // The default layer reports an empty name here, although its table entry is called "Default".
    EXPECT_EQ(renderer.GetSortingLayerName(), "");
    // The fallback changes the layer half to 0 and leaves the order at -1.
    EXPECT_EQ(renderer.GetSortingKey(), 0xFFFF0000u);
}

TEST_F(RendererTest, SubsetIndicesFollowTheMaterialCount)
{
    MeshRenderer& renderer = NewMeshObject("R", nullptr);
    renderer.SetMaterialCount(3);
    // An empty table means that slot i draws sub-mesh i, so GetSubsetIndex(2) answers 2 with
    // nothing stored.
    EXPECT_TRUE(renderer.GetSubsetIndices().empty());
    EXPECT_EQ(renderer.GetSubsetIndex(2), 2);
    // The first write creates the table at the material count, filled with 0, 1, 2, and then
    // replaces entry 2 with 7.
    renderer.SetSubsetIndex(2, 7);
    EXPECT_EQ(Subsets(renderer), (std::vector<uint32_t> {0, 1, 7}));
    // Growing keeps the stored entries and gives the new slots their own index, here 3 and 4.
    renderer.SetMaterialCount(5);
    EXPECT_EQ(Subsets(renderer), (std::vector<uint32_t> {0, 1, 7, 3, 4}));
    // Out of the table: ignored after the table exists.
    renderer.SetSubsetIndex(9, 1);
    EXPECT_EQ(Subsets(renderer), (std::vector<uint32_t> {0, 1, 7, 3, 4}));
    // Shrinking cuts the table, so the 7 in slot 2 is lost.
    renderer.SetMaterialCount(2);
    EXPECT_EQ(Subsets(renderer), (std::vector<uint32_t> {0, 1}));
    renderer.ClearSubsetIndices();
    EXPECT_TRUE(renderer.GetSubsetIndices().empty());

    // A static-batched renderer without a root draws with the identity
    // transform.
    renderer.GetGameObject().QueryTransform()->SetPosition(Vector3f(4, 5, 6));
    EXPECT_EQ(&renderer.GetTransformForRendering(), renderer.GetGameObject().QueryTransform());
    // Writing a subset index brings the table back, and that is what switches the renderer to the
    // identity transform. Its own transform still stands at (4, 5, 6), yet the matrix position
    // below is zero.
    renderer.SetSubsetIndex(0, 1);
    ASSERT_NE(GetStaticBatchIdentityTransform(), nullptr);
    EXPECT_EQ(&renderer.GetTransformForRendering(), GetStaticBatchIdentityTransform());
    EXPECT_EQ(renderer.GetLocalToWorldMatrix().GetPosition(), Vector3f::zero);
}

TEST_F(RendererTest, ASecondMaterialInstanceIsTheFirst)
{
    CopyingMaterials materials;
    // The interface is global while materials is a local object, so the test detaches it again at
    // its end.
    SetMaterialInterface(&materials);
    MeshRenderer& renderer = NewMeshObject("R", nullptr);
    renderer.SetMaterialCount(0);
    // No materials: one slot with a copy of the default material.
    Object* first = renderer.GetMaterialInstance(0, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterial(0).GetInstanceID(), first->GetInstanceID());
    // The slot had no material, so the copy was requested with a null source.
    EXPECT_EQ(materials.sources.front(), nullptr);
    // The second request finds the slot already holding this renderer's own copy: the same pointer
    // comes back and the number of copies stays at one.
    EXPECT_EQ(renderer.GetMaterialInstance(0, false), first);
    EXPECT_EQ(materials.copies.size(), 1u);
    SetMaterialInterface(nullptr);
}

TEST_F(RendererTest, SceneMembershipGoesThroughTheUpdateList)
{
    Mesh* cube = NewCube();
    MeshRenderer& renderer = NewMeshObject("R", cube, Vector3f(0, 0, 5));
    renderer.AddEvent(RecordEvent, nullptr);
    // Cleared after AddEvent so that the list starts empty for the comparisons below.
    Events().clear();
    Camera& camera = NewCamera();
    // Not in the scene until the next update.
    EXPECT_EQ(renderer.GetSceneHandle(), kInvalidSceneHandle);
    EXPECT_TRUE(renderer.IsInUpdateList());
    UpdateAllRenderers();
    ASSERT_NE(renderer.GetSceneHandle(), kInvalidSceneHandle);
    EXPECT_FALSE(renderer.IsInUpdateList());
    // Having a scene node is not the same as being visible: the flag turns true only once a camera
    // has culled the scene.
    EXPECT_FALSE(renderer.IsVisibleInScene());
    const AABB& bounds = GetSceneNodeRegistry().GetBounds(renderer.GetSceneHandle());
    // The cube spans half a unit to each side of its centre, so the world bounds are the object's
    // position with extent 0.5.
    EXPECT_EQ(bounds.GetCenter(), Vector3f(0, 0, 5));
    EXPECT_EQ(bounds.GetExtent(), Vector3f(0.5f, 0.5f, 0.5f));

    EXPECT_EQ(Cull(camera), (std::vector<BaseRenderer*> {&renderer}));
    EXPECT_TRUE(renderer.IsVisibleInScene());
    EXPECT_EQ(Events(), (std::vector<int> {kRendererBecameVisible}));

    // Disabling a visible renderer: one "became invisible", no node at once.
    renderer.SetEnabled(false);
    EXPECT_EQ(renderer.GetSceneHandle(), kInvalidSceneHandle);
    EXPECT_FALSE(renderer.IsVisibleInScene());
    // The list is cumulative: the leading 0 is the visible event from the cull above.
    EXPECT_EQ(Events(), (std::vector<int> {0, kRendererBecameInvisible, kRendererBecameInvisible}));
    // Re-enabling adds it back only at the next update.
    renderer.SetEnabled(true);
    EXPECT_EQ(renderer.GetSceneHandle(), kInvalidSceneHandle);
    UpdateAllRenderers();
    EXPECT_NE(renderer.GetSceneHandle(), kInvalidSceneHandle);

    // A moved transform queues one bounds refresh, applied before culling.
    renderer.GetGameObject().QueryTransform()->SetPosition(Vector3f(0, 0, -5));
    // The camera at the origin saw the cube at z 5, but z -5 lies behind it. No UpdateAllRenderers
    // call is needed in between, since culling applies the queued refresh itself.
    EXPECT_TRUE(Cull(camera).empty());
    // The handle is still valid after the move: the node was updated in place.
    EXPECT_EQ(GetSceneNodeRegistry().GetBounds(renderer.GetSceneHandle()).GetCenter(), Vector3f(0, 0, -5));

    // Deactivating the game object removes the node.
    renderer.GetGameObject().Deactivate();
    EXPECT_EQ(renderer.GetSceneHandle(), kInvalidSceneHandle);
    // This renderer owned the single node in the registry, so the count falls to zero.
    EXPECT_EQ(GetSceneNodeRegistry().GetNodeCount(), 0);
}

TEST_F(RendererTest, ALODGroupListingARendererFillsItsNode)
{
    MeshRenderer& renderer = NewMeshObject("R", NewCube());
    // Gives the renderer its scene node before the group is set up; the checks below look that
    // node up by handle.
    UpdateAllRenderers();
    LODGroup* group = static_cast<LODGroup*>(AddComponent(NewObject("Group"), int(ClassID::LODGroup)));
    LOD near, far;
    near.screenRelativeHeight = 0.5f;
    far.screenRelativeHeight = 0.1f;
    far.renderers.push_back(LODRenderer {PPtr<Renderer>(renderer.GetInstanceID())});
    group->SetLODs({near, far});
    const SceneNode& node = GetSceneNodeRegistry().GetNode(renderer.GetSceneHandle());
    EXPECT_EQ(node.lodGroupIndex, uint32_t(group->GetLODGroupIndex()));
    // The mask has one bit per level. The renderer is listed in level 1 (far) and not in level 0
    // (near), so the mask is 1 << 1 = 2.
    EXPECT_EQ(node.lodMask, 2u);
    EXPECT_EQ(renderer.GetLODGroup(), group);
    // The renderer destroyed first leaves the group's cache.
    DestroyGameObjectHierarchy(renderer.GetGameObject());
    // The group outlives its renderer here, so a cache entry left behind would point at a
    // destroyed object.
    EXPECT_TRUE(group->GetCachedRenderers().empty());
}

// --- Stored forms ------------------------------------------------------------------------------------

namespace
{
// Searches direct children and answers the first match, or null. The pointer leads into the given
// tree, so it lasts no longer than that tree and its child list.
const TypeTree* Child(const TypeTree& tree, const char* name)
{
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

// A mesh renderer as stored: no game object, then the Renderer fields.
Bytes StoredRenderer(bool big)
{
    // The stream is 88 bytes. The four one-byte fields fill a whole word and need no padding, and
    // they look the same in both byte orders. The last 8 bytes are the layer id, the order and its
    // padding; the older-format test replaces exactly those.
    return Join({
        I32(0, big), I32(0, big),                    // m_GameObject
        Bytes({0, 1, 0, 3}),                         // m_Enabled, m_CastShadows, m_ReceiveShadows, m_LightmapIndex
        Floats({2.0f, 3.0f, 0.25f, 0.5f}, big),      // m_LightmapTilingOffset
        I32(2, big), I32(0, big), I32(0, big), I32(0, big), I32(0, big), // m_Materials: two null references
        I32(2, big), U32(4, big), U32(1, big),       // m_SubsetIndices
        I32(0, big), I32(0, big),                    // m_StaticBatchRoot
        Bytes({1, 0, 0, 0}),                         // m_UseLightProbes, aligned
        I32(0, big), I32(0, big),                    // m_LightProbeAnchor
        U32(12, big),                                // m_SortingLayerID (Front)
        U16(uint16_t(-3), big), Bytes({0, 0}),       // m_SortingOrder, aligned
    });
}

// Makes an object with default values and no game object, ready to be read into. The cast is
// unchecked, so T must be the class that classID names.
template <class T>
T& Produce(ClassID classID)
{
    return *static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

TEST_F(RendererTest, StoredMeshRendererInBothByteOrders)
{
    for (bool big : {false, true})
    {
        const Bytes bytes = StoredRenderer(big);
        MeshRenderer& renderer = Produce<MeshRenderer>(ClassID::MeshRenderer);
        // The read answers how many bytes it consumed; comparing with the full size catches a
        // field that is skipped or read twice.
        EXPECT_EQ(big ? ReadFromBytes<true>(bytes, renderer) : ReadFromBytes<false>(bytes, renderer), bytes.size());
        EXPECT_FALSE(renderer.GetEnabled());
        EXPECT_TRUE(renderer.GetCastShadows());
        EXPECT_FALSE(renderer.GetReceiveShadows());
        EXPECT_EQ(renderer.GetLightmapIndexInt(), 3);
        EXPECT_EQ(renderer.GetLightmapST(), Vector4f(2.0f, 3.0f, 0.25f, 0.5f));
        EXPECT_EQ(renderer.GetMaterialCount(), 2);
        EXPECT_EQ(Subsets(renderer), (std::vector<uint32_t> {4, 1}));
        EXPECT_TRUE(renderer.GetUseLightProbes());
        EXPECT_EQ(renderer.GetSortingLayerID(), 12u);
        // The value is not in the stream: the stored id 12 is looked up in the sorting-layer
        // table, where Front has the value 1.
        EXPECT_EQ(renderer.GetSortingLayer(), 1);
        EXPECT_EQ(renderer.GetSortingOrder(), -3);
        // Writing back must reproduce the input byte for byte, including the zero padding.
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(renderer) : WriteToBytesInOrder<false>(renderer), bytes);
    }
}

TEST_F(RendererTest, RendererTypeTreeAndTheOlderSortingLayerField)
{
    MeshRenderer& renderer = Produce<MeshRenderer>(ClassID::MeshRenderer);
    TypeTree tree;
    BuildTypeTree(renderer, tree);
    EXPECT_EQ(Child(tree, "m_LightmapIndex")->m_Type, "UInt8");
    // Both masked bits must be set; other bits of the flag are left unchecked.
    EXPECT_EQ(Child(tree, "m_LightmapIndex")->m_MetaFlag & 0x800001u, 0x800001u);
    EXPECT_EQ(Child(tree, "m_Materials")->m_Type, "vector");
    EXPECT_EQ(Child(tree, "m_StaticBatchRoot")->m_Type, "PPtr<Transform>");
    EXPECT_EQ(Child(tree, "m_SortingOrder")->m_Type, "SInt16");
    EXPECT_EQ(Child(tree, "m_SortingLayerID")->m_Type, "unsigned int");

    // Older data: "m_SortingLayer" (the value, SInt16) where the id is now.
    TypeTree old = tree;
    // Starting from the current tree and changing one child keeps the other fields identical, so
    // the sorting layer is the one difference the reader has to convert.
    for (TypeTree& child : old.m_Children)
        if (child.m_Name == "m_SortingLayerID")
        {
            child.m_Name = "m_SortingLayer";
            child.m_Type = "SInt16";
            child.m_ByteSize = 2;
        }
    Bytes bytes = StoredRenderer(false);
    // The 4-byte id becomes the 2-byte value 1, the order follows.
    bytes.resize(bytes.size() - 8);
    // Removes 8 bytes and appends 6: the order now follows the 2-byte layer value directly, with
    // no padding between them.
    const Bytes tail = Join({U16(1, false), U16(uint16_t(-3), false), Bytes({0, 0})});
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    MeshRenderer& loaded = Produce<MeshRenderer>(ClassID::MeshRenderer);
    SafeReadFromBytes(bytes, old, loaded);
    // The conversion runs from value to id: 1 is Front in the installed table, which gives id 12.
    EXPECT_EQ(loaded.GetSortingLayerID(), 12u);
    EXPECT_EQ(loaded.GetSortingLayer(), 1);
    EXPECT_EQ(loaded.GetSortingOrder(), -3);
}

TEST_F(RendererTest, StoredMeshFilterAndTheLodMeshRename)
{
    Mesh* mesh = NewCube();
    for (bool big : {false, true})
    {
        MeshFilter& filter = Produce<MeshFilter>(ClassID::MeshFilter);
        // Two null references of 8 bytes, the game object and then the mesh.
        const Bytes bytes = Join({I32(0, big), I32(0, big), I32(0, big), I32(0, big)});
        EXPECT_EQ(big ? ReadFromBytes<true>(bytes, filter) : ReadFromBytes<false>(bytes, filter), bytes.size());
        EXPECT_TRUE(filter.GetMeshPPtr().IsNull());
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(filter) : WriteToBytesInOrder<false>(filter), bytes);
    }
    MeshFilter& filter = Produce<MeshFilter>(ClassID::MeshFilter);
    // A real mesh is set because a null reference would compare equal even if the renamed field
    // were dropped.
    filter.SetSharedMesh(PPtr<Mesh>(mesh));
    TypeTree tree;
    BuildTypeTree(filter, tree);
    const TypeTree* field = Child(tree, "m_Mesh");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->m_Type, "PPtr<Mesh>");
    EXPECT_TRUE(field->m_MetaFlag & 0x800);

    // "m_LodMesh" of type "PPtr<LodMesh>" reads into "m_Mesh".
    TypeTree old = tree;
    for (TypeTree& child : old.m_Children)
        if (child.m_Name == "m_Mesh")
        {
            child.m_Name = "m_LodMesh";
            child.m_Type = "PPtr<LodMesh>";
        }
    const Bytes written = WriteToBytes(filter);
    MeshFilter& loaded = Produce<MeshFilter>(ClassID::MeshFilter);
    // The renamed field must be read in full, so the consumed size equals what was written.
    EXPECT_EQ(SafeReadFromBytes(written, old, loaded), written.size());
    EXPECT_EQ(loaded.GetMeshPPtr(), filter.GetMeshPPtr());
}

TEST_F(RendererTest, StoredLODGroupInBothByteOrders)
{
    for (bool big : {false, true})
    {
        // The stream is 57 bytes. A level is its height, a renderer count and then 8 bytes per
        // renderer, so level 0 takes 16 bytes and level 1, with a count of 0, takes 8.
        const Bytes bytes = Join({
            I32(0, big), I32(0, big),                           // m_GameObject
            Floats({1.0f, 2.0f, 3.0f}, big), F32(4.0f, big),    // m_LocalReferencePoint, m_Size
            F32(0.25f, big),                                    // m_ScreenRelativeTransitionHeight
            I32(2, big),                                        // m_LODs
            F32(0.6f, big), I32(1, big), I32(0, big), I32(0, big), // level 0: one null renderer
            F32(0.1f, big), I32(0, big),                        // level 1: none
            Bytes({0}),                                         // m_Enabled (the last field: no padding)
        });
        LODGroup& group = Produce<LODGroup>(ClassID::LODGroup);
        EXPECT_EQ(big ? ReadFromBytes<true>(bytes, group) : ReadFromBytes<false>(bytes, group), bytes.size());
        EXPECT_EQ(group.GetLocalReferencePoint(), Vector3f(1, 2, 3));
        EXPECT_EQ(group.GetSize(), 4.0f);
        EXPECT_EQ(group.GetScreenRelativeTransitionHeight(), 0.25f);
        ASSERT_EQ(group.GetLODs().size(), 2u);
        // Exact float comparison works here because the stored bytes come from the same literal.
        EXPECT_EQ(group.GetLODs()[0].screenRelativeHeight, 0.6f);
        EXPECT_EQ(group.GetLODs()[0].renderers.size(), 1u);
        EXPECT_EQ(group.GetLODs()[1].screenRelativeHeight, 0.1f);
        EXPECT_FALSE(group.GetEnabled());
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(group) : WriteToBytesInOrder<false>(group), bytes);
    }
}

// --- Animation bindings ---------------------------------------------------------------------------

TEST_F(RendererTest, BindingPathsToAttributes)
{
    RendererMaterialPropertyBinding properties;
    struct Case
    {
        const char* path;
        bool reference;
        bool ok;
        // The low 28 bits hold the name's hash and the top 4 bits say what is driven: 8 for the
        // whole property, 1 for .y, 4 for .r, 7 for .a. So "_Color.a" is 0x70000000 | 0xDAF8B71 =
        // 0x7DAF8B71. An unknown letter or more than one letter is refused.
        uint32_t attribute;
    } cases[] = {
        // CRC-32 of "_Cutoff" is 0x...0afe2c7 and of "_Color" 0x...daf8b71 (low 28 bits).
        {"material._Cutoff", false, true, 0x80AFE2C7u},
        {"material._Color.a", false, true, 0x7DAF8B71u},
        {"material._Color.r", false, true, 0x4DAF8B71u},
        {"material._Color.y", false, true, 0x1DAF8B71u},
        {"material._Color.q", false, false, 0},
        {"material._Color.xy", false, false, 0},
        {"material._Cutoff", true, false, 0},
        {"materials._Cutoff", false, false, 0},
    };
    for (const Case& c : cases)
    {
        uint32_t attribute = 0;
        EXPECT_EQ(properties.GenerateBinding(c.path, c.reference, attribute), c.ok) << c.path;
        // For a refused path the attribute is not compared, so its content is left open.
        if (c.ok)
        {
            EXPECT_EQ(attribute, c.attribute) << c.path;
        }
    }

    // The opposite rule to the property binding: a material slot is bound as an object reference
    // and refused otherwise. The number in the brackets becomes the attribute.
    RendererMaterialBinding materials;
    uint32_t index = 0;
    EXPECT_TRUE(materials.GenerateBinding("m_Materials.Array.data[12]", true, index));
    EXPECT_EQ(index, 12u);
    EXPECT_FALSE(materials.GenerateBinding("m_Materials.Array.data[1]", false, index));
    EXPECT_FALSE(materials.GenerateBinding("m_Materials.Array.size", true, index));

    MeshRenderer& renderer = NewMeshObject("R", nullptr);
    CustomBoundValue bound {&renderer, 0};
    EXPECT_EQ(materials.BindValue(renderer, bound), 21);
    materials.SetPPtrValue(bound, 77);
    EXPECT_EQ(materials.GetPPtrValue(bound), 77);
    // Slot 3 lies outside the renderer's single material slot. The write is ignored and does not
    // grow the list, and reading that slot answers 0.
    bound.attribute = 3;
    materials.SetPPtrValue(bound, 78);
    EXPECT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(materials.GetPPtrValue(bound), 0);
}

TEST_F(RendererTest, PropertyBindingWritesThePropertyBlock)
{
    MeshRenderer& renderer = NewMeshObject("R", nullptr);
    ShaderPropertyName cutoff("_Cutoff"), color("_Color");
    RendererMaterialPropertyBinding binding;
    CustomBoundValue bound {&renderer, 0};
    ASSERT_TRUE(binding.GenerateBinding("material._Cutoff", false, bound.attribute));
    EXPECT_EQ(binding.BindValue(renderer, bound), 100002);
    // Binding swaps the name hash for the property's runtime id and keeps the top 4 bits. The
    // order is therefore GenerateBinding, BindValue, then the value calls.
    EXPECT_EQ(bound.attribute, 0x80000000u | uint32_t(cutoff.GetID()));
    // A hash of 0 means no custom properties: binding alone writes nothing, the first
    // SetFloatValue does.
    EXPECT_EQ(renderer.GetCustomPropertiesHash(), 0u);
    binding.SetFloatValue(bound, 0.75f);
    EXPECT_EQ(binding.GetFloatValue(bound), 0.75f);
    EXPECT_NE(renderer.GetCustomPropertiesHash(), 0u);

    CustomBoundValue component {&renderer, 0};
    ASSERT_TRUE(binding.GenerateBinding("material._Color.z", false, component.attribute));
    binding.BindValue(renderer, component);
    binding.SetFloatValue(component, 0.5f);
    Vector4f value;
    ASSERT_TRUE(renderer.GetCustomProperties()->GetVector(color, value));
    // Driving one component of a property not yet in the block leaves the other three at 0, so z =
    // 0.5 gives (0, 0, 0.5, 0).
    EXPECT_EQ(value, Vector4f(0, 0, 0.5f, 0));
    EXPECT_EQ(binding.GetFloatValue(component), 0.5f);

    renderer.ClearPropertyBlock();
    EXPECT_EQ(renderer.GetCustomPropertiesHash(), 0u);
    // The binding itself stays usable after the block is cleared. This renderer was given no
    // material to supply a value, so the read falls back to 0.
    EXPECT_EQ(binding.GetFloatValue(bound), 0.0f);
}
