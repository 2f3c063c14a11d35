/*
 * Builds, copies, masks and blends typed value arrays whose layout is given by a
 * ValueArrayConstant. The layout comes first: a create function hands out slots per type, and
 * CreateValueArray and CreateValueArrayMask count the same types to size their storage, so one
 * layout index fits both. Copies then go by position, through an entry map or by flags, while
 * ValueArrayBlend mixes weighted sources and ValueArrayLayerBlend stacks layers one call at a
 * time, carrying its progress in the `unwritten` mask. Records must go back to the allocator that
 * made them, through the matching destroy function. Counts are mostly trusted rather than
 * compared, so arrays used together should share a layout.
 */
#include "Runtime/Animator/Core/ValueArray.h"

#include <cstring>

namespace
{
// The storage array a type lives in, in ValueArray's order.
enum Storage
{
    kBoolStorage,
    kIntStorage,
    kFloatStorage,
    kPositionStorage,
    kQuaternionStorage,
    kScaleStorage,
    // Length of the per-storage counter arrays, so it has to stay directly after the last real
    // storage.
    kStorageCount,
    kNoStorage = -1
};

// The one place that ties type codes to storage for counting and for handing out slots. CopyValue
// repeats the mapping in its own switch, so a new type has to be added to both.
int StorageOf(UInt32 type)
{
    switch (type)
    {
    // Both types draw from one slot counter: entries typed bool, trigger, bool get slots 0, 1 and
    // 2.
    case kBoolType:
    case kTriggerType: return kBoolStorage;
    case kInt32Type: return kIntStorage;
    case kFloatType: return kFloatStorage;
    case kPositionType: return kPositionStorage;
    case kQuaternionType: return kQuaternionStorage;
    case kScaleType: return kScaleStorage;
    default: return kNoStorage;
    }
}

// Counts by type and ignores m_Index, so storage sized from the result fits only layouts whose
// slots run 0, 1, 2 and so on within each storage. Types float, int, float give a float count of 2
// and an int count of 1.
void CountEntries(const ValueArrayConstant& constant, UInt32 (&counts)[kStorageCount])
{
    for (UInt32& count : counts)
        count = 0;
    for (UInt32 i = 0; i < constant.m_Count; ++i)
    {
        const int storage = StorageOf(constant.m_ValueArray[i].m_Type);
        if (storage != kNoStorage)
            ++counts[storage];
    }
}

// Gives one part of a record its storage, with every element set to `value`. An empty part
// succeeds with a null pointer; false means only that the allocation failed.
template <class T>
bool AllocateFilled(OffsetPtr<T>& pointer, UInt32& count, UInt32 n, const T& value, BlobAllocator& allocator,
                    uint32_t alignment)
{
    // Emptying the part first means a failed allocation leaves count 0 and a null pointer, not a
    // count without storage behind it.
    count = 0;
    pointer.Set(nullptr);
    if (n == 0)
        return true;
    T* elements = NewBlobArray<T>(allocator, n, alignment);
    if (!elements)
        return false;
    for (UInt32 i = 0; i < n; ++i)
        elements[i] = value;
    // Pointer and count are set only once the elements are filled.
    pointer.Set(elements);
    count = n;
    return true;
}

// Copies raw bytes up to the shorter count. With 5 source and 3 destination entries, 3 are copied;
// with 3 and 5, the last two destination entries keep their values.
template <class T>
void CopyPrefix(const OffsetPtr<T>& source, UInt32 sourceCount, const OffsetPtr<T>& destination,
                UInt32 destinationCount)
{
    const UInt32 count = sourceCount < destinationCount ? sourceCount : destinationCount;
    // An empty part can have a null pointer, which memcpy must not be given even for zero bytes.
    if (count)
        std::memcpy(static_cast<void*>(destination.Get()), source.Get(), size_t(count) * sizeof(T));
}

// One value from a slot of the source to a slot of the destination.
void CopyValue(const ValueArray& source, UInt32 sourceIndex, ValueArray& destination, UInt32 destinationIndex,
               UInt32 type)
{
    // One type selects the array on both sides, so callers compare the two entries' types first.
    // The slots are used as they are, with no check against the counts.
    switch (type)
    {
    case kFloatType: destination.m_FloatValues[destinationIndex] = source.m_FloatValues[sourceIndex]; break;
    case kInt32Type: destination.m_IntValues[destinationIndex] = source.m_IntValues[sourceIndex]; break;
    case kBoolType:
    case kTriggerType: destination.m_BoolValues[destinationIndex] = source.m_BoolValues[sourceIndex]; break;
    case kPositionType: destination.m_PositionValues[destinationIndex] = source.m_PositionValues[sourceIndex]; break;
    case kQuaternionType:
        destination.m_QuaternionValues[destinationIndex] = source.m_QuaternionValues[sourceIndex];
        break;
    case kScaleType: destination.m_ScaleValues[destinationIndex] = source.m_ScaleValues[sourceIndex]; break;
    default: break;
    }
}

// The five flag arrays the mask operations act on, as (flags, count).
template <class Mask, class Visit>
void ForEachMaskPart(Mask& mask, Visit visit)
{
    // The visitor receives the mask's own pointer member and can write flags through it.
    visit(mask.m_PositionValues, mask.m_PositionCount);
    visit(mask.m_QuaternionValues, mask.m_QuaternionCount);
    visit(mask.m_ScaleValues, mask.m_ScaleCount);
    visit(mask.m_FloatValues, mask.m_FloatCount);
    visit(mask.m_IntValues, mask.m_IntCount);
}

// Applies `combine` flag by flag, the destination's flag as first argument and the other mask's as
// second, and stores the result in the destination.
template <class Combine>
void CombineMasks(ValueArrayMask& destination, const ValueArrayMask& other, Combine combine)
{
    // The member pointers pick the same part out of both masks, so one loop serves all five.
    auto part = [&](OffsetPtr<bool> ValueArrayMask::*flags, UInt32 ValueArrayMask::*count)
    {
        // Masks of different length meet only in their common prefix. With 4 destination flags and
        // 2 in the other mask, flags 2 and 3 stay as they were, whatever the operation.
        const UInt32 n = destination.*count < other.*count ? destination.*count : other.*count;
        bool* out = (destination.*flags).Get();
        const bool* in = (other.*flags).Get();
        for (UInt32 i = 0; i < n; ++i)
            out[i] = combine(out[i], in[i]);
    };
    part(&ValueArrayMask::m_PositionValues, &ValueArrayMask::m_PositionCount);
    part(&ValueArrayMask::m_QuaternionValues, &ValueArrayMask::m_QuaternionCount);
    part(&ValueArrayMask::m_ScaleValues, &ValueArrayMask::m_ScaleCount);
    part(&ValueArrayMask::m_FloatValues, &ValueArrayMask::m_FloatCount);
    part(&ValueArrayMask::m_IntValues, &ValueArrayMask::m_IntCount);
}

// Tells whether entry i takes part. An index past the end of the mask counts as not flagged, so a
// mask with 2 flags over 5 entries excludes entries 2 to 4. The range test has to come before the
// read.
inline bool Flag(const ValueArrayMask* mask, OffsetPtr<bool> ValueArrayMask::*flags,
                 UInt32 ValueArrayMask::*count, UInt32 i)
{
    return !mask || (i < mask->*count && (mask->*flags)[i]);
}
} // namespace

