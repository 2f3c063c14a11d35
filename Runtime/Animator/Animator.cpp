/*
 * Evaluates a controller on an avatar and carries the result to an object's transforms, properties
 * and root motion. Rebind joins both assets into m_Bindings and settles whether the manager lists
 * the animator; the per-frame steps then share that one set, the state machine job working on the
 * output values that WriteOutput and FinishOutput later apply. Messages and events sent on the way
 * can clear the set, which is why the steps test IsInitialized again after calling out. Renderer
 * events maintain m_Visible, and turning visible triggers an evaluation at once.
 */
#include "Runtime/Animator/Animator.h"

// Notes on the life cycle:
// - Binding builds everything an evaluation needs (records, bindings,
//   pools); evaluation allocates nothing.
// - The modification messages of the avatar, the controller and the clips
//   only clear the binding set; the next evaluation or query binds again.
// - An animator without avatar binds with an empty avatar constant of its
//   own, freed again when the set is cleared.

#include <cmath>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animator/AnimatorManager.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Core/AvatarConstant.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/RootMotionData.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Serialize/TransferUtility.h"

void InstallAnimatorBindingInterface();
void RemoveAnimatorBindingInterface();

namespace
{
constexpr UInt32 kSamplingChunkSize = 262144;
// The first chunk of a binding; a binding that outgrows it is made again in
// one chunk of four times the size, up to the largest.
constexpr UInt32 kFirstBindingChunk = 16384;
// Reached exactly by the growth: 16384 is 2^14, and seven steps of four times give 2^28, so Bind
// makes at most eight attempts.
constexpr UInt32 kLargestBindingChunk = 256u << 20;
// Tested against the object's message mask in ApplyRootMotion. When set, the kAnimatorMove message
// takes the place of the built-in root motion.
constexpr uint32_t kOnAnimatorMoveMaskBit = 0x40;

// Callers pass w as 0 for positions and 1 for scales.
float4 ToFloat4(const Vector3f& v, float w)
{
    return float4(v.x, v.y, v.z, w);
}

float4 ToFloat4(const Quaternionf& q)
{
    return float4(q.x, q.y, q.z, q.w);
}

// Example: (0, 0, 0, 2) has d = 4 and r = 0.5, which gives (0, 0, 0, 1).
Quaternionf NormalizedQuaternion(const float4& q)
{
    const float d = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated comparison so that NaN is caught along with zero; both give the
    // identity instead of a division that would spread through the transform.
    if (!(d > 0.0f))
        return Quaternionf::identity();
    const float r = 1.0f / std::sqrt(d);
    return Quaternionf(q.x * r, q.y * r, q.z * r, q.w * r);
}

void RegisterClass_Animator()
{
    // Behaviour is named as the parent just below, so it has to be registered before this class.
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::Animator), int(ClassID::Behaviour), "Animator", int(sizeof(Animator)),
                          ProduceObjectOfClass<Animator>, false);
}

void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(data.GetInt());
}

// Serves the controller, motion and avatar messages alike. It does not bind again, so several
// changes in a row cost one new binding at the next use.
void HandleClearBindings(Object* receiver, int, MessageData&)
{
    static_cast<Animator*>(receiver)->ClearBindings();
}

void HandleDidAddComponent(Object* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnDidAddComponent(static_cast<Kavio::Component*>(data.GetObject()));
}

void InitializeClass_Animator()
{
    const int id = int(ClassID::Animator);
    RegisterMessageHandler(id, kTransformChanged, HandleTransformChanged, kMessageInt);
    RegisterMessageHandler(id, kDidModifyAnimatorController, HandleClearBindings, kMessageNoParameter);
    RegisterMessageHandler(id, kDidModifyMotion, HandleClearBindings, kMessageNoParameter);
    RegisterMessageHandler(id, kDidModifyAvatar, HandleClearBindings, kMessageNoParameter);
    RegisterMessageHandler(id, kDidAddComponent, HandleDidAddComponent, int(ClassID::Component));
    // Made during class start-up, ahead of the animators that will want to be listed in it.
    AnimatorManager::Create();
    InstallAnimatorBindingInterface();
    RegisterControllerConstantFieldRenames();
    RegisterAvatarConstantFieldRenames();
    HumanTrait::InitNameTables();
}

void CleanupClass_Animator()
{
    AnimatorManager::Destroy();
    RemoveAnimatorBindingInterface();
}
} // namespace

// Three allocators keep three lifetimes apart: the binding set, the stand-alone empty avatar and
// the sampling data. Each can be released whole without pulling memory from under the others.
Animator::Animator(MemoryLabel label, ObjectCreationMode creationMode)
    : Behaviour(label, creationMode),
      m_Allocator(kFirstBindingChunk),
      m_EmptyAvatarAllocator(4096),
      m_SamplingAllocator(kSamplingChunkSize),
      m_AvatarUser(this),
      m_ControllerUser(this)
{
}

