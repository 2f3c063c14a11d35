/*
 * Gives the serializer sample data in which a templated Transfer is the single field list, shared
 * by writing, streamed reading, by-name reading and type-tree generation. The transfer object
 * passed in decides what happens to a field; the order of the calls is the order of the stored
 * bytes, so moving a line changes the layout. TestInner and TestAllFields also have operator==,
 * which lets a test check a round trip as a whole. The two versioned classes answer with one type
 * name, so bytes written from the first can be read into the second.
 */
#pragma once

// Hand-written classes that exercise every field kind of the transfer
// machinery. Shared by the tests, the fuzz targets, the benchmarks and the
// type-tree printing tool.

#include <map>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Compares exactly, with no tolerance, because a round trip has to give back the same floats. A
// NaN element makes a matrix differ even from itself, so keep NaN out of the test values.
inline bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Element type for the struct vectors in TestAllFields and the versioned pair. Its operator== is
// what lets std::vector compare m_Inner element by element.
struct TestInner
{
    SInt32 m_Id = 0;
    std::string m_Label;

    static const char* GetTypeString() { return "TestInner"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Id, "m_Id");
        transfer.Transfer(m_Label, "m_Label");
    }
    bool operator==(const TestInner& o) const { return m_Id == o.m_Id && m_Label == o.m_Label; }
};

// Every field kind, in this order (offsets of the stored bytes in comments
// of the tests that type the bytes by hand).
struct TestAllFields
{
    bool m_Enabled = false;
    UInt8 m_Byte = 0;
    SInt8 m_SignedByte = 0;
    UInt16 m_Short = 0;
    SInt16 m_SignedShort = 0;
    SInt32 m_Int = 0;
    UInt32 m_UnsignedInt = 0;
    SInt64 m_Long = 0;
    UInt64 m_UnsignedLong = 0;
    float m_Float = 0;
    double m_Double = 0;
    std::string m_Name;
    std::vector<SInt32> m_Numbers;
    std::vector<std::string> m_Words;
    // A std::map iterates in key order, so the stored entries do not depend on the order in which
    // a test inserts them.
    std::map<std::string, SInt32> m_Scores;
    std::vector<TestInner> m_Inner;
    PPtr<Object> m_Reference;
    Vector3f m_Position = Vector3f(0, 0, 0);
    Matrix4x4f m_Matrix;
    PackedColorRGBA m_Tint;
    ColorRGBA m_Color = ColorRGBA(0, 0, 0, 0);

    static const char* GetTypeString() { return "TestAllFields"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        // The bool took one byte, so padding follows. Align is part of the layout: writer and
        // readers have to meet it at the same point, or the fields after it are read from the
        // wrong place.
        transfer.Align();
        transfer.Transfer(m_Byte, "m_Byte");
        transfer.Transfer(m_SignedByte, "m_SignedByte");
        transfer.Transfer(m_Short, "m_Short");
        transfer.Transfer(m_SignedShort, "m_SignedShort");
        // 1 + 1 + 2 + 2 = 6 bytes were stored since the last Align, so padding is needed again
        // before the 4-byte m_Int.
        transfer.Align();
        transfer.Transfer(m_Int, "m_Int");
        transfer.Transfer(m_UnsignedInt, "m_UnsignedInt");
        transfer.Transfer(m_Long, "m_Long");
        transfer.Transfer(m_UnsignedLong, "m_UnsignedLong");
        transfer.Transfer(m_Float, "m_Float");
        transfer.Transfer(m_Double, "m_Double");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Numbers, "m_Numbers");
        transfer.Transfer(m_Words, "m_Words");
        transfer.Transfer(m_Scores, "m_Scores");
        transfer.Transfer(m_Inner, "m_Inner");
        transfer.Transfer(m_Reference, "m_Reference");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Matrix, "m_Matrix");
        transfer.Transfer(m_Tint, "m_Tint");
        transfer.Transfer(m_Color, "m_Color");
    }

    // A field added to the class belongs here as well as in Transfer; left out here, a value lost
    // in a round trip would go unnoticed. Floats are compared exactly.
    bool operator==(const TestAllFields& o) const
    {
        return m_Enabled == o.m_Enabled && m_Byte == o.m_Byte && m_SignedByte == o.m_SignedByte &&
               m_Short == o.m_Short && m_SignedShort == o.m_SignedShort && m_Int == o.m_Int &&
               m_UnsignedInt == o.m_UnsignedInt && m_Long == o.m_Long && m_UnsignedLong == o.m_UnsignedLong &&
               m_Float == o.m_Float && m_Double == o.m_Double && m_Name == o.m_Name && m_Numbers == o.m_Numbers &&
               m_Words == o.m_Words && m_Scores == o.m_Scores && m_Inner == o.m_Inner &&
               m_Reference == o.m_Reference && m_Position == o.m_Position && SameMatrix(m_Matrix, o.m_Matrix) &&
               m_Tint == o.m_Tint && m_Color == o.m_Color;
    }
};

