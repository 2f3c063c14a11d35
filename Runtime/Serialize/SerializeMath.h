#pragma once

// How the maths value types transfer: fixed groups of floats (or one packed
// word), one body per shape. Float groups carry node meta flag
// kMetaFloatGroup; Rectf and PackedColorRGBA are version 2. A matrix is
// stored row by row as "e00" .. "e33" while memory is column-major.

#include "Runtime/Core/Math/Color.h"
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
