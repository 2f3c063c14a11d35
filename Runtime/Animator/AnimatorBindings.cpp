/*
 * Matches the curves of an animation set to a live Transform hierarchy, then moves evaluated
 * values from a ValueArray to transforms, skeleton poses and component properties. Binding walks
 * the hierarchy into a flat record list, finds a record or skeleton node for each curve, and
 * stores default values beside the result. A transform curve's place in the ValueArray is its
 * running count among curves of its own kind, so the binders, readers and writers here all count
 * through the set in the same order. The binding objects register for destruction events on their
 * targets, and must go through the matching destroy function so that those registrations end with
 * them. Most transform writes send no change message themselves; SendBindingsTransformChanged does
 * that afterwards from the stored masks.
 */
#include "Runtime/Animator/AnimatorBindings.h"

// Notes on the binding:
// - Transform bindings are matched to the first traversal record with the
//   same path hash, so of two children of one name the first one in depth
//   first order wins.
// - Constant transform bindings (every clip holds them at one value) come
//   last in the set. The ones equal to the hierarchy's current values (or to
//   the avatar's default pose) within 0.00001 are never written: the needed
//   count n stops after the last one that differs.
// - Rotations are normalised with an exact reciprocal square root, so that
//   written poses are the same on every processor.

#include <algorithm>
#include <cmath>

#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"

namespace
{
// Compared per component as an absolute difference, for positions, quaternions and scales alike. A
// rotation stored as the negated quaternion of the current one therefore counts as different.
constexpr float kConstantTolerance = 0.00001f;

// Scales the quaternion to unit length: (0, 0, 0, 2) has d = 4 and r = 0.5, and becomes (0, 0, 0,
// 1).
Quaternionf NormalizedRotation(const float4& q)
{
    const float d = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // The negated test also catches NaN, for which d > 0 is false, so a zero or NaN input gives
    // identity instead of spreading into the transform.
    if (!(d > 0.0f))
        return Quaternionf::identity();
    const float r = 1.0f / std::sqrt(d);
    return Quaternionf(q.x * r, q.y * r, q.z * r, q.w * r);
}

Vector3f XYZ(const float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Returns the first node whose own name hash matches, or -1 when there is no avatar, no table or
// no match. Names carry no path, so equal names in different branches resolve to the lowest index.
int NameNodeIndex(const AvatarConstant* avatar, UInt32 hash)
{
    if (!avatar)
        return -1;
    const UInt32* ids = avatar->m_SkeletonNameIDArray.Get();
    for (UInt32 i = 0; ids && i < avatar->m_SkeletonNameIDCount; ++i)
        if (ids[i] == hash)
            return int(i);
    return -1;
}

// Looks a node up by the hash of its full path; a missing avatar or skeleton gives -1, the same as
// no match.
int SkeletonNodeIndex(const AvatarConstant* avatar, UInt32 pathHash)
{
    const Skeleton* skeleton = avatar ? avatar->m_AvatarSkeleton.Get() : nullptr;
    return skeleton ? FindNodeById(*skeleton, pathHash) : -1;
}

// Walks depth first, a parent before its children and siblings in child order; FindRecord relies
// on this order to pick among equal hashes. The state argument is the unfinished CRC of the path
// so far, and pathHash is the finished value for this transform.
void Collect(Transform& transform, UInt32 state, UInt32 pathHash, const AvatarConstant* avatar,
             TransformTraversalMode mode, std::vector<TransformBindingRecord>& records)
{
    TransformBindingRecord record;
    record.pathHash = pathHash;
    record.transform = &transform;
    if (mode == kTraverseBySkeletonId)
        record.nodeIndex = SkeletonNodeIndex(avatar, pathHash);
    else
    {
        // Optimized: a node is named by its own name hash.
        const char* name = transform.GetGameObjectPtr() ? transform.GetGameObject().GetName() : "";
        record.nodeIndex = NameNodeIndex(avatar, CRC32OfString(name));
    }
    records.push_back(record);
    for (int i = 0; i < transform.GetChildCount(); ++i)
    {
        // A null child slot is skipped together with anything that would hang below it.
        Transform* child = transform.GetChildPtr(i);
        if (!child)
            continue;
        const char* name = child->GetGameObjectPtr() ? child->GetGameObject().GetName() : "";
        // The unfinished state goes down the recursion so that grandchildren can extend the path,
        // while the finished value is what gets stored and compared with binding paths.
        const UInt32 childState = AppendPathHash(state, name);
        Collect(*child, childState, CRC32Finish(childState), avatar, mode, records);
    }
}

// Destruction: every entry naming the object goes null.
void OnAvatarBindingsEvent(void* userData, Object* sender, int eventCode)
{
    if (eventCode != kWillDestroyEvent)
        return;
    // The user data is the record that was passed to Hook, so it has to stay at the same address
    // while any event is registered.
    AvatarBindings& bindings = *static_cast<AvatarBindings*>(userData);
    // Entries are nulled and not erased, because the position in this list is the skeleton node
    // index.
    for (Transform*& t : bindings.transforms)
        if (static_cast<Object*>(t) == sender)
            t = nullptr;
    for (ExposedTransform& e : bindings.exposed)
        if (static_cast<Object*>(e.transform) == sender)
            e.transform = nullptr;
}

void OnGenericBindingsEvent(void* userData, Object* sender, int eventCode)
{
    if (eventCode != kWillDestroyEvent)
        return;
    AnimatorGenericBindings& bindings = *static_cast<AnimatorGenericBindings*>(userData);
    // The slot and its kind stay in place: the writers count slots to find value indices, and
    // erasing one would shift every later curve of that kind.
    for (AnimatorTransformBinding& t : bindings.transforms)
        if (static_cast<Object*>(t.transform) == sender)
            t.transform = nullptr;
    // A curve whose target goes away returns to the default state, the same state a curve has when
    // its path was not found, so the apply functions pass over it.
    for (std::vector<GenericBoundCurve>* list : {&bindings.floats, &bindings.objects})
        for (GenericBoundCurve& bound : *list)
            if (bound.targetObject == sender)
                bound = GenericBoundCurve();
}

// One object is often named by several entries, such as the position, rotation and scale curves of
// one transform. A single registration is enough, since the handler scans all entries of the
// record.
void Hook(Object* object, ObjectEventCallback callback, void* record)
{
    if (object && !object->HasEvent(callback, record))
        object->AddEvent(callback, record);
}

// Called once per entry, so an object bound by several curves comes through here more than once;
// entries already nulled by a destruction event are passed over.
void Unhook(Object* object, ObjectEventCallback callback, void* record)
{
    if (object)
        object->RemoveEvent(callback, record);
}

// The first record with the path hash, or -1.
int FindRecord(const std::vector<TransformBindingRecord>& records, UInt32 pathHash)
{
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].pathHash == pathHash)
            return int(i);
    return -1;
}

