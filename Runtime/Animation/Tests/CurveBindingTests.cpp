// Legacy curve binding by text on Root / A / B: curve ids and their hashes,
// transform, field, blend-shape, active-flag and material targets, the
// values written through them, and binding a whole map of curves.

#include "Runtime/Animation/Tests/AnimationBindingFixture.h"

namespace curve_binding_tests
{

// Turns a path, a class id and an attribute text into a bound target, writes floats through it and
// reads the objects back. A CurveID goes into a CurveIDLookup, and the index it gets there is the
// curve's slot in the bound vector; Bind resolves one curve, BindCurves a whole map. The low four
// bits of a BoundCurve's targetType hold its kind, and the bits above hold a channel index or
// material property data. The hash test needs no scene, while the others work on the fixture's
// objects.
TEST(CurveID, HashesAndTheCurveIndexMap)
{
    // ELF hashes XORed to 0 give 0 ^ 4: the hash 4; to 4 or 5 give 0 or 1,
    // raised to 2 (0 and 1 are the map's reserved keys).
    EXPECT_EQ(4u, CurveID("Body/Arm", 4, "Body/Arm", nullptr).hash);
    // One byte gives h = 0 * 16 + 4 = 4 with an empty top nibble, so nothing folds. With an empty
    // path and class 4, the next line's hash is 0 ^ 4 ^ 4 = 0, and "\x05" gives 5 ^ 4 = 1; both
    // are then raised to 2.
    EXPECT_EQ(4u, ElfHash("\x04"));
    EXPECT_EQ(2u, CurveID("", 4, "\x04", nullptr).hash);
    EXPECT_EQ(2u, CurveID("", 4, "\x05", nullptr).hash);
    EXPECT_EQ(ElfHash("A/B") ^ ElfHash("m_LocalPosition") ^ 4u, CurveID("A/B", 4, "m_LocalPosition", nullptr).hash);
    // Bytes above 127 are added as signed chars: h = 0 + (-1), then the top
    // nibble folds down and is cleared.
    EXPECT_EQ(0x0FFFFFFFu ^ 0xF0u, ElfHash("\xFF"));

    CurveIDLookup lookup;
    // Indices follow the order of first insertion, which is what lets them double as slots in a
    // vector.
    EXPECT_EQ(0, lookup.Insert(CurveID("A", 4, "m_LocalPosition", nullptr)));
    EXPECT_EQ(1, lookup.Insert(CurveID("A", 4, "m_LocalRotation", nullptr)));
    EXPECT_EQ(0, lookup.Insert(CurveID("A", 4, "m_LocalPosition", nullptr))) << "a present id keeps its index";
    EXPECT_EQ(2, lookup.Insert(CurveID("A", 5, "m_LocalPosition", nullptr))) << "another class is another curve";
    EXPECT_EQ(1, lookup.Find(CurveID("A", 4, "m_LocalRotation", nullptr)));
    EXPECT_EQ(-1, lookup.Find(CurveID("B", 4, "m_LocalRotation", nullptr)));
    // Four insertions, one of them a repeat; the failed Find added nothing.
    EXPECT_EQ(3u, lookup.size());
}

class CurveBindingTest : public AnimationBindingTest
{
protected:
    // Paths start below Root, so "A/B" names B without mentioning Root itself. The result tells
    // whether a target was found.
    bool Bind(const char* path, int classID, const char* attribute, BoundCurve& bound)
    {
        return GetAnimationBinder()->BindCurve(CurveID(path, classID, attribute, nullptr), bound,
                                               *m_Root->QueryTransform());
    }
};

TEST_F(CurveBindingTest, TargetsBelowTheRootBindAndAreWritten)
{
    Transform& b = *m_B->QueryTransform();

    // A transform's rotation: kind 2 and the field's own address, not the
    // type tree's.
    BoundCurve rotation;
    ASSERT_TRUE(Bind("A/B", int(ClassID::Transform), "m_LocalRotation", rotation));
    EXPECT_EQ(kBindTransformRotationCurve, rotation.GetKind());
    // The transform's field is compared by address, so a value that merely happens to be equal
    // would not pass.
    EXPECT_EQ(static_cast<const void*>(&b.GetLocalRotation()), rotation.targetPtr);
    EXPECT_EQ(&b, rotation.targetObject);
    EXPECT_EQ(b.GetInstanceID(), rotation.targetInstanceID);
    BoundCurve position;
    ASSERT_TRUE(Bind("A/B", int(ClassID::Transform), "m_LocalPosition", position));
    EXPECT_EQ(kBindTransformPositionCurve, position.GetKind());
    EXPECT_EQ(static_cast<const void*>(&b.GetLocalPosition()), position.targetPtr);
    EXPECT_FALSE(SetBoundCurveFloatValue(position, 1.0f)) << "transform curves are written by their owner";

    // A float field of the renderer, by its type-tree path.
    BoundCurve extent;
    ASSERT_TRUE(Bind("A/B", int(ClassID::SkinnedMeshRenderer), "m_AABB.m_Extent.y", extent));
    EXPECT_EQ(kBindFloat, extent.GetKind());
    EXPECT_TRUE(SetBoundCurveFloatValue(extent, 2.5f));
    // Called after the raw write to tell the target object that its field has changed.
    BoundCurveDidModify(extent);
    EXPECT_EQ(2.5f, *static_cast<float*>(extent.targetPtr));

    // A bool field: 0 for 0.0005, 1 for -0.002.
    BoundCurve shadows;
    ASSERT_TRUE(Bind("A/B", int(ClassID::SkinnedMeshRenderer), "m_CastShadows", shadows));
    EXPECT_EQ(kBindFloatToBool, shadows.GetKind());
    // The cut-off lies between 0.0005 and 0.002 and applies to the size of the value, so -0.002
    // counts as on.
    SetBoundCurveFloatValue(shadows, 0.0005f);
    EXPECT_EQ(0, *static_cast<uint8_t*>(shadows.targetPtr));
    SetBoundCurveFloatValue(shadows, -0.002f);
    EXPECT_EQ(1, *static_cast<uint8_t*>(shadows.targetPtr));

    // A blend-shape channel: its index in bits 4 and up, the renderer's
    // weight written.
    BoundCurve shape;
    ASSERT_TRUE(Bind("A/B", int(ClassID::SkinnedMeshRenderer), "blendShape.X", shape));
    // Channel X has index 0, so the whole word equals the bare kind.
    EXPECT_EQ(uint32_t(kBindBlendShape), shape.targetType);
    EXPECT_EQ(m_Renderer, shape.targetObject);
    EXPECT_TRUE(SetBoundCurveFloatValue(shape, 15.0f));
    EXPECT_EQ(15.0f, m_Renderer->GetBlendShapeWeight(0));
    ASSERT_TRUE(Bind("A/B", int(ClassID::SkinnedMeshRenderer), "blendShape.Y", shape));
    // Channel Y has index 1, which adds 1 * 16 above the four kind bits.
    EXPECT_EQ(1u * 16 + kBindBlendShape, shape.targetType);
    EXPECT_TRUE(SetBoundCurveFloatValue(shape, 40.0f));
    EXPECT_EQ(40.0f, m_Renderer->GetBlendShapeWeight(1));
    EXPECT_FALSE(Bind("A/B", int(ClassID::SkinnedMeshRenderer), "blendShape.Z", shape)) << "no such channel";

    // The game object's active flag.
    BoundCurve active;
    ASSERT_TRUE(Bind("A", int(ClassID::GameObject), "m_IsActive", active));
    EXPECT_EQ(kBindGameObjectActive, active.GetKind());
    EXPECT_TRUE(SetBoundCurveFloatValue(active, 0.0f));
    EXPECT_FALSE(m_A->IsSelfActive());
    // Any clear distance from zero activates: -0.5 would become 0 if it were cut to an integer.
    SetBoundCurveFloatValue(active, -0.5f);
    EXPECT_TRUE(m_A->IsSelfActive());

    // Misses: no transform on the path, no component, no field, a field of
    // a kind animation cannot write.
    BoundCurve miss;
    EXPECT_FALSE(Bind("A/C", int(ClassID::Transform), "m_LocalPosition", miss));
    EXPECT_FALSE(Bind("A", int(ClassID::SkinnedMeshRenderer), "m_CastShadows", miss));
    EXPECT_FALSE(Bind("A/B", int(ClassID::SkinnedMeshRenderer), "m_NoSuchField", miss));
    EXPECT_FALSE(Bind("A/B", int(ClassID::SkinnedMeshRenderer), "m_SortingOrder", miss));
    // After a row of failed binds into the same variable, it is still unbound and has no pointer
    // that could be written through.
    EXPECT_EQ(kUnbound, miss.GetKind());
    EXPECT_EQ(nullptr, miss.targetPtr);
}

TEST_F(CurveBindingTest, MaterialPropertyAttributes)
{
    const ShaderPropertyName color("_Color"), texture("_MainTex"), glossiness("_Glossiness");
    // One attribute text and what it should bind to. Rows with `binds` false are skipped after the
    // first check, so their other fields are fillers.
    struct Case
    {
        const char* attribute;
        bool binds;
        int kind;
        int component;
        int materialIndex;
        ShaderPropertyName property;
    };
    // The rows cover the forms of the text. Without an index the material is 0, and z works like b
    // and gives component 2. Scale takes components 0 and 1 and offset 2 and 3, so offset.y is 3.
    // Refused are several channels at once, an unknown letter, an index without its dot, a
    // negative index, and one too large for 32 bits.
    const Case cases[] = {
        {"[1]._Color.a", true, kBindMaterialColor, 3, 1, color},
        {"_Color.r", true, kBindMaterialColor, 0, 0, color},
        {"_Color.g", true, kBindMaterialColor, 1, 0, color},
        {"_Color.z", true, kBindMaterialColor, 2, 0, color},
        {"_Color.rgb", false, 0, 0, 0, color},
        {"_Color.q", false, 0, 0, 0, color},
        {"_MainTex.offset.y", true, kBindMaterialScaleAndOffset, 3, 0, texture},
        {"_MainTex.scale.x", true, kBindMaterialScaleAndOffset, 0, 0, texture},
        {"[0]._Glossiness", true, kBindMaterialFloat, 0, 0, glossiness},
        {"[1]_Color", false, 0, 0, 0, color},
        {"[-1]._Color.a", false, 0, 0, 0, color},
        {"[99999999999]._Color.a", false, 0, 0, 0, color},
    };
    for (const Case& c : cases)
    {
        BoundCurve bound;
        EXPECT_EQ(c.binds, Bind("A/B", int(ClassID::Material), c.attribute, bound)) << c.attribute;
        if (!c.binds)
            continue;
        EXPECT_EQ(c.kind, bound.GetKind()) << c.attribute;
        // Bits 4 to 27 hold the property id and bits 28 to 31 the component: alpha is 3 << 28.
        EXPECT_EQ(uint32_t(c.property.GetID()), (bound.targetType >> 4) & 0xFFFFFFu) << c.attribute;
        EXPECT_EQ(uint32_t(c.component), bound.targetType >> 28) << c.attribute;
        // Kept apart from targetType, whose 32 bits are used up by 4 of kind, 24 of property and 4
        // of component.
        EXPECT_EQ(c.materialIndex, bound.GetMaterialIndex()) << c.attribute;
        EXPECT_EQ(m_Renderer, bound.targetObject) << "material curves bind the renderer";
    }
}

// Several renderers can share a material, so an animated value must not show on the shared one.
// The copy is made per slot and only when that slot is written.
TEST_F(CurveBindingTest, MaterialWritesReachTheRenderersOwnCopyOnly)
{
    const ShaderPropertyName color("_Color");
    BoundCurve alpha;
    ASSERT_TRUE(Bind("A/B", int(ClassID::Material), "[1]._Color.a", alpha));
    EXPECT_TRUE(SetBoundCurveFloatValue(alpha, 0.25f));
    Material* copy = RendererMaterial(1);
    ASSERT_NE(m_Materials[1], copy) << "the renderer took a copy of its own";
    EXPECT_EQ(0.25f, copy->GetSavedProperties().m_Colors.at(color).a);
    // The shared material keeps its alpha of 1 while the copy has 0.25.
    EXPECT_EQ(1.0f, m_Materials[1]->GetSavedProperties().m_Colors.at(color).a);
    // Slot 0 has not been written yet, so it still holds the shared material.
    EXPECT_EQ(m_Materials[0], RendererMaterial(0));

    BoundCurve gloss;
    ASSERT_TRUE(Bind("A/B", int(ClassID::Material), "_Glossiness", gloss));
    EXPECT_TRUE(SetBoundCurveFloatValue(gloss, 0.75f));
    EXPECT_EQ(0.75f, RendererMaterial(0)->GetSavedProperties().m_Floats.at(ShaderPropertyName("_Glossiness")));
    BoundCurve offset;
    ASSERT_TRUE(Bind("A/B", int(ClassID::Material), "_MainTex.offset.y", offset));
    EXPECT_TRUE(SetBoundCurveFloatValue(offset, 0.5f));
    EXPECT_EQ(0.5f, RendererMaterial(0)->GetSavedProperties().m_TexEnvs.at(ShaderPropertyName("_MainTex")).m_Offset.y);

    // Index 2 of a renderer with two materials binds, but a write changes
    // nothing: no third slot, no copy.
    BoundCurve third;
    ASSERT_TRUE(Bind("A/B", int(ClassID::Material), "[2]._Color.a", third));
    // Slot 1 already has its own copy from the first write; the comparison below shows that the
    // refused write does not replace it.
    const Material* before = RendererMaterial(1);
    EXPECT_FALSE(SetBoundCurveFloatValue(third, 0.5f));
    EXPECT_EQ(2, m_Renderer->GetMaterialCount());
    EXPECT_EQ(before, RendererMaterial(1));
    EXPECT_EQ(0.25f, RendererMaterial(1)->GetSavedProperties().m_Colors.at(color).a);
}

// The insertion order below fixes the slots checked later: A's rotation is 0, B's position 1, the
// blend shape 2, the missing path 3 and B's scale 4.
TEST_F(CurveBindingTest, BindingACurveMapListsTheTopmostAnimatedTransforms)
{
    CurveIDLookup curves;
    curves.Insert(CurveID("A", 4, "m_LocalRotation", nullptr));
    curves.Insert(CurveID("A/B", 4, "m_LocalPosition", nullptr));
    curves.Insert(CurveID("A/B", 137, "blendShape.X", nullptr));
    // No transform has this path, yet the curve keeps slot 3, so the index of the curve after it
    // stays right.
    curves.Insert(CurveID("Missing", 4, "m_LocalScale", nullptr));
    curves.Insert(CurveID("A/B", 4, "m_LocalScale", nullptr));

    // Shorter than the five curves on purpose: binding must grow the vector and still keep what
    // the owner stored in it.
    std::vector<BoundCurve> bound(2);
    bound[1].customBinding = 77; // the owner's word survives binding
    std::vector<Transform*> animated;
    // Starts with all bits set, so the exact checks fail if binding only adds bits and does not
    // assign the mask.
    int mask = -1;
    GetAnimationBinder()->BindCurves(curves, *m_Root->QueryTransform(), bound, animated, mask);
    ASSERT_EQ(5u, bound.size());
    EXPECT_EQ(kBindTransformRotationCurve, bound[0].GetKind());
    EXPECT_EQ(kBindTransformPositionCurve, bound[1].GetKind());
    EXPECT_EQ(77u, bound[1].customBinding);
    EXPECT_EQ(kBindBlendShape, bound[2].GetKind());
    EXPECT_EQ(kUnbound, bound[3].GetKind());
    EXPECT_EQ(kBindTransformScaleCurve, bound[4].GetKind());
    // A and B are animated; only A, the topmost, is listed.
    EXPECT_EQ((std::vector<Transform*>{m_A->QueryTransform()}), animated);
    EXPECT_EQ(1 | 2 | 8, mask);

    // Bound again with only B animated: the list follows.
    CurveIDLookup onlyB;
    onlyB.Insert(CurveID("A/B", 4, "m_LocalPosition", nullptr));
    // Reuses the vectors and the mask of the first call. A must drop out of the list, and the mask
    // falls to 1, the bit for a position curve.
    GetAnimationBinder()->BindCurves(onlyB, *m_Root->QueryTransform(), bound, animated, mask);
    EXPECT_EQ((std::vector<Transform*>{m_B->QueryTransform()}), animated);
    EXPECT_EQ(1, mask);
}

} // namespace curve_binding_tests
