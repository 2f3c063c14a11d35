/*
 * Implements the controllers that supply an animator with its constant, clips and bindings. A
 * plain controller reads a constant blob, checks it and, on awakening, builds its bindings into
 * the same allocator. An override controller forwards the constant and id lookups to its base,
 * swaps clips through its override list and builds its own bindings when they are first asked for.
 * Changes travel as messages: the handlers near the end receive a modified clip or base and pass
 * the news on to the controller's own users. An override drops its bindings before telling its
 * users, so one that asks again gets a new table.
 */
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animator/Core/BlobOwner.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"

// ---------------------------------------------------------------------------
// RuntimeAnimatorController

RuntimeAnimatorController::RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode creationMode)
    : NamedObject(label, creationMode), m_Users(kMemAnimation), m_Dependencies(kMemAnimation)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    // The message must go out while m_Users still holds its entries; after the Clear below it
    // would reach nobody.
    NotifyUsers();
    m_Dependencies.Clear();
    m_Users.Clear();
}

// Stores nothing beyond the base's fields. The two lists exist only at run time: users attach
// themselves and RegisterAnimationClips fills the dependencies.
template <class TransferFunction>
void RuntimeAnimatorController::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
}

void RuntimeAnimatorController::NotifyUsers()
{
    m_Users.SendMessageToAll(kDidModifyAnimatorController);
}

void RuntimeAnimatorController::RegisterAnimationClips()
{
    AnimationClipVector clips;
    GetAnimationClipsToRegister(clips);
    // Starting from an empty list drops the links to clips that are no longer played. The clip
    // count is an upper bound for the reserve, because null and unresolved references add no
    // entry.
    m_Dependencies.Clear();
    m_Dependencies.Reserve(int(clips.size()));
    for (const PPtr<AnimationClip>& reference : clips)
    {
        if (reference.IsNull())
            continue;
        if (AnimationClip* clip = reference.Resolve())
            clip->AddUser(m_Dependencies);
    }
}

KAVIO_INSTANTIATE_TRANSFER(RuntimeAnimatorController)
KAVIO_DEFINE_TRANSFER_REDIRECTS(RuntimeAnimatorController)

// ---------------------------------------------------------------------------
// AnimatorController

AnimatorController::AnimatorController(MemoryLabel label, ObjectCreationMode creationMode)
    : RuntimeAnimatorController(label, creationMode), m_Allocator(4096)
{
}

AnimatorController::~AnimatorController()
{
    // Users hear of the end while the constant, the bindings and this class's overrides are still
    // usable. The base destructor sends the message again to whoever is still attached by then.
    NotifyUsers();
    m_TOS.clear();
    // Both pointers lead into m_Allocator's memory, so they are cleared before ReleaseAll gives
    // that memory back.
    m_Bindings = nullptr;
    m_Controller = nullptr;
    m_Allocator.ReleaseAll();
    m_AnimationClips.clear();
}

template <class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    RuntimeAnimatorController::Transfer(transfer);
    if constexpr (!std::is_same_v<TransferFunction, ProxyTransfer> &&
                  !std::is_same_v<TransferFunction, RemapPPtrTransfer>)
    {
        // A read frees the blob the bindings live in.
        if (transfer.IsReading() && m_Controller)
            m_Bindings = nullptr;
    }
    TransferBlobOwner(transfer, m_Allocator, m_Controller, m_ControllerSize, "m_ControllerSize", "m_Controller");
    if constexpr (!std::is_same_v<TransferFunction, ProxyTransfer> &&
                  !std::is_same_v<TransferFunction, RemapPPtrTransfer>)
    {
        if (transfer.IsReading() && m_Controller)
        {
            std::string why;
            // The check runs straight after the read, before anything can follow the constant's
            // indices. A refused constant leaves m_Controller null, which is how the rest of the
            // class knows that there is nothing to play.
            if (!CheckControllerConstant(*m_Controller, &why))
            {
                // AwakeAfterLoad takes a non-empty text as the sign of a refusal, so an empty
                // reason is replaced by a word.
                m_RefusedConstant = why.empty() ? std::string("damaged") : why;
                m_Controller = nullptr;
                m_Allocator.ReleaseAll();
            }
            else
                m_RefusedConstant.clear();
        }
    }
    // The texts and clips are transferred even after a refusal, since they follow the constant in
    // the stream and skipping them would leave the reader at the wrong position.
    transfer.Transfer(m_TOS, "m_TOS");
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Align();
}