// The number of floats one constant binding takes in the packed constant values. A position, a
// rotation and a scale in a row start at offsets 0, 3 and 7.
int CurveCount(SInt32 kind)
{
    return kind == kBindTransformRotation ? 4 : 3;
}

// The layer byte: whether its skeleton mask lets the root-motion node through.
void FillLayerRootMotion(AnimatorDefaultValues& defaults, const AvatarConstant& avatar,
                         const ControllerConstant& controller)
{
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    // A negative root-motion bone index falls back to node 0, the skeleton's first node.
    const int node = avatar.m_RootMotionBoneIndex < 0 ? 0 : avatar.m_RootMotionBoneIndex;
    const bool hasNode = skeleton && UInt32(node) < skeleton->m_Count;
    const UInt32 rootId = hasNode ? skeleton->m_ID[node] : 0;
    // Every layer starts at 0 and stays there when it has no mask, when its mask does not list the
    // node, or when the skeleton has no such node.
    defaults.layerAffectsRootMotion.assign(controller.m_LayerCount, 0);
    for (UInt32 l = 0; l < controller.m_LayerCount; ++l)
    {
        const LayerConstant* layer = controller.m_LayerArray[l].Get();
        const SkeletonMask* mask = layer ? layer->m_SkeletonMask.Get() : nullptr;
        if (!hasNode || !mask)
            continue;
        // The first mask entry with the node's hash decides, and a weight of exactly zero counts
        // as blocked.
        for (UInt32 e = 0; e < mask->m_Count; ++e)
            if (mask->m_Data[e].m_PathHash == rootId)
            {
                defaults.layerAffectsRootMotion[l] = mask->m_Data[e].m_Weight > 0.0f;
                break;
            }
    }
}

// The value index of transform binding t among its kind.
struct KindCounter
{
    SInt32 positions = 0, rotations = 0, scales = 0;
    // Must be called for each binding in set order, also for those the caller then skips, or later
    // indices drift. Kinds position, position, rotation, scale, position give 0, 1, 0, 0, 2. A
    // kind that is neither position nor rotation counts as scale.
    SInt32 Next(SInt32 kind)
    {
        return kind == kBindTransformPosition ? positions++ : kind == kBindTransformRotation ? rotations++ : scales++;
    }
};

// Runs last when defaults are filled, so for a parameter-driving curve the controller's default
// replaces whatever was read from a bound property.
void FillParameterDefaults(const ControllerConstant& controller, const ControllerBindingConstant& binding,
                           ValueArray& defaults)
{
    // Parameters driven by float curves start from the parameter's default.
    const ValueArrayConstant* parameters = controller.m_Values.Get();
    const ValueArray* parameterDefaults = controller.m_DefaultValues.Get();
    if (!parameters || !parameterDefaults || !binding.m_ParameterDrivingBinding)
        return;
    for (UInt32 p = 0; p < binding.m_ParameterCount && p < parameters->m_Count; ++p)
    {
        // An index into the float values; a negative one means that no curve drives this
        // parameter.
        const SInt32 floatBinding = binding.m_ParameterDrivingBinding[p];
        const ValueConstant& parameter = parameters->m_ValueArray[p];
        if (floatBinding < 0 || UInt32(floatBinding) >= defaults.m_FloatCount)
            continue;
        // m_Index counts within the float defaults, not among all parameters. With p = 2, m_Index
        // = 1 and floatBinding = 5, float 1 of the controller's defaults is copied to float 5 of
        // the set's.
        if (parameter.m_Type == kFloatType && parameter.m_Index < parameterDefaults->m_FloatCount)
            defaults.m_FloatValues[floatBinding] = parameterDefaults->m_FloatValues[parameter.m_Index];
    }
}

