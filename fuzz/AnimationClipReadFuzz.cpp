// Reads arbitrary bytes as an AnimationClip through both streamed readers and
// the safe reader, in both byte orders, and uses what was read: its range and
// length, every curve evaluated, its compiled constant's parts walked within
// their counts, its legacy curves compiled again into a key stream. Whatever
// comes in, the clip must hold together (keys in time order, no key without a
// time, storage behind every counted array) and write back; an uncompressed
// clip reads its own bytes back to the same bytes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Core/ClipMuscleConstant.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/ClipCompiler/ClipCompiler.h"
#include "fuzz/FuzzSupport.h"

namespace
{
struct ClipStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterAnimationClipClasses();
    }
};

AnimationClip* NewClip()
{
    return static_cast<AnimationClip*>(Object::Produce(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
}

template <class T>
void CheckCurve(AnimationCurveTpl<T>& curve, float time)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        FUZZ_CHECK(!std::isnan(curve.GetKey(i).time));
        FUZZ_CHECK(i == 0 || curve.GetKey(i - 1).time <= curve.GetKey(i).time);
    }
    curve.Evaluate(time);
    curve.EvaluateClamped(time);
}

template <class T>
void CheckArray(const OffsetPtr<T>& data, UInt32 count)
{
    FUZZ_CHECK((count == 0) == data.IsNull());
}

void UseClip(AnimationClip& clip)
{
    clip.AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    const std::pair<float, float> range = clip.GetRange();
    clip.GetLength();
    const float middle = 0.5f * (range.first + range.second);
    for (QuaternionCurve& record : clip.GetRotationCurves())
        CheckCurve(record.curve, middle);
    for (Vector3Curve& record : clip.GetPositionCurves())
        CheckCurve(record.curve, middle);
    for (Vector3Curve& record : clip.GetScaleCurves())
        CheckCurve(record.curve, middle);
    for (FloatCurve& record : clip.GetFloatCurves())
        CheckCurve(record.curve, middle);
    for (size_t i = 1; i < clip.GetEvents().size(); ++i)
        FUZZ_CHECK(clip.GetEvents()[i - 1].time <= clip.GetEvents()[i].time);
    if (const ClipMuscleConstant* muscle = clip.GetMuscleClip())
    {
        CheckArray(muscle->m_ValueArrayDelta, muscle->m_ValueArrayDeltaCount);
        FUZZ_CHECK(muscle->m_Clip.Get() != nullptr);
        const Clip& compiled = *muscle->m_Clip;
        CheckArray(compiled.m_StreamedClip.data, compiled.m_StreamedClip.m_DataCount);
        CheckArray(compiled.m_DenseClip.m_SampleArray, compiled.m_DenseClip.m_SampleCount);
        CheckArray(compiled.m_ConstantClip.data, compiled.m_ConstantClip.m_DataCount);
        FUZZ_CHECK(compiled.m_Binding.Get() != nullptr);
        CheckArray(compiled.m_Binding->m_ValueArray, compiled.m_Binding->m_Count);
        float sum = 0.0f;
        for (UInt32 i = 0; i < compiled.m_StreamedClip.m_DataCount; ++i)
            sum += float(compiled.m_StreamedClip.data[i] & 1u);
        for (UInt32 i = 0; i < compiled.m_DenseClip.m_SampleCount; ++i)
            sum += compiled.m_DenseClip.m_SampleArray[i];
        (void)sum;
    }
}

// What was read writes back; an uncompressed clip's bytes read back into a
// fresh clip write the same bytes again.
template <bool kSwap>
void WriteAndReadBack(AnimationClip& clip)
{
    const std::vector<UInt8> first = WriteToBytesInOrder<kSwap>(clip);
    if (clip.GetCompressed())
        return;
    AnimationClip* again = NewClip();
    FUZZ_CHECK(ReadFromBytes<kSwap>(first, *again) == first.size());
    FUZZ_CHECK(WriteToBytesInOrder<kSwap>(*again) == first);
    Object::DestroyByInstanceID(again->GetInstanceID());
}

template <bool kSwap>
void StreamedRead(const uint8_t* data, size_t size)
{
    AnimationClip* clip = NewClip();
    MemoryStreamReader provider(data, size);
    StreamedBinaryRead<kSwap> reader(kSwap ? UInt32(kTransferSwapEndian) : 0u);
    reader.Init(provider, 0, size);
    reader.Transfer(*clip, "Base");
    reader.End();
    UseClip(*clip);
    WriteAndReadBack<kSwap>(*clip);
    // Its legacy curves compiled again: a key stream of what was read
    // (object-reference curves need handlers, which this process lacks).
    clip->GetPPtrCurves().clear();
    std::string error;
    if (clip->GetRange().second - clip->GetRange().first < 1e6f)
        FUZZ_CHECK(CompileAnimationClip(*clip, ClipCompilerSettings(), error));
    Object::DestroyByInstanceID(clip->GetInstanceID());
}

void SafeRead(const uint8_t* data, size_t size, bool big)
{
    static const TypeTree s_Stored = []
    {
        TypeTree tree;
        AnimationClip* prototype = NewClip();
        BuildTypeTree(*prototype, tree);
        Object::DestroyByInstanceID(prototype->GetInstanceID());
        return tree;
    }();
    AnimationClip* clip = NewClip();
    SafeReadFromBytes(std::vector<UInt8>(data, data + size), s_Stored, *clip, big ? UInt32(kTransferSwapEndian) : 0u);
    UseClip(*clip);
    Object::DestroyByInstanceID(clip->GetInstanceID());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    ClipStartup startup;
    RunClassStartup(startup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StreamedRead<false>(data, size);
    StreamedRead<true>(data, size);
    SafeRead(data, size, false);
    SafeRead(data, size, true);
    return 0;
}
