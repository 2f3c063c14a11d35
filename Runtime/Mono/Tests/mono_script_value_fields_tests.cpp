// Engine value types and value wrappers (curves, gradients, rectangle offsets,
// GUI styles) in script fields, and older stored layouts read by the
// tolerant reader: fixtures typed byte by byte in both byte orders. Runs in
// the script serialization test binary, whose environment starts the
// runtime.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Mono/Serialization/GUIStyleValue.h"
#include "Runtime/Mono/Serialization/ScriptValueWrappers.h"
#include "Runtime/Mono/Tests/ScriptFieldsTestHelpers.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"

using namespace ScriptFieldsTesting;

namespace
{
typedef HandTypedBytes::Bytes ByteList;
using namespace HandTypedBytes;

// The stored gradient: eight colours (four bytes each, in either byte
// order), eight colour times, eight alpha times, the two counts, two zeros.
ByteList GradientBytes(const PackedColorRGBA& first, uint16_t colorTime1, bool big)
{
    // Colours are appended byte by byte as r, g, b, a and never go through a byte order helper, so
    // this part is identical in both orders. The second colour is always opaque white.
    ByteList out = {first.r, first.g, first.b, first.a, 255, 255, 255, 255};
    // Two colours fill 8 bytes; growing to 32 writes the other six colours as zeros. The whole
    // record comes to 32 + 16 + 16 + 4 = 68 bytes, a size the null wrapper test counts on.
    out.resize(32, 0);
    // Unlike the colours, the times are 16-bit numbers and do depend on the order: 32768 is stored
    // as 00 80 in little-endian and 80 00 in big-endian.
    for (uint16_t time : {uint16_t(0), colorTime1, uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(0),
                          uint16_t(0)})
        out = Join({out, U16(time, big)});
    for (uint16_t time : {uint16_t(0), uint16_t(65535), uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(0),
                          uint16_t(0)})
        out = Join({out, U16(time, big)});
    // Both counts are 2, matching the two colours and the two times that carry meaning in each
    // list; the entries behind them are still stored. Counts are single bytes, so they need no
    // swapping.
    return Join({out, ByteList{2, 2, 0, 0}});
}

// The stored style of the table: the name (aligned), eight states, four
// offsets, the font, three ints, two bools and two zeros, two ints, the
// content offset, two floats, two bools and two zeros.
struct StyleFixture
{
    // The initial values describe a default style, not all zeros: rich text and stretch width
    // start at 1, and text is opaque black through the alpha of 1 typed in Bytes. An untouched
    // fixture can therefore stand for a null slot or a fresh wrapper.
    std::string name;
    int normalBackground = 0;
    float normalRed = 0;
    int border[4] = {0, 0, 0, 0};
    int font = 0;
    int fontSize = 0, fontStyle = 0, alignment = 0;
    UInt8 wordWrap = 0, richText = 1;
    int clipping = 0, imagePosition = 0;
    float offsetX = 0, offsetY = 0, fixedWidth = 0, fixedHeight = 0;
    UInt8 stretchWidth = 1, stretchHeight = 0;