// Leaves the manager's list and the renderers' event lists first, since both hold a pointer to
// this object. It calls ClearBindingSet and not ClearBindings, so no kAnimatorClearEvent goes out
// from a half-destroyed animator.
Animator::~Animator()
{
    UnregisterFromManager();
    ClearRenderers();
    ResetSamplingContext();
    ClearBindingSet(m_Bindings, m_Allocator);
    m_AvatarUser.Detach();
    m_ControllerUser.Detach();
}

// Touches the saved settings only; an existing binding set stays in use until something rebinds.
void Animator::Reset()
{
    Behaviour::Reset();
    m_Avatar = PPtr<Avatar>();
    m_Controller = PPtr<RuntimeAnimatorController>();
    m_CullingMode = kCullAlwaysAnimate;
    m_UpdateMode = kUpdateNormal;
    m_ApplyRootMotion = true;
    m_HasTransformHierarchy = true;
}

template <class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    // Data up to version 2 holds a bool where newer data holds the update mode. The order of the
    // calls below is the order of the fields in binary data, so it cannot be changed freely.
    transfer.SetVersion(3);
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    if (transfer.IsVersionSmallerOrEqual(2))
    {
        bool animatePhysics = m_UpdateMode == kUpdateAnimatePhysics;
        transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        // Old data can yield just these two modes: a saved true becomes kUpdateAnimatePhysics and
        // a saved false kUpdateNormal.
        m_UpdateMode = animatePhysics ? kUpdateAnimatePhysics : kUpdateNormal;
    }
    else
        transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", TransferMetaFlags(0x800000));
    // The bool before this takes a single byte; the padding must be read and written alike, or the
    // next field would be taken from the wrong offset.
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", TransferMetaFlags(0x800000));
}

KAVIO_INSTANTIATE_TRANSFER(Animator)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Animator)

Transform& Animator::OwnTransform() const
{
    // Needs an attached game object with a Transform. Neither is checked here, so callers reach
    // this only where both are known to exist.
    return *GetGameObject().QueryTransform();
}

// ---- Registration --------------------------------------------------------------

void Animator::RegisterWithManager()
{
    // With no manager there is no list to join, and the animator simply stays unlisted.
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->AddAnimator(*this);
}

void Animator::UnregisterFromManager()
{
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->RemoveAnimator(*this);
}

void Animator::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // Loading can change the update mode of an animator that is already listed. Example: the mode
    // is now kUpdateAnimatePhysics while m_NormalListIndex is 3. The animator leaves that list
    // here, and Rebind, finding it unlisted, registers it again under the new mode. An index of -1
    // means not in that list.
    const bool wantsFixed = m_UpdateMode == kUpdateAnimatePhysics;
    if ((wantsFixed && m_NormalListIndex != -1) || (!wantsFixed && m_FixedListIndex != -1))
        UnregisterFromManager();
    Rebind();
}

// The one place that brings binding, culling and list membership into line with the current
// settings. On an inactive object the first two return early, but the membership is still settled,
// so the animator drops off the list.
void Animator::Rebind()
{
    Bind();
    RefreshCulling();
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    // The controller is judged by its ID and not resolved. An animator with only an avatar can be
    // bound for queries but is never listed for updates.
    const bool shouldBeListed =
        m_Controller.GetInstanceID() != 0 && GetEnabled() && gameObject && gameObject->IsActive();
    if (shouldBeListed && !IsInManagerList())
        RegisterWithManager();
    else if (!shouldBeListed && IsInManagerList())
        UnregisterFromManager();
}

// Takes the animator off the list before its bindings go, and removes the renderer callbacks last,
// so an inactive animator gets no visibility events.
void Animator::Deactivate(DeactivateMode deactivateMode)
{
    Behaviour::Deactivate(deactivateMode);
    UnregisterFromManager();
    ClearBindings();
    ClearRenderers();
}

// ---- Properties ----------------------------------------------------------------

Avatar* Animator::GetAvatar() const
{
    return m_Avatar.Resolve();
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    return m_Controller.Resolve();
}

void Animator::SetAvatar(Avatar* avatar)
{
    // Comparing IDs avoids resolving the old avatar, and null counts as ID 0. Setting the same
    // avatar again keeps the current bindings and with them the state machine's progress.
    const int id = avatar ? avatar->GetInstanceID() : 0;
    if (id == m_Avatar.GetInstanceID())
        return;
    m_Avatar = PPtr<Avatar>(avatar);
    Rebind();
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    // As with the avatar, an unchanged ID returns early; otherwise the new binding starts with
    // fresh controller memory.
    const int id = controller ? controller->GetInstanceID() : 0;
    if (id == m_Controller.GetInstanceID())
        return;
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    Rebind();
}