// Creates the record with its value array and empty node table, but binds nothing yet. It keeps
// plain pointers to the avatar, the controller and the set's binding constant, so these must
// outlive it.
AnimatorGenericBindings* NewGenericBindings(const AnimationSetBindings& set, const AvatarConstant& avatar,
                                            const ControllerConstant& controller, BlobAllocator& allocator)
{
    AnimatorGenericBindings* bindings = new AnimatorGenericBindings();
    AnimatorDefaultValues& defaults = bindings->defaults;
    // Without a binding constant there is no value array, and both callers then leave out the
    // whole step that fills the defaults.
    defaults.valueConstant = set.m_Binding ? set.m_Binding->m_Values : nullptr;
    defaults.values = defaults.valueConstant ? CreateValueArray(*defaults.valueConstant, allocator) : nullptr;
    defaults.avatar = &avatar;
    defaults.controller = &controller;
    defaults.binding = set.m_Binding;
    // One entry per skeleton node, so a node index found in this skeleton can be used here
    // directly.
    if (const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get())
        defaults.nodeTable.assign(skeleton->m_Count, SkeletonNodeValues());
    FillLayerRootMotion(defaults, avatar, controller);
    return bindings;
}

// Both lists get one entry per binding of the set, bound or not, so entry i goes with float or int
// value i.
void BindFloatsAndObjects(AnimatorGenericBindings& bindings, const AnimationSetBindings& set,
                          const std::vector<TransformBindingRecord>& records, bool optimized,
                          const AvatarConstant& avatar)
{
    AnimationBindingRegistry* registry = GetAnimationBindingRegistry();
    // Finds the target for a binding path. In the plain mode the hash is compared with the
    // hierarchy's own paths. In the optimized mode the path is resolved in the avatar's skeleton,
    // and the first record whose name matched that node is taken, so the transform may sit
    // elsewhere in the hierarchy than the path says.
    auto recordOf = [&](UInt32 path) -> Transform*
    {
        if (!optimized)
        {
            const int r = FindRecord(records, path);
            return r < 0 ? nullptr : records[size_t(r)].transform;
        }
        const int node = SkeletonNodeIndex(&avatar, path);
        if (node < 0)
            return nullptr;
        for (const TransformBindingRecord& record : records)
            if (record.nodeIndex == node)
                return record.transform;
        return nullptr;
    };
    bindings.floats.assign(set.m_FloatBindingCount, GenericBoundCurve());
    bindings.objects.assign(set.m_ObjectBindingCount, GenericBoundCurve());
    // A zero return means not bound, and the entry is put back to the default state whatever the
    // call wrote into it. With no registry the entries all stay in that state.
    for (UInt32 i = 0; registry && i < set.m_FloatBindingCount; ++i)
        if (Transform* target = recordOf(set.m_FloatBindings[i].path))
            if (registry->BindFloatValue(set.m_FloatBindings[i], *target, bindings.floats[i]) == 0)
                bindings.floats[i] = GenericBoundCurve();
    for (UInt32 i = 0; registry && i < set.m_ObjectBindingCount; ++i)
        if (Transform* target = recordOf(set.m_ObjectBindings[i].path))
            if (registry->BindPPtrValue(set.m_ObjectBindings[i], *target, bindings.objects[i]) == 0)
                bindings.objects[i] = GenericBoundCurve();
}

// Takes the present value of each bound property as its default. Object references are kept in the
// int values, and unbound entries leave the array as it was created.
void ReadPropertyDefaults(AnimatorGenericBindings& bindings, ValueArray& defaults)
{
    for (size_t i = 0; i < bindings.floats.size() && i < defaults.m_FloatCount; ++i)
        if (bindings.floats[i].bindType != kGenericUnbound)
            defaults.m_FloatValues[i] = GetGenericBoundFloat(bindings.floats[i]);
    for (size_t i = 0; i < bindings.objects.size() && i < defaults.m_IntCount; ++i)
        if (bindings.objects[i].bindType != kGenericUnbound)
            defaults.m_IntValues[i] = GetGenericBoundPPtr(bindings.objects[i]);
}

// The constant transform bindings that are written (those before n) take
// their stored value: no clip samples them, and the hierarchy's own value
// is what they differ from.
void ReadConstantDefaults(const AnimationSetBindings& set, UInt32 n, ValueArray& defaults)
{
    KindCounter counter;
    UInt32 offset = 0;
    for (UInt32 i = 0; i < set.m_TransformBindingCount; ++i)
    {
        const TransformBinding& binding = set.m_TransformBindings[i];
        // Counted before the skip below, so constant curves go on from the animated ones: after
        // two animated positions the first constant position has index 2.
        const SInt32 index = counter.Next(binding.m_Kind);
        // Animated bindings have no floats in the constant values, so the offset stays at 0 until
        // the first constant one.
        if (i < set.m_AnimatedTransformCount)
            continue;
        const UInt32 count = UInt32(CurveCount(binding.m_Kind));
        // A binding whose floats would run past the end of the constant values is left at the
        // default it already has.
        if (i < n && offset + count <= set.m_ConstantValueCount)
        {
            const float* v = set.m_ConstantValues + offset;
            if (binding.m_Kind == kBindTransformPosition && UInt32(index) < defaults.m_PositionCount)
                defaults.m_PositionValues[index] = float4(v[0], v[1], v[2], 0.0f);
            else if (binding.m_Kind == kBindTransformRotation && UInt32(index) < defaults.m_QuaternionCount)
                defaults.m_QuaternionValues[index] = float4(v[0], v[1], v[2], v[3]);
            else if (binding.m_Kind == kBindTransformScale && UInt32(index) < defaults.m_ScaleCount)
                defaults.m_ScaleValues[index] = float4(v[0], v[1], v[2], 0.0f);
        }
        // Advances for unwritten bindings as well, because the packed values hold every constant
        // binding and the next one must start at its own floats.
        offset += count;
    }
}