    ByteList Bytes(bool big) const
    {
        // A reference takes two ints, m_FileID and m_PathID. The expected bytes carry the instance
        // ID in the first and 0 in the second. Each state is then 8 bytes of reference and 16 of
        // colour; only the first state can vary here.
        ByteList out = Join({Text(name, big), I32(normalBackground, big), I32(0, big), Floats({normalRed, 0, 0, 1}, big)});
        for (int state = 1; state < 8; ++state)
            out = Join({out, I32(0, big), I32(0, big), Floats({0, 0, 0, 1}, big)});
        for (int side : border)
            out = Join({out, I32(side, big)});
        // The fixture models only the border. The other three offsets (margin, padding, overflow)
        // are 3 * 16 = 48 zero bytes, which read the same in either byte order.
        out.resize(out.size() + 48, 0);
        // Each pair of bools is padded with two zeros so that the next int or float starts on a
        // 4-byte boundary. Leaving the padding out would shift everything after it, including the
        // next style in an array.
        return Join({out, I32(font, big), I32(0, big), I32(fontSize, big), I32(fontStyle, big), I32(alignment, big),
                     ByteList{wordWrap, richText, 0, 0}, I32(clipping, big), I32(imagePosition, big),
                     Floats({offsetX, offsetY, fixedWidth, fixedHeight}, big), ByteList{stretchWidth, stretchHeight, 0, 0}});
    }
};

// Byte-side twin of SampleStyle: the two must describe the same style, so a value changed in one
// has to change in the other. Fields neither of them sets, such as rich text, rely on the defaults
// of StyleFixture and GUIStyle agreeing.
StyleFixture SampleStyleFixture()
{
    StyleFixture style;
    style.name = "Box";
    style.normalBackground = 5;
    style.normalRed = 1;
    // Four different sides, in the stored order left, right, top, bottom, make a swapped pair show
    // up in the comparison.
    style.border[0] = 1;
    style.border[1] = 2;
    style.border[2] = 3;
    style.border[3] = 4;
    style.font = 9;
    style.fontSize = 12;
    style.fontStyle = 1;
    style.alignment = 4;
    style.wordWrap = 1;
    style.clipping = 1;
    style.imagePosition = 2;
    style.offsetX = 0.5f;
    style.offsetY = -0.5f;
    style.fixedWidth = 10;
    style.fixedHeight = 20;
    style.stretchWidth = 0;
    style.stretchHeight = 1;
    return style;
}

// Native twin of SampleStyleFixture. Stretch width and stretch height are both set against their
// defaults, so a reader that skipped them would leave visibly wrong values.
GUIStyle SampleStyle()
{
    GUIStyle style;
    style.m_Name = "Box";
    style.m_Normal.m_Background.instanceID = 5;
    style.m_Normal.m_TextColor = ColorRGBA(1, 0, 0, 1);
    style.m_Border = RectOffset {1, 2, 3, 4};
    style.m_Font.instanceID = 9;
    style.m_FontSize = 12;
    style.m_FontStyle = 1;
    style.m_Alignment = 4;
    style.m_WordWrap = true;
    style.m_TextClipping = 1;
    style.m_ImagePosition = 2;
    style.m_ContentOffset = Vector2f(0.5f, -0.5f);
    style.m_FixedWidth = 10;
    style.m_FixedHeight = 20;
    style.m_StretchWidth = false;
    style.m_StretchHeight = true;
    return style;
}

// A wrapper of an engine value class with its native value.
template <class V>
MonoObject* NewWrapper(const char* className)
{
    // V and the class name are given separately and nothing here checks that they belong together.
    // A wrong pair compiles, and ValueOf would then hand out a pointer of the wrong type.
    return NewScriptValueWrapper<V>(EngineClass(className));
}

// Returns a pointer to the wrapper's own native value, so assigning through it changes what the
// next write of the script field stores. V must be the type the wrapper was made with.
template <class V>
V* ValueOf(MonoObject* wrapper)
{
    return GetScriptValue<V>(wrapper);
}

// Gradient wrappers of this build make no native value of their own (their
// bindings live elsewhere): the handlers give them one; the test frees it.
void FreeGradient(MonoObject* wrapper)
{
    // The pointer is cleared after the delete because the managed wrapper outlives this call;
    // otherwise it would keep pointing at freed memory. A wrapper without a native value passes
    // through harmlessly, since deleting null does nothing.
    delete GetScriptValue<Gradient>(wrapper);
    SetScriptValuePointer(wrapper, nullptr);
}

// Frees the native gradients of an array field's elements. A null field is accepted: the loop
// condition tests the array before asking for its length, which matters after a read that stopped
// before reaching the field.
void FreeGradientArray(MonoObject* owner, const char* field)
{
    MonoArray* array = reinterpret_cast<MonoArray*>(GetRef(owner, field));
    for (int i = 0; array && i < Scripting::GetArrayLength(array); ++i)
        FreeGradient(Scripting::GetArrayElementRef(array, i));
}

// The Values fixture: every field typed from the stored forms.
ByteList ValuesBytes(bool big)
{
    // Row 0 is stored as 0, 4, 8, 12, while FillValues puts 0 to 15 into memory in sequence. The
    // stored form is thus the transpose of the memory order, and a plain copy of the 16 floats
    // would fail the test.
    ByteList matrix;
    // Row by row, eRC being the memory float R + 4C (which holds R + 4C).
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            matrix = Join({matrix, F32(float(row + 4 * column), big)});
    // The parts follow the field order of the stored form, and nothing separates them, so one
    // wrong size would shift all that follows. The curve is a count of 2, two keys of time, value,
    // in slope and out slope, then the two infinity modes: repeat as 1, ping-pong as 0.
    return Join({Floats({1, 2, 3}, big),                               // position
                 Floats({0.5f, -0.5f, 0.25f, 1}, big),                 // rotation
                 Floats({0.25f, 0.5f, 0.75f, 1}, big),                 // tint
                 Floats({1, 2, 30, 40}, big),                          // area
                 Floats({1, 2, 3, 4, 5, 6}, big),                      // box
                 matrix, U32(0x30, big),                               // mask
                 U32(2, big), Floats({0, 1, 0, 0, 1, 2, 0.5f, 0.5f}, big), I32(1, big), I32(0, big), // curve
                 GradientBytes(PackedColorRGBA(255, 0, 0, 255), 32768, big), // ramp
                 I32(1, big), I32(-2, big), I32(3, big), I32(4, big)}); // padding
}

// Sets the same values that ValuesBytes types out; the two must be changed together. For value
// type fields mono_field_set_value takes a pointer to the raw data, so plain float arrays work
// without boxing. The call wants a non-const pointer, hence the casts.
void FillValues(MonoObject* instance)
{
    const float position[3] = {1, 2, 3};
    const float rotation[4] = {0.5f, -0.5f, 0.25f, 1};
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1};
    const float area[4] = {1, 2, 30, 40};
    const float box[6] = {1, 2, 3, 4, 5, 6};
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i);
    Api().mono_field_set_value(instance, Field(instance, "position"), const_cast<float*>(position));
    Api().mono_field_set_value(instance, Field(instance, "rotation"), const_cast<float*>(rotation));
    Api().mono_field_set_value(instance, Field(instance, "tint"), const_cast<float*>(tint));
    Api().mono_field_set_value(instance, Field(instance, "area"), const_cast<float*>(area));
    Api().mono_field_set_value(instance, Field(instance, "box"), const_cast<float*>(box));
    Api().mono_field_set_value(instance, Field(instance, "matrix"), matrix);
    Set<int>(instance, "mask", 0x30);

    MonoObject* curve = NewWrapper<AnimationCurve>("AnimationCurve");
    ValueOf<AnimationCurve>(curve)->AddKey(Keyframe(0, 1));
    // The first key keeps zero slopes and the second gets 0.5 for both, which gives the stored
    // floats 0, 1, 0, 0 and 1, 2, 0.5, 0.5.
    Keyframe second(1, 2);
    second.inSlope = second.outSlope = 0.5f;
    ValueOf<AnimationCurve>(curve)->AddKey(second);
    ValueOf<AnimationCurve>(curve)->SetPreInfinityInternal(kInternalRepeat);
    ValueOf<AnimationCurve>(curve)->SetPostInfinityInternal(kInternalPingPong);
    SetRef(instance, "curve", curve);

    MonoObject* ramp = NewWrapper<Gradient>("Gradient");
    // Only the first colour and the second colour time are changed. The white second colour, the
    // alpha times and the counts come from the default gradient and must match the constants in
    // GradientBytes.
    ValueOf<Gradient>(ramp)->key[0] = PackedColorRGBA(255, 0, 0, 255);
    ValueOf<Gradient>(ramp)->ctime[1] = 32768;
    SetRef(instance, "ramp", ramp);

    MonoObject* padding = NewWrapper<RectOffset>("RectOffset");
    *ValueOf<RectOffset>(padding) = RectOffset {1, -2, 3, 4};
    SetRef(instance, "padding", padding);
}

class ScriptValueFieldsTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to create
    // script objects without the manager.
    void SetUp() override { ASSERT_NE(GetMonoManagerPtr(), nullptr); }
};
} // namespace

TEST_F(ScriptValueFieldsTest, EngineValueFieldsMatchHandTypedBytesInBothByteOrders)
{
    MonoClass* klass = GameClass("Values");
    ASSERT_NE(klass, nullptr);
    MonoObject* source = New(klass);
    FillValues(source);
    EXPECT_EQ(Write(source), ValuesBytes(false));
    EXPECT_EQ(WriteBigEndian(source), ValuesBytes(true));

    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        MonoObject* copy = New(klass);
        // The byte order is a template argument of Read, so a runtime flag has to choose between
        // two instantiations. The assertion stops the test here on failure, before the wrappers
        // below are dereferenced.
        ASSERT_TRUE(big ? Read<true>(copy, ValuesBytes(true)) : Read<false>(copy, ValuesBytes(false)));
        // The copy is written little-endian in both rounds. After the big-endian read this shows
        // that the values were swapped into native form and not just carried through.
        EXPECT_EQ(Write(copy), ValuesBytes(false));
        // The null wrapper fields got wrappers holding the stored values; a
        // second read reuses them.
        MonoObject* curve = GetRef(copy, "curve");
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(ValueOf<AnimationCurve>(curve)->GetKeyCount(), 2);
        EXPECT_EQ(ValueOf<AnimationCurve>(curve)->GetPreInfinityInternal(), int(kInternalRepeat));
        EXPECT_EQ(*ValueOf<RectOffset>(GetRef(copy, "padding")), (RectOffset {1, -2, 3, 4}));
        // Remembered before the second read so that its identity can be compared afterwards. As
        // the same wrapper is kept, one FreeGradient at the end of the round is enough for both
        // reads.
        MonoObject* ramp = GetRef(copy, "ramp");
        ASSERT_TRUE(Read<false>(copy, ValuesBytes(false)));
        EXPECT_EQ(GetRef(copy, "curve"), curve);
        EXPECT_EQ(GetRef(copy, "ramp"), ramp);
        FreeGradient(ramp);
    }
    FreeGradient(GetRef(source, "ramp"));
}