void Animator::SetCullingMode(int mode)
{
    if (mode == m_CullingMode)
        return;
    m_CullingMode = mode;
    // Only the renderer callbacks and m_Visible depend on this mode, so the bindings are left
    // alone.
    RefreshCulling();
}

void Animator::SetUpdateMode(int mode)
{
    if (mode == m_UpdateMode)
        return;
    m_UpdateMode = mode;
    // The mode decides which list the animator belongs to, so a listed one is taken out and added
    // again. An unlisted one picks up the new mode when it is registered.
    if (IsInManagerList())
    {
        UnregisterFromManager();
        RegisterWithManager();
    }
}

bool Animator::IsOptimizable() const
{
    return GetAvatar() != nullptr;
}

bool Animator::IsHuman() const
{
    const Avatar* avatar = GetAvatar();
    return avatar && avatar->IsHuman();
}

bool Animator::HasRootMotion() const
{
    const Avatar* avatar = GetAvatar();
    return avatar && avatar->HasRootMotion();
}

// Without an avatar the scale is 1, which leaves whatever is multiplied by it unchanged.
float Animator::GetHumanScale() const
{
    const Avatar* avatar = GetAvatar();
    return avatar ? avatar->GetHumanScale() : 1.0f;
}

// ---- Binding -------------------------------------------------------------------

void Animator::Bind()
{
    // Returns before ClearBindings, so a call on an inactive object changes nothing.
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActive())
        return;
    // A set is kept only if it fits one chunk; otherwise everything is cleared and built again in
    // a larger one. Example: a set of 40000 bytes spills out of the first 16384, and the second
    // turn with 65536 holds it.
    for (UInt32 reserve = kFirstBindingChunk;; reserve *= 4)
    {
        ClearBindings();
        m_Allocator.Reserve(reserve);
        const AvatarConstant* avatarConstant = nullptr;
        if (Avatar* avatar = GetAvatar())
        {
            avatarConstant = avatar->GetAsset();
            // Has to be repeated on every turn, because ClearBindings detaches both users.
            avatar->AttachUser(m_AvatarUser);
        }
        // Comes before the controller, which needs the state and the avatar constant made here.
        BindAvatar(avatarConstant, m_Allocator, m_Bindings);
        if (RuntimeAnimatorController* controller = GetRuntimeAnimatorController())
        {
            controller->AttachUser(m_ControllerUser);
            const ControllerConstant* constant = controller->GetAsset();
            const AnimationSetBindings* set = controller->GetAnimationSetBindings();
            // A controller whose constant or bindings are absent is not a failure: the avatar half
            // stays bound. If BindController fails, though, the avatar half is cleared with it, so
            // no half-filled set is left in use.
            if (constant && set && !BindController(*constant, *set, m_Allocator, m_Bindings))
            {
                ClearBindings();
                return;
            }
        }
        if (m_Allocator.GetChunkCount() <= 1)
            return;
        // The largest chunk was still too small. Giving up unbound ends the loop, which would
        // otherwise go on multiplying the size.
        if (reserve >= kLargestBindingChunk)
        {
            ClearBindings();
            return;
        }
    }
}

void Animator::BindAvatar(const AvatarConstant* constant, BlobAllocator& allocator, AnimatorBindingSet& set)
{
    set.avatarConstant = constant;
    if (!constant)
    {
        set.ownsAvatarConstant = true;
        // The allocator is picked by comparing the set's address, and ClearBindingSet repeats the
        // same choice when freeing; the two must agree. Keeping the empty constant out of the main
        // allocator also keeps it out of Bind's chunk count.
        ChainedBlockAllocator& own = &set == &m_Bindings ? m_EmptyAvatarAllocator : m_SamplingAllocator;
        set.avatarConstant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), own);
    }
    if (!set.avatarConstant)
        return;
    // Allocated with new, outside the allocators, and deleted in ClearBindingSet. Elsewhere a
    // non-null state is the sign that the avatar half is bound.
    set.state = new AnimatorEvaluationState();
    if (const Skeleton* skeleton = set.avatarConstant->m_AvatarSkeleton.Get();
        skeleton && skeleton->m_Count > 0 && !m_HasTransformHierarchy)
    {
        // Poses are needed only when there is no transform hierarchy to write into; WriteOutput
        // then computes the skeleton in these two buffers.
        set.skeletonPoseLocal = CreateSkeletonPose(*skeleton, allocator);
        set.skeletonPoseOutput = CreateSkeletonPose(*skeleton, allocator);
    }
    Transform& root = GetAvatarRoot();
    // With a hierarchy the skeleton's transforms are bound; without one, just those that are
    // exposed as objects.
    set.avatarBindings = m_HasTransformHierarchy ? BindAvatarSkeletonTransforms(root, *set.avatarConstant)
                                                 : BindExposedTransforms(root, *set.avatarConstant);
    const Transform& own = OwnTransform();
    // Evaluation starts from where the object stands in the world. OnTransformChanged and
    // ApplyRootMotion keep this value current afterwards.
    set.state->m_AvatarX = xform(ToFloat4(own.GetPosition(), 0.0f), ToFloat4(own.GetRotation()),
                                 ToFloat4(own.GetWorldScaleLossy(), 1.0f));
}