std::string AnimatorController::StringFromID(UInt32 id)
{
    // Uses find rather than operator[], which would insert an empty text for each unknown id. Such
    // an id gives an empty string.
    const auto found = m_TOS.find(id);
    return found == m_TOS.end() ? std::string() : found->second;
}

void AnimatorController::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    RuntimeAnimatorController::AwakeAfterLoad(awakeMode);
    if (!m_RefusedConstant.empty())
    {
        ErrorStringObject("The animator controller '" + std::string(GetName()) +
                              "' has a damaged constant and plays nothing: " + m_RefusedConstant,
                          GetInstanceID());
        // Cleared once logged, so awakening again without another read does not repeat the error.
        m_RefusedConstant.clear();
    }
    // Bindings that exist already are kept, so a second awakening changes nothing. Without a
    // constant, the clips are not registered either.
    if (m_Bindings || !m_Controller)
        return;
    RegisterAnimationClips();
    AnimationClipVector clips;
    GetAnimationClips(clips);
    // The table shares the constant's allocator and therefore its lifetime: whatever releases the
    // blob must also drop m_Bindings.
    m_Bindings = BuildAnimationSetBindings(m_Controller, clips, m_Allocator);
}

KAVIO_INSTANTIATE_TRANSFER(AnimatorController)
KAVIO_DEFINE_TRANSFER_REDIRECTS(AnimatorController)

// ---------------------------------------------------------------------------
// AnimatorOverrideController

AnimatorOverrideController::AnimatorOverrideController(MemoryLabel label, ObjectCreationMode creationMode)
    : RuntimeAnimatorController(label, creationMode), m_UserNode(this)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    ReleaseAnimationSetBindings();
    m_UserNode.Detach();
    m_Clips.clear();
}

template <class TransferFunction>
void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    RuntimeAnimatorController::Transfer(transfer);
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Clips, "m_Clips");
}

// Resolves the base on each call instead of keeping a pointer. The base may itself be an override
// controller, in which case the call goes on down the chain; an unset or unresolved base gives
// null.
const ControllerConstant* AnimatorOverrideController::GetAsset()
{
    RuntimeAnimatorController* base = m_Controller.Resolve();
    return base ? base->GetAsset() : nullptr;
}

std::string AnimatorOverrideController::StringFromID(UInt32 id)
{
    RuntimeAnimatorController* base = m_Controller.Resolve();
    return base ? base->StringFromID(id) : std::string();
}

// Builds the table on first use after a release. While the base is unresolved or has no constant
// the result stays null, and the next call tries again.
const AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings()
{
    if (!m_Bindings)
        RebuildAnimationSetBindings();
    return m_Bindings;
}

void AnimatorOverrideController::GetOriginalClips(AnimationClipVector& clips)
{
    clips.clear();
    if (RuntimeAnimatorController* base = m_Controller.Resolve())
        base->GetAnimationClips(clips);
}

// Gives the clips that really play, in the base's order and number, so that a position means the
// same in both lists. With base clips {Walk, Run} and an entry Run to Sprint the result is {Walk,
// Sprint}. An override that is null or does not resolve leaves the original in place.
void AnimatorOverrideController::GetAnimationClips(AnimationClipVector& clips)
{
    GetOriginalClips(clips);
    for (PPtr<AnimationClip>& clip : clips)
        for (const AnimationClipOverride& entry : m_Clips)
            if (entry.m_OriginalClip == clip)
            {
                if (!entry.m_OverrideClip.IsNull() && entry.m_OverrideClip.Resolve())
                    clip = entry.m_OverrideClip;
                // The first matching entry ends the search. Without this, entries Walk to Run and
                // Run to Sprint would turn Walk into Sprint, because the replaced clip would be
                // compared again.
                break;
            }
}

