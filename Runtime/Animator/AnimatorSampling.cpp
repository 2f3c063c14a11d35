// Sampling one clip at one time onto a game object: through its Animator,
// evaluated exactly as the animator would evaluate it by a private
// controller that plays only that clip (everything in the animator's
// sampling context, released at the next sample; the animator's own binding
// set, memories and state are left as they were), or curve by curve with
// the curve binder when there is no animator or the clip is not one it
// plays. Main thread only.

#include "Runtime/Animator/AnimatorSampling.h"

#include <cmath>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/CurveID.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Core/BlendTree.h"
#include "Runtime/Animator/Core/Human.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/StateMachine.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/AnimationCurve.h"

namespace
{
// Reserve sizes in bytes for one sample's chunk: the first attempt, and the size after which
// SampleAnimation gives up. Each retry takes four times as much, so the sizes run 256 KiB, 1, 4,
// 16, 64 and 256 MiB, and the sixth attempt lands exactly on the limit.
constexpr UInt32 kFirstSampleChunk = 262144;
constexpr UInt32 kLargestSampleChunk = 256u << 20;

// A controller of one layer whose one state loops the clip.
ControllerConstant* BuildSingleClipController(AnimationClip& clip, BlobAllocator& allocator)
{
    // One id, hashed from the clip's name, serves the blend tree and both id arguments of the
    // state.
    const UInt32 id = CRC32OfString(clip.GetName());
    BlendTreeConstant* tree = CreateSingleClipBlendTree(id, allocator);
    StateConstant* state = tree ? CreateStateConstant({}, {tree}, id, id, 0, 1.0f, 0.0f, true, true, false, allocator)
                                : nullptr;
    // A null tree makes the state null and a null state the machine, so the single test below
    // catches a failure anywhere in the chain.
    StateMachineConstant* machine = state ? CreateStateMachineConstant({state}, {}, 0, 1, allocator) : nullptr;
    LayerConstant* layer = NewBlobRecord<LayerConstant>(allocator);
    ControllerConstant* controller = NewBlobRecord<ControllerConstant>(allocator);
    OffsetPtr<LayerConstant>* layers = NewBlobArray<OffsetPtr<LayerConstant>>(allocator, 1);
    OffsetPtr<StateMachineConstant>* machines = NewBlobArray<OffsetPtr<StateMachineConstant>>(allocator, 1);
    // The controller has no parameters, but it still gets a value array and defaults, both of
    // length zero.
    ValueArrayConstant* values = CreateValueArrayConstant(nullptr, 0, allocator);
    ValueArray* defaults = values ? CreateValueArray(*values, allocator) : nullptr;
    // Nothing is linked until every allocation has succeeded. What was made before a failure is
    // not freed here; it goes when the caller resets the sampling context.
    if (!machine || !layer || !controller || !layers || !machines || !defaults)
        return nullptr;
    layer->m_StateMachineIndex = 0;
    layer->m_StateMachineMotionSetIndex = 0;
    layer->m_DefaultWeight = 1.0f;
    layer->m_BodyMask = FullHumanPoseMask();
    layers[0].Set(layer);
    machines[0].Set(machine);
    controller->m_LayerCount = 1;
    controller->m_LayerArray.Set(layers);
    controller->m_StateMachineCount = 1;
    controller->m_StateMachineArray.Set(machines);
    controller->m_Values.Set(values);
    controller->m_DefaultValues.Set(defaults);
    return controller;
}

// Brings a time into the clip's range by the legacy wrap modes. The range is half open: a time
// inside it is returned unchanged, while a time equal to stop goes through the mode.
float WrapClipTime(float time, int wrapMode, float start, float stop)
{
    if (start <= time && time < stop)
        return time;
    switch (wrapMode)
    {
    case AnimationState::kWrapOnce:
    case AnimationState::kWrapClampForever:
        // Holds the nearer end: with a range of 1 to 3, time 5 gives 3 and time 0 gives 1.
        return time >= stop ? stop : start;
    case AnimationState::kWrapLoop:
        // An empty range has no period to repeat over, so it yields start without calling Repeat.
        return stop <= start ? start : Repeat(time, start, stop);
    case AnimationState::kWrapPingPong:
    {
        const double length = double(stop) - start;
        if (length <= 0.0)
            return start;
        // u is the place within one there-and-back period of twice the length. With a range of 1
        // to 3 and time 4, u is 3 and the result 1 + 2 - |3 - 2| = 2, one unit back from the end.
        // The floor keeps u non-negative for times before start as well: time 0 also gives u = 3
        // and the result 2.
        const double u = (time - start) - 2.0 * length * std::floor((time - start) / (2.0 * length));
        return float(start + length - std::fabs(u - length));
    }
    default:
        return time;
    }
}

// Used after a value was written straight through a bound pointer, which tells the target nothing.
// The awake call is what lets it react to the new value.
void NotifyTransform(Object* target, const BoundCurve&)
{
    if (target)
        target->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
}
} // namespace