// May return false with part of the set already filled in. It does not clean up after itself; Bind
// does that through ClearBindings.
bool Animator::BindController(const ControllerConstant& constant, const AnimationSetBindings& setBindings,
                              BlobAllocator& allocator, AnimatorBindingSet& set)
{
    // Without a state BindAvatar has not succeeded, and the avatar constant read below could be
    // null.
    if (!set.state || !setBindings.m_Binding)
        return false;
    set.controllerConstant = &constant;
    set.setBindings = &setBindings;
    Transform& root = GetAvatarRoot();
    set.genericBindings =
        m_HasTransformHierarchy
            ? BindAnimatorGenericBindings(setBindings, root, *set.avatarConstant, constant, allocator)
            : BindAnimatorGenericBindingsOptimized(setBindings, root, *set.avatarConstant, constant, allocator);
    const ControllerBindingConstant& binding = *setBindings.m_Binding;
    set.controllerMemory = CreateControllerMemory(constant, binding, allocator);
    set.clipMemories = CreateControllerClipMemories(binding, true, allocator);
    set.controllerWorkspace = CreateControllerWorkspace(constant, binding, allocator);
    set.outputValues = binding.m_Values ? CreateValueArray(*binding.m_Values, allocator) : nullptr;
    // One entry per layer, all reset, so no requested transition survives from an earlier binding.
    set.gotoStateInfos.assign(constant.m_LayerCount, GotoStateInfo());
    // This also catches a binding without values, for which outputValues was set to null just
    // above.
    if (!set.controllerMemory || !set.clipMemories || !set.controllerWorkspace || !set.outputValues ||
        !set.genericBindings->defaults.values)
        return false;
    // Writes into the state machine memory, so it has to follow the check that the memory was
    // made.
    InitBlendTreeDurations(constant, binding, set.controllerMemory->m_StateMachineMemory);
    return true;
}

void Animator::ClearBindings()
{
    // Sent while the set still stands, so a listener can still read from it.
    InvokeEvent(kAnimatorClearEvent);
    ClearBindingSet(m_Bindings, m_Allocator);
    // A match belongs to the memory it was set up in.
    m_MatchStartTime = -1.0f;
    m_MatchStateID = 0xFFFFFFFFu;
    m_MatchComplete = false;
    // From here on changes to the two assets no longer reach this animator; the next Bind attaches
    // it again.
    m_ControllerUser.Detach();
    m_AvatarUser.Detach();
    ResetSamplingContext();
}

// Takes the allocator as a parameter because a set need not be m_Bindings. It must be the one the
// set was built with.
void Animator::ClearBindingSet(AnimatorBindingSet& set, BlobAllocator& allocator)
{
    DestroyControllerClipMemories(set.clipMemories, allocator);
    DestroyControllerMemory(set.controllerMemory, allocator);
    DestroyAnimatorGenericBindings(set.genericBindings, allocator);
    DestroyAvatarBindings(set.avatarBindings);
    DestroyControllerWorkspace(set.controllerWorkspace, allocator);
    DestroyValueArray(set.outputValues, allocator);
    DestroySkeletonPose(set.skeletonPoseOutput, allocator);
    DestroySkeletonPose(set.skeletonPoseLocal, allocator);
    delete set.state;
    // An empty constant of the set's own lives in its own chunk.
    if (set.ownsAvatarConstant)
        (&set == &m_Bindings ? m_EmptyAvatarAllocator : m_SamplingAllocator).ReleaseAll();
    // Back to a default set, so that no pointer into released memory is left behind.
    set = AnimatorBindingSet();
    // The test keeps the clearing of some other set from releasing the memory that m_Bindings
    // lives in.
    if (&allocator == &m_Allocator)
        m_Allocator.ReleaseAll();
}

// Can still return false after trying, for instance on an inactive object or when the controller
// fails to bind, so callers have to look at the result.
bool Animator::EnsureBound()
{
    if (!IsInitialized())
        Bind();
    return IsInitialized();
}

const AvatarConstant* Animator::GetBoundAvatarConstant()
{
    // Asks for the state alone, which BindAvatar makes, so an animator without a controller can
    // answer as well. On an inactive object the result may be null.
    if (!m_Bindings.state)
        Bind();
    return m_Bindings.avatarConstant;
}