TEST_F(ScriptValueFieldsTest, NullWrapperFieldsWriteDefaultValuesAndStayNull)
{
    MonoObject* instance = New(GameClass("Values"));
    const ByteList bytes = Write(instance);
    // After the 38 words of the value fields and the mask: an empty curve
    // (count 0, clamp, clamp), a white gradient, zero offsets.
    const size_t wrappers = (3 + 4 + 4 + 4 + 6 + 16 + 1) * 4;
    // 38 words are 152 bytes. Behind them come 12 for the curve (count and two modes), 68 for the
    // gradient and 16 for the offsets, so the total is 248. The assertion also guards the iterator
    // arithmetic below against a shorter result.
    ASSERT_EQ(bytes.size(), wrappers + 12 + 68 + 16);
    EXPECT_EQ(ByteList(bytes.begin() + long(wrappers), bytes.end()),
              Join({U32(0, false), I32(2, false), I32(2, false), GradientBytes(PackedColorRGBA(255, 255, 255, 255), 65535, false),
                    ByteList(16, 0)}));
    EXPECT_EQ(GetRef(instance, "curve"), nullptr);
    EXPECT_EQ(GetRef(instance, "ramp"), nullptr);
    EXPECT_EQ(GetRef(instance, "padding"), nullptr);
}

TEST_F(ScriptValueFieldsTest, StylesAndWrapperArraysMatchHandTypedBytesAndKeepTheirWrappers)
{
    MonoClass* klass = GameClass("Styled");
    MonoObject* source = New(klass);
    MonoObject* style = NewWrapper<GUIStyle>("GUIStyle");
    *ValueOf<GUIStyle>(style) = SampleStyle();
    SetRef(source, "style", style);
    // Three styles: the sample, a null slot (a default style) and an empty
    // name.
    MonoObject* plain = NewWrapper<GUIStyle>("GUIStyle");
    // The same wrapper sits in the style field and in element 0. Wrapped values are stored in full
    // at each place, not as shared references, so the expected bytes hold the sample style twice.
    SetRef(source, "styles", RefArray(EngineClass("GUIStyle"), {style, nullptr, plain}));
    MonoObject* curve = NewWrapper<AnimationCurve>("AnimationCurve");
    ValueOf<AnimationCurve>(curve)->AddKey(Keyframe(2, 3));
    NewList(source, "curves", RefArray(EngineClass("AnimationCurve"), {curve}), 1);
    MonoObject* offset = NewWrapper<RectOffset>("RectOffset");
    *ValueOf<RectOffset>(offset) = RectOffset {5, 6, 7, 8};
    SetRef(source, "offsets", RefArray(EngineClass("RectOffset"), {offset, nullptr}));
    MonoObject* ramp = NewWrapper<Gradient>("Gradient");
    SetRef(source, "ramps", RefArray(EngineClass("Gradient"), {ramp}));

    const StyleFixture fixture = SampleStyleFixture();
    const StyleFixture empty;
    // The empty fixture appears twice: once for the null slot and once for the plain wrapper,
    // which are stored alike. The list of curves has the same form as an array, a count and then
    // the elements, and the null offset becomes 16 zero bytes.
    auto expected = [&](bool big) {
        return Join({fixture.Bytes(big), U32(3, big), fixture.Bytes(big), empty.Bytes(big), empty.Bytes(big),
                     U32(1, big), U32(1, big), Floats({2, 3, 0, 0}, big), I32(2, big), I32(2, big),
                     U32(2, big), I32(5, big), I32(6, big), I32(7, big), I32(8, big), ByteList(16, 0),
                     U32(1, big), GradientBytes(PackedColorRGBA(255, 255, 255, 255), 65535, big)});
    };
    // An empty name is its length alone: the first state starts 4 bytes in,
    // and the default style takes 312 bytes.
    EXPECT_EQ(empty.Bytes(false).size(), size_t(312));
    EXPECT_EQ(Write(source), expected(false));
    EXPECT_EQ(WriteBigEndian(source), expected(true));

    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        MonoObject* copy = New(klass);
        // The array is filled beforehand with as many wrappers as there are stored styles. Equal
        // length is the case in which the read is expected to keep both the array and its
        // elements, so script code holding them sees the new values.
        MonoObject* kept[3] = {NewWrapper<GUIStyle>("GUIStyle"), NewWrapper<GUIStyle>("GUIStyle"),
                               NewWrapper<GUIStyle>("GUIStyle")};
        MonoArray* keptArray = RefArray(EngineClass("GUIStyle"), {kept[0], kept[1], kept[2]});
        SetRef(copy, "styles", keptArray);
        ASSERT_TRUE(big ? Read<true>(copy, expected(true)) : Read<false>(copy, expected(false)));
        EXPECT_EQ(Write(copy), expected(false));
        // Three stored styles into three wrappers: the same array and
        // wrappers, new values.
        MonoArray* styles = reinterpret_cast<MonoArray*>(GetRef(copy, "styles"));
        EXPECT_EQ(styles, keptArray);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Scripting::GetArrayElementRef(styles, i), kept[i]);
        EXPECT_EQ(ValueOf<GUIStyle>(kept[0])->m_Name, "Box");
        // Each round reads into a new copy whose gradients got their own native values, so they
        // are freed per round. The source's gradient is freed once, after the loop.
        FreeGradientArray(copy, "ramps");
    }
    FreeGradient(ramp);
}

