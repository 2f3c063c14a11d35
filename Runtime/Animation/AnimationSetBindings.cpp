/*
 * Builds, for one animator controller, the tables that carry sampled clip curves into typed value
 * slots, and frees them again. BuildAnimationSetBindings numbers the clips layer by layer, merges
 * their bindings in a map ordered by GenericBindingLess, numbers the slots, and then walks the
 * same clips again to record which curve feeds which slot. Later steps read the counts and the
 * order fixed by earlier ones, so the steps can't be swapped. CreateControllerClipMemories and
 * InitBlendTreeDurations take the finished ControllerBindingConstant and address its clips by
 * layer and index.
 */
#include "Runtime/Animation/AnimationSetBindings.h"

#include <cstring>
#include <map>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Core/BlendTree.h"
#include "Runtime/Animator/Core/StateMachine.h"
#include "Runtime/Animator/Core/NamedValues.h"

namespace
{
const UInt16 kTransformClassID = 4;
const UInt16 kAnimatorClassID = 95;
const UInt8 kAnimatorNoValueCustomType = 8;

// A binding stays constant while the clips merged so far that carry it hold the same bits for it.
// One clip that animates it makes it varying for good.
enum EntryState
{
    kVarying,
    kConstant
};

// The merge result for one distinct binding. The index counts within the type, not over all
// values, and kLastType with index -1 marks a binding without a slot. Four floats are enough
// because a rotation is the widest binding.
struct Entry
{
    EntryState state = kVarying;
    float values[4] = {0, 0, 0, 0};
    UInt32 type = kLastType;
    SInt32 index = -1;
    int curves = 1;
};

// Two bindings of which neither sorts before the other share one map entry, so this order also
// decides which bindings of different clips count as the same.
struct Less
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const { return GenericBindingLess(a, b); }
};
typedef std::map<GenericBinding, Entry, Less> BindingMap;

// How many consecutive curves a binding takes up in its clip. The merge and the map step both
// advance by this number, which keeps them agreed on where a binding starts.
int CurvesOf(const GenericBinding& binding)
{
    return binding.classID == kTransformClassID ? CurveCountOfBindingKind(binding.attribute) : 1;
}

// A clip that takes part in the merge.
struct ClipPair
{
    const std::vector<GenericBinding>* bindings;
    ClipBindingRemap* remap;
};

// Adds up the leaves of the layer's motion set over the states of its machine, so a clip used by
// two leaves counts twice. States without that motion set add nothing, and a machine index out of
// range gives 0.
UInt32 LayerClipCount(const ControllerConstant& constant, const LayerConstant& layer)
{
    if (layer.m_StateMachineIndex >= constant.m_StateMachineCount)
        return 0;
    const StateMachineConstant& machine = *constant.m_StateMachineArray[layer.m_StateMachineIndex];
    UInt32 count = 0;
    for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const StateConstant& state = *machine.m_StateConstantArray[s];
        if (layer.m_StateMachineMotionSetIndex < state.m_LeafInfoCount)
            count += state.m_LeafInfoArray[layer.m_StateMachineMotionSetIndex].m_Count;
    }
    return count;
}

// Twice the largest active leaf count of a single blend tree, but at least 2: a widest tree of 5
// gives 10, and a controller without trees gives 2. Layers without a machine are skipped by the
// null test in the loop condition.
UInt32 ClipCapacity(const ControllerConstant& constant)
{
    UInt32 largest = 0;
    for (UInt32 l = 0; l < constant.m_LayerCount; ++l)
    {
        const StateMachineConstant* machine = GetLayerStateMachine(constant, l);
        for (UInt32 s = 0; machine && s < machine->m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine->m_StateConstantArray[s];
            for (UInt32 t = 0; t < state.m_BlendTreeCount; ++t)
            {
                const UInt32 leaves = GetMaxActiveLeaves(*state.m_BlendTreeConstantArray[t]);
                largest = leaves > largest ? leaves : largest;
            }
        }
    }
    return largest * 2 > 2 ? largest * 2 : 2;
}

// 32767 is the last curve that can be stored; 32768 already becomes -1.
SInt16 MapIndex(int curve)
{
    return curve >= 0 && curve <= 0x7FFF ? SInt16(curve) : SInt16(-1);
}
} // namespace

