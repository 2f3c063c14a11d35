// Value constants, value arrays and masks: layout numbering, neutral values,
// copies, the weighted blend, the layer blend and the damped value, against
// values worked out from the definitions.

#include <gtest/gtest.h>

#include "Runtime/Animator/Core/BlobAllocators.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/NamedValues.h"
#include "Runtime/Animator/Core/ValueArray.h"

namespace value_array_tests
{

// Checks value storage by writing single slots, running one copy or blend and reading the slots
// back. The fixture's constant fixes the layout, and four value arrays and a mask are built from
// it, so slot 0 of each typed storage is the one entry of that type. The mask starts with its
// flags set and decides which entries an operation may write. Several tests reuse the same output
// and mask from call to call, so their steps cannot be reordered freely. Damping and the name
// table are tested without the fixture.
void ExpectNear(const float4& expected, const float4& actual, float tolerance = 1e-6f)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "lane " << i;
}

class ValueArrayTest : public ::testing::Test
{
protected:
    // One entry of each type: float, int, bool, position, quaternion, scale.
    void SetUp() override
    {
        // Each type occurs once, so every slot index is 0 while the entry numbers run from 0 to 5.
        // CopiesAndMasks relies on this order when it names entry 1 as the int and entry 3 as the
        // position.
        const UInt32 types[] = {kFloatType, kInt32Type, kBoolType, kPositionType, kQuaternionType, kScaleType};
        m_Constant = CreateValueArrayConstant(types, 6, m_Allocator);
        // The reference to the pointer is needed: a plain copy would leave m_Values null.
        for (ValueArray*& values : m_Values)
            values = CreateValueArray(*m_Constant, m_Allocator);
        m_Mask = CreateValueArrayMask(*m_Constant, m_Allocator);
        // A new mask has its flags clear, which CopiesAndMasks relies on for its second mask.
        // Without this call the masked blends would leave the output alone.
        SetValueMask(*m_Mask, true);
    }
    void TearDown() override
    {
        DestroyValueArrayMask(m_Mask, m_Allocator);
        for (ValueArray* values : m_Values)
            DestroyValueArray(values, m_Allocator);
        DestroyValueArrayConstant(m_Constant, m_Allocator);
    }

    LabelledBlobAllocator m_Allocator {kMemAnimation};
    ValueArrayConstant* m_Constant = nullptr;
    ValueArray* m_Values[4] = {};
    ValueArrayMask* m_Mask = nullptr;
};

TEST_F(ValueArrayTest, ConstantNumberingAndNeutralValues)
{
    // Slots are numbered per storage array; bools and triggers share one.
    const UInt32 types[] = {kBoolType, kFloatType, kTriggerType, kFloatType, kBoolType, 2, kScaleType};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 7, m_Allocator);
    // Bool, trigger and bool (entries 0, 2 and 4) take slots 0, 1 and 2 of one storage; the floats
    // at entries 1 and 3 take slots 0 and 1 of another.
    const UInt32 expected[] = {0, 0, 1, 1, 2, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(expected[i], constant->m_ValueArray[i].m_Index) << i;
    constant->m_ValueArray[1].m_ID = 42;
    constant->m_ValueArray[3].m_ID = 42;
    EXPECT_EQ(1, FindValueIndex(constant, 42)) << "the first of two";
    EXPECT_EQ(-1, FindValueIndex(constant, 43));
    // A null constant is accepted and answers like an id that is not found.
    EXPECT_EQ(-1, FindValueIndex(nullptr, 42));

    ValueArray* values = CreateValueArray(*constant, m_Allocator);
    // Two bools and one trigger make three slots.
    EXPECT_EQ(3u, values->m_BoolCount);
    EXPECT_EQ(2u, values->m_FloatCount);
    EXPECT_EQ(1u, values->m_ScaleCount);
    EXPECT_EQ(0u, values->m_IntCount);
    // One, not zero, is the neutral scale, because scales combine by multiplication.
    EXPECT_EQ(float4::Splat(1.0f), values->m_ScaleValues[0]);
    EXPECT_FALSE(values->m_BoolValues[2]);
    ValueArrayMask* mask = CreateValueArrayMask(*constant, m_Allocator);
    EXPECT_EQ(0u, mask->m_BoolCount) << "masks made from a constant have no bool part";
    EXPECT_EQ(2u, mask->m_FloatCount);

    ValueArrayConstant* copy = CopyValueArrayConstant(*constant, m_Allocator);
    EXPECT_EQ(42u, copy->m_ValueArray[3].m_ID);
    // This overload gives all entries one type, so the slot index equals the entry number.
    ValueArrayConstant* floats = CreateValueArrayConstant(kFloatType, 3, m_Allocator);
    EXPECT_EQ(2u, floats->m_ValueArray[2].m_Index);

    // A constant without entries: six empty arrays, operations do nothing.
    ValueArrayConstant* none = CreateValueArrayConstant(kFloatType, 0, m_Allocator);
    ValueArray* empty = CreateValueArray(*none, m_Allocator);
    EXPECT_EQ(0u, empty->m_BoolCount + empty->m_IntCount + empty->m_FloatCount + empty->m_PositionCount +
                      empty->m_QuaternionCount + empty->m_ScaleCount);
    // The two calls below have no expectations of their own; they must simply run. Defaults and
    // mask are both null, and in the copy the source has entries while the destination has no
    // slots to receive them.
    const ValueArray* sources[] = {empty};
    const float weights[] = {1.0f};
    ValueArrayBlend(nullptr, *empty, sources, weights, 1, nullptr);
    ValueArrayCopy(*values, *empty);

    for (ValueArrayConstant* c : {none, floats, copy, constant})
        DestroyValueArrayConstant(c, m_Allocator);
    DestroyValueArray(empty, m_Allocator);
    DestroyValueArray(values, m_Allocator);
    DestroyValueArrayMask(mask, m_Allocator);
}