// Runs after the lists are filled, since it registers only on targets that are already set.
void HookGeneric(AnimatorGenericBindings& bindings)
{
    for (AnimatorTransformBinding& t : bindings.transforms)
        Hook(t.transform, OnGenericBindingsEvent, &bindings);
    for (std::vector<GenericBoundCurve>* list : {&bindings.floats, &bindings.objects})
        for (GenericBoundCurve& bound : *list)
            if (bound.bindType != kGenericUnbound)
                Hook(bound.targetObject, OnGenericBindingsEvent, &bindings);
}
} // namespace

// The root itself gets path hash 0 and its name is not part of any path, so curves with path 0
// land on the root and the others are relative to it.
void CollectTransformBindings(Transform& root, const AvatarConstant* avatar, TransformTraversalMode mode,
                              std::vector<TransformBindingRecord>& records)
{
    // Emptied first, because the indices kept by callers count from the start of this one walk.
    records.clear();
    Collect(root, kCRC32InitialState, 0, avatar, mode, records);
}

// Builds a table from skeleton node to transform, holding only the nodes that the human skeleton
// needs; other slots stay null. The caller owns the result and releases it with
// DestroyAvatarBindings. An avatar without a skeleton gives an empty record, not null.
AvatarBindings* BindAvatarSkeletonTransforms(Transform& avatarRoot, const AvatarConstant& avatar)
{
    AvatarBindings* bindings = new AvatarBindings();
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    if (!skeleton)
        return bindings;
    std::vector<TransformBindingRecord> records;
    CollectTransformBindings(avatarRoot, &avatar, kTraverseBySkeletonId, records);
    bindings->transforms.assign(skeleton->m_Count, nullptr);
    std::vector<UInt8> wanted(skeleton->m_Count, 0);
    const SInt32* human = avatar.m_HumanSkeletonIndexArray.Get();
    // With human[0] = 3 and parents 3 to 1 to 0, nodes 3, 1 and 0 are marked. A later human bone
    // marks only itself, not its ancestors. With no human bones nothing is marked and no transform
    // is bound.
    if (human && avatar.m_HumanSkeletonIndexCount > 0)
    {
        // The first human bone and its chain up to the root, then every bone.
        for (SInt32 node = human[0]; node >= 0 && UInt32(node) < skeleton->m_Count;
             node = skeleton->m_Node[node].m_ParentId)
            wanted[size_t(node)] = 1;
        for (UInt32 i = 0; i < avatar.m_HumanSkeletonIndexCount; ++i)
            if (human[i] >= 0 && UInt32(human[i]) < skeleton->m_Count)
                wanted[size_t(human[i])] = 1;
    }
    for (const TransformBindingRecord& record : records)
    {
        // A slot already taken is kept, so the first record in traversal order wins here too.
        if (record.nodeIndex < 0 || !wanted[size_t(record.nodeIndex)] || bindings->transforms[size_t(record.nodeIndex)])
            continue;
        bindings->transforms[size_t(record.nodeIndex)] = record.transform;
        // Scale is left out because WriteAvatarSkeletonLocalPose writes only position and
        // rotation. The mask is set only once a transform is really bound.
        bindings->changeMask = kPositionChanged | kRotationChanged;
    }
    for (Transform* t : bindings->transforms)
        Hook(t, OnAvatarBindingsEvent, bindings);
    return bindings;
}

// Lists the direct children of the avatar root that have a node to follow, found by name or
// through their skinned mesh. The caller owns the result, as with BindAvatarSkeletonTransforms.
AvatarBindings* BindExposedTransforms(Transform& avatarRoot, const AvatarConstant& avatar)
{
    AvatarBindings* bindings = new AvatarBindings();
    std::vector<TransformBindingRecord> records;
    CollectTransformBindings(avatarRoot, &avatar, kTraverseByName, records);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    for (const TransformBindingRecord& record : records)
    {
        // The walk covers the whole hierarchy, so the root itself and anything deeper than its
        // children is dropped here.
        if (record.transform->GetParent() != &avatarRoot)
            continue;
        ExposedTransform entry;
        entry.transform = record.transform;
        // Both indices start at the node of the same name. The skin lookup below replaces only the
        // placement node, and only if the skeleton has the mesh's root bone.
        entry.nameNodeIndex = entry.placementNodeIndex = record.nodeIndex;
        // A skinned child is placed at its mesh's root bone.
        if (skeleton && record.transform->GetGameObjectPtr())
            if (SkinnedMeshRenderer* skin = record.transform->GetGameObject().QueryComponent<SkinnedMeshRenderer>())
                if (Mesh* mesh = skin->GetMesh())
                {
                    const int node = FindNodeById(*skeleton, mesh->GetRootBoneNameHash());
                    if (node >= 0)
                        entry.placementNodeIndex = node;
                }
        // Tested after the skin lookup, so a skinned child whose name is not in the avatar is
        // still kept, with nameNodeIndex -1, when its root bone is found.
        if (entry.placementNodeIndex == -1)
            continue;
        bindings->exposed.push_back(entry);
    }
    for (ExposedTransform& e : bindings->exposed)
        Hook(e.transform, OnAvatarBindingsEvent, bindings);
    return bindings;
}