// Unlike GetAnimationClips this puts in the override as it stands, even when null;
// RegisterAnimationClips then skips references that are null or do not resolve.
void AnimatorOverrideController::GetAnimationClipsToRegister(AnimationClipVector& clips)
{
    GetOriginalClips(clips);
    for (PPtr<AnimationClip>& clip : clips)
        for (const AnimationClipOverride& entry : m_Clips)
            if (entry.m_OriginalClip == clip)
            {
                clip = entry.m_OverrideClip;
                break;
            }
}

void AnimatorOverrideController::ReleaseAnimationSetBindings()
{
    // The table is destroyed while its memory is still there, and only then does the allocator
    // release its blocks. This also runs when no table was built.
    DestroyAnimationSetBindings(m_Bindings, m_BindingsAllocator);
    m_Bindings = nullptr;
    m_BindingsAllocator.ReleaseAll();
}

void AnimatorOverrideController::RebuildAnimationSetBindings()
{
    ReleaseAnimationSetBindings();
    RuntimeAnimatorController* base = m_Controller.Resolve();
    if (!base || !base->GetAsset())
        return; // the table stays: see the header
    RegisterAnimationClips();
    AnimationClipVector clips;
    GetAnimationClips(clips);
    m_Bindings = BuildAnimationSetBindings(base->GetAsset(), clips, m_BindingsAllocator);
}

// Looks among the base's clips, not the overrides. If several share a name the first in the base's
// order wins, which also holds for GetClip and SetClip, as they pass on only the name.
AnimationClip* AnimatorOverrideController::FindOriginalClipByName(const std::string& name)
{
    AnimationClipVector clips;
    GetOriginalClips(clips);
    for (const PPtr<AnimationClip>& reference : clips)
        if (AnimationClip* clip = reference.Resolve())
            if (name == clip->GetName())
                return clip;
    return nullptr;
}

// With `effective` false the answer is the override alone, null if it does not resolve; with true
// the original stands in for it. A clip that has no entry in m_Clips gives null in both cases.
AnimationClip* AnimatorOverrideController::GetClipByName(const std::string& name, bool effective)
{
    AnimationClip* original = FindOriginalClipByName(name);
    if (!original)
        return nullptr;
    for (const AnimationClipOverride& entry : m_Clips)
        if (entry.m_OriginalClip == PPtr<AnimationClip>(original))
        {
            AnimationClip* replacement = entry.m_OverrideClip.Resolve();
            if (!effective)
                return replacement;
            return replacement ? replacement : original;
        }
    return nullptr;
}

AnimationClip* AnimatorOverrideController::GetClip(PPtr<AnimationClip> original, bool effective)
{
    AnimationClip* clip = original.Resolve();
    return clip ? GetClipByName(clip->GetName(), effective) : nullptr;
}

// A name the base does not know is ignored. A null `clip` keeps the entry but lets the original
// play again, as GetAnimationClips passes over null overrides.
void AnimatorOverrideController::SetClipByName(const std::string& name, PPtr<AnimationClip> clip)
{
    AnimationClip* original = FindOriginalClipByName(name);
    if (!original)
        return;
    bool found = false;
    for (AnimationClipOverride& entry : m_Clips)
        if (entry.m_OriginalClip == PPtr<AnimationClip>(original))
        {
            entry.m_OverrideClip = clip;
            found = true;
            break;
        }
    if (!found)
        m_Clips.push_back(AnimationClipOverride {PPtr<AnimationClip>(original), clip});
    ReleaseAnimationSetBindings();
    NotifyUsers();
}

void AnimatorOverrideController::SetClip(PPtr<AnimationClip> original, PPtr<AnimationClip> clip)
{
    if (AnimationClip* resolved = original.Resolve())
        SetClipByName(resolved->GetName(), clip);
}

