// Generic binding by hash on Root / A / B: the registry behind the owner
// interface with the handlers the renderer classes register, field tables,
// the active flag, parameters, the custom handlers' targets, and values
// written and read back through the bound records.

#include <cstring>

#include "Runtime/Animation/Tests/AnimationBindingFixture.h"
#include "Runtime/Meshes/Renderers/RendererBindings.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

using namespace HandTypedBytes;

namespace generic_binding_tests
{

class GenericBindingTest : public AnimationBindingTest
{
protected:
    static GenericBinding Binding(const char* path, int classID, const char* attribute, int customType = 0)
    {
        GenericBinding binding;
        binding.path = CRC32OfString(path);
        binding.attribute = CRC32OfString(attribute);
        binding.classID = UInt16(classID);
        binding.customType = UInt8(customType);
        return binding;
    }
    Transform& B() const { return *m_B->QueryTransform(); }
    AnimationBindingRegistry& Registry() const { return *GetAnimationBindingRegistry(); }
};

TEST_F(GenericBindingTest, TheRegistryIsTheOwnerOfTheHandlers)
{
    EXPECT_EQ(static_cast<AnimationBindingRegistryInterface*>(&Registry()), &GetAnimationBindingRegistryInterface());
    // The renderer classes registered theirs at their set-up (20-23), the
    // script behaviours' enabled flag is the registry's own (24).
    for (int type = 20; type <= 24; ++type)
        EXPECT_NE(nullptr, Registry().GetCustomBinding(type)) << type;
    EXPECT_EQ(nullptr, Registry().GetCustomBinding(19));
    EXPECT_EQ(CRC32OfString("m_IsActive"), Registry().GetIsActiveHash());

    CustomBindingHandler* sprite = Registry().GetCustomBinding(23);
    Registry().UnregisterCustomBinding(23, Registry().GetCustomBinding(22));
    EXPECT_EQ(sprite, Registry().GetCustomBinding(23)) << "only the registered handler empties its slot";
    Registry().RegisterCustomBinding(1, 99, sprite); // no such slot: ignored
}

TEST_F(GenericBindingTest, FieldsByHash)
{
    // A float field of a native component: the table's entry, written and
    // read back through the record.
    GenericBoundCurve bound;
    EXPECT_EQ(kBindingValueFloat,
              Registry().BindFloatValue(Binding("A/B", int(ClassID::SkinnedMeshRenderer), "m_AABB.m_Extent.y"), B(),
                                        bound));
    EXPECT_EQ(kGenericBindFloat, bound.bindType);
    EXPECT_TRUE(IsGenericBoundField(bound));
    EXPECT_EQ(m_Renderer, bound.targetObject);
    SetGenericBoundFloat(bound, 3.0f);
    EXPECT_EQ(3.0f, GetGenericBoundFloat(bound));
    GenericBoundDidModify(*m_Renderer);

    // A bool field: 0 for 0.0005, 1 for -0.002, read back as 0 and 1.
    GenericBoundCurve shadows;
    EXPECT_EQ(kBindingValueBool,
              Registry().BindFloatValue(Binding("A/B", int(ClassID::Renderer), "m_ReceiveShadows"), B(), shadows));
    SetGenericBoundFloat(shadows, 0.0005f);
    EXPECT_EQ(0.0f, GetGenericBoundFloat(shadows));
    SetGenericBoundFloat(shadows, -0.002f);
    EXPECT_EQ(1.0f, GetGenericBoundFloat(shadows));

    // The class's table is sorted by hash and keyed by the component's own
    // class (the binding named the Renderer base class).
    const AnimatableFieldTable* table = Registry().GetClassTable(int(ClassID::SkinnedMeshRenderer));
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(nullptr, Registry().GetClassTable(int(ClassID::Renderer)));
    for (int i = 1; i < table->count; ++i)
        EXPECT_LT(table->GetEntries()[i - 1].attributeHash, table->GetEntries()[i].attributeHash);

    // Fields flagged not animatable never bind by hash (the lightmap tiling
    // offset); nor do fields of other kinds or missing components.
    GenericBoundCurve miss;
    EXPECT_EQ(kBindingFailed, Registry().BindFloatValue(Binding("A/B", int(ClassID::SkinnedMeshRenderer),
                                                                "m_LightmapTilingOffset.x"),
                                                        B(), miss));
    EXPECT_EQ(kGenericUnbound, miss.bindType);
    EXPECT_EQ(kBindingFailed,
              Registry().BindFloatValue(Binding("A/B", int(ClassID::Renderer), "m_SortingOrder"), B(), miss));
    EXPECT_EQ(kBindingFailed, Registry().BindFloatValue(Binding("A", int(ClassID::Renderer), "m_ReceiveShadows"),
                                                        *m_A->QueryTransform(), miss));
}

TEST_F(GenericBindingTest, ActiveFlagAndParameters)
{
    GenericBoundCurve active;
    EXPECT_EQ(kBindingValueBool,
              Registry().BindFloatValue(Binding("A/B", int(ClassID::GameObject), "m_IsActive"), B(), active));
    EXPECT_EQ(kGenericBindGameObjectActive, active.bindType);
    EXPECT_FALSE(IsGenericBoundField(active));
    SetGenericBoundFloat(active, 0.0f);
    EXPECT_FALSE(m_B->IsSelfActive());
    EXPECT_EQ(0.0f, GetGenericBoundFloat(active));
    SetGenericBoundFloat(active, 1.0f);
    EXPECT_TRUE(m_B->IsSelfActive());

    // Path hash 0 is the animator's own game object: never bound.
    GenericBinding own = Binding("", int(ClassID::GameObject), "m_IsActive");
    EXPECT_EQ(0u, own.path);
    EXPECT_EQ(kBindingFailed, Registry().BindFloatValue(own, *m_Root->QueryTransform(), active));
    EXPECT_EQ(kBindingFailed,
              Registry().BindFloatValue(Binding("A/B", int(ClassID::GameObject), "m_Layer"), B(), active));

    // An animator curve drives a parameter: a float, nothing bound.
    GenericBoundCurve parameter;
    EXPECT_EQ(kBindingValueFloat,
              Registry().BindFloatValue(Binding("", int(ClassID::Animator), "Speed"), B(), parameter));
    EXPECT_EQ(kGenericUnbound, parameter.bindType);
}

TEST_F(GenericBindingTest, CustomHandlersBindAndWrite)
{
    // Blend shapes (20): the channel whose name hashes to the attribute.
    GenericBoundCurve shape;
    EXPECT_EQ(kBindingValueFloat,
              Registry().BindFloatValue(Binding("A/B", int(ClassID::SkinnedMeshRenderer), "Y", 20), B(), shape));
    EXPECT_EQ(20, shape.bindType);
    EXPECT_EQ(1u, shape.customWord) << "the handler's word: the channel index";
    SetGenericBoundFloat(shape, 60.0f);
    EXPECT_EQ(60.0f, m_Renderer->GetBlendShapeWeight(1));
    EXPECT_EQ(60.0f, GetGenericBoundFloat(shape));
    EXPECT_EQ(kBindingFailed,
              Registry().BindFloatValue(Binding("A/B", int(ClassID::SkinnedMeshRenderer), "Z", 20), B(), shape));

    // Material properties (22): the property block's colour component.
    uint32_t attribute = 0;
    ASSERT_TRUE(Registry().GetCustomBinding(22)->GenerateBinding("material._Color.a", false, attribute));
    GenericBinding property = Binding("A/B", int(ClassID::Renderer), "", 22);
    property.attribute = attribute;
    GenericBoundCurve alpha;
    EXPECT_EQ(kBindingValueFloat, Registry().BindFloatValue(property, B(), alpha));
    SetGenericBoundFloat(alpha, 0.5f);
    EXPECT_EQ(0.5f, GetGenericBoundFloat(alpha));
    Vector4f value;
    ASSERT_TRUE(m_Renderer->GetCustomProperties()->GetVector(ShaderPropertyName("_Color"), value));
    EXPECT_EQ(0.5f, value.w);

    // Material references (21), an object-reference curve: the slot of the
    // attribute's index is replaced; index 2 of two changes nothing.
    GenericBinding slot = Binding("A/B", int(ClassID::Renderer), "", 21);
    slot.attribute = 1;
    slot.isPPtrCurve = 1;
    GenericBoundCurve reference;
    EXPECT_EQ(int(ClassID::Material), Registry().BindPPtrValue(slot, B(), reference));
    EXPECT_EQ(m_Materials[1]->GetInstanceID(), GetGenericBoundPPtr(reference));
    SetGenericBoundPPtr(reference, m_Materials[0]->GetInstanceID());
    EXPECT_EQ(m_Materials[0], RendererMaterial(1));
    slot.attribute = 2;
    EXPECT_EQ(int(ClassID::Material), Registry().BindPPtrValue(slot, B(), reference));
    SetGenericBoundPPtr(reference, m_Materials[1]->GetInstanceID());
    EXPECT_EQ(2, m_Renderer->GetMaterialCount());
    EXPECT_EQ(0, GetGenericBoundPPtr(reference));

    // Without a custom type an object-reference curve has nothing to bind;
    // a type whose handler or target is missing neither.
    EXPECT_EQ(kBindingFailed, Registry().BindPPtrValue(Binding("A/B", int(ClassID::Renderer), "m_Materials"), B(),
                                                      reference));
    EXPECT_EQ(kBindingFailed,
              Registry().BindFloatValue(Binding("A/B", int(ClassID::SkinnedMeshRenderer), "Y", 19), B(), shape));
    EXPECT_EQ(kBindingFailed,
              Registry().BindFloatValue(Binding("A", int(ClassID::SkinnedMeshRenderer), "Y", 20), *m_A->QueryTransform(),
                                        shape));
    // A script's enabled flag (24) needs a script behaviour: none here.
    EXPECT_EQ(kBindingFailed,
              Registry().BindFloatValue(Binding("A/B", int(ClassID::MonoBehaviour), "m_Enabled", 24), B(), shape));
}

TEST_F(GenericBindingTest, ABindingIsTwentyBytesStored)
{
    GenericBinding binding;
    binding.path = 0x11223344;
    binding.attribute = 2;
    binding.classID = 137;
    binding.customType = 20;
    binding.isPPtrCurve = 1;
    const Bytes expected = Join({U32(0x11223344, false), U32(2, false), I32(0, false), I32(0, false),
                                 U16(137, false), {20, 1}});
    EXPECT_EQ(expected, WriteToBytes(binding));
    for (bool big : {false, true})
    {
        const Bytes bytes = Join({U32(0x11223344, big), U32(2, big), I32(0, big), I32(0, big), U16(137, big), {20, 1}});
        ASSERT_EQ(20u, bytes.size());
        GenericBinding read;
        const size_t end = big ? ReadFromBytes<true>(bytes, read) : ReadFromBytes<false>(bytes, read);
        EXPECT_EQ(20u, end);
        EXPECT_EQ(0x11223344u, read.path);
        EXPECT_EQ(137, read.classID);
        EXPECT_EQ(20, read.customType);
        EXPECT_EQ(1, read.isPPtrCurve);
        EXPECT_EQ(bytes, big ? WriteToBytesInOrder<true>(read) : WriteToBytes(read));
    }
}

} // namespace generic_binding_tests