// Hands out the remap's own pointers without copying, so the result must not outlive the remap or
// the clip's object table. The table is passed as raw bytes, which is why its length is the entry
// count times the size of one PPtr.
ClipValueMaps ClipBindingRemap::GetValueMaps(SInt32 stride) const
{
    ClipValueMaps maps;
    maps.m_Position = m_PositionMap;
    maps.m_Rotation = m_RotationMap;
    maps.m_Scale = m_ScaleMap;
    maps.m_Float = m_FloatMap;
    maps.m_Int = m_IntMap;
    maps.m_ObjectTable = reinterpret_cast<const UInt8*>(m_ObjectMapping);
    maps.m_ObjectTableBytes = m_ObjectMappingCount * UInt32(sizeof(PPtr<Object>));
    maps.m_Stride = stride;
    return maps;
}

// A strict order over bindings that puts transforms first, by attribute and then path. Their other
// fields are ignored, so transform bindings that differ only in script or custom type are the same
// key. The rest compare by class, reference flag, custom type, path, script and attribute, and
// differ if one of these differs.
bool GenericBindingLess(const GenericBinding& a, const GenericBinding& b)
{
    if (a.classID == kTransformClassID && b.classID == kTransformClassID)
    {
        if (a.attribute != b.attribute)
            return a.attribute < b.attribute;
        return a.path < b.path;
    }
    // Past the block above at most one side is a transform; rank -1 puts it ahead of a class ID
    // such as 1, which is smaller than the transform's own.
    const SInt32 rankA = a.classID == kTransformClassID ? -1 : SInt32(a.classID);
    const SInt32 rankB = b.classID == kTransformClassID ? -1 : SInt32(b.classID);
    if (rankA != rankB)
        return rankA < rankB;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script.GetInstanceID() != b.script.GetInstanceID())
        return a.script.GetInstanceID() < b.script.GetInstanceID();
    return a.attribute < b.attribute;
}

// Position and scale take x, y and z, rotation a four-part quaternion, and other kinds a single
// curve.
int CurveCountOfBindingKind(UInt32 kind)
{
    if (kind == kBindTransformPosition || kind == kBindTransformScale)
        return 3;
    return kind == kBindTransformRotation ? 4 : 1;
}

