// The clip compiler: the key stream's frames and cubics against the Hermite
// segments worked out by hand, the closing frame, dense frames, constants,
// the value descriptor and the bindings through the registered handlers. The
// samples are read back by a sampler written here from the key stream's
// description (frames consumed while their time is not later than the
// sampled time).

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/ClipMuscleConstant.h"
#include "Runtime/Animator/Core/NamedValues.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"
#include "Runtime/Meshes/Renderers/RendererBindings.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/ClipCompiler/ClipCompiler.h"

namespace clip_compiler_tests
{
// Runs each test with a small class system of its own: the game object classes plus textures,
// meshes, renderers, sprites and animation clips. The tests need these because the compiler turns
// curve attributes into bindings through handlers that such classes register, and because NewClip
// produces a real AnimationClip object.
class ClipCompilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        m_Log.Listen();
        // The registry must exist before RunClassStartup, since the classes put their binding
        // handlers into it while they are set up.
        CreateAnimationBindingRegistry();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterTextureClasses();
                RegisterMeshClass();
                RegisterRendererClasses();
                RegisterSpriteClasses();
                RegisterAnimationClipClasses();
            }
        } startup;
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
    }
    void TearDown() override
    {
        // The engine state goes while the registry still exists. SetUp made the registry before
        // the classes, so the two are taken down in the opposite order.
        ResetEngineStateForTests();
        ResetManagerContext();
        DestroyAnimationBindingRegistry();
    }
    // Makes an empty clip that is ready for curves: default fields from Reset, then the awake call
    // for a newly made object. The caller adds curves through the clip's getters and calls Changed
    // before compiling.
    static AnimationClip* NewClip()
    {
        AnimationClip* clip = static_cast<AnimationClip*>(
            Object::Produce(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        clip->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        return clip;
    }
    LogCapture m_Log;
};

// Sets both slopes by hand, so that the expected cubics can be worked out from known tangents. A
// slope is value per second: 2 over a segment of 2 seconds is the tangent 4 used in the first
// test.
Keyframe Key(float time, float value, float in, float out)
{
    Keyframe key(time, value);
    key.inSlope = in;
    key.outSlope = out;
    return key;
}

// The stream is an array of 32-bit words in which curve indices and key counts are integers while
// times and coefficients are float bits. The copy reads those bits without breaking the aliasing
// rules of C++.
float FloatOf(UInt32 word)
{
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

// The streamed curves at `time`, from the stream's start.
std::vector<float> SampleStream(const StreamedClip& streamed, float time)
{
    // Five floats per curve: the time of its last key, then the cubic's coefficients from the
    // third power down to the constant. The zeros make a curve that has had no key yet sample as
    // 0.
    std::vector<float> cache(size_t(streamed.curveCount) * 5, 0.0f);
    const UInt32* words = streamed.data.Get();
    size_t at = 0;
    // A frame is two words, time and key count, followed by five words per key, so a frame of two
    // keys takes 12 words. The closing frame's infinite time is later than any finite sample time,
    // which ends the loop there.
    while (at + 2 <= streamed.m_DataCount && FloatOf(words[at]) <= time)
    {
        const float frameTime = FloatOf(words[at]);
        const UInt32 n = words[at + 1];
        for (UInt32 k = 0; k < n; ++k)
        {
            const UInt32* key = words + at + 2 + 5 * k;
            // A later key of the same curve overwrites its slot, so after the loop the slot holds
            // the segment that covers the sampled time.
            float* slot = &cache[size_t(key[0]) * 5];
            slot[0] = frameTime;
            for (int c = 0; c < 4; ++c)
                slot[1 + c] = FloatOf(key[1 + c]);
        }
        at += 2 + 5 * size_t(n);
    }
    std::vector<float> values;
    for (UInt32 c = 0; c < streamed.curveCount; ++c)
    {
        const float* slot = &cache[size_t(c) * 5];
        // Time counts from the curve's own last key, not from the last frame read. At 1 second the
        // first curve of the test below still uses its key at 0: u is 1, and 0.25 - 1.25 + 2 + 0
        // gives 1.
        const float u = time - slot[0];
        values.push_back(((slot[1] * u + slot[2]) * u + slot[3]) * u + slot[4]);
    }
    return values;
}

// The expected stream is 33 words: 12 for the frame at 0 with two keys, 7 for the frame at 1 with
// one key, 12 for the frame at 2 and 2 for the closing frame. A change to the key layout moves the
// indices used below.
TEST_F(ClipCompilerTest, TheKeyStreamHoldsEachSegmentsCubicAndCloses)
{
    AnimationClip* clip = NewClip();
    // A float curve from (0, 0) with slope 2 to (2, 1) with slope 0, and one
    // that starts at 1.
    FloatCurve first;
    first.path = "Lamp";
    first.attribute = "m_Intensity";
    first.classID = 108;
    first.curve.AddKey(Key(0, 0, 0, 2));
    first.curve.AddKey(Key(2, 1, 0, 0));
    clip->GetFloatCurves().push_back(first);
    FloatCurve late = first;
    late.attribute = "m_Range";
    // The copy brought the first curve's keys along; they are dropped so that this curve really
    // begins at 1.
    late.curve = AnimationCurve();
    late.curve.AddKey(Key(1, 5, 0, 3));
    late.curve.AddKey(Key(2, 6, 0, 0));
    clip->GetFloatCurves().push_back(late);
    clip->Changed();

    std::string error;
    ASSERT_TRUE(CompileAnimationClip(*clip, ClipCompilerSettings(), error)) << error;
    EXPECT_EQ(2, clip->GetAnimationType());
    const ClipMuscleConstant* muscle = clip->GetMuscleClip();
    ASSERT_NE(nullptr, muscle);
    EXPECT_EQ(0.0f, muscle->m_StartTime);
    EXPECT_EQ(2.0f, muscle->m_StopTime);
    EXPECT_EQ(-1, muscle->m_IndexArray[0]);
    const StreamedClip& streamed = muscle->m_Clip->m_StreamedClip;
    ASSERT_EQ(2u, streamed.curveCount);
    const UInt32* w = streamed.data.Get();
    // Frame at 0: curve 0's segment (d = 2, m0 = 4, m1 = 0: s^3 -> 2,
    // s^2 -> -5, so a = 2 / 8, b = -5 / 4, c = 2, d = 0) and curve 1's value
    // before its first key (5).
    ASSERT_GE(streamed.m_DataCount, 12u);
    EXPECT_EQ(0.0f, FloatOf(w[0]));
    EXPECT_EQ(2u, w[1]);
    EXPECT_EQ(0u, w[2]);
    EXPECT_FLOAT_EQ(0.25f, FloatOf(w[3]));
    EXPECT_FLOAT_EQ(-1.25f, FloatOf(w[4]));
    EXPECT_FLOAT_EQ(2.0f, FloatOf(w[5]));
    EXPECT_FLOAT_EQ(0.0f, FloatOf(w[6]));
    // The second key begins at word 7 with its curve index. Its four coefficients follow, which
    // puts the constant in word 11.
    EXPECT_EQ(1u, w[7]);
    EXPECT_FLOAT_EQ(5.0f, FloatOf(w[11]));
    // Frame at 1: curve 1's segment (d = 1, m0 = 3, m1 = 0: a = 10 + 3 -
    // 12 = 1, b = -15 - 6 + 18 = -3, c = 3, d = 5).
    EXPECT_EQ(1.0f, FloatOf(w[12]));
    EXPECT_EQ(1u, w[13]);
    EXPECT_FLOAT_EQ(1.0f, FloatOf(w[15]));
    EXPECT_FLOAT_EQ(-3.0f, FloatOf(w[16]));
    EXPECT_FLOAT_EQ(3.0f, FloatOf(w[17]));
    EXPECT_FLOAT_EQ(5.0f, FloatOf(w[18]));
    // Frame at 2: both last values; then the closing frame of no keys.
    EXPECT_EQ(2.0f, FloatOf(w[19]));
    EXPECT_EQ(2u, w[20]);
    ASSERT_EQ(21u + 10u + 2u, streamed.m_DataCount);
    EXPECT_TRUE(std::isinf(FloatOf(w[31])));
    EXPECT_EQ(0u, w[32]);

    // Sampled, the stream gives the legacy curve's values.
    for (float t : {0.0f, 0.3f, 1.0f, 1.7f, 2.0f, 3.0f})
    {
        // 0.3 falls before the second curve's first key and 3 after the last keys. Both match the
        // clamped curve only if the key in force is flat, since the sampler still multiplies its
        // coefficients by the elapsed time.
        const std::vector<float> values = SampleStream(streamed, t);
        EXPECT_NEAR(clip->GetFloatCurves()[0].curve.EvaluateClamped(t), values[0], 1e-5f) << t;
        EXPECT_NEAR(clip->GetFloatCurves()[1].curve.EvaluateClamped(t), values[1], 1e-5f) << t;
    }
    // Start and stop values per curve.
    EXPECT_EQ(2u, muscle->m_ValueArrayDeltaCount);
    // The start value belongs to the clip's start at 0, where this curve is still held at the 5 of
    // its first key.
    EXPECT_EQ(5.0f, muscle->m_ValueArrayDelta[1].m_Start);
    EXPECT_EQ(6.0f, muscle->m_ValueArrayDelta[1].m_Stop);
    // Bindings by attribute hash.
    const std::vector<GenericBinding>& bindings = clip->GetBindingConstant().genericBindings;
    ASSERT_EQ(2u, bindings.size());
    EXPECT_EQ(CRC32OfString("Lamp"), bindings[0].path);
    EXPECT_EQ(CRC32OfString("m_Intensity"), bindings[0].attribute);
    EXPECT_EQ(108, bindings[0].classID);
    EXPECT_EQ(0, bindings[0].customType);
}

TEST_F(ClipCompilerTest, TransformsConstantsAndDenseFrames)
{
    AnimationClip* clip = NewClip();
    // Four samples a second over a clip of one second give the frame count below, both ends
    // included: 1 * 4 + 1 = 5.
    clip->SetSampleRate(4.0f);
    Vector3Curve position;
    position.path = "Root/Door";
    // Only x moves, yet y and z are expected among the dense curves too: a vector is constant as a
    // whole or not at all.
    position.curve.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(0, 1, 0)));
    position.curve.AddKey(KeyframeTpl<Vector3f>(1, Vector3f(2, 1, 0)));
    clip->GetPositionCurves().push_back(position);
    Vector3Curve scale;
    scale.path = "Root";
    scale.curve.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(1, 2, 3)));
    scale.curve.AddKey(KeyframeTpl<Vector3f>(1, Vector3f(1, 2, 3)));
    clip->GetScaleCurves().push_back(scale);
    clip->Changed();

    ClipCompilerSettings settings;
    settings.dense = true;
    settings.loopTime = true;
    std::string error;
    ASSERT_TRUE(CompileAnimationClip(*clip, settings, error));
    const ClipMuscleConstant* muscle = clip->GetMuscleClip();
    EXPECT_TRUE(muscle->m_LoopTime);
    const Clip& compiled = *muscle->m_Clip;
    EXPECT_EQ(0u, compiled.m_StreamedClip.curveCount);
    EXPECT_EQ(0u, compiled.m_StreamedClip.m_DataCount);
    // Five frames (0, 0.25 .. 1) of the position's three curves; the flat
    // position keys give the Hermite 3 s^2 - 2 s^3 ramp in x.
    const DenseClip& dense = compiled.m_DenseClip;
    EXPECT_EQ(5, dense.m_FrameCount);
    EXPECT_EQ(3u, dense.m_CurveCount);
    EXPECT_EQ(4.0f, dense.m_SampleRate);
    ASSERT_EQ(15u, dense.m_SampleCount);
    // Samples lie frame by frame, three curves each, so index 3 is x of frame 1. There s is 0.25
    // and the value is 2 * (0.1875 - 0.03125) = 0.3125. Index 12 is x of the last frame.
    EXPECT_FLOAT_EQ(2.0f * (3 * 0.0625f - 2 * 0.015625f), dense.m_SampleArray[3]);
    EXPECT_EQ(1.0f, dense.m_SampleArray[4]);
    EXPECT_EQ(2.0f, dense.m_SampleArray[12]);
    // The scale never changes: three constants.
    ASSERT_EQ(3u, compiled.m_ConstantClip.m_DataCount);
    EXPECT_EQ(3.0f, compiled.m_ConstantClip.data[2]);
    EXPECT_EQ(6u, ClipCurveCount(compiled));

    const ValueArrayConstant& descriptor = *compiled.m_Binding;
    // One entry per component, the position's three before the scale's three. The generic bindings
    // below are one per vector, hence 2 of them for the same 6 values.
    ASSERT_EQ(6u, descriptor.m_Count);
    EXPECT_EQ(CRC32OfString("Root/Door"), descriptor.m_ValueArray[0].m_ID);
    EXPECT_EQ(GetNamedValueId(kNamedValuePositionX), descriptor.m_ValueArray[0].m_TypeID);
    EXPECT_EQ(GetNamedValueId(kNamedValuePositionX + 2), descriptor.m_ValueArray[2].m_TypeID);
    EXPECT_EQ(GetNamedValueId(kNamedValueScaleX), descriptor.m_ValueArray[3].m_TypeID);
    const std::vector<GenericBinding>& bindings = clip->GetBindingConstant().genericBindings;
    ASSERT_EQ(2u, bindings.size());
    EXPECT_EQ(1u, bindings[0].attribute);
    EXPECT_EQ(CRC32OfString("Root"), bindings[1].path);
    EXPECT_EQ(3u, bindings[1].attribute);
    EXPECT_EQ(4, bindings[1].classID);
}