// The override entries survive a change of base. Those whose original the new base lacks have no
// effect, since the clip lists are built from the base's clips.
void AnimatorOverrideController::SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController> controller)
{
    if (controller == m_Controller)
        return;
    // The node leaves the old base's user list before joining the new one's; otherwise the old
    // base would go on notifying this controller.
    m_UserNode.Detach();
    m_Controller = controller;
    if (RuntimeAnimatorController* base = m_Controller.Resolve())
        base->AttachUser(m_UserNode);
    ReleaseAnimationSetBindings();
    NotifyUsers();
}

// Reached when the base or a registered clip changes. Telling this controller's users carries the
// change up through stacked overrides to the animators.
void AnimatorOverrideController::OnBaseModified()
{
    ReleaseAnimationSetBindings();
    NotifyUsers();
}

void AnimatorOverrideController::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    RuntimeAnimatorController::AwakeAfterLoad(awakeMode);
    // The stored reference alone does not link the two objects; without attaching here, changes of
    // the base would not arrive.
    if (RuntimeAnimatorController* base = m_Controller.Resolve())
        base->AttachUser(m_UserNode);
    NotifyUsers();
}

KAVIO_INSTANTIATE_TRANSFER(AnimatorOverrideController)
KAVIO_DEFINE_TRANSFER_REDIRECTS(AnimatorOverrideController)

// ---------------------------------------------------------------------------
// Registration

namespace
{
void RegisterClass_RuntimeAnimatorController()
{
    // The base class has to be known before a class that names it as parent is registered,
    // whatever order the callbacks run in.
    EnsureClassRegistered(int(ClassID::NamedObject));
    Object::RegisterClass(int(ClassID::RuntimeAnimatorController), int(ClassID::NamedObject),
                          "RuntimeAnimatorController", sizeof(RuntimeAnimatorController), ProduceAbstractClass, true);
}

void RegisterClass_AnimatorController()
{
    EnsureClassRegistered(int(ClassID::RuntimeAnimatorController));
    Object::RegisterClass(int(ClassID::AnimatorController), int(ClassID::RuntimeAnimatorController),
                          "AnimatorController", sizeof(AnimatorController), ProduceObjectOfClass<AnimatorController>,
                          false);
}

void RegisterClass_AnimatorOverrideController()
{
    EnsureClassRegistered(int(ClassID::RuntimeAnimatorController));
    Object::RegisterClass(int(ClassID::AnimatorOverrideController), int(ClassID::RuntimeAnimatorController),
                          "AnimatorOverrideController", sizeof(AnimatorOverrideController),
                          ProduceObjectOfClass<AnimatorOverrideController>, false);
}

void ControllerClipModified(Object* receiver, int, MessageData&)
{
    // The cast relies on the handler being registered for this class id only; the same holds for
    // the override's handler below.
    static_cast<AnimatorController*>(receiver)->NotifyUsers();
}

void OverrideBaseModified(Object* receiver, int, MessageData&)
{
    static_cast<AnimatorOverrideController*>(receiver)->OnBaseModified();
}

void InitializeClass_AnimatorController()
{
    RegisterControllerConstantFieldRenames();
    RegisterMessageHandler(int(ClassID::AnimatorController), kDidModifyMotion, ControllerClipModified,
                           kMessageNoParameter);
}

void InitializeClass_AnimatorOverrideController()
{
    RegisterMessageHandler(int(ClassID::AnimatorOverrideController), kDidModifyAnimatorController,
                           OverrideBaseModified, kMessageNoParameter);
    // A changed clip makes the table as outdated as a changed base does, so both messages lead to
    // the same handler.
    RegisterMessageHandler(int(ClassID::AnimatorOverrideController), kDidModifyMotion, OverrideBaseModified,
                           kMessageNoParameter);
}
} // namespace

void RegisterAnimatorControllerClasses()
{
    RegisterClassImplementation(int(ClassID::RuntimeAnimatorController),
                                ClassCallbacks {RegisterClass_RuntimeAnimatorController, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::AnimatorController),
                                ClassCallbacks {RegisterClass_AnimatorController, InitializeClass_AnimatorController,
                                                nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::AnimatorOverrideController),
                                ClassCallbacks {RegisterClass_AnimatorOverrideController,
                                                InitializeClass_AnimatorOverrideController, nullptr, nullptr});
}