// Gives null until WriteOutput has filled the pose, and again after SetVisible withdraws it, so a
// reader does not get a pose from before the object was shown.
const SkeletonPose* Animator::GetSkeletonPoseOutput() const
{
    if (!m_Bindings.avatarConstant || !m_Bindings.state || !m_Bindings.state->m_SkeletonPoseOutputReady)
        return nullptr;
    return m_Bindings.skeletonPoseOutput;
}

// ---- Culling -------------------------------------------------------------------

void Animator::ClearRenderers()
{
    for (Renderer* renderer : m_Renderers)
        renderer->RemoveEvent(&Animator::OnRendererEvent, this);
    m_Renderers.clear();
}

// Walks the object and all its descendants, depth first, and registers for the events of what it
// finds.
void Animator::CollectRenderers(Transform& transform)
{
    if (Kavio::GameObject* gameObject = transform.GetGameObjectPtr())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Kavio::Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component && component->IsDerivedFrom(ClassID::Renderer))
            {
                Renderer* renderer = static_cast<Renderer*>(component);
                m_Renderers.push_back(renderer);
                renderer->AddEvent(&Animator::OnRendererEvent, this);
                // One renderer per object is taken, the first in component order; the search goes
                // on with the children.
                break;
            }
        }
    for (int i = 0; i < transform.GetChildCount(); ++i)
        if (Transform* child = transform.GetChildPtr(i))
            CollectRenderers(*child);
}

// An empty list counts as not visible.
bool Animator::IsAnyRendererVisible() const
{
    for (const Renderer* renderer : m_Renderers)
        if (renderer->IsVisibleInScene())
            return true;
    return false;
}

void Animator::RefreshCulling()
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActive())
        return;
    // Always starts from an empty list, since collecting again without it would register the same
    // renderers twice.
    ClearRenderers();
    if (m_CullingMode != kCullBasedOnRenderers)
    {
        // Other modes do not follow renderers, so no callbacks are installed and the animator
        // counts as visible throughout.
        m_Visible = true;
        return;
    }
    CollectRenderers(OwnTransform());
    if (m_Renderers.empty())
        m_Visible = false;
}

// A static callback, so the animator arrives as the user data given to AddEvent. One renderer
// turning visible is enough to show the animator, but one turning invisible hides it only if none
// of the others is visible.
void Animator::OnRendererEvent(void* userData, Object* sender, int eventCode)
{
    Animator& animator = *static_cast<Animator*>(userData);
    if (eventCode == kRendererBecameVisible)
        animator.SetVisible(true);
    else if (eventCode == kRendererBecameInvisible)
        animator.SetVisible(animator.IsAnyRendererVisible());
    else if (eventCode == kWillDestroyEvent)
    {
        // The dying renderer is taken off the list before visibility is asked again, so it is not
        // queried itself. The last entry fills the gap: with A destroyed, A, B, C becomes C, B.
        // The order carries no meaning here.
        std::vector<Renderer*>& list = animator.m_Renderers;
        for (size_t i = 0; i < list.size(); ++i)
            if (static_cast<Object*>(list[i]) == sender)
            {
                list[i] = list.back();
                list.pop_back();
                break;
            }
        animator.SetVisible(animator.IsAnyRendererVisible());
    }
}

void Animator::SetVisible(bool visible)
{
    // Only the step from hidden to visible leads to an evaluation; repeated events while visible
    // stop below.
    const bool becameVisible = visible && !m_Visible;
    m_Visible = visible;
    if (!becameVisible || !IsInManagerList())
        return;
    const float deltaTime = GetTimeInterface().GetDeltaTime();
    if (deltaTime == 0.0f || !EnsureBound())
        return;
    // Shown at once in the pose of the current time.
    AnimatorEvaluationState& state = *m_Bindings.state;
    // Read before it is overwritten, because UpdateAnimators still has to be told whether this
    // really was the first evaluation.
    const bool firstEval = state.m_FirstEval;
    state.m_FirstEval = true;
    // The pose was computed before the animator was hidden; it is withheld until WriteOutput has
    // made a new one.
    state.m_SkeletonPoseOutputReady = false;
    Animator* self = this;
    UpdateAnimators(&self, 1, deltaTime, firstEval, true, 0.0f);
}

void Animator::OnDidAddComponent(Kavio::Component* component)
{
    // Components other than renderers cannot change what CollectRenderers finds.
    if (component && component->IsDerivedFrom(ClassID::Renderer))
        RefreshCulling();
}

