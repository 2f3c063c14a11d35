#pragma once

// The compiled form of an animation clip: the blob an animator plays.
//
// A Clip holds its curves in three parts, numbered in this order: streamed
// curves (a time-ordered key stream of cubic segments), dense curves (frames
// sampled at a fixed rate) and constant curves (one value each), and a value
// descriptor with one entry per curve. A ClipMuscleConstant wraps the Clip
// with the clip's timing, loop settings, root-motion reference transforms,
// its humanoid delta pose, the curve index of each of the 134 humanoid and
// root-motion quantities (-1: none) and each curve's start and stop value.
//
// Key stream of a StreamedClip's `data`, in 32-bit words: frames in
// increasing time, each {time (float), key count n (uint32), n keys of
// {curve index (uint32), a, b, c, d (floats)}}, 8 + 20 n bytes. A key starts
// its curve's segment ((a u + b) u + c) u + d, u = t - frame time.
//
// Blob records (Runtime/Serialize/OffsetPtr.h, BlobArrays.h): made once
// through a BlobAllocator, read-only afterwards, shared by every animator;
// they hold no object references. Any thread may read a finished constant.

#include "Runtime/Animator/Core/HumanPose.h"
#include "Runtime/Animator/Core/ValueArray.h"

enum
{
    kClipMuscleIndexCount = 134,
    // Words of one stream frame's header and of one key.
    kStreamedFrameHeaderWords = 2,
    kStreamedKeyWords = 5
};

struct StreamedClip
{
    UInt32 m_DataCount = 0;
    OffsetPtr<UInt32> data;
    UInt32 curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOnly(transfer, m_DataCount, "m_DataCount");
        TransferBlobArray(transfer, data, m_DataCount, "data");
        transfer.Transfer(curveCount, "curveCount");
    }
};

struct DenseClip
{
    SInt32 m_FrameCount = 0;
    UInt32 m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    UInt32 m_SampleCount = 0;
    OffsetPtr<float> m_SampleArray; // frame f, curve c at f * m_CurveCount + c

    static const char* GetTypeString() { return "DenseClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FrameCount, "m_FrameCount");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        TransferBlobOnly(transfer, m_SampleCount, "m_SampleCount");
        TransferBlobArray(transfer, m_SampleArray, m_SampleCount, "m_SampleArray");
    }
};

struct ConstantClip
{
    UInt32 m_DataCount = 0;
    OffsetPtr<float> data;

    static const char* GetTypeString() { return "ConstantClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOnly(transfer, m_DataCount, "m_DataCount");
        TransferBlobArray(transfer, data, m_DataCount, "data");
    }
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    static const char* GetTypeString() { return "Clip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        transfer.Transfer(m_ConstantClip, "m_ConstantClip");
        transfer.Transfer(m_Binding, "m_Binding");
    }
};

// One curve's value at the clip's start and stop times.
struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static const char* GetTypeString() { return "ValueDelta"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

struct ClipMuscleConstant
{
    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    float4 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    SInt32 m_IndexArray[kClipMuscleIndexCount];
    UInt32 m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    ClipMuscleConstant()
    {
        for (SInt32& index : m_IndexArray)
            index = -1;
    }

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_DeltaPose, "m_DeltaPose");
        transfer.Transfer(m_StartX, "m_StartX");
        transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
        transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
        transfer.Transfer(m_MotionStartX, "m_MotionStartX");
        transfer.Transfer(m_MotionStopX, "m_MotionStopX");
        transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
        transfer.Transfer(m_Clip, "m_Clip");
        transfer.Transfer(m_StartTime, "m_StartTime");
        transfer.Transfer(m_StopTime, "m_StopTime");
        transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
        transfer.Transfer(m_Level, "m_Level");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
        TransferStaticArray(transfer, m_IndexArray, "m_IndexArray");
        TransferBlobOnly(transfer, m_ValueArrayDeltaCount, "m_ValueArrayDeltaCount");
        TransferBlobArray(transfer, m_ValueArrayDelta, m_ValueArrayDeltaCount, "m_ValueArrayDelta");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Transfer(m_LoopTime, "m_LoopTime");
        transfer.Transfer(m_LoopBlend, "m_LoopBlend");
        // Version 1 had a single loop flag, stored as m_LoopBlend.
        if (transfer.IsVersionSmallerOrEqual(1))
            m_LoopTime = m_LoopBlend;
        transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
        transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
        transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
        transfer.Align();
    }
};

// The number of curves of a clip: streamed, dense and constant together.
inline UInt32 ClipCurveCount(const Clip& clip)
{
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.m_DataCount;
}