TEST_F(ValueArrayTest, CopiesAndMasks)
{
    ValueArray& a = *m_Values[0];
    ValueArray& b = *m_Values[1];
    a.m_FloatValues[0] = 3.0f;
    a.m_IntValues[0] = 9;
    a.m_BoolValues[0] = true;
    a.m_PositionValues[0] = float4(1, 2, 3, 0);
    ValueArrayCopy(a, b);
    EXPECT_EQ(3.0f, b.m_FloatValues[0]);
    EXPECT_TRUE(b.m_BoolValues[0]);

    // Masked: only the flagged float; bools have no flags.
    ValueArray& c = *m_Values[2];
    SetValueMask(*m_Mask, false);
    m_Mask->m_FloatValues[0] = true;
    // c still holds its neutral values, so anything copied without a flag would show: the int
    // would become 9 and the position (1, 2, 3).
    ValueArrayMaskedCopy(a, c, *m_Mask);
    EXPECT_EQ(3.0f, c.m_FloatValues[0]);
    EXPECT_EQ(0, c.m_IntValues[0]);
    EXPECT_FALSE(c.m_BoolValues[0]);
    EXPECT_EQ(float4(), c.m_PositionValues[0]);

    ValueArrayMask* other = CreateValueArrayMask(*m_Constant, m_Allocator);
    other->m_IntValues[0] = true;
    // The result goes into the first mask: the float flag joined with other's int flag. The And
    // then keeps only the int, and the inversion flips that to everything except the int.
    OrValueMask(*m_Mask, *other);
    EXPECT_TRUE(m_Mask->m_IntValues[0] && m_Mask->m_FloatValues[0]);
    AndValueMask(*m_Mask, *other);
    EXPECT_TRUE(m_Mask->m_IntValues[0]);
    EXPECT_FALSE(m_Mask->m_FloatValues[0]);
    InvertValueMask(*m_Mask);
    EXPECT_FALSE(m_Mask->m_IntValues[0]);
    EXPECT_TRUE(m_Mask->m_ScaleValues[0]);
    // The destination comes first here, the reverse of ValueArrayCopy. The scale flag, true after
    // the inversion, becomes false because other never had it set.
    CopyValueMask(*m_Mask, *other);
    EXPECT_FALSE(m_Mask->m_ScaleValues[0]);
    DestroyValueArrayMask(other, m_Allocator);

    // By constant: destination entry i from source entry map[i], same type only.
    const UInt32 types[] = {kFloatType, kInt32Type};
    ValueArrayConstant* small = CreateValueArrayConstant(types, 2, m_Allocator);
    ValueArray* target = CreateValueArray(*small, m_Allocator);
    const SInt32 map[] = {0, 3}; // float from float; int from the position: refused
    // Entry 3 of the source is a position, so the int is not converted from it and keeps the 0 it
    // was created with.
    ValueArrayCopyByConstant(*m_Constant, a, *small, *target, map);
    EXPECT_EQ(3.0f, target->m_FloatValues[0]);
    EXPECT_EQ(0, target->m_IntValues[0]);
    // This map is indexed by source entry, so it needs six elements, where the forward map needed
    // one per destination entry. -1 skips an entry.
    const SInt32 reverse[] = {-1, 1, -1, -1, -1, -1}; // source entry 1 (int) to entry 1
    ValueArrayReverseCopyByConstant(*m_Constant, a, *small, *target, reverse);
    EXPECT_EQ(9, target->m_IntValues[0]);
    DestroyValueArray(target, m_Allocator);
    DestroyValueArrayConstant(small, m_Allocator);
}