// The clips must be listed in layer order, since they are matched by a running index. Once the set
// exists, a failed allocation returns it filled only as far as it got, so a caller has to test
// m_Binding and m_Values before using them.
AnimationSetBindings* BuildAnimationSetBindings(const ControllerConstant* constant,
                                                const std::vector<PPtr<AnimationClip>>& clips,
                                                BlobAllocator& allocator)
{
    if (!constant)
        return nullptr;
    AnimationSetBindings* set = NewRuntimeRecord<AnimationSetBindings>(allocator);
    ControllerBindingConstant* binding = set ? NewRuntimeRecord<ControllerBindingConstant>(allocator) : nullptr;
    if (!binding)
        return set;
    set->m_Binding = binding;

    // 1. The per-layer records.
    const UInt32 layers = constant->m_LayerCount;
    binding->m_ClipCapacity = ClipCapacity(*constant);
    binding->m_LayerCount = layers;
    binding->m_LayerClipCounts = NewRuntimeArray<UInt32>(allocator, layers);
    binding->m_LayerClips = NewRuntimeArray<ClipBindingRemap*>(allocator, layers);
    binding->m_LayerMasks = NewRuntimeArray<ValueArrayMask*>(allocator, layers);
    const ValueArrayConstant* parameters = constant->m_Values.Get();
    binding->m_ParameterCount = parameters ? parameters->m_Count : 0;
    binding->m_ParameterDrivingBinding = NewRuntimeArray<SInt32>(allocator, binding->m_ParameterCount);
    // Zero is a valid float binding index, so "not driven" has to be written out as -1.
    for (UInt32 p = 0; binding->m_ParameterDrivingBinding && p < binding->m_ParameterCount; ++p)
        binding->m_ParameterDrivingBinding[p] = -1;
    if (layers && (!binding->m_LayerClipCounts || !binding->m_LayerClips || !binding->m_LayerMasks))
    {
        // With a layer count of 0 the loops over layers, here and in the functions that take this
        // record, never touch the missing arrays.
        binding->m_LayerCount = 0;
        return set;
    }

    // 2. The clips, one running index across the layers.
    std::vector<ClipPair> pairs;
    // If the first layer has 3 clips and the second 2, they take clips 0 to 2 and 3 to 4 of the
    // list.
    UInt32 running = 0;
    for (UInt32 l = 0; l < layers; ++l)
    {
        const UInt32 count = LayerClipCount(*constant, *constant->m_LayerArray[l]);
        binding->m_LayerClips[l] = NewRuntimeArray<ClipBindingRemap>(allocator, count);
        // The count follows the allocation, so a layer whose array is missing reads as having no
        // clips.
        binding->m_LayerClipCounts[l] = binding->m_LayerClips[l] ? count : 0;
        for (UInt32 c = 0; c < binding->m_LayerClipCounts[l]; ++c, ++running)
        {
            ClipBindingRemap& remap = binding->m_LayerClips[l][c];
            remap.m_ClipIndex = SInt32(running);
            // A clip that is missing from the list or has no data still keeps its remap, with
            // m_Clip null. Dropping it would shift the clips after it away from the leaf indices
            // that InitBlendTreeDurations uses.
            AnimationClip* clip = running < clips.size() ? clips[running].Resolve() : nullptr;
            const ClipMuscleConstant* muscle = clip ? clip->GetMuscleClip() : nullptr;
            if (!muscle || muscle->m_Clip.IsNull())
                continue;
            remap.m_Clip = muscle;
            const std::vector<PPtr<Object>>& mapping = clip->GetBindingConstant().pptrCurveMapping;
            // This points into the clip's own vector, so the clip must stay loaded, with that
            // vector unchanged, for as long as the remap is read.
            remap.m_ObjectMapping = mapping.empty() ? nullptr : mapping.data();
            remap.m_ObjectMappingCount = UInt32(mapping.size());
            // Only clips with data join the merge. The remap's address stays valid because the
            // layer's array is never resized.
            pairs.push_back(ClipPair {&clip->GetBindingConstant().genericBindings, &remap});
        }
    }

    // 3. The merge.
    BindingMap entries;
    for (const ClipPair& pair : pairs)
    {
        const Clip& clip = *pair.remap->m_Clip->m_Clip;
        // A clip numbers its curves streamed first, then dense, then constant. With 10 streamed
        // and 5 dense curves, a binding that starts at curve 17 finds its value at constant index
        // 2.
        const UInt32 evaluated = clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount;
        const ConstantClip& constants = clip.m_ConstantClip;
        UInt64 curve = 0;
        for (const GenericBinding& b : *pair.bindings)
        {
            const int curves = CurvesOf(b);
            // An existing entry is left as it is; the flag tells whether this is the first clip to
            // bring the binding.
            auto [at, inserted] = entries.try_emplace(b);
            Entry& entry = at->second;
            // For a curve below the constant range this unsigned difference wraps to a huge
            // number; it is used only after the test for curve >= evaluated has passed.
            const UInt64 constantIndex = curve - evaluated;
            // Only transform bindings can be held constant, and all their curves must lie inside
            // the constant data. Anything else is treated as varying and gets sampled.
            const bool heldConstant = b.classID == kTransformClassID && curve >= evaluated &&
                                      !constants.data.IsNull() && constantIndex + curves <= constants.m_DataCount;
            // No branch below turns a varying entry back into a constant one, so the order of the
            // clips doesn't change the outcome. Values are compared bit by bit: 0.0 and -0.0 count
            // as different, which costs a sampled curve but loses no value.
            if (!heldConstant)
                entry.state = kVarying;
            else if (inserted)
            {
                entry.state = kConstant;
                std::memcpy(entry.values, constants.data.Get() + constantIndex, size_t(curves) * sizeof(float));
            }
            else if (entry.state == kConstant &&
                     std::memcmp(entry.values, constants.data.Get() + constantIndex, size_t(curves) * sizeof(float)) != 0)
                entry.state = kVarying;
            curve += UInt64(curves);
        }
    }

    // 4-6. Varying entries first, in map order, then the constant ones.
    std::vector<std::pair<const GenericBinding*, Entry*>> ordered;
    ordered.reserve(entries.size());
    // Putting the varying entries first makes the animated transforms a prefix of the transform
    // array. With position A varying, position B constant and rotation C varying, the order is A,
    // C, B; A and B get position indices 0 and 1, and C gets rotation index 0.
    for (EntryState wanted : {kVarying, kConstant})
        for (auto& [key, entry] : entries)
            if (entry.state == wanted)
                ordered.push_back({&key, &entry});
    UInt32 positions = 0, rotations = 0, scales = 0, objects = 0, floats = 0, constantsCount = 0;
    for (auto& [key, entry] : ordered)
    {
        entry->curves = CurvesOf(*key);
        // The transform kinds are tested before the reference flag. An animator binding of the
        // no-value type gets no slot, yet it still takes up one curve in its clip.
        if (key->classID == kTransformClassID && key->attribute == kBindTransformPosition)
            entry->type = kPositionType, entry->index = SInt32(positions++);
        else if (key->classID == kTransformClassID && key->attribute == kBindTransformRotation)
            entry->type = kQuaternionType, entry->index = SInt32(rotations++);
        else if (key->classID == kTransformClassID && key->attribute == kBindTransformScale)
            entry->type = kScaleType, entry->index = SInt32(scales++);
        else if (key->isPPtrCurve)
            entry->type = kInt32Type, entry->index = SInt32(objects++), entry->curves = 1;
        else if (key->classID == kAnimatorClassID && key->customType == kAnimatorNoValueCustomType)
            entry->type = kLastType, entry->index = -1, entry->curves = 1;
        else
            entry->type = kFloatType, entry->index = SInt32(floats++), entry->curves = 1;
        // Counts floats, not bindings: a constant position and a constant rotation together need
        // 7.
        if (entry->state == kConstant)
            constantsCount += UInt32(entry->curves);
    }
    const UInt32 transforms = positions + rotations + scales;
    set->m_FloatBindings = NewRuntimeArray<GenericBinding>(allocator, floats);
    set->m_ObjectBindings = NewRuntimeArray<GenericBinding>(allocator, objects);
    set->m_TransformBindings = NewRuntimeArray<TransformBinding>(allocator, transforms);
    set->m_ConstantValues = NewRuntimeArray<float>(allocator, constantsCount);
    // The binding counts in the set are raised only as the arrays are filled below, so on this
    // return they are still 0.
    if ((floats && !set->m_FloatBindings) || (objects && !set->m_ObjectBindings) ||
        (transforms && !set->m_TransformBindings) || (constantsCount && !set->m_ConstantValues))
        return set;
    for (auto& [key, entry] : ordered)
    {
        if (entry->type == kPositionType || entry->type == kQuaternionType || entry->type == kScaleType)
        {
            // Entries are written in the order that numbered them, so the nth position here is the
            // one with position index n.
            set->m_TransformBindings[set->m_TransformBindingCount++] = TransformBinding {key->path, SInt32(key->attribute)};
            // Ends as the length of the varying prefix. Two varying transforms followed by a
            // constant position and rotation give an animated count of 2 out of 4, with the
            // position in constant floats 0 to 2 and the rotation in 3 to 6.
            if (entry->state == kVarying)
                set->m_AnimatedTransformCount = set->m_TransformBindingCount;
            else
                for (int c = 0; c < entry->curves; ++c)
                    set->m_ConstantValues[set->m_ConstantValueCount++] = entry->values[c];
        }
        else if (entry->type == kInt32Type)
            set->m_ObjectBindings[set->m_ObjectBindingCount++] = *key;
        else if (entry->type == kFloatType)
            set->m_FloatBindings[set->m_FloatBindingCount++] = *key;
    }

    // 7. Each clip's maps.
    for (const ClipPair& pair : pairs)
    {
        ClipBindingRemap& remap = *pair.remap;
        // Slots that the clip doesn't bind must read -1, because 0 would point them at its first
        // curve. A map that can't be allocated stays null and is skipped when filling.
        auto makeMap = [&](UInt32 n)
        {
            SInt16* map = NewRuntimeArray<SInt16>(allocator, n);
            for (UInt32 i = 0; map && i < n; ++i)
                map[i] = -1;
            return map;
        };
        remap.m_PositionMap = makeMap(positions);
        remap.m_RotationMap = makeMap(rotations);
        remap.m_ScaleMap = makeMap(scales);
        remap.m_FloatMap = makeMap(floats);
        remap.m_IntMap = makeMap(objects);
        // The map stores the first curve of a binding. A clip that binds a position, a rotation
        // and a float, in that order, stores 0, 3 and 7.
        int curve = 0;
        for (const GenericBinding& b : *pair.bindings)
        {
            // The lookup can't miss, since the merge inserted every binding of these same clips.
            const Entry& entry = entries.find(b)->second;
            SInt16* map = nullptr;
            switch (entry.type)
            {
                case kPositionType: map = remap.m_PositionMap; break;
                case kQuaternionType: map = remap.m_RotationMap; break;
                case kScaleType: map = remap.m_ScaleMap; break;
                case kInt32Type: map = remap.m_IntMap; break;
                case kFloatType: map = remap.m_FloatMap; break;
                // Bindings without a slot leave the map null, but their curve is still counted
                // below so that the bindings after them keep the right index.
                default: break;
            }
            if (map && entry.index >= 0)
                map[entry.index] = MapIndex(curve);
            curve += CurvesOf(b);
            // Ends just past the last varying binding, so constant curves behind it aren't
            // sampled. A varying position followed by a constant rotation gives 3, while in the
            // opposite order the rotation is included and the count is 7.
            if (entry.state == kVarying)
                remap.m_CurveCount = curve;
        }
        // Curves that the muscle clip refers to by index must be sampled too, even where the merge
        // found them constant. An index of -1 changes nothing.
        for (SInt32 index : remap.m_Clip->m_IndexArray)
            if (index + 1 > remap.m_CurveCount)
                remap.m_CurveCount = index + 1;
    }

    // 8. The value layout: floats, object references, transforms.
    const UInt32 valueCount = floats + objects + transforms;
    std::vector<UInt32> types;
    types.reserve(valueCount);
    types.insert(types.end(), floats, UInt32(kFloatType));
    types.insert(types.end(), objects, UInt32(kInt32Type));
    // The types follow the transform array entry by entry, which ties value floats + objects + i
    // to transform binding i.
    for (UInt32 t = 0; t < set->m_TransformBindingCount; ++t)
        types.push_back(set->m_TransformBindings[t].m_Kind == kBindTransformPosition   ? UInt32(kPositionType)
                        : set->m_TransformBindings[t].m_Kind == kBindTransformRotation ? UInt32(kQuaternionType)
                                                                                        : UInt32(kScaleType));
    binding->m_Values = CreateValueArrayConstant(types.data(), UInt32(types.size()), allocator);
    if (!binding->m_Values)
        return set;
    ValueConstant* values = binding->m_Values->m_ValueArray.Get();
    for (UInt32 i = 0; i < floats; ++i)
        values[i].m_ID = set->m_FloatBindings[i].attribute;
    for (UInt32 i = 0; i < objects; ++i)
        values[floats + i].m_ID = set->m_ObjectBindings[i].attribute;
    // Transform values are identified by path, which is what the layer masks below compare with
    // the path hashes of the skeleton mask.
    for (UInt32 i = 0; i < set->m_TransformBindingCount; ++i)
        values[floats + objects + i].m_ID = set->m_TransformBindings[i].m_Path;

    // 9. One mask per layer from its skeleton mask.
    for (UInt32 l = 0; l < layers; ++l)
    {
        ValueArrayMask* mask = CreateValueArrayMask(*binding->m_Values, allocator);
        binding->m_LayerMasks[l] = mask;
        if (!mask)
            continue;
        const SkeletonMask* skeleton = constant->m_LayerArray[l]->m_SkeletonMask.Get();
        // A missing or empty skeleton mask lets everything through. It also keeps the loop below
        // from reading a null skeleton, because the value is then already on.
        const bool everything = !skeleton || skeleton->m_Count == 0;
        for (UInt32 v = 0; v < binding->m_Values->m_Count; ++v)
        {
            const ValueConstant& value = values[v];
            // Float values are on in every layer, whatever its skeleton mask says.
            bool on = value.m_Type == kFloatType || everything;
            for (UInt32 e = 0; !on && e < skeleton->m_Count; ++e)
                on = skeleton->m_Data[e].m_Weight > 0.0f && skeleton->m_Data[e].m_PathHash == value.m_ID;
            // The flag goes to the value's index within its type, not to its position v in the
            // whole layout.
            switch (value.m_Type)
            {
                case kFloatType: mask->m_FloatValues[value.m_Index] = on; break;
                case kInt32Type: mask->m_IntValues[value.m_Index] = on; break;
                case kPositionType: mask->m_PositionValues[value.m_Index] = on; break;
                case kQuaternionType: mask->m_QuaternionValues[value.m_Index] = on; break;
                case kScaleType: mask->m_ScaleValues[value.m_Index] = on; break;
                default: break;
            }
        }
    }

    // 10-11. Parameters driven by animator curves; the gravity weight.
    for (UInt32 i = 0; binding->m_ParameterDrivingBinding && i < floats; ++i)
        if (set->m_FloatBindings[i].classID == kAnimatorClassID)
        {
            // If two animator bindings name the same parameter, the later float binding wins.
            const int parameter = FindValueIndex(parameters, set->m_FloatBindings[i].attribute);
            if (parameter >= 0)
                binding->m_ParameterDrivingBinding[parameter] = SInt32(i);
        }
    const int gravity = FindValueIndex(binding->m_Values, GetNamedValueId(43));
    // Stores the index within the value's type, not the position in the layout; -1 means that no
    // clip binds it.
    binding->m_GravityWeightIndex = gravity >= 0 ? SInt32(values[gravity].m_Index) : -1;
    return set;
}