// Scans in entry order. The result is an index into the layout's entries, not a storage slot; the
// slot is that entry's m_Index.
int FindValueIndex(const ValueArrayConstant* constant, UInt32 id)
{
    if (!constant)
        return -1;
    for (UInt32 i = 0; i < constant->m_Count; ++i)
        if (constant->m_ValueArray[i].m_ID == id)
            return int(i);
    return -1;
}

// Hands out slots with one running counter per storage. Types float, int, float, trigger get slots
// 0, 0, 1, 0.
ValueArrayConstant* CreateValueArrayConstant(const UInt32* types, UInt32 count, BlobAllocator& allocator)
{
    ValueArrayConstant* constant = NewBlobRecord<ValueArrayConstant>(allocator);
    if (!constant)
        return nullptr;
    ValueConstant* entries = NewBlobArray<ValueConstant>(allocator, count);
    // With a count of 0 a null array is an acceptable result, so only a nonzero count turns null
    // into failure.
    if (count && !entries)
    {
        // The record is given back here because the caller gets null and could not free it.
        allocator.Deallocate(constant);
        return nullptr;
    }
    UInt32 next[kStorageCount] = {};
    for (UInt32 i = 0; i < count; ++i)
    {
        entries[i].m_Type = types[i];
        const int storage = StorageOf(types[i]);
        // A type without storage gets slot 0 and advances no counter, so it leaves no gap in the
        // slots of the others.
        entries[i].m_Index = storage == kNoStorage ? 0 : next[storage]++;
    }
    constant->m_Count = count;
    constant->m_ValueArray.Set(entries);
    return constant;
}