TEST_F(ValueArrayTest, WeightedBlend)
{
    ValueArray& defaults = *m_Values[0];
    ValueArray& a = *m_Values[1];
    ValueArray& b = *m_Values[2];
    ValueArray& out = *m_Values[3];
    defaults.m_FloatValues[0] = 8.0f;
    defaults.m_PositionValues[0] = float4(4, 0, 8, 0);
    a.m_FloatValues[0] = 1.0f;
    b.m_FloatValues[0] = 3.0f;
    a.m_PositionValues[0] = float4(2, 0, 0, 0);
    b.m_PositionValues[0] = float4(0, 2, 0, 0);
    a.m_IntValues[0] = 5;
    b.m_IntValues[0] = 6;
    a.m_BoolValues[0] = true;
    a.m_QuaternionValues[0] = float4(0, 0, 0, 1);
    b.m_QuaternionValues[0] = float4(0, 0, 0, -1);
    a.m_ScaleValues[0] = float4(4, 4, -4, 1);
    b.m_ScaleValues[0] = float4(1, 9, 9, 1);
    const ValueArray* sources[] = {&a, &b};

    // Weights summing to 0.25: the defaults make up 0.75.
    const float quarter[] = {0.125f, 0.125f};
    ValueArrayBlend(&defaults, out, sources, quarter, 2, m_Mask);
    // 0.125 + 0.375 + 6 = 6.5. The weights are sums of powers of two, so the arithmetic is exact
    // and no tolerance is needed.
    EXPECT_EQ(0.125f * 1 + 0.125f * 3 + 0.75f * 8, out.m_FloatValues[0]);
    // In x, 0.125 * 2 from a and 0.75 * 4 from the defaults give 3.25.
    EXPECT_EQ(float4(0.25f + 3, 0.25f, 6, 0), out.m_PositionValues[0]);

    // q and -q at one half each give q, not a zero vector; an int from
    // equal weights comes from the first source; bools are not written.
    const float halves[] = {0.5f, 0.5f};
    // These weights sum to 1, so the defaults contribute nothing.
    ValueArrayBlend(&defaults, out, sources, halves, 2, m_Mask);
    EXPECT_EQ(float4(0, 0, 0, 1), out.m_QuaternionValues[0]);
    EXPECT_EQ(5, out.m_IntValues[0]);
    // Source a holds true, so a blend that wrote bools would be noticed here.
    EXPECT_FALSE(out.m_BoolValues[0]);
    // Scales: 4^0.5 9^0.5 = 6 per lane, the sign of the last factor.
    EXPECT_EQ(float4(2, 6, 6, 1), out.m_ScaleValues[0]);
    const float forty[] = {0.4f, 0.4f};
    // Without defaults the weights may fall short of 1. The int is still picked from a source, not
    // mixed, and the tie at 0.4 goes to the first.
    ValueArrayBlend(nullptr, out, sources, forty, 2, m_Mask);
    EXPECT_EQ(5, out.m_IntValues[0]);
    const float heavier[] = {0.4f, 0.6f};
    ValueArrayBlend(nullptr, out, sources, heavier, 2, m_Mask);
    EXPECT_EQ(6, out.m_IntValues[0]);
    // The count limits the search: with 1, the larger weight at index 1 is not considered.
    EXPECT_EQ(0, FindMaxWeightIndex(heavier, 1));

    // Entries without their mask flag are left alone.
    out.m_FloatValues[0] = -1.0f;
    m_Mask->m_FloatValues[0] = false;
    ValueArrayBlend(&defaults, out, sources, halves, 2, m_Mask);
    EXPECT_EQ(-1.0f, out.m_FloatValues[0]);
}