// Frees from the inside out, because the counts and pointers that steer the loops live in the
// records freed last.
void DestroyAnimationSetBindings(AnimationSetBindings* set, BlobAllocator& allocator)
{
    if (!set)
        return;
    if (ControllerBindingConstant* binding = set->m_Binding)
    {
        for (UInt32 l = 0; l < binding->m_LayerCount; ++l)
        {
            if (binding->m_LayerMasks)
                DestroyValueArrayMask(binding->m_LayerMasks[l], allocator);
            ClipBindingRemap* remaps = binding->m_LayerClips ? binding->m_LayerClips[l] : nullptr;
            // The count array is read without a test because the builder sets the layer count to 0
            // whenever that array is missing.
            for (UInt32 c = 0; remaps && c < binding->m_LayerClipCounts[l]; ++c)
            {
                // Only the five maps belong to the remap; the muscle clip and the object table are
                // the clip's and stay untouched.
                allocator.Deallocate(remaps[c].m_IntMap);
                allocator.Deallocate(remaps[c].m_FloatMap);
                allocator.Deallocate(remaps[c].m_ScaleMap);
                allocator.Deallocate(remaps[c].m_RotationMap);
                allocator.Deallocate(remaps[c].m_PositionMap);
            }
            allocator.Deallocate(remaps);
        }
        DestroyValueArrayConstant(binding->m_Values, allocator);
        allocator.Deallocate(binding->m_ParameterDrivingBinding);
        allocator.Deallocate(binding->m_LayerMasks);
        allocator.Deallocate(binding->m_LayerClips);
        allocator.Deallocate(binding->m_LayerClipCounts);
        allocator.Deallocate(binding);
    }
    allocator.Deallocate(set->m_ConstantValues);
    allocator.Deallocate(set->m_TransformBindings);
    allocator.Deallocate(set->m_ObjectBindings);
    allocator.Deallocate(set->m_FloatBindings);
    allocator.Deallocate(set);
}