// A smaller class whose type tree the tests type out node by node.
struct TestTreeClass
{
    SInt32 m_Count = 0;
    bool m_Flag = false;
    std::string m_Text;
    std::vector<float> m_Values;
    std::map<std::string, SInt32> m_Table;
    PPtr<Object> m_Target;
    Vector3f m_Offset = Vector3f(0, 0, 0);
    PackedColorRGBA m_Tint;
    UInt32 m_BlobSize = 0;

    static const char* GetTypeString() { return "TestTreeClass"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_Target, "m_Target");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Tint, "m_Tint");
        // Length and bytes are two calls that belong together, length first. The blob is empty
        // here: m_BlobSize starts at 0, and the data call passes length 0 with a null pointer.
        transfer.TransferTypeless(&m_BlobSize, "m_Blob");
        transfer.TransferTypelessData(0, nullptr);
    }
};

// Version 1 of a class, as older data stored it, and version 2 as the code
// declares it now: "m_Speed" was "m_Velocity" (renamed), "m_Scale" was stored
// as "int" and is now "float", the order of "m_Name" and "m_Count" changed,
// "m_Obsolete" is gone, "m_Added" is new, and the reference type was
// "PPtr<FileTexture>" (an alias of "PPtr<Texture2D>").
struct TestVersion1
{
    SInt32 m_Count = 0;
    std::string m_Name;
    float m_Velocity = 0;
    SInt32 m_Scale = 0;
    std::vector<std::string> m_Obsolete;
    PPtr<Object> m_Texture;
    std::vector<TestInner> m_Items;
    SInt16 m_Small = 0;

    // The same name as in TestVersion2, so the roots agree and the differences lie in the fields.
    static const char* GetTypeString() { return "TestVersioned"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Velocity, "m_Velocity");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Obsolete, "m_Obsolete");
        // The member is a PPtr<Object>, so the older reference type name has to be passed by hand.
        transfer.TransferWithTypeString(m_Texture, "m_Texture", "PPtr<FileTexture>");
        transfer.Transfer(m_Items, "m_Items");
        transfer.Transfer(m_Small, "m_Small");
        // m_Small takes 2 bytes in this version, hence the padding at the end.
        transfer.Align();
    }
};

struct TestVersion2
{
    // Defaults such as "default", -1 and 77 tell an untouched field from one that was read: after
    // reading version 1 data m_Added should still be 77, while an m_Count of -1 points to a stored
    // count that was not found.
    std::string m_Name = "default";
    SInt32 m_Count = -1;
    float m_Speed = -1;
    float m_Scale = -1;
    SInt32 m_Added = 77;
    PPtr<Object> m_Texture;
    std::vector<TestInner> m_Items;
    // Stored as SInt16 in version 1, so reading old data has to widen 2 bytes to 8.
    UInt64 m_Small = 0;

    static const char* GetTypeString() { return "TestVersioned"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Added, "m_Added");
        transfer.TransferWithTypeString(m_Texture, "m_Texture", "PPtr<Texture2D>");
        transfer.Transfer(m_Items, "m_Items");
        transfer.Transfer(m_Small, "m_Small");
    }
};

// Boxes, curves, gradients and layer masks, one field each.
struct TestMathValues
{
    // This class has no operator==, so a test has to compare the members itself.
    AABB m_Bounds;
    AnimationCurve m_Curve;
    Gradient m_Gradient;
    BitField m_Mask;

    static const char* GetTypeString() { return "TestMathValues"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bounds, "m_Bounds");
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Transfer(m_Gradient, "m_Gradient");
        transfer.Transfer(m_Mask, "m_Mask");
    }
};