// With a single type all entries share one array, so the entry index is also the slot and no
// counters are needed.
ValueArrayConstant* CreateValueArrayConstant(UInt32 type, UInt32 count, BlobAllocator& allocator)
{
    ValueArrayConstant* constant = NewBlobRecord<ValueArrayConstant>(allocator);
    if (!constant)
        return nullptr;
    ValueConstant* entries = NewBlobArray<ValueConstant>(allocator, count);
    if (count && !entries)
    {
        allocator.Deallocate(constant);
        return nullptr;
    }
    for (UInt32 i = 0; i < count; ++i)
    {
        entries[i].m_Type = type;
        entries[i].m_Index = i;
    }
    constant->m_Count = count;
    constant->m_ValueArray.Set(entries);
    return constant;
}

// The copy has its own entry array and is destroyed separately from the source. Ids, types and
// slots carry over unchanged, so value arrays made for the source also match the copy.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, BlobAllocator& allocator)
{
    ValueArrayConstant* constant = NewBlobRecord<ValueArrayConstant>(allocator);
    if (!constant)
        return nullptr;
    ValueConstant* entries = NewBlobArray<ValueConstant>(allocator, source.m_Count);
    if (source.m_Count && !entries)
    {
        allocator.Deallocate(constant);
        return nullptr;
    }
    for (UInt32 i = 0; i < source.m_Count; ++i)
        entries[i] = source.m_ValueArray[i];
    constant->m_Count = source.m_Count;
    constant->m_ValueArray.Set(entries);
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, BlobAllocator& allocator)
{
    if (!constant)
        return;
    // The entries go first, since their address is stored in the record freed next.
    allocator.Deallocate(constant->m_ValueArray.Get());
    allocator.Deallocate(constant);
}

ValueArray* CreateValueArray(const ValueArrayConstant& constant, BlobAllocator& allocator)
{
    UInt32 counts[kStorageCount];
    CountEntries(constant, counts);
    ValueArray* values = NewBlobRecord<ValueArray>(allocator);
    if (!values)
        return nullptr;
    // The chain stops at the first allocation that fails. Quaternions start at identity and scales
    // at one, because zeros there would be no valid rotation and a collapsed scale. The float4
    // arrays ask for 16-byte alignment, the 4-byte types for 4.
    const bool made =
        AllocateFilled(values->m_BoolValues, values->m_BoolCount, counts[kBoolStorage], false, allocator, 1) &&
        AllocateFilled(values->m_IntValues, values->m_IntCount, counts[kIntStorage], SInt32(0), allocator, 4) &&
        AllocateFilled(values->m_FloatValues, values->m_FloatCount, counts[kFloatStorage], 0.0f, allocator, 4) &&
        AllocateFilled(values->m_PositionValues, values->m_PositionCount, counts[kPositionStorage], float4(),
                       allocator, 16) &&
        AllocateFilled(values->m_QuaternionValues, values->m_QuaternionCount, counts[kQuaternionStorage],
                       kQuaternionIdentity, allocator, 16) &&
        AllocateFilled(values->m_ScaleValues, values->m_ScaleCount, counts[kScaleStorage], float4::Splat(1.0f),
                       allocator, 16);
    if (!made)
    {
        // The ordinary destroy function also takes a half-built record, so the parts already made
        // are released.
        DestroyValueArray(values, allocator);
        return nullptr;
    }
    return values;
}

// Frees the parts in the reverse of the order CreateValueArray makes them, and the record last
// because it holds their pointers.
void DestroyValueArray(ValueArray* values, BlobAllocator& allocator)
{
    if (!values)
        return;
    allocator.Deallocate(values->m_ScaleValues.Get());
    allocator.Deallocate(values->m_QuaternionValues.Get());
    allocator.Deallocate(values->m_PositionValues.Get());
    allocator.Deallocate(values->m_FloatValues.Get());
    allocator.Deallocate(values->m_IntValues.Get());
    allocator.Deallocate(values->m_BoolValues.Get());
    allocator.Deallocate(values);
}