// The set is cleared first, while the memory its pointers refer to still exists; only then is the
// allocator emptied. A successful sample does not call this at its end, so its bindings stay until
// the next one begins.
void Animator::ResetSamplingContext()
{
    ClearBindingSet(m_SamplingBindings, m_SamplingAllocator);
    m_SamplingAllocator.ReleaseAll();
}

// False tells the free SampleAnimation to fall back to the curves. Each false return comes before
// the first value is written to the object, so the fallback does not mix with a half-applied
// sample.
bool Animator::SampleAnimation(AnimationClip& clip, float time)
{
    if (!clip.IsAnimatorMotion())
        return false;
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActive())
        return false;
    AnimatorBindingSet& set = m_SamplingBindings;
    const Avatar* avatar = GetAvatar();
    const ClipMuscleConstant* muscle = clip.GetMuscleClip();
    const AnimationSetBindings* bindings = nullptr;
    // Everything of one sample in one chunk (records reach their arrays by
    // 32-bit offsets): a sample that outgrows the chunk is made again in a
    // larger one.
    for (UInt32 reserve = kFirstSampleChunk;; reserve *= 4)
    {
        // Every attempt starts from an empty context, because records from a smaller attempt could
        // not share one chunk with the new ones.
        ResetSamplingContext();
        m_SamplingAllocator.Reserve(reserve);
        BindAvatar(avatar ? avatar->GetAsset() : nullptr, m_SamplingAllocator, set);
        if (!muscle || !set.state)
            return false; // the neutral human pose is the avatar's
        ControllerConstant* controller = BuildSingleClipController(clip, m_SamplingAllocator);
        bindings = controller ? BuildAnimationSetBindings(controller, {PPtr<AnimationClip>(&clip)}, m_SamplingAllocator)
                              : nullptr;
        if (!bindings || !BindController(*controller, *bindings, m_SamplingAllocator, set))
        {
            ResetSamplingContext();
            return false;
        }
        // More than one chunk means the reserve was too small. The test has to follow
        // BindController, which allocates from the same allocator.
        if (m_SamplingAllocator.GetChunkCount() <= 1)
            break;
        if (reserve >= kLargestSampleChunk)
        {
            ResetSamplingContext();
            return false;
        }
    }
    const ControllerBindingConstant& binding = *bindings->m_Binding;
    // The private controller has one layer with one clip, so the entries at [0][0] are the sampled
    // clip's. If the clip got no binding or no memory there is nothing to evaluate.
    if (binding.m_LayerCount < 1 || binding.m_LayerClipCounts[0] < 1 || !set.clipMemories->m_Memories[0][0])
        return false;
    const ClipBindingRemap& remap = binding.m_LayerClips[0][0];
    ClipMemory& memory = *set.clipMemories->m_Memories[0][0];
    EvaluateClip(*muscle->m_Clip, time, memory, *set.clipMemories->m_Output);
    ValueArrayMask& mask = *set.controllerWorkspace->m_LeafMask;
    // The mask lies in workspace memory, so it is set to false throughout before ValuesFromClip
    // receives it.
    SetValueMask(mask, false);
    ValuesFromClip(*set.genericBindings->defaults.values, *set.clipMemories->m_Output,
                   remap.GetValueMaps(binding.m_ObjectTableStride), *set.outputValues, mask);
    Transform& own = OwnTransform();
    // Only the transform writes depend on the hierarchy; float and object-reference values are
    // applied either way. The change message follows the write so that receivers see the new pose.
    if (m_HasTransformHierarchy)
    {
        WriteTransformValues(*set.genericBindings, *set.outputValues, nullptr);
        SendBindingsTransformChanged(own, set.genericBindings, set.avatarBindings, false);
    }
    ApplyFloatValues(*set.genericBindings, *set.outputValues);
    ApplyPPtrValues(*set.genericBindings, *set.outputValues);
    return true;
}

