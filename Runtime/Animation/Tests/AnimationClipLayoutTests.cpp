// The stored form of AnimationClip against bytes typed by hand from the
// layout, in both byte orders, through the streamed reader, the safe reader
// and the writer: a legacy clip (a quaternion, a vector, a float and an
// object-reference curve, two events, the default compiled constant), a
// compressed clip (one packed rotation curve) and a compiled clip (key
// stream, dense and constant parts, value descriptor, 134 index entries,
// bindings of 20 bytes). Then the version-1 loop flag, the type tree's
// names and flags, and what damaged data does.

#include <cmath>

#include "Runtime/Animation/AnimationClipTransfer.h"
#include "Runtime/Animation/Tests/AnimationClipFixture.h"
#include "Runtime/Animator/Core/ClipMuscleConstant.h"
#include "Runtime/Animator/Core/NamedValues.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace HandTypedBytes;

namespace animation_clip_layout_tests
{
// Time of the closing frame in the streamed key data.
const float kInf = std::numeric_limits<float>::infinity();

// Appends zeros up to the next multiple of four: 6 bytes become 8, while 8 or 0 bytes stay as they
// are.
Bytes Pad(Bytes bytes)
{
    while (bytes.size() % 4)
        bytes.push_back(0);
    return bytes;
}

// A byte vector: its length, the bytes, padding.
Bytes ByteVector(const Bytes& bytes, bool big)
{
    // The length counts the bytes without their padding. Two bytes give the length 2 and four
    // stored bytes, 8 in all.
    return Join({U32(uint32_t(bytes.size()), big), Pad(bytes)});
}

Bytes Reference(int instanceID, bool big)
{
    // A reference takes 8 bytes, the instance id and a second word that is 0 throughout these
    // tests.
    return Join({I32(instanceID, big), I32(0, big)});
}

Bytes Identity(bool big)
{
    // Twelve floats, 48 bytes: a translation of zero, a rotation with w last, and a scale of one,
    // four floats each.
    return Floats({0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}, big);
}

// The count is in floats, not bytes: Zeros(6) is 24 bytes.
Bytes Zeros(int floats, bool big)
{
    Bytes out;
    for (int i = 0; i < floats; ++i)
        out = Join({out, F32(0, big)});
    return out;
}

Bytes DefaultHumanPose(bool big)
{
    Bytes goals = U32(4, big);
    // Four goals follow their count, each a transform and two floats, 56 bytes apiece.
    for (int i = 0; i < 4; ++i)
        goals = Join({goals, Identity(big), Floats({0, 0}, big)});
    // Used for both hands. The 20 written here and the 52 below are array lengths, so each must
    // agree with the zeros that follow it.
    const Bytes hand = Join({Identity(big), U32(20, big), Zeros(20, big), Zeros(4, big)});
    return Join({Identity(big), Zeros(4, big), Zeros(4, big), goals, hand, hand, U32(52, big), Zeros(52, big)});
}

// `first` sets entry 0 alone; the other 133 stay -1, meaning no curve. With its length the array
// takes 540 bytes.
Bytes IndexArray(bool big, int first = -1)
{
    Bytes out = U32(134, big);
    for (int i = 0; i < 134; ++i)
        out = Join({out, I32(i == 0 ? first : -1, big)});
    return out;
}

// The constant a written legacy clip carries: stop time 1, no index, an
// empty Clip, m_KeepOriginalPositionY set.
Bytes DefaultMuscleConstant(bool big)
{
    Bytes xforms;
    for (int i = 0; i < 5; ++i)
        xforms = Join({xforms, Identity(big)});
    // An empty clip still writes the fixed fields of its parts: 8 bytes for the streamed one, 20
    // for the dense one, and 4 each for the constant part and the descriptor.
    const Bytes clip = Join({U32(0, big), U32(0, big),                                       // streamed
                             I32(0, big), U32(0, big), F32(0, big), F32(0, big), U32(0, big), // dense
                             U32(0, big),                                                     // constant
                             U32(0, big)});                                                   // value descriptor
    // Of the six floats the second is the stop time. The last 12 bytes are ten one-byte flags and
    // two of padding; m_LoopTime is at index 1, m_LoopBlend at 2 and m_KeepOriginalPositionY at 7.
    return Join({DefaultHumanPose(big), xforms, Zeros(4, big), clip, Floats({0, 1, 0, 0, 0, 0}, big), IndexArray(big),
                 U32(0, big), Bytes{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}});
}

// `count` is written as given and not derived from `keys`, so the caller must make them agree. The
// two infinity modes follow the keys.
Bytes CurveOf(const Bytes& keys, uint32_t count, int pre, int post, bool big)
{
    return Join({U32(count, big), keys, I32(pre, big), I32(post, big)});
}

Bytes Event(float time, const char* function, const char* data, int object, float f, int i, int options, bool big)
{
    return Join({F32(time, big), Text(function, big), Text(data, big), Reference(object, big), F32(f, big), I32(i, big),
                 I32(options, big)});
}

// ---------------------------------------------------------------------------
// The legacy clip "Door".

Bytes LegacyClip(bool big)
{
    // A quaternion key is 13 floats: time, value, in slope and out slope. The second key is at
    // time 1 with value (0, 0.6, 0, 0.8), in slope (0, 0.1, 0, -0.1) and out slope (0, 0.2, 0,
    // -0.2).
    const Bytes rotationKeys = Join({Floats({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, big),
                                     Floats({1, 0, 0.6f, 0, 0.8f, 0, 0.1f, 0, -0.1f, 0, 0.2f, 0, -0.2f}, big)});
    // Ten floats make a vector key. The second has time 2, value (1, 2, 3) and the same slope on
    // both sides; no other key of the clip is later.
    const Bytes positionKeys = Join({Floats({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, big),
                                     Floats({2, 1, 2, 3, 0.5f, 1, 1.5f, 0.5f, 1, 1.5f}, big)});
    const Bytes floatKeys = Join({Floats({0.5f, 1, 0, 0}, big), Floats({1.5f, 3, 2, 2}, big)});
    // After the name come the animation type, here 1 for legacy, and two flag bytes padded to
    // four: not compressed, high-quality curve set.
    return Join({Text("Door", big), I32(1, big), Bytes{0, 1, 0, 0},
                 // m_RotationCurves, then an empty m_CompressedRotationCurves
                 U32(1, big), CurveOf(rotationKeys, 2, 2, 2, big), Text("Hinge", big), U32(0, big),
                 // m_PositionCurves, m_ScaleCurves
                 U32(1, big), CurveOf(positionKeys, 2, 2, 1, big), Text("Hinge", big), U32(0, big),
                 // m_FloatCurves
                 U32(1, big), CurveOf(floatKeys, 2, 0, 2, big), Text("m_Intensity", big), Text("Lamp", big),
                 I32(108, big), Reference(0, big),
                 // m_PPtrCurves
                 U32(1, big), U32(2, big), F32(0, big), Reference(7, big), F32(1, big), Reference(9, big),
                 Text("m_Sprite", big), Text("Sign", big), I32(212, big), Reference(0, big),
                 // m_SampleRate, m_WrapMode, m_Bounds
                 F32(30, big), I32(2, big), Floats({1, 2, 3, 4, 5, 6}, big),
                 // m_MuscleClipSize, m_MuscleClip
                 U32(0, big), DefaultMuscleConstant(big),
                 // m_ClipBindingConstant
                 U32(0, big), U32(0, big),
                 // m_Events
                 U32(2, big), Event(0.25f, "Open", "door", 5, 1.5f, 3, 0, big),
                 Event(1.5f, "Close", "", 0, 0, -1, 2, big)});
}

void ExpectLegacyClip(AnimationClip& clip)
{
    EXPECT_STREQ("Door", clip.GetName());
    EXPECT_EQ(1, clip.GetAnimationType());
    EXPECT_FALSE(clip.GetCompressed());
    EXPECT_TRUE(clip.GetUseHighQualityCurve());
    ASSERT_EQ(1u, clip.GetRotationCurves().size());
    const QuaternionCurve& rotation = clip.GetRotationCurves()[0];
    EXPECT_EQ("Hinge", rotation.path);
    ASSERT_EQ(2, rotation.curve.GetKeyCount());
    // Exact comparison is right for these values: the floats are stored as they are, so reading
    // must return the same bits.
    EXPECT_EQ(0.8f, rotation.curve.GetKey(1).value.w);
    EXPECT_EQ(-0.1f, rotation.curve.GetKey(1).inSlope.w);
    EXPECT_EQ(0.2f, rotation.curve.GetKey(1).outSlope.y);
    ASSERT_EQ(1u, clip.GetPositionCurves().size());
    const AnimationCurveVec3& position = clip.GetPositionCurves()[0].curve;
    ASSERT_EQ(2, position.GetKeyCount());
    EXPECT_EQ(Vector3f(1, 2, 3), position.GetKey(1).value);
    EXPECT_EQ(Vector3f(0.5f, 1, 1.5f), position.GetKey(1).outSlope);
    EXPECT_EQ(1, position.GetPostInfinityInternal());
    EXPECT_TRUE(clip.GetScaleCurves().empty());
    ASSERT_EQ(1u, clip.GetFloatCurves().size());
    const FloatCurve& light = clip.GetFloatCurves()[0];
    EXPECT_EQ("m_Intensity", light.attribute);
    EXPECT_EQ("Lamp", light.path);
    EXPECT_EQ(108, light.classID);
    EXPECT_EQ(3.0f, light.curve.GetKey(1).value);
    ASSERT_EQ(1u, clip.GetPPtrCurves().size());
    const PPtrCurve& sprite = clip.GetPPtrCurves()[0];
    ASSERT_EQ(2u, sprite.curve.size());
    EXPECT_EQ(9, sprite.curve[1].value.GetInstanceID());
    EXPECT_EQ(212, sprite.classID);
    EXPECT_EQ(30.0f, clip.GetSampleRate());
    EXPECT_EQ(2, clip.GetWrapMode());
    EXPECT_EQ(Vector3f(4, 5, 6), clip.GetBounds().m_Extent);
    ASSERT_EQ(2u, clip.GetEvents().size());
    EXPECT_EQ("Open", clip.GetEvents()[0].functionName);
    EXPECT_EQ("door", clip.GetEvents()[0].data);
    EXPECT_EQ(5, clip.GetEvents()[0].objectReferenceParameter.GetInstanceID());
    EXPECT_EQ(1.5f, clip.GetEvents()[0].floatParameter);
    EXPECT_EQ(-1, clip.GetEvents()[1].intParameter);
    EXPECT_EQ(2, clip.GetEvents()[1].messageOptions);
    // The constant it carries is the default one, of unknown size.
    EXPECT_EQ(nullptr, clip.GetMuscleClip());
    // The range spans the keys of all curves: it ends at 2 with the last position key, although
    // the float curve ends at 1.5 and the carried constant's stop time is 1.
    EXPECT_EQ(0.0f, clip.GetRange().first);
    EXPECT_EQ(2.0f, clip.GetRange().second);
}

// ---------------------------------------------------------------------------
// The compressed clip "Spin": one packed rotation curve of two keys at 0 and
// 0.5 s, the identity and a rotation whose largest component is y.

uint32_t PackedIdentity()
{
    // Header 3 (w omitted, positive), x in 9 bits, y and z in 10, each at
    // its middle (a value just below 0).
    return 3u | (255u << 3) | (511u << 12) | (511u << 22);
}

// A component of n bits decodes as value / (2^(n-1) - 0.5) - 1, so 818 in 10 bits gives 818 /
// 511.5 - 1 = 0.599. The omitted y follows from unit length and is about 0.8006. The 9-bit field
// is z here but x in PackedIdentity, which is why the middle shift is 13 and not 12.
uint32_t PackedTurn()
{
    // Header 1 (y omitted); x in 10 bits, z in 9, w in 10: 818 is 0.599.
    return 1u | (511u << 3) | (255u << 13) | (818u << 22);
}

// Little-endian in both versions of the data: the packed bits are stored as a byte vector, and
// single bytes are not swapped.
Bytes LittleWord(uint32_t word)
{
    return Number(word, 4, false);
}

Bytes CompressedClip(bool big)
{
    // Two times of 6 bits each, lowest bits first. The bytes form 0x0C80, which holds 0 and then
    // 50; the clip must show them as 0 and 0.5 s. With count, padded bytes and bit size this block
    // takes 16 bytes.
    const Bytes times = Join({U32(2, big), ByteVector({0x80, 0x0C}, big), Bytes{6, 0, 0, 0}});
    const Bytes values = Join({U32(2, big), ByteVector(Join({LittleWord(PackedIdentity()), LittleWord(PackedTurn())}), big)});
    // Eight slopes of 6 bits fill exactly 6 bytes, which are padded to 8. The block is 28 bytes
    // long, a size the test that cuts out the packed list relies on.
    const Bytes slopes = Join({U32(8, big), F32(0, big), F32(0, big), ByteVector(Bytes(6, 0), big), Bytes{6, 0, 0, 0}});
    // The plain rotation list is written empty because the compressed flag is set; the curve is
    // stored in the packed list that follows.
    return Join({Text("Spin", big), I32(1, big), Bytes{1, 1, 0, 0}, U32(0, big),
                 // m_CompressedRotationCurves
                 U32(1, big), Text("Wheel", big), times, values, slopes, I32(2, big), I32(1, big),
                 U32(0, big), U32(0, big), U32(0, big), U32(0, big), F32(60, big), I32(0, big), Zeros(6, big),
                 U32(0, big), DefaultMuscleConstant(big), U32(0, big), U32(0, big), U32(0, big)});
}

void ExpectCompressedClip(AnimationClip& clip)
{
    EXPECT_TRUE(clip.GetCompressed());
    // The packed curve has to appear among the ordinary rotation curves, where users of the clip
    // look for it.
    ASSERT_EQ(1u, clip.GetRotationCurves().size());
    const QuaternionCurve& wheel = clip.GetRotationCurves()[0];
    EXPECT_EQ("Wheel", wheel.path);
    ASSERT_EQ(2, wheel.curve.GetKeyCount());
    EXPECT_EQ(0.0f, wheel.curve.GetKey(0).time);
    EXPECT_EQ(0.5f, wheel.curve.GetKey(1).time);
    const Quaternionf& identity = wheel.curve.GetKey(0).value;
    EXPECT_NEAR(identity.w, 1.0f, 1e-5f);
    // The middle value 255 of a 9-bit field is not quite zero but 255 / 255.5 - 1, about -0.002.
    // The test expects this small error instead of rounding it away.
    EXPECT_NEAR(identity.x, 255.0f / 255.5f - 1.0f, 1e-7f);
    const Quaternionf& turn = wheel.curve.GetKey(1).value;
    const float w = 818.0f / 511.5f - 1.0f, x = 511.0f / 511.5f - 1.0f, z = 255.0f / 255.5f - 1.0f;
    EXPECT_NEAR(turn.w, w, 1e-6f);
    // Rebuilds the omitted component as the reader must, from the three stored ones and a length
    // of one.
    EXPECT_NEAR(turn.y, std::sqrt(1.0f - w * w - x * x - z * z), 1e-6f);
    EXPECT_EQ(Quaternionf(0, 0, 0, 0), wheel.curve.GetKey(1).outSlope);
    EXPECT_EQ(2, wheel.curve.GetPreInfinityInternal());
    EXPECT_EQ(1, wheel.curve.GetPostInfinityInternal());
}

// ---------------------------------------------------------------------------
// The compiled clip "Walk": two streamed curves (frames at 0 with two keys,
// 0.5 with one, and a closing frame of no keys), one dense curve of two
// frames, one constant, a value descriptor of four entries, index entry 0 at
// curve 3, per-curve deltas, two bindings and one object of the mapping.

Bytes StreamedKeys(bool big)
{
    // A frame is its time, its key count and five words per key, a curve index and four
    // coefficients. That makes 12 words for the first frame, 7 for the second and 2 for the
    // closing one, the 21 announced in CompiledConstant.
    return Join({F32(0, big), U32(2, big), U32(0, big), Floats({0, 0, 2, 1}, big), U32(1, big), Floats({0, 0, 0, 5}, big),
                 F32(0.5f, big), U32(1, big), U32(0, big), Floats({0, 0, 0, 2}, big), F32(kInf, big), U32(0, big)});
}

Bytes CompiledConstant(bool big)
{
    auto value = [big](uint32_t id, uint32_t typeID, uint32_t type, uint32_t index)
    { return Join({U32(id, big), U32(typeID, big), U32(type, big), U32(index, big)}); };
    const Bytes startX = Floats({1, 2, 3, 0, 0, 0, 0, 1, 1, 1, 1, 1}, big);
    // Two streamed curves, one dense and one constant make four, matching the four descriptor
    // entries. They are numbered in that order, so curve 2 is the dense one and curve 3 the
    // constant 9.5.
    const Bytes clip = Join({U32(21, big), StreamedKeys(big), U32(2, big),
                             I32(2, big), U32(1, big), F32(30, big), F32(0, big), U32(2, big), Floats({0.25f, 0.75f}, big),
                             U32(1, big), F32(9.5f, big),
                             U32(4, big), value(0x11111111, 7, 1, 0), value(0x22222222, 7, 1, 1),
                             value(0x33333333, 7, 1, 2), value(0x44444444, 7, 1, 3)});
    // Stop time 1 and cycle offset 0.25 sit among the six floats. Index entry 0 then names curve
    // 3, and the four delta pairs give a start and a stop for each curve, 0.25 and 0.75 for curve
    // 2.
    return Join({DefaultHumanPose(big), startX, Identity(big), Identity(big), Identity(big), Identity(big),
                 Floats({0.5f, 0, 1, 0}, big), clip, Floats({0, 1, 0, 0, 0.25f, 0}, big), IndexArray(big, 3),
                 U32(4, big), Floats({0, 1, 5, 5, 0.25f, 0.75f, 9.5f, 9.5f}, big),
                 Bytes{0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0}});
}

Bytes CompiledClip(bool big)
{
    // Each binding is 4 + 4 + 8 + 2 + 2 = 20 bytes, ending in two single bytes that need no
    // padding. The second one is marked as an object-reference curve, and the mapping's single
    // object, 7, follows the bindings.
    const Bytes bindings = Join({U32(2, big),
                                 // {path, attribute, script, classID, customType, isPPtrCurve}: 20 bytes
                                 U32(0xAABBCCDD, big), U32(1, big), Reference(0, big), U16(4, big), Bytes{0, 0},
                                 U32(0, big), U32(0x12345678, big), Reference(3, big), U16(114, big), Bytes{24, 1},
                                 U32(1, big), Reference(7, big)});
    // The 1024 is m_MuscleClipSize, which is written back as it was read. The legacy clip stores 0
    // there, and GetMuscleClip gives null for it.
    return Join({Text("Walk", big), I32(2, big), Bytes{0, 1, 0, 0}, U32(0, big), U32(0, big), U32(0, big), U32(0, big),
                 U32(0, big), U32(0, big), F32(60, big), I32(0, big), Zeros(6, big), U32(1024, big),
                 CompiledConstant(big), bindings, U32(0, big)});
}

void ExpectCompiledClip(AnimationClip& clip)
{
    EXPECT_EQ(2, clip.GetAnimationType());
    EXPECT_TRUE(clip.IsAnimatorMotion());
    const ClipMuscleConstant* muscle = clip.GetMuscleClip();
    // The assertions on pointers and counts stop the test before a later line follows a null
    // pointer or indexes an array that is too short.
    ASSERT_NE(nullptr, muscle);
    EXPECT_EQ(float4(1, 2, 3, 0), muscle->m_StartX.t);
    EXPECT_EQ(float4(0.5f, 0, 1, 0), muscle->m_AverageSpeed);
    EXPECT_EQ(0.25f, muscle->m_CycleOffset);
    EXPECT_EQ(3, muscle->m_IndexArray[0]);
    EXPECT_EQ(-1, muscle->m_IndexArray[133]);
    ASSERT_EQ(4u, muscle->m_ValueArrayDeltaCount);
    EXPECT_EQ(0.75f, muscle->m_ValueArrayDelta[2].m_Stop);
    EXPECT_TRUE(muscle->m_LoopTime);
    EXPECT_FALSE(muscle->m_LoopBlend);
    EXPECT_TRUE(muscle->m_HeightFromFeet);
    const Clip& compiled = *muscle->m_Clip;
    ASSERT_EQ(21u, compiled.m_StreamedClip.m_DataCount);
    EXPECT_EQ(2u, compiled.m_StreamedClip.curveCount);
    // Frame 1 starts after frame 0's 8 + 2 x 20 bytes.
    float second;
    // The stream is an array of 32-bit words, so the time is taken out by copying its bits. Frame
    // 0 takes 48 bytes, which puts the second frame's time at word 12 and its key count at word
    // 13.
    std::memcpy(&second, &compiled.m_StreamedClip.data[12], 4);
    EXPECT_EQ(0.5f, second);
    EXPECT_EQ(1u, compiled.m_StreamedClip.data[13]);
    EXPECT_EQ(2, compiled.m_DenseClip.m_FrameCount);
    EXPECT_EQ(30.0f, compiled.m_DenseClip.m_SampleRate);
    EXPECT_EQ(0.75f, compiled.m_DenseClip.m_SampleArray[1]);
    ASSERT_EQ(1u, compiled.m_ConstantClip.m_DataCount);
    EXPECT_EQ(9.5f, compiled.m_ConstantClip.data[0]);
    ASSERT_EQ(4u, compiled.m_Binding->m_Count);
    EXPECT_EQ(0x44444444u, compiled.m_Binding->m_ValueArray[3].m_ID);
    EXPECT_EQ(4u, ClipCurveCount(compiled));
    const AnimationClipBindingConstant& bindings = clip.GetBindingConstant();
    ASSERT_EQ(2u, bindings.genericBindings.size());
    EXPECT_EQ(0xAABBCCDDu, bindings.genericBindings[0].path);
    EXPECT_EQ(4, bindings.genericBindings[0].classID);
    EXPECT_EQ(0x12345678u, bindings.genericBindings[1].attribute);
    EXPECT_EQ(3, bindings.genericBindings[1].script.GetInstanceID());
    EXPECT_EQ(24, bindings.genericBindings[1].customType);
    EXPECT_EQ(1, bindings.genericBindings[1].isPPtrCurve);
    ASSERT_EQ(1u, bindings.pptrCurveMapping.size());
    EXPECT_EQ(7, bindings.pptrCurveMapping[0].GetInstanceID());
    // A compiled clip's length is its constant's.
    EXPECT_EQ(1.0f, clip.GetLength());
}

class AnimationClipLayout : public AnimationClipTest
{
protected:
    // Describes the layout a new clip would store. The safe reader finds the fields of the data by
    // this tree, and some tests remove nodes from it to imitate data that lacks a field.
    TypeTree StoredTree()
    {
        TypeTree tree;
        BuildTypeTree(*NewClip(), tree);
        return tree;
    }

    // Reads the bytes through the streamed reader of their byte order and
    // the safe reader, checks both, and writes both back.
    void ReadAll(const Bytes& bytes, bool big, void (*expect)(AnimationClip&))
    {
        AnimationClip* streamed = NewClip();
        const size_t end = big ? ReadFromBytes<true>(bytes, *streamed) : ReadFromBytes<false>(bytes, *streamed);
        // A reader that skipped a field or read one twice would end elsewhere, even if the values
        // checked next happened to be right.
        EXPECT_EQ(bytes.size(), end);
        expect(*streamed);
        AnimationClip* safe = NewClip();
        // Only the safe reader is told the byte order by a flag; for the streamed one it is a
        // template argument.
        SafeReadFromBytes(bytes, StoredTree(), *safe, big ? UInt32(kTransferSwapEndian) : 0u);
        expect(*safe);
        // Writing must give back the same bytes, padding included. For the compressed clip this
        // means that packing the unpacked curve again yields the same bits.
        for (AnimationClip* clip : {streamed, safe})
            EXPECT_EQ(bytes, big ? WriteToBytesInOrder<true>(*clip) : WriteToBytes(*clip));
    }
};

TEST_F(AnimationClipLayout, LegacyClipInBothByteOrders)
{
    for (bool big : {false, true})
    {
        // Names the byte order in a failure message, as both passes run the same checks.
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        ReadAll(LegacyClip(big), big, ExpectLegacyClip);
    }
}

TEST_F(AnimationClipLayout, CompressedClipInBothByteOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        ReadAll(CompressedClip(big), big, ExpectCompressedClip);
    }
}

TEST_F(AnimationClipLayout, CompiledClipInBothByteOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        ReadAll(CompiledClip(big), big, ExpectCompiledClip);
    }
}

TEST_F(AnimationClipLayout, KeysAndBindingsHaveTheirStoredSizes)
{
    // A vector key is 40 bytes, a quaternion key 52, a binding 20.
    KeyframeTpl<Vector3f> vectorKey;
    KeyframeTpl<Quaternionf> quaternionKey;
    GenericBinding binding;
    // A key is its time and three values: 4 + 3 x 12 = 40 for a vector and 4 + 3 x 16 = 52 for a
    // quaternion.
    EXPECT_EQ(40u, WriteToBytes(vectorKey).size());
    EXPECT_EQ(52u, WriteToBytes(quaternionKey).size());
    EXPECT_EQ(20u, WriteToBytes(binding).size());
}

TEST_F(AnimationClipLayout, TheTypeTreeNamesItsFieldsAndFlags)
{
    const TypeTree tree = StoredTree();
    EXPECT_EQ("AnimationClip", tree.m_Type);
    EXPECT_EQ(4, tree.m_Version);
    const TypeTree* compressed = FindNodeByPath(tree, "m_Compressed");
    ASSERT_NE(nullptr, compressed);
    EXPECT_EQ(16u, compressed->m_MetaFlag & 0xFFu);
    // The alignment belongs to the second of the two flags, which accounts for the two zero bytes
    // written after them in the clips above.
    EXPECT_NE(0u, FindNodeByPath(tree, "m_UseHighQualityCurve")->m_MetaFlag & kMetaAlignBytes);
    for (const char* vector : {"m_RotationCurves", "m_CompressedRotationCurves", "m_PositionCurves", "m_ScaleCurves",
                               "m_FloatCurves", "m_PPtrCurves", "m_Events"})
    {
        // Streaming the name into each assertion tells which of the seven lists failed.
        const TypeTree* node = FindNodeByPath(tree, vector);
        ASSERT_NE(nullptr, node) << vector;
        EXPECT_EQ(1u, node->m_MetaFlag & 0xFFu) << vector;
    }
    EXPECT_EQ("AABB", FindNodeByPath(tree, "m_Bounds")->m_Type);
    const TypeTree* muscle = FindNodeByPath(tree, "m_MuscleClip");
    ASSERT_NE(nullptr, muscle);
    EXPECT_EQ("ClipMuscleConstant", muscle->m_Type);
    EXPECT_EQ(2, muscle->m_Version);
    // Path parts are joined by dots; "data" is the node for what a pointer refers to or for an
    // array's element.
    EXPECT_EQ("Clip", FindNodeByPath(tree, "m_MuscleClip.m_Clip.data")->m_Type);
    EXPECT_EQ("staticvector", FindNodeByPath(tree, "m_MuscleClip.m_IndexArray")->m_Type);
    EXPECT_EQ("PackedBitVector",
              FindNodeByPath(tree, "m_CompressedRotationCurves.Array.data.m_Values")->m_Type);
    EXPECT_EQ("Quaternionf", FindNodeByPath(tree, "m_RotationCurves.Array.data.curve.m_Curve.Array.data.value")->m_Type);
    EXPECT_EQ(2, FindNodeByPath(tree, "m_RotationCurves.Array.data.curve")->m_Version);
    EXPECT_EQ("PPtr<MonoScript>", FindNodeByPath(tree, "m_FloatCurves.Array.data.script")->m_Type);
    EXPECT_EQ("GenericBinding", FindNodeByPath(tree, "m_ClipBindingConstant.genericBindings.Array.data")->m_Type);
}

// Version 1 had one loop flag, stored as m_LoopBlend, and no m_LoopTime.
TEST_F(AnimationClipLayout, VersionOneLoopBlendReadsAsLoopTime)
{
    ClipMuscleConstant prototype;
    TypeTree tree;
    BuildTypeTree(prototype, tree);
    // Lowering the version and removing m_LoopTime turns the current tree into a version-1 one, so
    // the reader has to convert.
    tree.m_Version = 1;
    auto loopTime = std::find_if(tree.m_Children.begin(), tree.m_Children.end(),
                                 [](const TypeTree& node) { return node.m_Name == "m_LoopTime"; });
    ASSERT_NE(tree.m_Children.end(), loopTime);
    tree.m_Children.erase(loopTime);
    for (bool big : {false, true})
    {
        // The default constant's bytes with the flags m_Mirror 0, m_LoopBlend
        // 1, then the seven others (m_KeepOriginalPositionY set), padded.
        Bytes bytes = DefaultMuscleConstant(big);
        // Takes off the twelve flag bytes of the current layout. Version 1 has nine flags, so
        // three bytes of padding complete the block and m_KeepOriginalPositionY moves from index 7
        // to 6.
        bytes.resize(bytes.size() - 12);
        bytes = Join({bytes, Bytes{0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}});
        // The record and whatever the reader allocates for it live in this allocator, which
        // therefore has to outlast the checks.
        ChainedBlockAllocator allocator;
        ClipMuscleConstant& read = *NewBlobRecord<ClipMuscleConstant>(allocator);
        MemoryStreamReader provider(bytes);
        SafeBinaryRead reader(big ? UInt32(kTransferSwapEndian) : 0u, static_cast<BlobAllocator*>(&allocator));
        reader.Init(provider, 0, bytes.size(), tree);
        reader.Transfer(read, "Base");
        EXPECT_TRUE(read.m_LoopBlend);
        // The stored flag must set both fields. The two checks after it show that the later flags
        // have not slipped by one place.
        EXPECT_TRUE(read.m_LoopTime);
        EXPECT_TRUE(read.m_KeepOriginalPositionY);
        EXPECT_FALSE(read.m_HeightFromFeet);
    }
}

// ---------------------------------------------------------------------------
// Damaged and odd data.

TEST_F(AnimationClipLayout, UnsortedKeysAreSortedAndKeysWithoutATimeDropped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Keys at 1, NaN and 0 with the values 10, 99 and 5. After reading, 5 at time 0 and 10 at time
    // 1 must remain, in that order.
    const Bytes floatKeys = Join({Floats({1, 10, 0, 0}, false), Floats({nan, 99, 0, 0}, false), Floats({0, 5, 0, 0}, false)});
    const Bytes bytes = Join({Text("Odd", false), I32(1, false), Bytes{0, 1, 0, 0}, U32(0, false), U32(0, false),
                              U32(0, false), U32(0, false), U32(1, false), CurveOf(floatKeys, 3, 2, 2, false),
                              Text("a", false), Text("", false), I32(4, false), Reference(0, false), U32(0, false),
                              F32(60, false), I32(0, false), Zeros(6, false), U32(0, false),
                              DefaultMuscleConstant(false), U32(0, false), U32(0, false), U32(0, false)});
    AnimationClip* clip = NewClip();
    // All the bytes are consumed although a key is dropped: the repair happens after the data was
    // read.
    EXPECT_EQ(bytes.size(), ReadFromBytes<false>(bytes, *clip));
    const AnimationCurve& curve = clip->GetFloatCurves()[0].curve;
    ASSERT_EQ(2, curve.GetKeyCount());
    EXPECT_EQ(0.0f, curve.GetKey(0).time);
    EXPECT_EQ(5.0f, curve.GetKey(0).value);
    EXPECT_EQ(1.0f, curve.GetKey(1).time);
    EXPECT_EQ(1u, Logged("Animation Clip 'Odd' has keys out of time order or keys without a valid time"));
}

TEST_F(AnimationClipLayout, APackedCurveWhoseCountsDisagreeIsDropped)
{
    Bytes bytes = CompressedClip(false);
    // Three values for two times: m_Values' m_NumItems follows the times'
    // 16 bytes after the path.
    const Bytes path = Text("Wheel", false);
    // The path takes 12 bytes, its length and five letters padded to eight, so the count lies 28
    // bytes after the start of the path.
    auto at = std::search(bytes.begin(), bytes.end(), path.begin(), path.end()) + std::ptrdiff_t(path.size() + 16);
    // Makes sure that the place found really holds the old count; a change of layout would
    // otherwise let the test overwrite some other field.
    ASSERT_EQ(Bytes(at, at + 4), U32(2, false));
    const Bytes three = U32(3, false);
    std::copy(three.begin(), three.end(), at);
    AnimationClip* clip = NewClip();
    ReadFromBytes<false>(bytes, *clip);
    // The curve is dropped whole instead of being shortened to the counts that agree.
    EXPECT_TRUE(clip->GetRotationCurves().empty());
    EXPECT_EQ(1u, Logged("the packed rotation curve of 'Wheel' holds 2 times, 3 values and 8 slopes"));
}

TEST_F(AnimationClipLayout, AnUnknownAnimationTypeGivesAnEmptyLegacyClip)
{
    Bytes bytes = CompiledClip(false);
    const Bytes type = I32(7, false);
    // The name takes 8 bytes, a length and four letters with no padding, so the type starts at
    // offset 8.
    std::copy(type.begin(), type.end(), bytes.begin() + 8); // after the name "Walk"
    AnimationClip* clip = NewClip();
    ReadFromBytes<false>(bytes, *clip);
    // Reading keeps the unknown type as stored. Only awakening turns the clip into a legacy one
    // and drops its constant and bindings.
    EXPECT_EQ(7, clip->GetAnimationType());
    clip->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    EXPECT_EQ(1, clip->GetAnimationType());
    EXPECT_EQ(nullptr, clip->GetMuscleClip());
    EXPECT_TRUE(clip->GetBindingConstant().genericBindings.empty());
    EXPECT_FALSE(clip->IsAnimatorMotion());
}

// A safe read of data that stores no bindings derives them from the value
// descriptor: a transform's three or four curves make one binding, anything
// else one animator binding per curve.
TEST_F(AnimationClipLayout, SafeReadingDerivesBindingsWhenNoneAreStored)
{
    TypeTree tree = StoredTree();
    auto bindings = std::find_if(tree.m_Children.begin(), tree.m_Children.end(),
                                 [](const TypeTree& node) { return node.m_Name == "m_ClipBindingConstant"; });
    ASSERT_NE(tree.m_Children.end(), bindings);
    // With the node gone the tree describes data without bindings, so the bytes made below must
    // leave them out as well.
    tree.m_Children.erase(bindings);

    auto value = [](uint32_t id, uint32_t typeID, uint32_t index)
    { return Join({U32(id, false), U32(typeID, false), U32(1, false), U32(index, false)}); };
    Bytes constant = CompiledConstant(false);
    // The four entries become a position's three and a float.
    const Bytes oldDescriptor = Join({U32(4, false), value(0x11111111, 7, 0), value(0x22222222, 7, 1),
                                      value(0x33333333, 7, 2), value(0x44444444, 7, 3)});
    // The new descriptor also has four entries and hence the same length, which allows copying it
    // over the old one. Its first three entries share the id 0xABCD, and the first carries the
    // type of a position's x.
    const Bytes newDescriptor = Join({U32(4, false), value(0xABCDu, GetNamedValueId(kNamedValuePositionX), 0),
                                      value(0xABCDu, 0, 1), value(0xABCDu, 0, 2), value(0x5555u, 0, 3)});
    auto at = std::search(constant.begin(), constant.end(), oldDescriptor.begin(), oldDescriptor.end());
    ASSERT_NE(constant.end(), at);
    std::copy(newDescriptor.begin(), newDescriptor.end(), at);
    // The last count is that of the events. The two counts of the binding constant are missing
    // between it and the muscle constant, in step with the shortened tree.
    const Bytes bytes = Join({Text("Walk", false), I32(2, false), Bytes{0, 1, 0, 0}, U32(0, false), U32(0, false),
                              U32(0, false), U32(0, false), U32(0, false), U32(0, false), F32(60, false), I32(0, false),
                              Zeros(6, false), U32(1024, false), constant, U32(0, false)});
    AnimationClip* clip = NewClip();
    SafeReadFromBytes(bytes, tree, *clip);
    const std::vector<GenericBinding>& derived = clip->GetBindingConstant().genericBindings;
    // Four curves give two bindings. The first three become one for path 0xABCD, attribute 1 and
    // class 4, a transform; the fourth becomes an animator binding, class 95, whose attribute is
    // its id 0x5555 and whose path is 0.
    ASSERT_EQ(2u, derived.size());
    EXPECT_EQ(0xABCDu, derived[0].path);
    EXPECT_EQ(1u, derived[0].attribute);
    EXPECT_EQ(4, derived[0].classID);
    EXPECT_EQ(0u, derived[1].path);
    EXPECT_EQ(0x5555u, derived[1].attribute);
    EXPECT_EQ(95, derived[1].classID);

    // With stored bindings nothing is derived beside them.
    AnimationClip* stored = NewClip();
    SafeReadFromBytes(CompiledClip(false), StoredTree(), *stored);
    EXPECT_EQ(2u, stored->GetBindingConstant().genericBindings.size());
}

// Safe reading of a compressed clip whose data lacks the packed curves
// leaves the rotation curves as they were.
TEST_F(AnimationClipLayout, SafeReadingWithoutPackedCurvesKeepsTheRotationCurves)
{
    TypeTree tree = StoredTree();
    auto packed = std::find_if(tree.m_Children.begin(), tree.m_Children.end(),
                               [](const TypeTree& node) { return node.m_Name == "m_CompressedRotationCurves"; });
    tree.m_Children.erase(packed);
    Bytes bytes = CompressedClip(false);
    // Cut the packed list out of the bytes: from its count to the position
    // curves' count.
    const Bytes path = Text("Wheel", false);
    // Steps back over the list's count, which stands right before the path, so that the cut
    // includes it.
    auto start = std::search(bytes.begin(), bytes.end(), path.begin(), path.end()) - 4;
    // Count 4, path 12, times 16, values 16, slopes 28 and the two infinity modes 8: 84 bytes. The
    // cut must match the removed node exactly, or each later field would be read from the wrong
    // place.
    const size_t packedSize = 4 + path.size() + 16 + 16 + 28 + 8;
    bytes.erase(start, start + std::ptrdiff_t(packedSize));
    AnimationClip* clip = NewClip();
    // Gives the clip a recognisable curve before the read. It has to survive even though the data
    // also holds an empty m_RotationCurves list.
    clip->GetRotationCurves().resize(1);
    clip->GetRotationCurves()[0].path = "Kept";
    SafeReadFromBytes(bytes, tree, *clip);
    EXPECT_TRUE(clip->GetCompressed());
    ASSERT_EQ(1u, clip->GetRotationCurves().size());
    EXPECT_EQ("Kept", clip->GetRotationCurves()[0].path);
}
} // namespace animation_clip_layout_tests