// Sizes the flags from the same counts as CreateValueArray, so flag i of a part belongs to slot i
// of the matching value array. The bool count is computed but gets no flags.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, BlobAllocator& allocator)
{
    UInt32 counts[kStorageCount];
    CountEntries(constant, counts);
    ValueArrayMask* mask = NewBlobRecord<ValueArrayMask>(allocator);
    if (!mask)
        return nullptr;
    const bool made =
        AllocateFilled(mask->m_IntValues, mask->m_IntCount, counts[kIntStorage], false, allocator, 1) &&
        AllocateFilled(mask->m_FloatValues, mask->m_FloatCount, counts[kFloatStorage], false, allocator, 1) &&
        AllocateFilled(mask->m_PositionValues, mask->m_PositionCount, counts[kPositionStorage], false, allocator, 1) &&
        AllocateFilled(mask->m_QuaternionValues, mask->m_QuaternionCount, counts[kQuaternionStorage], false, allocator,
                       1) &&
        AllocateFilled(mask->m_ScaleValues, mask->m_ScaleCount, counts[kScaleStorage], false, allocator, 1);
    if (!made)
    {
        DestroyValueArrayMask(mask, allocator);
        return nullptr;
    }
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, BlobAllocator& allocator)
{
    if (!mask)
        return;
    allocator.Deallocate(mask->m_ScaleValues.Get());
    allocator.Deallocate(mask->m_QuaternionValues.Get());
    allocator.Deallocate(mask->m_PositionValues.Get());
    allocator.Deallocate(mask->m_FloatValues.Get());
    allocator.Deallocate(mask->m_IntValues.Get());
    // CreateValueArrayMask makes no bool flags, but a mask that was given some has them released
    // here, so they must come from the same allocator.
    allocator.Deallocate(mask->m_BoolValues.Get());
    allocator.Deallocate(mask);
}

// Matches entries purely by slot, without looking at ids or types, so it suits arrays of the same
// layout. For differing layouts the copies that take a map are the ones to use.
void ValueArrayCopy(const ValueArray& source, ValueArray& destination)
{
    CopyPrefix(source.m_BoolValues, source.m_BoolCount, destination.m_BoolValues, destination.m_BoolCount);
    CopyPrefix(source.m_IntValues, source.m_IntCount, destination.m_IntValues, destination.m_IntCount);
    CopyPrefix(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues, destination.m_FloatCount);
    CopyPrefix(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues,
               destination.m_PositionCount);
    CopyPrefix(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues,
               destination.m_QuaternionCount);
    CopyPrefix(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues, destination.m_ScaleCount);
}

// `map` needs one element per destination entry. With map {2, -1}, destination entry 0 takes
// source entry 2 and entry 1 keeps its value.
void ValueArrayCopyByConstant(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                              const ValueArrayConstant& destinationConstant, ValueArray& destination,
                              const SInt32* map)
{
    for (UInt32 i = 0; i < destinationConstant.m_Count; ++i)
    {
        // Only -1 means unmapped; any other element must be a valid entry index in the source
        // layout.
        if (map[i] == -1)
            continue;
        const ValueConstant& to = destinationConstant.m_ValueArray[i];
        const ValueConstant& from = sourceConstant.m_ValueArray[map[i]];
        // The types must be equal, not just share storage: a bool entry mapped to a trigger entry
        // is skipped.
        if (from.m_Type == to.m_Type)
            CopyValue(source, from.m_Index, destination, to.m_Index, to.m_Type);
    }
}

// Here `map` needs one element per source entry. If two source entries name the same destination,
// the later one wins: map {0, 0} leaves the value of source entry 1.
void ValueArrayReverseCopyByConstant(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                     const ValueArrayConstant& destinationConstant, ValueArray& destination,
                                     const SInt32* map)
{
    for (UInt32 i = 0; i < sourceConstant.m_Count; ++i)
    {
        if (map[i] == -1)
            continue;
        const ValueConstant& from = sourceConstant.m_ValueArray[i];
        const ValueConstant& to = destinationConstant.m_ValueArray[map[i]];
        if (from.m_Type == to.m_Type)
            CopyValue(source, from.m_Index, destination, to.m_Index, to.m_Type);
    }
}