TEST_F(ScriptValueFieldsTest, TypeTreesOfWrapperFields)
{
    TypeTree tree;
    BuildTree(GameClass("Values"), nullptr, tree);
    EXPECT_EQ(DumpField(tree, "padding"),
              "padding RectOffset size 16 version 1 flags 0x800\n"
              "  m_Left int size 4 version 1 flags 0x800\n"
              "  m_Right int size 4 version 1 flags 0x800\n"
              "  m_Top int size 4 version 1 flags 0x800\n"
              "  m_Bottom int size 4 version 1 flags 0x800\n");
    std::string curve;
    Dump(*Child(tree, "curve"), 0, curve);
    EXPECT_EQ(curve, "curve AnimationCurve\n  m_Curve vector\n    Array Array\n      size int\n      data Keyframe\n"
                     "        time float\n        value float\n        inSlope float\n        outSlope float\n"
                     "  m_PreInfinity int\n  m_PostInfinity int\n");
    EXPECT_EQ(Child(tree, "curve")->m_Version, 2);
    EXPECT_EQ(Child(tree, "ramp")->m_Type, "GradientNEW");

    // The same tree object is filled again for another class, so every check on the Values tree
    // has to stay above this call.
    BuildTree(GameClass("Styled"), nullptr, tree);
    const TypeTree* style = Child(tree, "style");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->m_Type, "GUIStyle");
    std::string names;
    for (const TypeTree& child : style->m_Children)
        names += child.m_Name + ":" + child.m_Type + " ";
    EXPECT_EQ(names, "m_Name:string m_Normal:GUIStyleState m_Hover:GUIStyleState m_Active:GUIStyleState "
                     "m_Focused:GUIStyleState m_OnNormal:GUIStyleState m_OnHover:GUIStyleState "
                     "m_OnActive:GUIStyleState m_OnFocused:GUIStyleState m_Border:RectOffset m_Margin:RectOffset "
                     "m_Padding:RectOffset m_Overflow:RectOffset m_Font:PPtr<Font> m_FontSize:int m_FontStyle:int "
                     "m_Alignment:int m_WordWrap:bool m_RichText:bool m_TextClipping:int m_ImagePosition:int "
                     "m_ContentOffset:Vector2f m_FixedWidth:float m_FixedHeight:float m_StretchWidth:bool "
                     "m_StretchHeight:bool ");
    std::string state;
    Dump(*Child(*style, "m_Normal"), 0, state);
    EXPECT_EQ(state, "m_Normal GUIStyleState\n  m_Background PPtr<Texture2D>\n    m_FileID int\n    m_PathID int\n"
                     "  m_TextColor ColorRGBA\n    r float\n    g float\n    b float\n    a float\n");
    // The two alignment points after the second bool of each pair.
    EXPECT_TRUE(Child(*style, "m_RichText")->m_MetaFlag & kMetaAlignBytes);
    EXPECT_TRUE(Child(*style, "m_StretchHeight")->m_MetaFlag & kMetaAlignBytes);
    std::string styles;
    Dump(*Child(tree, "styles"), 0, styles);
    // Only the head of the dump is compared. It is cut before the first child of the element,
    // since the style's own fields were already checked through the single style field.
    EXPECT_EQ(styles.substr(0, styles.find("\n      m_Name")),
              "styles vector\n  Array Array\n    size int\n    data GUIStyle");
    // For remapping, only the fields that can hold references are visited. Curves, offsets and
    // gradients contain none and so do not appear.
    EXPECT_EQ(CommandNames(GameClass("Styled"), kTransferKindRemap, 1), "style styles");
}