// Returns null only if the record or its per-layer tables can't be allocated. A layer whose own
// array fails is kept with a clip count of 0.
ControllerClipMemories* CreateControllerClipMemories(const ControllerBindingConstant& binding, bool useBoundCount,
                                                     BlobAllocator& allocator)
{
    ControllerClipMemories* memories = NewRuntimeRecord<ControllerClipMemories>(allocator);
    if (!memories)
        return nullptr;
    const UInt32 layers = binding.m_LayerCount;
    memories->m_ClipCounts = NewRuntimeArray<UInt32>(allocator, layers);
    memories->m_Memories = NewRuntimeArray<ClipMemory**>(allocator, layers);
    if (layers && (!memories->m_ClipCounts || !memories->m_Memories))
    {
        // The layer count is still 0 here, so the destroy call frees the tables without walking
        // into them.
        DestroyControllerClipMemories(memories, allocator);
        return nullptr;
    }
    memories->m_LayerCount = layers;
    UInt32 largest = 0;
    for (UInt32 l = 0; l < layers; ++l)
    {
        const UInt32 count = binding.m_LayerClipCounts[l];
        memories->m_Memories[l] = NewRuntimeArray<ClipMemory*>(allocator, count);
        memories->m_ClipCounts[l] = memories->m_Memories[l] ? count : 0;
        for (UInt32 c = 0; c < memories->m_ClipCounts[l]; ++c)
        {
            const ClipBindingRemap& remap = binding.m_LayerClips[l][c];
            const Clip* clip = remap.m_Clip ? remap.m_Clip->m_Clip.Get() : nullptr;
            memories->m_Memories[l][c] = nullptr;
            if (!clip)
                continue;
            // The bound count leaves out trailing constant curves, so memories made with it must
            // not be used to sample the whole clip.
            const UInt32 curves = useBoundCount ? UInt32(remap.m_CurveCount) : ClipCurveCount(*clip);
            memories->m_Memories[l][c] = CreateClipMemory(*clip, SInt32(curves), allocator);
            // The output is shared, so clips with 12, 40 and 7 curves need one that holds 40.
            largest = curves > largest ? curves : largest;
        }
    }
    memories->m_Output = CreateClipOutput(largest, allocator);
    return memories;
}