// Returns how many leading bindings of the set must be kept. With 4 animated and 3 constant
// bindings of which only the second constant differs (i = 5), the result is 6: the equal one
// before it is kept too, because the list is cut at a single point.
UInt32 NeededTransformBindingCount(const AvatarConstant& avatar, const AnimationSetBindings& set,
                                   const std::vector<TransformBindingRecord>& records, const std::vector<int>& map,
                                   bool hierarchy)
{
    UInt32 n = set.m_AnimatedTransformCount;
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const SkeletonPose* pose = avatar.m_DefaultPose.Get();
    UInt32 offset = 0;
    for (UInt32 i = set.m_AnimatedTransformCount; i < set.m_TransformBindingCount; ++i)
    {
        const TransformBinding& binding = set.m_TransformBindings[i];
        const int count = CurveCount(binding.m_Kind);
        const float* stored = offset + UInt32(count) <= set.m_ConstantValueCount ? set.m_ConstantValues + offset : nullptr;
        // Moved on before any of the skips below, so that the next binding reads its own floats
        // even when this one has no target.
        offset += UInt32(count);
        float current[4] = {0, 0, 0, 0};
        if (hierarchy)
        {
            // A constant with no transform in the hierarchy has nothing to write to and cannot
            // raise the count.
            const int r = i < map.size() ? map[i] : -1;
            if (r < 0)
                continue;
            const Transform& t = *records[size_t(r)].transform;
            if (binding.m_Kind == kBindTransformPosition)
                current[0] = t.GetLocalPosition().x, current[1] = t.GetLocalPosition().y, current[2] = t.GetLocalPosition().z;
            else if (binding.m_Kind == kBindTransformRotation)
                current[0] = t.GetLocalRotation().x, current[1] = t.GetLocalRotation().y,
                current[2] = t.GetLocalRotation().z, current[3] = t.GetLocalRotation().w;
            else
                current[0] = t.GetLocalScale().x, current[1] = t.GetLocalScale().y, current[2] = t.GetLocalScale().z;
        }
        else
        {
            const int node = skeleton ? FindNodeById(*skeleton, binding.m_Path) : -1;
            if (node < 0 || !pose || UInt32(node) >= pose->m_Count)
                continue;
            const xform& x = pose->m_X[node];
            const float4& v = binding.m_Kind == kBindTransformPosition ? x.t
                              : binding.m_Kind == kBindTransformRotation ? x.q
                                                                         : x.s;
            // All four components are copied, but only the first three are compared for positions
            // and scales, so their w plays no part.
            for (int c = 0; c < 4; ++c)
                current[c] = v[c];
        }
        if (!stored)
            continue;
        // One component outside the tolerance is enough. The negated test makes a NaN count as
        // different, so such a binding is kept.
        for (int c = 0; c < count; ++c)
            if (!(std::fabs(stored[c] - current[c]) < kConstantTolerance))
            {
                n = i + 1;
                break;
            }
    }
    return n;
}

// Binds curves straight to transforms by path hash and takes the defaults from what the hierarchy
// holds at the time of the call. The result belongs to the caller, who releases it with
// DestroyAnimatorGenericBindings and the same allocator.
AnimatorGenericBindings* BindAnimatorGenericBindings(const AnimationSetBindings& set, Transform& avatarRoot,
                                                     const AvatarConstant& avatar, const ControllerConstant& controller,
                                                     BlobAllocator& allocator)
{
    std::vector<TransformBindingRecord> records;
    CollectTransformBindings(avatarRoot, &avatar, kTraverseBySkeletonId, records);
    std::vector<int> map(set.m_TransformBindingCount, -1);
    // Kept by binding index: the record each binding writes to, or -1. Each lookup scans the
    // records from the start, so the cost grows with bindings times transforms.
    for (UInt32 i = 0; i < set.m_TransformBindingCount; ++i)
        map[i] = FindRecord(records, set.m_TransformBindings[i].m_Path);
    const UInt32 n = NeededTransformBindingCount(avatar, set, records, map, true);

    AnimatorGenericBindings* bindings = NewGenericBindings(set, avatar, controller, allocator);
    // True when no constant binding has to be written.
    bindings->allNeededAnimated = n == set.m_AnimatedTransformCount;
    bindings->transforms.resize(n);
    KindCounter counter;
    for (UInt32 i = 0; i < n; ++i)
    {
        AnimatorTransformBinding& record = bindings->transforms[i];
        record.kind = set.m_TransformBindings[i].m_Kind;
        record.transform = map[i] < 0 ? nullptr : records[size_t(map[i])].transform;
        // Taken before the null test, since a binding without a transform still has its place in
        // the value array.
        const SInt32 index = counter.Next(record.kind);
        if (!record.transform)
            continue;
        bindings->changeMask |= kPositionChanged | kRotationChanged;
        if (record.kind == kBindTransformScale)
            bindings->changeMask |= kScaleChanged;
        // Remembers which values belong to the avatar root, so that WriteRootTransformValues can
        // reach them without searching the list.
        if (record.transform == &avatarRoot)
            (record.kind == kBindTransformPosition   ? bindings->rootPositionIndex
             : record.kind == kBindTransformRotation ? bindings->rootRotationIndex
                                                     : bindings->rootScaleIndex) = index;
        // Transforms outside the avatar's skeleton have node -1. They are still written through
        // the transform list but get no entry in the node table.
        const SInt32 node = records[size_t(map[i])].nodeIndex;
        if (node >= 0 && size_t(node) < bindings->defaults.nodeTable.size())
        {
            SkeletonNodeValues& entry = bindings->defaults.nodeTable[size_t(node)];
            (record.kind == kBindTransformPosition   ? entry.position
             : record.kind == kBindTransformRotation ? entry.rotation
                                                     : entry.scale) = index;
        }
    }
    BindFloatsAndObjects(*bindings, set, records, false, avatar);
    HookGeneric(*bindings);
    if (ValueArray* defaults = bindings->defaults.values)
    {
        // The order matters. This fills every kept slot from the hierarchy, including constant
        // ones, which the next call must then overwrite with their stored values; property values
        // and parameter defaults follow.
        ReadTransformDefaults(*bindings, *defaults);
        ReadConstantDefaults(set, n, *defaults);
        ReadPropertyDefaults(*bindings, *defaults);
        if (set.m_Binding)
            FillParameterDefaults(controller, *set.m_Binding, *defaults);
    }
    return bindings;
}