void Animator::OnTransformChanged(int flags)
{
    if (!IsInitialized())
        return;
    const Transform& own = OwnTransform();
    xform& x = m_Bindings.state->m_AvatarX;
    // As tested here, bit 1 stands for position, 2 for rotation and 8 for scale. Example: flags of
    // 3 refresh position and rotation and keep the stored scale.
    if (flags & 1)
        x.t = ToFloat4(own.GetPosition(), 0.0f);
    if (flags & 2)
        x.q = ToFloat4(own.GetRotation());
    if (flags & 8)
        x.s = ToFloat4(own.GetWorldScaleLossy(), 1.0f);
}

// ---- Avatar queries ------------------------------------------------------------

Transform* FindAvatarRoot(const Skeleton& skeleton, const UInt32* nameIds, UInt32 nameIdCount, Transform& start,
                          bool hasHierarchy);

// Reads the avatar asset and not the bound set, so it works while the set is still being built. No
// avatar, no skeleton or no match all fall back to the animator's own transform.
Transform& Animator::GetAvatarRoot()
{
    Transform& own = OwnTransform();
    const Avatar* avatar = GetAvatar();
    const AvatarConstant* constant = avatar ? avatar->GetAsset() : nullptr;
    const Skeleton* skeleton = constant ? constant->m_AvatarSkeleton.Get() : nullptr;
    if (!skeleton)
        return own;
    Transform* found = FindAvatarRoot(*skeleton, constant->m_SkeletonNameIDArray.Get(), constant->m_SkeletonNameIDCount,
                                      own, m_HasTransformHierarchy);
    return found ? *found : own;
}

// Goes through two index tables before it reaches a transform. Example: the human bone maps to
// human node 4, m_HumanSkeletonIndexArray[4] holds 9, and the result is the transform bound for
// skeleton node 9. Each step is range-checked, and a bone the avatar lacks gives null.
Transform* Animator::GetBoneTransform(int humanId)
{
    const Avatar* avatar = GetAvatar();
    if (!m_Bindings.state || !avatar || !avatar->IsHuman() || !m_Bindings.avatarConstant)
        return nullptr;
    const int humanNode = avatar->GetHumanBoneNodeIndex(humanId);
    const AvatarConstant& constant = *m_Bindings.avatarConstant;
    if (humanNode < 0 || UInt32(humanNode) >= constant.m_HumanSkeletonIndexCount)
        return nullptr;
    const SInt32 node = constant.m_HumanSkeletonIndexArray[humanNode];
    if (node < 0 || !m_Bindings.avatarBindings)
        return nullptr;
    if (m_HasTransformHierarchy)
        return size_t(node) < m_Bindings.avatarBindings->transforms.size()
                   ? m_Bindings.avatarBindings->transforms[size_t(node)]
                   : nullptr;
    // Without a hierarchy only exposed nodes have a transform, so a valid bone can still end in
    // null.
    for (const ExposedTransform& e : m_Bindings.avatarBindings->exposed)
        if (e.nameNodeIndex == node)
            return e.transform;
    return nullptr;
}

bool Animator::IsBoneTransform(const Transform& transform)
{
    if (!m_Bindings.state || !m_Bindings.avatarBindings)
        return false;
    if (m_HasTransformHierarchy)
    {
        for (const Transform* t : m_Bindings.avatarBindings->transforms)
            if (t == &transform)
                return true;
        return false;
    }
    // An exposed transform with a node index of -1 belongs to no skeleton node and so is not a
    // bone.
    for (const ExposedTransform& e : m_Bindings.avatarBindings->exposed)
        if (e.transform == &transform && e.nameNodeIndex != -1)
            return true;
    return false;
}

// ---- Per-frame steps -----------------------------------------------------------

void Animator::PrepareDeltaTime(float deltaTime)
{
    if (!m_Bindings.state)
        return;
    // Recording at a negative speed rewinds through what was recorded.
    if (m_RecorderMode == 2 && m_Speed < 0.0f)
        Playback(m_Recorder.GetCurrentTime() + m_Speed * deltaTime);
    if (!m_Bindings.state)
        return;
    m_Bindings.state->m_DeltaTime = m_Speed * deltaTime;
    if (IsReplaying())
    {
        // When replaying, the step is what playback left over, not the frame's time. It is used
        // once and then zeroed, so the next frame does not advance by it again.
        m_Bindings.state->m_DeltaTime = m_PlaybackRemainder;
        m_PlaybackRemainder = 0.0f;
    }
}

// Takes the animator as a plain pointer, as a job function must, and works only on that animator's
// own set.
int Animator::StateMachineJob(void* userData)
{
    Animator& animator = *static_cast<Animator*>(userData);
    AnimatorBindingSet& set = animator.m_Bindings;
    // Cleared before the early return, so an animator without a controller reports no motion
    // instead of the previous frame's.
    animator.m_DeltaPosition = Vector3f::zero;
    animator.m_DeltaRotation = Quaternionf::identity();
    if (!set.state || !set.controllerMemory)
        return 0;
    ControllerBundle bundle;
    bundle.m_Controller = set.controllerConstant;
    bundle.m_Binding = set.setBindings->m_Binding;
    bundle.m_Defaults = set.genericBindings->defaults.values;
    EvaluateController(bundle, set.state->m_DeltaTime, set.gotoStateInfos.data(), *set.controllerMemory,
                       *set.controllerWorkspace, *set.clipMemories, *set.outputValues);
    return 0;
}