namespace
{
// Notes each reference in the order it is visited and answers with the ID plus 100, which makes
// the number of remaps readable from the result. ID 0 stays 0, so an empty reference does not turn
// into a real one.
struct RemapRecorder : ReferenceFunctor
{
    std::vector<SInt32> seen;
    std::vector<UInt32> flags;
    SInt32 Remap(SInt32 instanceID, TransferMetaFlags metaFlags) override
    {
        seen.push_back(instanceID);
        flags.push_back(UInt32(metaFlags));
        return instanceID == 0 ? 0 : instanceID + 100;
    }
};
} // namespace

TEST_F(ScriptValueFieldsTest, RemappingVisitsTheNineReferencesOfEveryStyle)
{
    MonoClass* klass = GameClass("Styled");
    MonoObject* instance = New(klass);
    MonoObject* style = NewWrapper<GUIStyle>("GUIStyle");
    GUIStyle value = SampleStyle();
    value.m_OnFocused.m_Background.instanceID = 7;
    *ValueOf<GUIStyle>(style) = value;
    SetRef(instance, "style", style);
    SetRef(instance, "styles", RefArray(EngineClass("GUIStyle"), {style, nullptr}));

    RemapRecorder observe;
    RemapPPtrTransfer look(0, &observe, false);
    TransferScriptInstance(look, instance, klass, nullptr);
    // Eight state backgrounds in stored order, then the font: 5 is the normal state, 7 the last
    // state set above, 9 the font. The full list is 27 long: nine for the field, nine for element
    // 0, nine zeros for the null slot.
    const std::vector<SInt32> one = {5, 0, 0, 0, 0, 0, 0, 7, 9};
    std::vector<SInt32> all = one;
    all.insert(all.end(), one.begin(), one.end());
    all.insert(all.end(), 9, 0);
    EXPECT_EQ(observe.seen, all);
    for (UInt32 flags : observe.flags)
        EXPECT_EQ(flags, 0x800u);
    // The recorder answered 109 for the font, yet the style still holds 9: with the last
    // constructor argument false, answers are collected but not written back.
    EXPECT_EQ(ValueOf<GUIStyle>(style)->m_Font.instanceID, 9);

    RemapRecorder change;
    RemapPPtrTransfer write(0, &change, true);
    TransferScriptInstance(write, instance, klass, nullptr);
    // The field's style was remapped once by the field and once as element 0.
    EXPECT_EQ(ValueOf<GUIStyle>(style)->m_Normal.m_Background.instanceID, 205);
    EXPECT_EQ(ValueOf<GUIStyle>(style)->m_Font.instanceID, 209);
    EXPECT_EQ(ValueOf<GUIStyle>(style)->m_Name, "Box");
    MonoArray* styles = reinterpret_cast<MonoArray*>(GetRef(instance, "styles"));
    // The null slot holds a real wrapper after the remapping, unlike the null wrapper fields of
    // Values, which stay null when written. Its font is still 0 because the recorder leaves 0
    // alone.
    MonoObject* filled = Scripting::GetArrayElementRef(styles, 1);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(ValueOf<GUIStyle>(filled)->m_Font.instanceID, 0);
}