// Binds transform curves to skeleton nodes only: the transform list stays empty, so
// WriteTransformValues has nothing to write and the values take effect through
// ValuesToSkeletonLocalPose. Float and object curves still bind to components in the hierarchy.
AnimatorGenericBindings* BindAnimatorGenericBindingsOptimized(const AnimationSetBindings& set, Transform& avatarRoot,
                                                              const AvatarConstant& avatar,
                                                              const ControllerConstant& controller,
                                                              BlobAllocator& allocator)
{
    std::vector<TransformBindingRecord> records;
    CollectTransformBindings(avatarRoot, &avatar, kTraverseByName, records);
    // Constants are compared with the avatar's default pose here, so no map from bindings to
    // records is needed.
    const UInt32 n = NeededTransformBindingCount(avatar, set, records, {}, false);
    AnimatorGenericBindings* bindings = NewGenericBindings(set, avatar, controller, allocator);
    bindings->allNeededAnimated = n == set.m_AnimatedTransformCount;
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    KindCounter counter;
    for (UInt32 i = 0; i < set.m_TransformBindingCount; ++i)
    {
        const TransformBinding& binding = set.m_TransformBindings[i];
        const SInt32 index = counter.Next(binding.m_Kind);
        // Constants from n on get no table entry, so their nodes keep the rest pose value in
        // ValuesToSkeletonLocalPose.
        const int node = skeleton && i < n ? FindNodeById(*skeleton, binding.m_Path) : -1;
        if (node < 0)
            continue;
        // Two bindings of the same kind on one node share a field, and the later index stays.
        SkeletonNodeValues& entry = bindings->defaults.nodeTable[size_t(node)];
        (binding.m_Kind == kBindTransformPosition   ? entry.position
         : binding.m_Kind == kBindTransformRotation ? entry.rotation
                                                    : entry.scale) = index;
    }
    BindFloatsAndObjects(*bindings, set, records, true, avatar);
    HookGeneric(*bindings);
    if (ValueArray* defaults = bindings->defaults.values)
    {
        // The transform defaults are the avatar's default pose.
        const SkeletonPose* pose = avatar.m_DefaultPose.Get();
        for (size_t node = 0; pose && node < bindings->defaults.nodeTable.size() && node < pose->m_Count; ++node)
        {
            const SkeletonNodeValues& entry = bindings->defaults.nodeTable[node];
            const xform& x = pose->m_X[node];
            if (entry.position >= 0 && UInt32(entry.position) < defaults->m_PositionCount)
                defaults->m_PositionValues[entry.position] = float4(x.t.x, x.t.y, x.t.z, 0.0f);
            if (entry.rotation >= 0 && UInt32(entry.rotation) < defaults->m_QuaternionCount)
                defaults->m_QuaternionValues[entry.rotation] = x.q;
            if (entry.scale >= 0 && UInt32(entry.scale) < defaults->m_ScaleCount)
                defaults->m_ScaleValues[entry.scale] = float4(x.s.x, x.s.y, x.s.z, 0.0f);
        }
        // Comes after the pose copy, which has also filled the slots of the kept constants, so
        // that their stored values win.
        ReadConstantDefaults(set, n, *defaults);
        ReadPropertyDefaults(*bindings, *defaults);
        if (set.m_Binding)
            FillParameterDefaults(controller, *set.m_Binding, *defaults);
    }
    return bindings;
}

// Accepts null. The events are removed before the delete, because a transform destroyed later
// would otherwise call back with a pointer to freed memory.
void DestroyAvatarBindings(AvatarBindings* bindings)
{
    if (!bindings)
        return;
    for (Transform* t : bindings->transforms)
        Unhook(t, OnAvatarBindingsEvent, bindings);
    for (ExposedTransform& e : bindings->exposed)
        Unhook(e.transform, OnAvatarBindingsEvent, bindings);
    delete bindings;
}

