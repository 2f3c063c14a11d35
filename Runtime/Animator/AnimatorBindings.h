#pragma once

// What an Animator binds on its game-object hierarchy: its avatar's skeleton
// (AvatarBindings) and its controller's animation-set bindings
// (AnimatorGenericBindings), and the per-frame operations that write the
// evaluated values and skeleton poses back into transforms and properties.
//
// Two modes, chosen by the animator's m_HasTransformHierarchy:
// - with a hierarchy, transforms are found by path hash below the avatar root
//   and the evaluated values are written into them;
// - optimized, only the direct children of the avatar root that stand for
//   skeleton nodes remain (exposed transforms); they are placed from the
//   global skeleton pose.
//
// Records hold raw pointers to transforms and components. Every bound object
// is hooked with a destruction callback that clears every entry naming it,
// so later writes skip it. Binding never reports: an unmatched target stays
// unbound and is skipped.
//
// Binding, the callbacks, the property writes and the notifications run on
// the main thread. The transform writes (WriteTransformValues,
// WriteAvatarSkeletonLocalPose) run in the animator's write job: they touch
// only the animator's own transforms, without locks.

#include <vector>

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animator/Core/AvatarConstant.h"
#include "Runtime/Animator/Core/ControllerConstant.h"
#include "Runtime/Animator/Core/Skeleton.h"
#include "Runtime/Animator/Core/ValueArray.h"

class Transform;
class Object;

// One Transform of the traversed hierarchy, root first, depth first.
struct TransformBindingRecord
{
    UInt32 pathHash = 0;
    Transform* transform = nullptr;
    SInt32 nodeIndex = -1;
};

enum TransformTraversalMode
{
    kTraverseBySkeletonId = 0, // node index: the avatar skeleton node whose id is the path hash
    kTraverseByName = 1        // node index: the position of the path hash among the skeleton name ids
};

void CollectTransformBindings(Transform& root, const AvatarConstant* avatar, TransformTraversalMode mode,
                              std::vector<TransformBindingRecord>& records);

struct ExposedTransform
{
    Transform* transform = nullptr;
    SInt32 nameNodeIndex = -1;
    SInt32 placementNodeIndex = -1;
};

struct AvatarBindings
{
    std::vector<Transform*> transforms; // one per skeleton node, null where unbound (hierarchy only)
    SInt32 changeMask = 0;
    std::vector<ExposedTransform> exposed; // optimized only
};

struct SkeletonNodeValues
{
    SInt32 position = -1;
    SInt32 rotation = -1;
    SInt32 scale = -1;
};

struct AnimatorDefaultValues
{
    const ValueArrayConstant* valueConstant = nullptr; // the set's layout
    ValueArray* values = nullptr;
    std::vector<SkeletonNodeValues> nodeTable; // per avatar skeleton node; empty without a skeleton
    std::vector<UInt8> layerAffectsRootMotion; // per controller layer
    const AvatarConstant* avatar = nullptr;
    const ControllerConstant* controller = nullptr;
    const ControllerBindingConstant* binding = nullptr;
};

struct AnimatorTransformBinding
{
    SInt32 kind = 0; // 1 position, 2 rotation, 3 scale
    Transform* transform = nullptr;
};

struct AnimatorGenericBindings
{
    std::vector<AnimatorTransformBinding> transforms; // the needed count n of them
    std::vector<GenericBoundCurve> floats;
    std::vector<GenericBoundCurve> objects;
    SInt32 changeMask = 0;
    AnimatorDefaultValues defaults;
    bool allNeededAnimated = true;
    SInt32 rootPositionIndex = -1;
    SInt32 rootRotationIndex = -1;
    SInt32 rootScaleIndex = -1;
};

AvatarBindings* BindAvatarSkeletonTransforms(Transform& avatarRoot, const AvatarConstant& avatar);
AvatarBindings* BindExposedTransforms(Transform& avatarRoot, const AvatarConstant& avatar);
AnimatorGenericBindings* BindAnimatorGenericBindings(const AnimationSetBindings& set, Transform& avatarRoot,
                                                     const AvatarConstant& avatar, const ControllerConstant& controller,
                                                     BlobAllocator& allocator);
AnimatorGenericBindings* BindAnimatorGenericBindingsOptimized(const AnimationSetBindings& set, Transform& avatarRoot,
                                                              const AvatarConstant& avatar,
                                                              const ControllerConstant& controller,
                                                              BlobAllocator& allocator);
// Unhook the destruction callbacks, then free; both accept null.
void DestroyAvatarBindings(AvatarBindings* bindings);
void DestroyAnimatorGenericBindings(AnimatorGenericBindings* bindings, BlobAllocator& allocator);

// How many leading transform bindings must be written: constants that equal
// the current defaults within 0.00001 are cut off. `hierarchy` picks the
// defaults: the bound transforms' values, else the avatar's default pose.
UInt32 NeededTransformBindingCount(const AvatarConstant& avatar, const AnimationSetBindings& set,
                                   const std::vector<TransformBindingRecord>& records, const std::vector<int>& map,
                                   bool hierarchy);
bool HasRootTransformBindings(const AnimatorGenericBindings& bindings);

// Per-frame write-back.
void WriteTransformValues(const AnimatorGenericBindings& bindings, const ValueArray& values, const Transform* skip);
void WriteRootTransformValues(const AnimatorGenericBindings& bindings, const ValueArray& values, Transform& root);
void WriteAvatarSkeletonLocalPose(const AvatarBindings& bindings, const SkeletonPose& localPose);
void PlaceExposedTransforms(const AvatarBindings& bindings, const SkeletonPose& globalPose);
void ApplyFloatValues(const AnimatorGenericBindings& bindings, const ValueArray& values);
void ApplyPPtrValues(const AnimatorGenericBindings& bindings, const ValueArray& values);
void SendBindingsTransformChanged(Transform& transform, const AnimatorGenericBindings* generic,
                                  const AvatarBindings* avatar, bool children);
// The bound transforms' current local values into the default values.
void ReadTransformDefaults(const AnimatorGenericBindings& bindings, ValueArray& defaults);

// The local skeleton pose of an optimized animator from the output values
// through the node table (the avatar pose where a node is not animated).
void ValuesToSkeletonLocalPose(const AvatarConstant& avatar, const AnimatorDefaultValues& defaults,
                               const ValueArray& values, SkeletonPose& localPose);
