#pragma once

// The stored forms of a clip's curve records, for the translation units that
// transfer clips (the clip itself, the tools that read its parts).
//
// - A vector or quaternion curve is an "AnimationCurve" (version 2) of
//   "Keyframe" records of time, value, inSlope and outSlope, the three
//   values "Vector3f" (40 bytes a key) or "Quaternionf" (52 bytes a key).
// - QuaternionCurve and Vector3Curve: "curve", "path". The streamed readers
//   read a record's keys as one block.
// - FloatCurve: "curve", "attribute", "path", "classID", "script".
// - PPtrCurve: "curve" (a vector of "PPtrKeyframe": "time", "value"),
//   "attribute", "path", "classID", "script".

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

template <class T, size_t kStoredSize>
struct SerializeTraitsKeyframe : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = kStoredSize;
    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    static void Transfer(KeyframeTpl<T>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.time, "time");
        transfer.Transfer(data.value, "value");
        transfer.Transfer(data.inSlope, "inSlope");
        transfer.Transfer(data.outSlope, "outSlope");
    }
};

template <>
struct SerializeTraits<KeyframeTpl<Vector3f>> : SerializeTraitsKeyframe<Vector3f, 40>
{
};

template <>
struct SerializeTraits<KeyframeTpl<Quaternionf>> : SerializeTraitsKeyframe<Quaternionf, 52>
{
};

// The streamed readers take a curve's keys as one block: a key is its
// floats one after the other, in memory as in the stream, so the stored
// bytes are the keys (byte-reversed float by float in big-endian data).
template <class T, bool kSwap>
void ReadCurveInBulk(AnimationCurveTpl<T>& curve, StreamedBinaryRead<kSwap>& transfer)
{
    typedef KeyframeTpl<T> Key;
    static_assert(sizeof(Key) == SerializeTraits<Key>::kMinimumStoredSize, "a key is its stored floats");
    SInt32 count = 0;
    transfer.TransferBasicData(count);
    CachedBlockReader& reader = transfer.GetCachedReader();
    dynamic_array<Key> keys(kMemTempAlloc);
    if (reader.CheckCount(count, sizeof(Key)) && count > 0)
    {
        keys.resize_uninitialized(size_t(count));
        reader.ReadBulk(keys.data(), size_t(count) * sizeof(Key));
        if constexpr (kSwap)
            SwapEndianArray(reinterpret_cast<float*>(keys.data()), size_t(count) * (sizeof(Key) / sizeof(float)));
    }
    curve.Assign(keys.begin(), keys.end());
    SInt32 pre = 0, post = 0;
    transfer.TransferBasicData(pre);
    transfer.TransferBasicData(post);
    curve.SetPreInfinityInternal(pre);
    curve.SetPostInfinityInternal(post);
}

// A record's "curve" field.
template <class T, class TransferFunction>
void TransferRecordCurve(AnimationCurveTpl<T>& curve, TransferFunction& transfer)
{
    if constexpr (IsStreamedBinaryRead<TransferFunction>::value)
        ReadCurveInBulk(curve, transfer);
    else
        transfer.Transfer(curve, "curve");
}

template <class T>
struct SerializeTraitsCurveOf : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 12;
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction>
    static void Transfer(AnimationCurveTpl<T>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <>
struct SerializeTraits<AnimationCurveVec3> : SerializeTraitsCurveOf<Vector3f>
{
};

template <>
struct SerializeTraits<AnimationCurveQuat> : SerializeTraitsCurveOf<Quaternionf>
{
};

template <>
struct SerializeTraits<QuaternionCurve> : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 16;
    static const char* GetTypeString() { return "QuaternionCurve"; }
    template <class TransferFunction>
    static void Transfer(QuaternionCurve& data, TransferFunction& transfer)
    {
        TransferRecordCurve(data.curve, transfer);
        transfer.Transfer(data.path, "path");
    }
};

template <>
struct SerializeTraits<Vector3Curve> : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 16;
    static const char* GetTypeString() { return "Vector3Curve"; }
    template <class TransferFunction>
    static void Transfer(Vector3Curve& data, TransferFunction& transfer)
    {
        TransferRecordCurve(data.curve, transfer);
        transfer.Transfer(data.path, "path");
    }
};

template <>
struct SerializeTraits<FloatCurve> : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 32;
    static const char* GetTypeString() { return "FloatCurve"; }
    template <class TransferFunction>
    static void Transfer(FloatCurve& data, TransferFunction& transfer)
    {
        TransferRecordCurve(data.curve, transfer);
        transfer.Transfer(data.attribute, "attribute");
        transfer.Transfer(data.path, "path");
        transfer.Transfer(data.classID, "classID");
        transfer.Transfer(data.script, "script");
    }
};

template <>
struct SerializeTraits<PPtrCurve> : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 24;
    static const char* GetTypeString() { return "PPtrCurve"; }
    template <class TransferFunction>
    static void Transfer(PPtrCurve& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.curve, "curve");
        transfer.Transfer(data.attribute, "attribute");
        transfer.Transfer(data.path, "path");
        transfer.Transfer(data.classID, "classID");
        transfer.Transfer(data.script, "script");
    }
};

template <class TransferFunction>
void PPtrKeyframe::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value");
}

template <class TransferFunction>
void AnimationClipBindingConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(genericBindings, "genericBindings");
    transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
}

template <class TransferFunction>
void AnimationEvent::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(functionName, "functionName");
    transfer.Transfer(data, "data");
    transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
    transfer.Transfer(floatParameter, "floatParameter");
    transfer.Transfer(intParameter, "intParameter");
    transfer.Transfer(messageOptions, "messageOptions");
}