// The mask's counts drive the loops, so both arrays must reach at least as far as its flagged
// entries.
void ValueArrayMaskedCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    for (UInt32 i = 0; i < mask.m_PositionCount; ++i)
        if (mask.m_PositionValues[i])
            destination.m_PositionValues[i] = source.m_PositionValues[i];
    for (UInt32 i = 0; i < mask.m_QuaternionCount; ++i)
        if (mask.m_QuaternionValues[i])
            destination.m_QuaternionValues[i] = source.m_QuaternionValues[i];
    for (UInt32 i = 0; i < mask.m_ScaleCount; ++i)
        if (mask.m_ScaleValues[i])
            destination.m_ScaleValues[i] = source.m_ScaleValues[i];
    for (UInt32 i = 0; i < mask.m_FloatCount; ++i)
        if (mask.m_FloatValues[i])
            destination.m_FloatValues[i] = source.m_FloatValues[i];
    for (UInt32 i = 0; i < mask.m_IntCount; ++i)
        if (mask.m_IntValues[i])
            destination.m_IntValues[i] = source.m_IntValues[i];
    // Bools by a bool part of the mask, which masks made from a constant
    // lack: no flag is read beyond it.
    for (UInt32 i = 0; i < mask.m_BoolCount; ++i)
        if (mask.m_BoolValues[i])
            destination.m_BoolValues[i] = source.m_BoolValues[i];
}

void SetValueMask(ValueArrayMask& mask, bool flag)
{
    ForEachMaskPart(mask,
                    [flag](OffsetPtr<bool>& flags, UInt32 count)
                    {
                        for (UInt32 i = 0; i < count; ++i)
                            flags[i] = flag;
                    });
}

// Copies flags into existing storage and never resizes the destination.
void CopyValueMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    CombineMasks(destination, source, [](bool, bool b) { return b; });
}

void OrValueMask(ValueArrayMask& destination, const ValueArrayMask& other)
{
    CombineMasks(destination, other, [](bool a, bool b) { return a || b; });
}

// Flags beyond the other mask's count are left alone rather than cleared, so a shorter mask does
// not act as if padded with false.
void AndValueMask(ValueArrayMask& destination, const ValueArrayMask& other)
{
    CombineMasks(destination, other, [](bool a, bool b) { return a && b; });
}

void InvertValueMask(ValueArrayMask& mask)
{
    ForEachMaskPart(mask,
                    [](OffsetPtr<bool>& flags, UInt32 count)
                    {
                        for (UInt32 i = 0; i < count; ++i)
                            flags[i] = !flags[i];
                    });
}

// The strict comparison keeps the earlier index on a tie: weights 0.3, 0.5, 0.5 give 1. An empty
// list also gives 0, so callers must check the count before indexing with it.
int FindMaxWeightIndex(const float* weights, int count)
{
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (weights[i] > weights[best])
            best = i;
    return best;
}