// Walks by its own layer and clip counts and never reads the bindings the memories were made from.
void DestroyControllerClipMemories(ControllerClipMemories* memories, BlobAllocator& allocator)
{
    if (!memories)
        return;
    for (UInt32 l = 0; l < memories->m_LayerCount; ++l)
    {
        for (UInt32 c = 0; c < memories->m_ClipCounts[l]; ++c)
            DestroyClipMemory(memories->m_Memories[l][c], allocator);
        allocator.Deallocate(memories->m_Memories[l]);
    }
    DestroyClipOutput(memories->m_Output, allocator);
    allocator.Deallocate(memories->m_Memories);
    allocator.Deallocate(memories->m_ClipCounts);
    allocator.Deallocate(memories);
}

void InitBlendTreeDurations(const ControllerConstant& constant, const ControllerBindingConstant& binding,
                            StateMachineMemory* const* machineMemories)
{
    // The binding may report fewer layers than the controller, down to 0 when its tables could not
    // be allocated.
    const UInt32 layers = constant.m_LayerCount < binding.m_LayerCount ? constant.m_LayerCount : binding.m_LayerCount;
    for (UInt32 l = 0; l < layers; ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray[l];
        const StateMachineConstant* machine = GetLayerStateMachine(constant, l);
        StateMachineMemory* memory = machine ? machineMemories[layer.m_StateMachineIndex] : nullptr;
        if (!memory)
            continue;
        const UInt32 set = layer.m_StateMachineMotionSetIndex;
        for (UInt32 s = 0; s < machine->m_StateConstantCount && s < memory->m_StateMemoryCount; ++s)
        {
            const StateConstant& state = *machine->m_StateConstantArray[s];
            // A state may lack a tree for this motion set, either because the set is out of range
            // or because the tree index is negative. Its durations are then left as they are.
            if (set >= state.m_BlendTreeConstantIndexCount)
                continue;
            const SInt32 tree = state.m_BlendTreeConstantIndexArray[set];
            StateMemory& stateMemory = *memory->m_StateMemoryArray[s];
            if (tree < 0 || UInt32(tree) >= stateMemory.m_BlendTreeCount)
                continue;
            BlendTreeMemory& treeMemory = *stateMemory.m_BlendTreeMemoryArray[tree];
            const LeafInfoConstant& leaves = state.m_LeafInfoArray[set];
            for (UInt32 k = 0; k < leaves.m_Count && k < treeMemory.m_NodeCount; ++k)
            {
                // The offset counts leaves within the layer, in the numbering of its remaps: with
                // offset 4, leaf 2 reads remap 6.
                const UInt32 at = leaves.m_IndexOffset + k;
                const ClipMuscleConstant* clip =
                    at < binding.m_LayerClipCounts[l] ? binding.m_LayerClips[l][at].m_Clip : nullptr;
                // A clip running from 0.5 to 2.0 gives 1.5.
                treeMemory.m_NodeDurationArray[k] = clip ? clip->m_StopTime - clip->m_StartTime : 0.0f;
            }
        }
    }
}