// Custom handlers make the attributes of blend shapes, material properties
// and sprites; the material property's kind is the renderer handler's own
// numbering (vector components 0, colour components 1, floats 2).
TEST_F(ClipCompilerTest, HandlersBindPropertiesAndReferenceCurvesGetAnObjectTable)
{
    AnimationClip* clip = NewClip();
    FloatCurve color;
    color.classID = int(ClassID::MeshRenderer);
    // The suffix picks the component: g is 1, expected in bits 28 and 29 of the attribute, above
    // 28 bits of the name's hash and below the kind.
    color.attribute = "material._Color.g";
    color.curve.AddKey(Key(0, 0, 0, 0));
    color.curve.AddKey(Key(1, 1, 0, 0));
    clip->GetFloatCurves().push_back(color);
    FloatCurve shape = color;
    shape.classID = int(ClassID::SkinnedMeshRenderer);
    shape.attribute = "blendShape.Smile";
    clip->GetFloatCurves().push_back(shape);
    PPtrCurve sprite;
    sprite.classID = int(ClassID::SpriteRenderer);
    sprite.attribute = "m_Sprite";
    sprite.curve.resize(3);
    // The ids name no object that the test makes. What counts is that 11 returns in the last key
    // and must share one table entry with the first.
    sprite.curve[0].value = PPtr<Object>(11);
    sprite.curve[1].time = 0.5f;
    sprite.curve[1].value = PPtr<Object>(12);
    sprite.curve[2].time = 1.0f;
    sprite.curve[2].value = PPtr<Object>(11);
    clip->GetPPtrCurves().push_back(sprite);
    clip->Changed();

    std::string error;
    ASSERT_TRUE(CompileAnimationClip(*clip, ClipCompilerSettings(), error)) << error;
    const std::vector<GenericBinding>& bindings = clip->GetBindingConstant().genericBindings;
    ASSERT_EQ(3u, bindings.size());
    EXPECT_EQ(kRendererMaterialPropertyBinding, bindings[0].customType);
    EXPECT_EQ((ComputePropertyNameHash("_Color") & 0x0FFFFFFFu) | (1u << 28) | (uint32_t(kPropertyKindColor) << 30),
              bindings[0].attribute);
    EXPECT_EQ(kSkinnedMeshBlendShapeBinding, bindings[1].customType);
    EXPECT_EQ(CRC32OfString("Smile"), bindings[1].attribute);
    EXPECT_EQ(23, bindings[2].customType);
    EXPECT_EQ(1, bindings[2].isPPtrCurve);
    // Two distinct objects; the curve steps 0, 1, 0.
    const std::vector<PPtr<Object>>& objects = clip->GetBindingConstant().pptrCurveMapping;
    ASSERT_EQ(2u, objects.size());
    EXPECT_EQ(12, objects[1].GetInstanceID());
    const StreamedClip& streamed = clip->GetMuscleClip()->m_Clip->m_StreamedClip;
    // Index 2 is the reference curve, after the two float curves. The samples at 0.49 and 0.99
    // show that the table index is held, not blended, and the one at 1.2 that the last key holds
    // on.
    EXPECT_EQ(0.0f, SampleStream(streamed, 0.49f)[2]);
    EXPECT_EQ(1.0f, SampleStream(streamed, 0.5f)[2]);
    EXPECT_EQ(1.0f, SampleStream(streamed, 0.99f)[2]);
    EXPECT_EQ(0.0f, SampleStream(streamed, 1.2f)[2]);
    // A reference curve no handler takes is refused.
    AnimationClip* other = NewClip();
    PPtrCurve field;
    field.classID = 108;
    field.attribute = "m_Cookie";
    other->GetPPtrCurves().push_back(field);
    EXPECT_FALSE(CompileAnimationClip(*other, ClipCompilerSettings(), error));
    EXPECT_NE(std::string::npos, error.find("m_Cookie"));
    // A refused clip is left without compiled data, not with a partly built one.
    EXPECT_EQ(nullptr, other->GetMuscleClip());
}
} // namespace clip_compiler_tests