void DestroyAnimatorGenericBindings(AnimatorGenericBindings* bindings, BlobAllocator& allocator)
{
    if (!bindings)
        return;
    for (AnimatorTransformBinding& t : bindings->transforms)
        Unhook(t.transform, OnGenericBindingsEvent, bindings);
    // Mirrors HookGeneric: entries in the unbound state were never registered or have already lost
    // their target.
    for (std::vector<GenericBoundCurve>* list : {&bindings->floats, &bindings->objects})
        for (GenericBoundCurve& bound : *list)
            if (bound.bindType != kGenericUnbound)
                Unhook(bound.targetObject, OnGenericBindingsEvent, bindings);
    // The value array came from the allocator and the record from new, so they are released
    // separately, the array first while the record still holds its pointer.
    DestroyValueArray(bindings->defaults.values, allocator);
    delete bindings;
}

// True if even one of the three root curves exists. Only BindAnimatorGenericBindings sets these
// indices.
bool HasRootTransformBindings(const AnimatorGenericBindings& bindings)
{
    return bindings.rootPositionIndex != -1 || bindings.rootRotationIndex != -1 || bindings.rootScaleIndex != -1;
}

// Writes the values into the bound transforms, leaving the one given as skip untouched; a null
// skip leaves out none. Components without a value in the array keep what they have.
void WriteTransformValues(const AnimatorGenericBindings& bindings, const ValueArray& values, const Transform* skip)
{
    UInt32 positions = 0, rotations = 0, scales = 0;
    for (const AnimatorTransformBinding& record : bindings.transforms)
    {
        // Counted before the skips, so a destroyed or skipped transform does not move the values
        // of those after it.
        const UInt32 index = record.kind == kBindTransformPosition   ? positions++
                             : record.kind == kBindTransformRotation ? rotations++
                                                                     : scales++;
        Transform* t = record.transform;
        if (!t || t == skip)
            continue;
        if (record.kind == kBindTransformRotation && index < values.m_QuaternionCount)
            t->SetLocalRotationSilently(NormalizedRotation(values.m_QuaternionValues[index]));
        else if (record.kind == kBindTransformPosition && index < values.m_PositionCount)
            t->SetLocalPositionSilently(XYZ(values.m_PositionValues[index]));
        else if (record.kind == kBindTransformScale && index < values.m_ScaleCount)
        {
            t->SetLocalScaleSilently(XYZ(values.m_ScaleValues[index]));
            // Follows the scale write so that the kind is worked out from the new scale; position
            // and rotation writes do not need it.
            t->UpdateTransformKind();
        }
    }
}

// Writes only the root's own curves, into the transform the caller passes, and unlike
// WriteTransformValues it sends the change message itself.
void WriteRootTransformValues(const AnimatorGenericBindings& bindings, const ValueArray& values, Transform& root)
{
    int mask = 0;
    if (bindings.rootPositionIndex >= 0 && UInt32(bindings.rootPositionIndex) < values.m_PositionCount)
    {
        root.SetLocalPositionSilently(XYZ(values.m_PositionValues[bindings.rootPositionIndex]));
        mask |= kPositionChanged;
    }
    if (bindings.rootRotationIndex >= 0 && UInt32(bindings.rootRotationIndex) < values.m_QuaternionCount)
    {
        root.SetLocalRotationSilently(NormalizedRotation(values.m_QuaternionValues[bindings.rootRotationIndex]));
        mask |= kRotationChanged;
    }
    if (bindings.rootScaleIndex >= 0 && UInt32(bindings.rootScaleIndex) < values.m_ScaleCount)
    {
        root.SetLocalScaleSilently(XYZ(values.m_ScaleValues[bindings.rootScaleIndex]));
        root.UpdateTransformKind();
        mask |= kScaleChanged;
    }
    // One message covers up to three writes and carries only the flags of what was written; with
    // nothing written, none is sent.
    if (mask)
        root.SendTransformChanged(mask);
}

void WriteAvatarSkeletonLocalPose(const AvatarBindings& bindings, const SkeletonPose& localPose)
{
    // Starts at 1, so node 0 is not written from the local pose even if a transform is bound to
    // it. Scale in the pose is ignored.
    for (size_t node = 1; node < bindings.transforms.size() && node < localPose.m_Count; ++node)
        if (Transform* t = bindings.transforms[node])
        {
            t->SetLocalPositionSilently(XYZ(localPose.m_X[node].t));
            t->SetLocalRotationSilently(NormalizedRotation(localPose.m_X[node].q));
        }
}

// Gives each exposed transform the position and rotation of its placement node. The pose has to be
// global, because the node's parent chain need not exist in the hierarchy; scale is not applied.
void PlaceExposedTransforms(const AvatarBindings& bindings, const SkeletonPose& globalPose)
{
    for (const ExposedTransform& e : bindings.exposed)
        if (e.transform && e.placementNodeIndex >= 0 && UInt32(e.placementNodeIndex) < globalPose.m_Count)
        {
            const xform& x = globalPose.m_X[e.placementNodeIndex];
            e.transform->SetPositionAndRotationUnnormalized(XYZ(x.t), NormalizedRotation(x.q));
        }
}