// Sources, and defaults when they fill, need an entry for every destination entry that takes part.
// An entry's inputs are all read before it is written, so the destination may itself be one of the
// sources.
void ValueArrayBlend(const ValueArray* defaults, ValueArray& destination, const ValueArray* const* sources,
                     const float* weights, int count, const ValueArrayMask* mask)
{
    float weightSum = 0.0f;
    for (int k = 0; k < count; ++k)
        weightSum += weights[k];
    // Weights 0.5 and 0.25 leave 0.25 for the defaults. A sum above 1 is not scaled back: two
    // sources at weight 1 simply add their positions and floats.
    const bool fill = defaults && weightSum < 1.0f;
    const float fillWeight = 1.0f - weightSum;

    for (UInt32 i = 0; i < destination.m_PositionCount; ++i)
    {
        if (!Flag(mask, &ValueArrayMask::m_PositionValues, &ValueArrayMask::m_PositionCount, i))
            continue;
        float4 sum;
        for (int k = 0; k < count; ++k)
            sum += sources[k]->m_PositionValues[i] * weights[k];
        if (fill)
            sum += defaults->m_PositionValues[i] * fillWeight;
        destination.m_PositionValues[i] = sum;
    }

    for (UInt32 i = 0; i < destination.m_QuaternionCount; ++i)
    {
        if (!Flag(mask, &ValueArrayMask::m_QuaternionValues, &ValueArrayMask::m_QuaternionCount, i))
            continue;
        float4 sum;
        // q and -q are the same rotation, so each term is flipped to the side of the running sum
        // before it is added; otherwise equal rotations could cancel out.
        auto add = [&sum](const float4& q, float weight)
        {
            const float4 weighted = q * weight;
            // The first term meets a zero sum, gets a dot product of 0 and keeps its sign, so it
            // decides the side. With sum (0, 0, 0, 0.5), adding (0, 0, 0, -1) at weight 0.5 gives
            // a negative dot, is flipped, and yields (0, 0, 0, 1) instead of zero. The test uses
            // the unweighted q, so the sign of the weight has no part in it.
            sum += Dot(q, sum) < 0.0f ? -weighted : weighted;
        };
        for (int k = 0; k < count; ++k)
            add(sources[k]->m_QuaternionValues[i], weights[k]);
        if (fill)
            add(defaults->m_QuaternionValues[i], fillWeight);
        // A weighted sum of unit quaternions is generally shorter than 1, so it is brought back to
        // unit length.
        destination.m_QuaternionValues[i] = QuatNormalize(sum);
    }

    for (UInt32 i = 0; i < destination.m_ScaleCount; ++i)
    {
        if (!Flag(mask, &ValueArrayMask::m_ScaleValues, &ValueArrayMask::m_ScaleCount, i))
            continue;
        // One is the neutral start for a product. Scales 4 and 1 at weight 0.5 each give 2 * 1 =
        // 2, the geometric mean, not 2.5.
        float4 result = float4::Splat(1.0f);
        // Each factor scales the magnitude by |s|^w and gives the result its
        // sign: the sign of the last factor wins.
        for (int k = 0; k < count; ++k)
            result = Abs(result) * ScaleWeight(sources[k]->m_ScaleValues[i], weights[k]);
        // The defaults come last, so when they fill in, the result takes their sign.
        if (fill)
            result = Abs(result) * ScaleWeight(defaults->m_ScaleValues[i], fillWeight);
        destination.m_ScaleValues[i] = result;
    }

    for (UInt32 i = 0; i < destination.m_FloatCount; ++i)
    {
        if (!Flag(mask, &ValueArrayMask::m_FloatValues, &ValueArrayMask::m_FloatCount, i))
            continue;
        // Values 2 and 6 at weights 0.25 and 0.5 with a default of 4 give 0.5 + 3 + 1 = 4.5.
        float sum = 0.0f;
        for (int k = 0; k < count; ++k)
            sum += sources[k]->m_FloatValues[i] * weights[k];
        if (fill)
            sum += defaults->m_FloatValues[i] * fillWeight;
        destination.m_FloatValues[i] = sum;
    }

    // Integers are taken whole from one source, and the defaults play no part even if their share
    // is the largest. Without the count check, index 0 would be read from an empty source list.
    if (destination.m_IntCount && count > 0)
    {
        const ValueArray& heaviest = *sources[FindMaxWeightIndex(weights, count)];
        for (UInt32 i = 0; i < destination.m_IntCount; ++i)
            if (Flag(mask, &ValueArrayMask::m_IntValues, &ValueArrayMask::m_IntCount, i))
                destination.m_IntValues[i] = heaviest.m_IntValues[i];
    }
}

