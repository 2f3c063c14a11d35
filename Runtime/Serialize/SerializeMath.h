#pragma once

// How the maths value types transfer: fixed groups of floats (or one packed
// word), one body per shape. Float groups carry node meta flag
// kMetaFloatGroup; Rectf, PackedColorRGBA and BitField are version 2. A
// matrix is stored row by row as "e00" .. "e33" while memory is column-major.
// Boxes, curves and gradients are composed of those groups.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

struct SerializeTraitsValueType
{
    static const bool kIsBasic = false;
};

template <>
struct SerializeTraits<Vector2f> : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 8;
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction>
    static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaFloatGroup);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template <>
struct SerializeTraits<Vector3f> : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 12;
    static const char* GetTypeString() { return "Vector3f"; }
    template <class TransferFunction>
    static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaFloatGroup);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

template <class T>
struct SerializeTraitsFourFloats : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 16;
    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaFloatGroup);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template <>
struct SerializeTraits<Vector4f> : SerializeTraitsFourFloats<Vector4f>
{
    static const char* GetTypeString() { return "Vector4f"; }
};

template <>
struct SerializeTraits<Quaternionf> : SerializeTraitsFourFloats<Quaternionf>
{
    static const char* GetTypeString() { return "Quaternionf"; }
};

template <>
struct SerializeTraits<ColorRGBA> : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 16;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    static void Transfer(ColorRGBA& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaFloatGroup);
        transfer.Transfer(data.r, "r", kMetaHidden);
        transfer.Transfer(data.g, "g", kMetaHidden);
        transfer.Transfer(data.b, "b", kMetaHidden);
        transfer.Transfer(data.a, "a", kMetaHidden);
    }
};

template <>
struct SerializeTraits<Rectf> : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 16;
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction>
    static void Transfer(Rectf& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

// One 4-byte word whose bytes are r, g, b, a in memory order in either byte
// order: a byte-swapping transfer must not reverse it. The word is reversed
// once before and once after the transfer, so a swapping reader ends with the
// stored bytes, a swapping writer stores the memory bytes, and a field that
// is missing keeps its value.
template <>
struct SerializeTraits<PackedColorRGBA> : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    static void Transfer(PackedColorRGBA& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        UInt32 word = data.GetUInt32();
        bool swapBack = transfer.ConvertEndianess();
        if (swapBack)
            SwapEndianBytes(word);
        transfer.Transfer(word, "rgba");
        if (swapBack)
            SwapEndianBytes(word);
        if (transfer.IsReading())
            data = PackedColorRGBA::FromUInt32(word);
    }
};

template <>
struct SerializeTraits<Matrix4x4f> : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 64;
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <class TransferFunction>
    static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.Get(row, column), kNames[row * 4 + column]);
    }
};

template <>
struct SerializeTraits<AABB> : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 24;
    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    static void Transfer(AABB& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Center, "m_Center");
        transfer.Transfer(data.m_Extent, "m_Extent");
    }
};

// A layer mask. Masks stored at version 1 knew fewer layers: read by name,
// one with bit 5 set also gets bits 16-31 (the streamed kinds only ever see
// the current version).
template <>
struct SerializeTraits<BitField> : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    static void Transfer(BitField& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.m_Bits, "m_Bits", TransferMetaFlags(kMetaHidden | kMetaLayerMaskBits));
        if (transfer.IsOldVersion(1) && (data.m_Bits & 0x20u))
            data.m_Bits |= 0xFFFF0000u;
    }
};

// One key of a float curve: four floats.
template <>
struct SerializeTraits<Keyframe> : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 16;
    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    static void Transfer(Keyframe& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.time, "time");
        transfer.Transfer(data.value, "value");
        transfer.Transfer(data.inSlope, "inSlope");
        transfer.Transfer(data.outSlope, "outSlope");
    }
};

// The float curve's own body (AnimationCurveTpl::Transfer): a key count and
// the keys, then the two infinity modes.
template <>
struct SerializeTraits<AnimationCurve> : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 12;
    static const char* GetTypeString() { return AnimationCurve::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(AnimationCurve& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// "GradientNEW": eight packed colours "key0".."key7", eight colour times
// "ctime0".."ctime7" and eight alpha times "atime0".."atime7" (UInt16), the
// two UInt8 counts, then alignment to 4: 68 bytes. Every reader completes
// the counts afterwards (ValidateAfterRead), so stored counts are never
// trusted for indexing.
template <>
struct SerializeTraits<Gradient> : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 68;
    static const char* GetTypeString() { return "GradientNEW"; }
    template <class TransferFunction>
    static void Transfer(Gradient& data, TransferFunction& transfer)
    {
        static const char* const kKeys[Gradient::kMaxKeys] = {"key0", "key1", "key2", "key3",
                                                             "key4", "key5", "key6", "key7"};
        static const char* const kColorTimes[Gradient::kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                                   "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimes[Gradient::kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                                   "atime4", "atime5", "atime6", "atime7"};
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(data.key[i], kKeys[i]);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(data.ctime[i], kColorTimes[i]);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(data.atime[i], kAlphaTimes[i]);
        transfer.Transfer(data.m_NumColorKeys, "m_NumColorKeys");
        transfer.Transfer(data.m_NumAlphaKeys, "m_NumAlphaKeys");
        transfer.Align();
        if (transfer.IsReading())
            data.ValidateAfterRead();
    }
};