void SampleAnimation(Kavio::GameObject& gameObject, AnimationClip& clip, float time, int wrapMode)
{
    const std::pair<float, float> range = clip.GetRange();
    const float wrapped = WrapClipTime(time, wrapMode, range.first, range.second);
    // An animator that declines the clip is no error: control goes on to the curve path below.
    if (Animator* animator = gameObject.QueryComponent<Animator>())
        if (animator->SampleAnimation(clip, time))
            return;
    Transform* root = gameObject.QueryTransform();
    AnimationBinder* binder = GetAnimationBinder();
    if (!root || !binder)
        return;
    BoundCurve bound;
    for (auto& curve : clip.GetRotationCurves())
        if (curve.curve.GetKeyCount() >= 2 && binder->BindCurve(CurveID(curve.path, 4, "m_LocalRotation", nullptr), bound, *root))
        {
            Quaternionf q = curve.curve.Evaluate(wrapped);
            // Evaluated components need not form a unit quaternion: (0, 0, 0.5, 0.5) has length
            // 0.707 and becomes (0, 0, 0.707, 0.707). A length of 0.00001 or less gives the
            // identity, which avoids dividing by almost zero.
            const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            q = length > 0.00001f ? Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length)
                                  : Quaternionf::identity();
            *static_cast<Quaternionf*>(bound.targetPtr) = q;
            NotifyTransform(bound.targetObject, bound);
        }
    for (Vector3Curve& curve : clip.GetPositionCurves())
        if (curve.curve.GetKeyCount() >= 2 && binder->BindCurve(CurveID(curve.path, 4, "m_LocalPosition", nullptr), bound, *root))
        {
            *static_cast<Vector3f*>(bound.targetPtr) = curve.curve.Evaluate(wrapped);
            NotifyTransform(bound.targetObject, bound);
        }
    for (Vector3Curve& curve : clip.GetScaleCurves())
        if (curve.curve.GetKeyCount() >= 2 && binder->BindCurve(CurveID(curve.path, 4, "m_LocalScale", nullptr), bound, *root))
        {
            *static_cast<Vector3f*>(bound.targetPtr) = curve.curve.Evaluate(wrapped);
            NotifyTransform(bound.targetObject, bound);
        }
    // A float curve can address any class, so it is bound by class, attribute and script object,
    // and its value goes through the binder's setter, not through a cast pointer as above.
    for (FloatCurve& curve : clip.GetFloatCurves())
        if (curve.curve.GetKeyCount() >= 2 &&
            binder->BindCurve(CurveID(curve.path, curve.classID, curve.attribute,
                                      PPtr<Object>(curve.script.GetInstanceID()).Resolve()),
                              bound, *root))
        {
            SetBoundCurveFloatValue(bound, curve.curve.EvaluateClamped(wrapped));
            BoundCurveDidModify(bound);
        }
}