// Meant to be called once per layer in stacking order, with `unwritten` flagged beforehand for
// entries that have no result yet. Entries no layer touches keep their flag, so a
// ValueArrayMaskedCopy from the base can fill them afterwards. The layer mask's counts bound the
// loops, so the other arrays and `unwritten` must be at least as long. Bools are not handled.
void ValueArrayLayerBlend(const ValueArray& base, const ValueArray& layerValues, const ValueArrayMask& layerMask,
                          float weight, bool additive, ValueArray& destination, ValueArrayMask& unwritten)
{
    // From weight 1 upward an overriding layer replaces the value exactly, with no rounding and no
    // overshoot. Additive layers ignore this and keep scaling, so 1.5 adds one and a half times
    // the value.
    const bool full = weight >= 1.0f;
    for (UInt32 i = 0; i < layerMask.m_PositionCount; ++i)
    {
        if (!layerMask.m_PositionValues[i])
            continue;
        // The flag must be read before it is cleared below. With base 10, a layer of 20 at weight
        // 0.5 gives 15; the next layer of 30 at 0.5 starts from that 15 and gives 22.5.
        const float4 prior = unwritten.m_PositionValues[i] ? base.m_PositionValues[i] : destination.m_PositionValues[i];
        const float4 v = layerValues.m_PositionValues[i];
        destination.m_PositionValues[i] = additive ? v * weight + prior : full ? v : prior + (v - prior) * weight;
        // Cleared even at weight 0, which is correct because the destination has then received the
        // base value.
        unwritten.m_PositionValues[i] = false;
    }
    for (UInt32 i = 0; i < layerMask.m_QuaternionCount; ++i)
    {
        if (!layerMask.m_QuaternionValues[i])
            continue;
        const float4 prior =
            unwritten.m_QuaternionValues[i] ? base.m_QuaternionValues[i] : destination.m_QuaternionValues[i];
        const float4 v = layerValues.m_QuaternionValues[i];
        // Quaternion multiplication does not commute, so the weighted layer rotation has to remain
        // the right-hand operand.
        destination.m_QuaternionValues[i] = additive ? QuatMul(prior, QuatWeight(v, weight))
                                            : full   ? v
                                                     : QuatNlerp(prior, v, weight);
        unwritten.m_QuaternionValues[i] = false;
    }
    for (UInt32 i = 0; i < layerMask.m_ScaleCount; ++i)
    {
        if (!layerMask.m_ScaleValues[i])
            continue;
        const float4 prior = unwritten.m_ScaleValues[i] ? base.m_ScaleValues[i] : destination.m_ScaleValues[i];
        const float4 v = layerValues.m_ScaleValues[i];
        // Additive scale multiplies: a layer scale of 4 at weight 0.5 contributes 2, turning a
        // prior 3 into 6.
        destination.m_ScaleValues[i] = additive ? ScaleWeight(v, weight) * prior
                                       : full   ? v
                                                : ScaleBlend(prior, v, weight);
        unwritten.m_ScaleValues[i] = false;
    }
    for (UInt32 i = 0; i < layerMask.m_FloatCount; ++i)
    {
        if (!layerMask.m_FloatValues[i])
            continue;
        const float prior = unwritten.m_FloatValues[i] ? base.m_FloatValues[i] : destination.m_FloatValues[i];
        const float v = layerValues.m_FloatValues[i];
        // Prior 2 and layer value 6 at weight 0.25 give 1.5 + 1.5 = 3 when overriding, and 1.5 + 2
        // = 3.5 when additive.
        destination.m_FloatValues[i] = additive ? v * weight + prior : full ? v : (1.0f - weight) * prior + weight * v;
        unwritten.m_FloatValues[i] = false;
    }
    for (UInt32 i = 0; i < layerMask.m_IntCount; ++i)
    {
        if (!layerMask.m_IntValues[i])
            continue;
        const SInt32 prior = unwritten.m_IntValues[i] ? base.m_IntValues[i] : destination.m_IntValues[i];
        // Integers switch instead of mixing, additive or not: weight 0.5 still keeps the prior
        // value, 0.6 takes the layer's.
        destination.m_IntValues[i] = weight > 0.5f ? layerValues.m_IntValues[i] : prior;
        unwritten.m_IntValues[i] = false;
    }
}

// With a damp time of 0.1 and steps of 0.1, a value of 0 heading for 10 goes to 5, then 7.5.
void DampValue(DampValueState& state, float target, float deltaTime)
{
    // A separate branch is needed because a zero damp time with a zero step would divide 0 by 0.
    if (state.m_DampTime > 0.0f)
    {
        // The absolute step keeps the value moving toward the target when time runs backwards, and
        // keeps the divisor positive.
        const float dt = deltaTime < 0.0f ? -deltaTime : deltaTime;
        // The fraction stays below 1, so the value does not pass the target; a step of 0 leaves it
        // unchanged.
        state.m_Value += (target - state.m_Value) * dt / (state.m_DampTime + dt);
    }
    else
        state.m_Value = target;
}
