#pragma once

// What an Animator plays. RuntimeAnimatorController (class 93, abstract,
// base NamedObject) keeps the users of a controller (animators and override
// controllers attach a BackReferenceNode each) and its dependencies (linked
// with the user list of every clip it plays, so a changed clip reaches it);
// AnimatorController (class 91) is the controller of the game's data: it owns
// the ControllerConstant blob in its chained allocator, the texts of its ids
// (m_TOS) and its clip list, and builds its animation-set bindings once when
// awakened.
//
// Stored form of AnimatorController (version 2): m_Name, m_ControllerSize,
// m_Controller (the ControllerConstant's fields), m_TOS (a "map" of
// "unsigned int" to "string"), m_AnimationClips ("vector" of
// "PPtr<AnimationClip>"), a 4-byte alignment.
//
// A constant is checked once after it is read (CheckControllerConstant): one
// whose indices leave their arrays is dropped with an error when the
// controller is awakened, so no animator ever reads outside it; the
// controller then plays nothing. Reading again into a controller frees its
// blob, the bindings included: they are dropped and built again at the next
// awakening.
//
// Users are told "OnDidModifyAnimatorController" when a clip changes and
// when the controller goes. Main thread, but for the transfers.

#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animator/Core/BlobAllocators.h"
#include "Runtime/Core/Objects/BackReferenceList.h"
#include "Runtime/Core/Objects/NamedObject.h"

class AnimationClip;
class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
template <bool kSwap>
class StreamedBinaryRead;
template <bool kSwap>
class StreamedBinaryWrite;

typedef std::vector<PPtr<AnimationClip>> AnimationClipVector;

class RuntimeAnimatorController : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::RuntimeAnimatorController;
    static const char* GetClassStringStatic() { return "RuntimeAnimatorController"; }
    static const char* GetTypeString() { return "RuntimeAnimatorController"; }

    RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode creationMode);
    // Tells the users, then clears both lists.
    ~RuntimeAnimatorController() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    virtual const ControllerConstant* GetAsset() = 0;
    virtual const AnimationSetBindings* GetAnimationSetBindings() = 0;
    virtual void GetAnimationClips(AnimationClipVector& clips) = 0;
    virtual std::string StringFromID(UInt32 id) = 0;
    // Links the dependency list with every clip to register that resolves.
    virtual void RegisterAnimationClips();
    virtual void GetAnimationClipsToRegister(AnimationClipVector& clips) = 0;

    void AttachUser(BackReferenceNode& node) { m_Users.Attach(node); }
    void NotifyUsers();
    const BackReferenceList& GetUsers() const { return m_Users; }
    const BackReferenceList& GetDependencies() const { return m_Dependencies; }

private:
    BackReferenceList m_Users;
    BackReferenceList m_Dependencies;
};

class AnimatorController : public RuntimeAnimatorController
{
public:
    static constexpr ClassID kClassID = ClassID::AnimatorController;
    static const char* GetClassStringStatic() { return "AnimatorController"; }
    static const char* GetTypeString() { return "AnimatorController"; }

    AnimatorController(MemoryLabel label, ObjectCreationMode creationMode);
    ~AnimatorController() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const ControllerConstant* GetAsset() override { return m_Controller; }
    const AnimationSetBindings* GetAnimationSetBindings() override { return m_Bindings; }
    void GetAnimationClips(AnimationClipVector& clips) override { clips = m_AnimationClips; }
    std::string StringFromID(UInt32 id) override;
    void GetAnimationClipsToRegister(AnimationClipVector& clips) override { clips = m_AnimationClips; }

    // Tools and tests: a constant built elsewhere, copied into this
    // controller's blob by the writer's path (nothing is kept of `constant`).
    ChainedBlockAllocator& GetBlobAllocator() { return m_Allocator; }
    ControllerConstant*& GetControllerMember() { return m_Controller; }
    UInt32& GetControllerSizeMember() { return m_ControllerSize; }
    std::map<UInt32, std::string>& GetTOS() { return m_TOS; }
    AnimationClipVector& GetClipList() { return m_AnimationClips; }

private:
    AnimationClipVector m_AnimationClips;
    ChainedBlockAllocator m_Allocator;
    ControllerConstant* m_Controller = nullptr;
    UInt32 m_ControllerSize = 0;
    AnimationSetBindings* m_Bindings = nullptr;
    std::map<UInt32, std::string> m_TOS;
    std::string m_RefusedConstant; // why the last read constant was dropped
};

// Class registration of 93, 91 and 221 (with their message handlers), to be
// called from the animation module's registration next to the clips'.
void RegisterAnimatorControllerClasses();