namespace
{
TypeTree& AddNode(TypeTree& parent, const char* name, const char* type, int byteSize, UInt32 metaFlags = 0, int version = 1)
{
    // The returned reference points into the parent's children. The callers finish with a node
    // before giving its parent another child, so they do not depend on earlier references
    // surviving that.
    TypeTree& node = parent.AddChild();
    node.m_Name = name;
    node.m_Type = type;
    node.m_ByteSize = byteSize;
    node.m_MetaFlag = metaFlags;
    node.m_Version = version;
    return node;
}

TypeTree& AddArray(TypeTree& parent, const char* name, const char* type, const char* elementType, int elementSize,
                   UInt32 arrayFlags = 0)
{
    // Builds the nesting a stored array has: owner, then "Array", then "size" and "data". A byte
    // size of -1 marks the two outer nodes as variable in length. The alignment flag sits on the
    // inner node, while the owner only notes that something below it aligns.
    TypeTree& owner = AddNode(parent, name, type, -1, arrayFlags ? kMetaAnyChildAligns : 0);
    TypeTree& array = AddNode(owner, "Array", "Array", -1, arrayFlags);
    array.m_IsArray = 1;
    AddNode(array, "size", "int", 4);
    AddNode(array, "data", elementType, elementSize);
    return owner;
}

// The stored tree of the older Upgraded class, typed by hand: "speed" an
// int, "title" stored as "caption", a "legacy" int since removed, "spot" a
// float (now a Vector3), "levels" ints (now floats), a version 1 layer mask,
// "curve" a float, "tags" one int (now an array); "added" and "padding" did
// not exist.
TypeTree OlderUpgradedTree()
{
    TypeTree root;
    root.m_Name = "Base";
    // This type name is the one the field rename is registered under; with another name "caption"
    // would not be matched to "title".
    root.m_Type = "MonoBehaviour";
    AddNode(root, "speed", "int", 4);
    AddArray(root, "caption", "string", "char", 1, kMetaAlignBytes);
    AddNode(root, "legacy", "int", 4);
    AddNode(root, "spot", "float", 4);
    AddArray(root, "levels", "vector", "int", 4);
    TypeTree& mask = AddNode(root, "mask", "BitField", 4, 0, 1);
    AddNode(mask, "m_Bits", "unsigned int", 4);
    AddNode(root, "curve", "float", 4);
    AddNode(root, "tags", "int", 4);
    return root;
}

ByteList OlderUpgradedBytes(bool big, uint32_t levelCount = 2)
{
    // The values must follow OlderUpgradedTree node by node, as the bytes carry no names. "hi"
    // takes 4 + 2 + 2 padding bytes, so "legacy" ends at byte 16. levelCount changes only the
    // stored count; two elements follow whatever it says.
    return Join({I32(5, big), Text("hi", big), I32(99, big), F32(1.5f, big), U32(levelCount, big), I32(3, big),
                 I32(4, big), U32(0x20, big), F32(2, big), I32(6, big)});
}
} // namespace

TEST_F(ScriptValueFieldsTest, OlderLayoutsConvertRenameSkipAndKeepDefaults)
{
    // Has to come before the first SafeRead that needs it. The corruption test below does not
    // check "title", so it gives the same result with or without this registration.
    SafeBinaryRead::RegisterFieldRename("MonoBehaviour", "caption", "title");
    MonoClass* klass = GameClass("Upgraded");
    const TypeTree stored = OlderUpgradedTree();
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        MonoObject* instance = New(klass);
        // Distinct values are set first so that "spot" can be seen to survive: a stored float has
        // no conversion to three floats, and the field must keep what it had instead of becoming
        // zero.
        const float spot[3] = {7, 8, 9};
        Api().mono_field_set_value(instance, Field(instance, "spot"), const_cast<float*>(spot));
        SafeRead(instance, OlderUpgradedBytes(big), stored, big ? kTransferSwapEndian : 0);
        EXPECT_EQ(Get<float>(instance, "speed"), 5.0f);
        EXPECT_EQ(GetString(instance, "title"), "hi");
        // Nothing is stored for "added", so the 7 is what the new instance already held before the
        // read.
        EXPECT_EQ(Get<int>(instance, "added"), 7);
        float read[3] = {};
        Api().mono_field_get_value(instance, Field(instance, "spot"), read);
        EXPECT_EQ(std::vector<float>(read, read + 3), (std::vector<float> {7, 8, 9}));
        MonoArray* levels = reinterpret_cast<MonoArray*>(GetRef(instance, "levels"));
        ASSERT_EQ(Scripting::GetArrayLength(levels), 2);
        // Element 1 was stored as the int 4 and must arrive as the float 4.0. A raw copy of the
        // bits would give a tiny number instead, so this tells conversion from copying.
        EXPECT_EQ(*static_cast<float*>(Scripting::GetArrayElementAddress(levels, 4, 1)), 4.0f);
        // The stored version 1 mask 0x20 comes back with its upper sixteen bits set, giving
        // 0xFFFF0020.
        EXPECT_EQ(Get<UInt32>(instance, "mask"), 0xFFFF0020u);
        // Stored under another type with no conversion: read as a default
        // curve in a new wrapper; the absent offset stays null.
        MonoObject* curve = GetRef(instance, "curve");
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(ValueOf<AnimationCurve>(curve)->GetKeyCount(), 0);
        EXPECT_EQ(GetRef(instance, "padding"), nullptr);
        // An array stored as a single int: read as an empty array.
        MonoArray* tags = reinterpret_cast<MonoArray*>(GetRef(instance, "tags"));
        ASSERT_NE(tags, nullptr);
        EXPECT_EQ(Scripting::GetArrayLength(tags), 0);
    }
}

