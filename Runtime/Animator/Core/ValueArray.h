#pragma once

// Typed value arrays: every animated or controlling quantity that is not part
// of a skeleton or human pose (controller parameters, the generic curves of
// clips, a controller's default values).
//
// A ValueArrayConstant describes a layout (which id lives in which slot of
// which typed array); a ValueArray made from it holds the values, one storage
// array per type; a ValueArrayMask flags the entries an operation touches.
// All are blob records (counts with OffsetPtr arrays, made through a
// BlobAllocator). Only the create functions allocate; nothing here locks:
// constants are shared read-only, arrays and masks belong to one animator.
//
// Value types are the codes below; every other code is skipped by every
// operation. Bools and triggers share the bool array. The neutral values:
// 0, 0, false, (0, 0, 0, 0), (0, 0, 0, 1), (1, 1, 1, 1).

#include "Runtime/Animator/Core/Xform.h"
#include "Runtime/Serialize/BlobArrays.h"

enum ValueType : UInt32
{
    kFloatType = 1,
    kInt32Type = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kLastType = 10 // no value: what a fresh entry holds
};

struct ValueConstant
{
    UInt32 m_ID = 0;      // CRC-32 of the parameter name or the animated attribute
    UInt32 m_TypeID = 0;  // the builder's kind id (a transform channel's first named value)
    UInt32 m_Type = kLastType;
    UInt32 m_Index = 0;   // slot in the storage array of m_Type

    static const char* GetTypeString() { return "ValueConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_TypeID, "m_TypeID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct ValueArrayConstant
{
    UInt32 m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOnly(transfer, m_Count, "m_Count");
        TransferBlobArray(transfer, m_ValueArray, m_Count, "m_ValueArray");
    }
};

struct ValueArray
{
    UInt32 m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    UInt32 m_IntCount = 0;
    OffsetPtr<SInt32> m_IntValues;
    UInt32 m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    UInt32 m_PositionCount = 0;
    OffsetPtr<float4> m_PositionValues;
    UInt32 m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    UInt32 m_ScaleCount = 0;
    OffsetPtr<float4> m_ScaleValues;

    // The constant form (a controller's default values): six vectors, the
    // counts implied, the bools followed by padding to 4 bytes.
    static const char* GetTypeString() { return "ValueArray"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOnly(transfer, m_BoolCount, "m_BoolCount");
        TransferBlobArray(transfer, m_BoolValues, m_BoolCount, "m_BoolValues");
        transfer.Align();
        TransferBlobOnly(transfer, m_IntCount, "m_IntCount");
        TransferBlobArray(transfer, m_IntValues, m_IntCount, "m_IntValues");
        TransferBlobOnly(transfer, m_FloatCount, "m_FloatCount");
        TransferBlobArray(transfer, m_FloatValues, m_FloatCount, "m_FloatValues");
        TransferBlobOnly(transfer, m_PositionCount, "m_PositionCount");
        TransferBlobArray(transfer, m_PositionValues, m_PositionCount, "m_PositionValues");
        TransferBlobOnly(transfer, m_QuaternionCount, "m_QuaternionCount");
        TransferBlobArray(transfer, m_QuaternionValues, m_QuaternionCount, "m_QuaternionValues");
        TransferBlobOnly(transfer, m_ScaleCount, "m_ScaleCount");
        TransferBlobArray(transfer, m_ScaleValues, m_ScaleCount, "m_ScaleValues");
    }
};

// One flag per entry of each storage array. Masks made from a constant have
// no bool part; the operations on masks leave bool flags alone.
struct ValueArrayMask
{
    UInt32 m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    UInt32 m_IntCount = 0;
    OffsetPtr<bool> m_IntValues;
    UInt32 m_FloatCount = 0;
    OffsetPtr<bool> m_FloatValues;
    UInt32 m_PositionCount = 0;
    OffsetPtr<bool> m_PositionValues;
    UInt32 m_QuaternionCount = 0;
    OffsetPtr<bool> m_QuaternionValues;
    UInt32 m_ScaleCount = 0;
    OffsetPtr<bool> m_ScaleValues;
};

// The first entry with the id, or -1 (also for a null constant).
int FindValueIndex(const ValueArrayConstant* constant, UInt32 id);

// Entry i gets type types[i] and the next slot of that type's array; ids and
// kind ids are 0 for the caller to fill.
ValueArrayConstant* CreateValueArrayConstant(const UInt32* types, UInt32 count, BlobAllocator& allocator);
// `count` entries of one type in slots 0 .. count - 1.
ValueArrayConstant* CreateValueArrayConstant(UInt32 type, UInt32 count, BlobAllocator& allocator);
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, BlobAllocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, BlobAllocator& allocator);

// Storage for every entry of the constant, at the neutral values.
ValueArray* CreateValueArray(const ValueArrayConstant& constant, BlobAllocator& allocator);
void DestroyValueArray(ValueArray* values, BlobAllocator& allocator);
// Cleared flags for the int, float, position, quaternion and scale entries.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, BlobAllocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, BlobAllocator& allocator);

// Per storage array, the first min(source, destination) entries.
void ValueArrayCopy(const ValueArray& source, ValueArray& destination);
// Walks the destination constant: entry i takes source entry map[i] (unless
// -1) when both have the same type.
void ValueArrayCopyByConstant(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                              const ValueArrayConstant& destinationConstant, ValueArray& destination,
                              const SInt32* map);
// The twin: walks the source constant, map[i] naming the destination entry.
void ValueArrayReverseCopyByConstant(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                     const ValueArrayConstant& destinationConstant, ValueArray& destination,
                                     const SInt32* map);
// The position, quaternion, scale, float and int entries whose flag is set,
// then the bool entries whose bool flag is set (none for masks made from a
// constant).
void ValueArrayMaskedCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);

void SetValueMask(ValueArrayMask& mask, bool flag);
void CopyValueMask(ValueArrayMask& destination, const ValueArrayMask& source);
void OrValueMask(ValueArrayMask& destination, const ValueArrayMask& other);
void AndValueMask(ValueArrayMask& destination, const ValueArrayMask& other);
void InvertValueMask(ValueArrayMask& mask);

// The first largest weight's index; 0 below two weights.
int FindMaxWeightIndex(const float* weights, int count);

// The weighted blend of `count` (at least one) sources into the destination,
// for the entries whose mask flag is set (a null mask: all). With defaults
// and weights summing to W < 1, the defaults make up the missing 1 - W.
// Positions and floats add, quaternions add sign-aligned and normalize,
// scales multiply powers, ints come from the largest weight; bools stay.
void ValueArrayBlend(const ValueArray* defaults, ValueArray& destination, const ValueArray* const* sources,
                     const float* weights, int count, const ValueArrayMask* mask);
// One layer onto the accumulated destination, for the entries of the layer's
// mask: over the base value where `unwritten` is set, else over the
// destination; additive or overriding by `weight`. Clears `unwritten` for
// each entry written.
void ValueArrayLayerBlend(const ValueArray& base, const ValueArray& layerValues, const ValueArrayMask& layerMask,
                          float weight, bool additive, ValueArray& destination, ValueArrayMask& unwritten);

// A damped float: moves toward the target by |dt| / (dampTime + |dt|) of
// the way, or jumps there without a damp time.
struct DampValueState
{
    float m_DampTime = 0.0f;
    float m_Value = 0.0f;
};
void DampValue(DampValueState& state, float target, float deltaTime);