// Writes float values to their targets and reports field changes once per run of curves on the
// same object. Fields on A, A, B report A before B's first write and B at the end, while the order
// A, B, A reports three times.
void ApplyFloatValues(const AnimatorGenericBindings& bindings, const ValueArray& values)
{
    Object* lastField = nullptr;
    for (size_t i = 0; i < bindings.floats.size() && i < values.m_FloatCount; ++i)
    {
        const GenericBoundCurve& bound = bindings.floats[i];
        if (bound.bindType == kGenericUnbound)
            continue;
        // Only these two kinds are reported as modified. A curve of another kind in between is
        // written but does not end the run.
        const bool field = bound.bindType == kGenericBindFloat || bound.bindType == kGenericBindFloatToBool;
        if (field && lastField && lastField != bound.targetObject)
            GenericBoundDidModify(*lastField);
        SetGenericBoundFloat(bound, values.m_FloatValues[i]);
        if (field)
            lastField = bound.targetObject;
    }
    // Closes the last run, which has no following object to trigger its report.
    if (lastField)
        GenericBoundDidModify(*lastField);
}

// The int values are object references, in the form that ReadPropertyDefaults stored them.
void ApplyPPtrValues(const AnimatorGenericBindings& bindings, const ValueArray& values)
{
    for (size_t i = 0; i < bindings.objects.size() && i < values.m_IntCount; ++i)
        if (bindings.objects[i].bindType != kGenericUnbound)
            SetGenericBoundPPtr(bindings.objects[i], values.m_IntValues[i]);
}

// Sends the change messages for values written earlier, either to the transform itself or, with
// children set, to each of its direct children instead.
void SendBindingsTransformChanged(Transform& transform, const AnimatorGenericBindings* generic,
                                  const AvatarBindings* avatar, bool children)
{
    const int genericMask = generic ? generic->changeMask : 0;
    // Flags already in the generic mask are taken out so they are not sent twice. If both masks
    // hold position and rotation, the avatar's becomes 0 and just one message goes out.
    const int avatarMask = avatar ? avatar->changeMask & ~genericMask : 0;
    for (const int mask : {genericMask, avatarMask})
    {
        if (!mask)
            continue;
        if (!children)
        {
            transform.SendTransformChanged(mask);
            continue;
        }
        for (int i = 0; i < transform.GetChildCount(); ++i)
            if (Transform* child = transform.GetChildPtr(i))
                child->SendTransformChanged(mask);
    }
}

// The reverse of WriteTransformValues, with the same counting, so each transform's current value
// lands in the slot it would be written from. Slots whose transform is null keep their old value.
void ReadTransformDefaults(const AnimatorGenericBindings& bindings, ValueArray& defaults)
{
    UInt32 positions = 0, rotations = 0, scales = 0;
    for (const AnimatorTransformBinding& record : bindings.transforms)
    {
        const UInt32 index = record.kind == kBindTransformPosition   ? positions++
                             : record.kind == kBindTransformRotation ? rotations++
                                                                     : scales++;
        const Transform* t = record.transform;
        if (!t)
            continue;
        if (record.kind == kBindTransformPosition && index < defaults.m_PositionCount)
        {
            const Vector3f& p = t->GetLocalPosition();
            defaults.m_PositionValues[index] = float4(p.x, p.y, p.z, 0.0f);
        }
        else if (record.kind == kBindTransformRotation && index < defaults.m_QuaternionCount)
        {
            const Quaternionf& q = t->GetLocalRotation();
            defaults.m_QuaternionValues[index] = float4(q.x, q.y, q.z, q.w);
        }
        else if (record.kind == kBindTransformScale && index < defaults.m_ScaleCount)
        {
            const Vector3f& s = t->GetLocalScale();
            defaults.m_ScaleValues[index] = float4(s.x, s.y, s.z, 0.0f);
        }
    }
}

// Builds a local pose by laying the curve values over the avatar's rest pose, node by node. A node
// with only a rotation index of 3 takes q from rotation value 3 and keeps t and s from the rest
// pose.
void ValuesToSkeletonLocalPose(const AvatarConstant& avatar, const AnimatorDefaultValues& defaults,
                               const ValueArray& values, SkeletonPose& localPose)
{
    const SkeletonPose* rest = avatar.m_AvatarSkeletonPose.Get();
    for (UInt32 node = 0; node < localPose.m_Count; ++node)
    {
        // A node past the end of the rest pose, or with no rest pose at all, starts from a default
        // xform.
        xform x = rest && node < rest->m_Count ? rest->m_X[node] : xform();
        if (node < defaults.nodeTable.size())
        {
            const SkeletonNodeValues& entry = defaults.nodeTable[node];
            if (entry.position >= 0 && UInt32(entry.position) < values.m_PositionCount)
            {
                const float4& p = values.m_PositionValues[entry.position];
                x.t = float4(p.x, p.y, p.z, 0.0f);
            }
            // Copied without normalising; WriteAvatarSkeletonLocalPose and PlaceExposedTransforms
            // do that when they write to transforms.
            if (entry.rotation >= 0 && UInt32(entry.rotation) < values.m_QuaternionCount)
                x.q = values.m_QuaternionValues[entry.rotation];
            if (entry.scale >= 0 && UInt32(entry.scale) < values.m_ScaleCount)
            {
                const float4& s = values.m_ScaleValues[entry.scale];
                // The w of a scale is set to 1 here, while the value array holds 0 there, so the
                // stored w must not be copied along.
                x.s = float4(s.x, s.y, s.z, 1.0f);
            }
        }
        localPose.m_X[node] = x;
    }
}