void Animator::FireAnimationEvents()
{
    if (!m_FireEvents || !IsInitialized())
        return;
    const ControllerWorkspace& workspace = *m_Bindings.controllerWorkspace;
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (!controller || workspace.m_ClipCount == 0)
        return;
    // A plain controller's own list is read in place (this runs for every
    // animator every frame); others give a copy.
    AnimationClipVector copy;
    if (controller->GetClassID() != int(ClassID::AnimatorController))
        controller->GetAnimationClips(copy);
    const AnimationClipVector& clips = controller->GetClassID() == int(ClassID::AnimatorController)
                                           ? static_cast<AnimatorController*>(controller)->GetClipList()
                                           : copy;
    // The records are copied: a handler may clear the bindings (and the
    // workspace with them).
    const std::vector<EvaluatedClip> evaluated(workspace.m_Clips, workspace.m_Clips + workspace.m_ClipCount);
    for (const EvaluatedClip& record : evaluated)
    {
        if (!IsInitialized())
            return;
        // Skips records without a clip and indices past the controller's present list.
        if (record.m_ClipIndex < 0 || size_t(record.m_ClipIndex) >= clips.size())
            continue;
        AnimationClip* clip = clips[size_t(record.m_ClipIndex)].Resolve();
        if (!clip || !clip->HasEvents())
            continue;
        // For a reversed record the two times are swapped, so the window runs upwards in both
        // cases. Moving from 0.5 back to 0.2 and from 0.2 on to 0.5 both give the window 0.2 to
        // 0.5.
        const float from = record.m_Reverse ? record.m_Time : record.m_PreviousTime;
        const float to = record.m_Reverse ? record.m_PreviousTime : record.m_Time;
        if (from == to)
            continue;
        // The window's events as the clip fires them, copied first (a
        // handler may change the clip's list); a handler that leaves the
        // animator unbound stops the remaining ones.
        std::vector<AnimationEvent> window;
        const AnimationClip::Events& events = clip->GetEvents();
        if (from < to)
        {
            for (const AnimationEvent& event : events)
                if ((from == 0.0f && event.time == 0.0f) || (from < event.time && event.time <= to))
                    window.push_back(event);
        }
        else
        {
            // The time wrapped round. Example: from 0.9 to 0.1 first takes the events after 0.9,
            // then those up to 0.1, which is the order they were passed in.
            for (const AnimationEvent& event : events)
                if (event.time > from)
                    window.push_back(event);
            for (const AnimationEvent& event : events)
                if (event.time <= to)
                    window.push_back(event);
        }
        for (AnimationEvent& event : window)
        {
            // Tested before every event, as the previous one may have cleared the bindings.
            if (!IsInitialized())
                return;
            FireAnimationEvent(event, nullptr, *this);
        }
    }
}

void Animator::ApplyRootMotion()
{
    if (!IsInitialized())
        return;
    Kavio::GameObject& gameObject = GetGameObject();
    Transform& transform = OwnTransform();
    const AvatarConstant* constant = m_Bindings.avatarConstant;
    // Judged by the constant that is bound: a human avatar, or one that names a root motion bone.
    const bool hasRootMotion = constant && (IsHumanAvatar(*constant) || constant->m_RootMotionBoneIndex != -1);
    // A replayed frame carries its root: the object is put there.
    if (IsReplaying())
    {
        if (m_ApplyRootMotion && hasRootMotion)
        {
            const float4& t = m_Bindings.state->m_AvatarX.t;
            transform.SetPositionAndRotationUnnormalized(Vector3f(t.x, t.y, t.z),
                                                         NormalizedQuaternion(m_Bindings.state->m_AvatarX.q));
        }
        else if (m_Bindings.genericBindings && HasRootTransformBindings(*m_Bindings.genericBindings))
            WriteRootTransformValues(*m_Bindings.genericBindings, *m_Bindings.outputValues, transform);
        return;
    }
    // A handler for the move message comes first and rules out the other two. Next comes the
    // built-in motion, and the animated root transform values are written only when neither
    // applies.
    if (gameObject.GetMessageMask() & kOnAnimatorMoveMaskBit)
    {
        MessageData data;
        gameObject.SendMessageToComponents(kAnimatorMove, data);
    }
    else if (m_ApplyRootMotion && hasRootMotion)
        ApplyBuiltinRootMotion();
    else if (m_Bindings.genericBindings && HasRootTransformBindings(*m_Bindings.genericBindings))
        WriteRootTransformValues(*m_Bindings.genericBindings, *m_Bindings.outputValues, transform);
    // A script or a body that moved the object feeds the next evaluation.
    if (!IsInitialized())
        return;
    // Scale is left as it was; OnTransformChanged takes care of that part.
    xform& x = m_Bindings.state->m_AvatarX;
    x.t = ToFloat4(transform.GetPosition(), 0.0f);
    x.q = ToFloat4(transform.GetRotation());
}