TEST_F(ValueArrayTest, LayerBlend)
{
    ValueArray& base = *m_Values[0];
    ValueArray& layer = *m_Values[1];
    ValueArray& out = *m_Values[2];
    // A set flag here means that no layer has written the entry yet, so base supplies the prior
    // value. The blend clears the flag once it writes the entry, and later layers then build on
    // out.
    ValueArrayMask* unwritten = CreateValueArrayMask(*m_Constant, m_Allocator);
    base.m_PositionValues[0] = float4(1, 1, 1, 0);
    base.m_ScaleValues[0] = float4(-2, 2, 2, 1);
    base.m_IntValues[0] = 1;
    base.m_FloatValues[0] = 10.0f;
    layer.m_PositionValues[0] = float4(0.1f, 0.3f, 0.7f, 0);
    layer.m_ScaleValues[0] = float4(8, 8, 8, 1);
    layer.m_IntValues[0] = 7;
    layer.m_FloatValues[0] = 20.0f;
    const float4 z90(0, 0, 0.70710678f, 0.70710678f);
    layer.m_QuaternionValues[0] = z90;

    // Override at weight 1 over the base: values copied exactly.
    SetValueMask(*unwritten, true);
    ValueArrayLayerBlend(base, layer, *m_Mask, 1.0f, false, out, *unwritten);
    // Interpolating from 1 to 0.1 could be off in the last bit, so the exact comparison holds
    // weight 1 to a plain copy.
    EXPECT_EQ(layer.m_PositionValues[0], out.m_PositionValues[0]);
    EXPECT_EQ(z90, out.m_QuaternionValues[0]);
    EXPECT_FALSE(unwritten->m_PositionValues[0]);

    // Override at 0.5 over the base: an int keeps the prior value, a scale
    // takes its sign from the prior value.
    SetValueMask(*unwritten, true);
    ValueArrayLayerBlend(base, layer, *m_Mask, 0.5f, false, out, *unwritten);
    EXPECT_EQ(1, out.m_IntValues[0]);
    // The size is (2 * 8)^0.5 = 4 in each of x, y and z; only the x lane of base is negative.
    EXPECT_EQ(float4(-4, 4, 4, 1), out.m_ScaleValues[0]);
    EXPECT_EQ(15.0f, out.m_FloatValues[0]);
    ExpectNear(float4(0.55f, 0.65f, 0.85f, 0), out.m_PositionValues[0]);
    // Halfway from the identity to a quarter turn is a turn of pi/4, and a quaternion stores half
    // of that angle.
    const float eighth = 3.14159265f / 8;
    ExpectNear(float4(0, 0, std::sin(eighth), std::cos(eighth)), out.m_QuaternionValues[0]);

    // Additive at 0.5 over what earlier layers wrote (unwritten now clear).
    ValueArrayLayerBlend(base, layer, *m_Mask, 0.5f, true, out, *unwritten);
    EXPECT_EQ(15.0f + 10.0f, out.m_FloatValues[0]);
    ExpectNear(float4(0.6f, 0.8f, 1.2f, 0), out.m_PositionValues[0]);
    // 4 * 8^0.5 per lane, the sign of the layer's scale times the prior's.
    ExpectNear(float4(-4 * 2.8284271f, 4 * 2.8284271f, 4 * 2.8284271f, 1), out.m_ScaleValues[0], 1e-5f);
    // An additive layer at half weight leaves the int as it was.
    EXPECT_EQ(1, out.m_IntValues[0]);
    DestroyValueArrayMask(unwritten, m_Allocator);
}

TEST(ValueArray, DampValue)
{
    DampValueState state;
    state.m_DampTime = 0.0f;
    DampValue(state, 4.0f, 0.1f);
    EXPECT_EQ(4.0f, state.m_Value) << "without a damp time the target is taken";
    // The damp time comes first and the current value second. The figures fit a step of |dt| /
    // (damp time + |dt|) of the remaining distance: 1 / 2 of 4 gives 2.
    state = DampValueState {1.0f, 0.0f};
    DampValue(state, 4.0f, 1.0f);
    EXPECT_EQ(2.0f, state.m_Value) << "damp time 1, frame time 1: halfway";
    // The state carries over, so this step starts from 2 and covers half of the remaining 2.
    DampValue(state, 4.0f, -1.0f);
    EXPECT_EQ(3.0f, state.m_Value) << "a negative frame time damps alike";
}

TEST(ValueArray, NamedValueTable)
{
    // An entry's id is the CRC32 of its name, so renaming an entry changes its id too.
    EXPECT_EQ(CRC32OfString("T"), GetNamedValueId(0));
    EXPECT_STREQ("GravityWeight", GetNamedValueName(kNamedValueGravityWeight));
    EXPECT_STREQ("PositionX", GetNamedValueName(kNamedValuePositionX));
    EXPECT_STREQ("QuaternionX", GetNamedValueName(kNamedValueQuaternionX));
    EXPECT_STREQ("ScaleX", GetNamedValueName(kNamedValueScaleX));
    EXPECT_STREQ("DynamicCurve", GetNamedValueName(kNamedValueDynamicCurve));
    // Plain numbers fix the table positions themselves, which the named constants above would not
    // do if constants and table moved together.
    EXPECT_EQ(CRC32OfString("DynamicCurve"), GetNamedValueId(102));
    EXPECT_STREQ("LeftFoot.WeightT", GetNamedValueName(67));
    EXPECT_STREQ("StabilizeFeet", GetNamedValueName(65));
}

} // namespace value_array_tests