TEST_F(ScriptValueFieldsTest, ATreeClaimingMoreThanTheBytesHoldStopsWithTheCorruptionError)
{
    MonoClass* klass = GameClass("Upgraded");
    const TypeTree stored = OlderUpgradedTree();
    const char* kError = "is corrupted! Remove it and launch kavio again!";
    {
        // The bytes end after "legacy": the fields after it read as zeros.
        const ByteList full = OlderUpgradedBytes(false);
        const ByteList cut(full.begin(), full.begin() + 16);
        MonoObject* instance = New(klass);
        ScopedLogRecorder log;
        SafeRead(instance, cut, stored);
        // Several fields lie beyond the cut, yet the error is expected exactly once per read.
        // "speed" was read before the cut and keeps its value.
        EXPECT_EQ(Logged(log, kError), 1);
        EXPECT_EQ(Get<float>(instance, "speed"), 5.0f);
        MonoArray* levels = reinterpret_cast<MonoArray*>(GetRef(instance, "levels"));
        ASSERT_NE(levels, nullptr);
        EXPECT_EQ(Scripting::GetArrayLength(levels), 0);
        EXPECT_EQ(Get<UInt32>(instance, "mask"), 0u);
    }
    {
        // An element count far beyond the bytes: no array of that size.
        MonoObject* instance = New(klass);
        ScopedLogRecorder log;
        // The count claims 2147483647 elements where only two follow. The array must end up empty,
        // not partly filled, and the error is again logged once.
        SafeRead(instance, OlderUpgradedBytes(false, 0x7fffffff), stored);
        EXPECT_EQ(Logged(log, kError), 1);
        EXPECT_EQ(Scripting::GetArrayLength(reinterpret_cast<MonoArray*>(GetRef(instance, "levels"))), 0);
    }
}

TEST_F(ScriptValueFieldsTest, CutAndDamagedWrapperDataReadsSafelyInEveryReadKind)
{
    MonoClass* klass = GameClass("Styled");
    TypeTree tree;
    BuildTree(klass, nullptr, tree);
    const StyleFixture style = SampleStyleFixture();
    // A style, three styles, no curves, no offsets, no gradients.
    const ByteList whole = Join({style.Bytes(false), U32(3, false), style.Bytes(false), style.Bytes(false),
                                 style.Bytes(false), U32(0, false), U32(0, false), U32(0, false)});
    ScopedLogRecorder log;
    // A step of 13 moves the cut by one byte relative to a 4-byte word each time (0, 13, 26, 39),
    // so cuts fall inside ints, floats and padding as well as between them.
    for (size_t cut = 0; cut <= whole.size(); cut += 13)
        for (size_t damage : {size_t(0), size_t(4), size_t(316), size_t(320)})
        {
            // The damage offsets follow from the layout, where a style named "Box" takes 316
            // bytes: 0 is its name length, 4 its name characters, 316 the count of "styles" and
            // 320 the name length of the first element. Inputs too short for the four damaged
            // bytes are read as they are.
            ByteList bytes(whole.begin(), whole.begin() + long(cut));
            // A huge name length or element count where the damage lands.
            if (damage + 4 <= bytes.size())
                std::memcpy(&bytes[damage], "\xff\xff\xff\x7f", 4);
            // The bytes are little-endian for all three kinds, so the big-endian read meets wrong
            // numbers even without damage: a name length of 3 becomes 0x03000000. Return values
            // are ignored, as failure is an accepted outcome; the point is that every read comes
            // back.
            for (int kind = 0; kind < 3; ++kind)
            {
                MonoObject* instance = New(klass);
                if (kind == 0)
                    Read<false>(instance, bytes);
                else if (kind == 1)
                    Read<true>(instance, bytes);
                else
                    SafeRead(instance, bytes, tree);
                // Runs after failed reads too, since a read may have created gradients before it
                // stopped.
                FreeGradientArray(instance, "ramps");
            }
        }
    EXPECT_GT(Logged(log, "is corrupted!"), 0);
}