void Animator::ApplyBuiltinRootMotion()
{
    RootMotionData motion;
    motion.deltaPosition = m_DeltaPosition;
    motion.targetRotation = m_Bindings.state ? NormalizedQuaternion(m_Bindings.state->m_AvatarX.q) : Quaternionf();
    motion.gravityWeight = m_Bindings.state ? m_Bindings.state->m_GravityWeight : 0.0f;
    MessageData data;
    data.kind = kMessageRootMotion;
    // The message carries the address of a local variable, so a receiver may use it only during
    // the call and must not keep it.
    data.value = reinterpret_cast<intptr_t>(&motion);
    GetGameObject().SendMessageToComponents(kAnimatorMoveBuiltin, data);
    // A component that set didApply has moved the object itself; moving it here too would apply
    // the motion twice.
    if (motion.didApply || !IsInitialized())
        return;
    const float4& t = m_Bindings.state->m_AvatarX.t;
    OwnTransform().SetPositionAndRotationUnnormalized(Vector3f(t.x, t.y, t.z), motion.targetRotation);
}

// Consumes the pending mark, so a second call without a new evaluation in between writes nothing.
int Animator::WriteJob(void* userData)
{
    Animator& animator = *static_cast<Animator*>(userData);
    AnimatorBindingSet& set = animator.m_Bindings;
    if (!set.state || !set.state->m_WritePending)
        return 0;
    set.state->m_WritePending = false;
    animator.WriteOutput();
    return 0;
}

void Animator::WriteOutput()
{
    AnimatorBindingSet& set = m_Bindings;
    if (!set.outputValues || !set.genericBindings)
        return;
    if (m_HasTransformHierarchy)
    {
        // With a hierarchy the values go straight into the transforms, and FinishOutput sends the
        // change messages later.
        WriteTransformValues(*set.genericBindings, *set.outputValues, &OwnTransform());
        return;
    }
    const Skeleton* skeleton = set.avatarConstant ? set.avatarConstant->m_AvatarSkeleton.Get() : nullptr;
    if (!skeleton || skeleton->m_Count == 0 || !set.skeletonPoseLocal || !set.skeletonPoseOutput)
        return;
    ValuesToSkeletonLocalPose(*set.avatarConstant, set.genericBindings->defaults, *set.outputValues,
                              *set.skeletonPoseLocal);
    if (!IsHumanAvatar(*set.avatarConstant))
        set.skeletonPoseLocal->m_X[0] = set.state->m_AvatarX;
    LocalToGlobal(*skeleton, *set.skeletonPoseLocal, *set.skeletonPoseOutput);
    // Set last, once the output pose is complete; FinishOutput and GetSkeletonPoseOutput rely on
    // it.
    set.state->m_SkeletonPoseOutputReady = true;
}

void Animator::FinishOutput(float deltaTime)
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    if (!IsInitialized() || !gameObject || !gameObject->IsActive())
        return;
    AnimatorBindingSet& set = m_Bindings;
    Transform& own = OwnTransform();
    if (m_HasTransformHierarchy)
        SendBindingsTransformChanged(own, set.genericBindings, set.avatarBindings, true);
    else if (set.avatarBindings && set.state->m_SkeletonPoseOutputReady && set.skeletonPoseOutput)
        PlaceExposedTransforms(*set.avatarBindings, *set.skeletonPoseOutput);
    if (!IsInitialized())
        return;
    ApplyFloatValues(*set.genericBindings, *set.outputValues);
    if (!IsInitialized())
        return;
    ApplyPPtrValues(*set.genericBindings, *set.outputValues);
    if (IsInitialized() && deltaTime != 0.0f)
        set.state->m_FirstEval = false;
    if (IsInitialized() && m_RecorderMode == 2 && m_Speed >= 0.0f)
        m_Recorder.RecordFrame(m_Speed * deltaTime, set);
}

// ---- Registration of the class -------------------------------------------------

void RegisterAnimatorClass()
{
    // Only files the callbacks; the class itself is registered and initialized when class start-up
    // calls them.
    RegisterClassImplementation(int(ClassID::Animator),
                                ClassCallbacks {RegisterClass_Animator, InitializeClass_Animator, nullptr,
                                                CleanupClass_Animator});
}
