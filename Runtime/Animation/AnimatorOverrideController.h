#pragma once

// AnimatorOverrideController (class 221): another controller's state
// machines with some of its clips replaced. It answers for its base
// controller's constant and names, and lists the base controller's clips
// with the overrides put in; its bindings are built on the first request
// after any change and released by every change (then its users are told).
//
// Stored form: m_Name, m_Controller ("PPtr<RuntimeAnimatorController>"),
// m_Clips ("vector" of "AnimationClipOverride": m_OriginalClip and
// m_OverrideClip, "PPtr<AnimationClip>" each).
//
// Asking for the bindings without a base controller builds none and keeps
// the override table (it is what the controller is made of: losing it to a
// passing state of the base reference would lose data for good).

#include "Runtime/Animation/RuntimeAnimatorController.h"

struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;

    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OriginalClip, "m_OriginalClip");
        transfer.Transfer(m_OverrideClip, "m_OverrideClip");
    }
};

class AnimatorOverrideController : public RuntimeAnimatorController
{
public:
    static constexpr ClassID kClassID = ClassID::AnimatorOverrideController;
    static const char* GetClassStringStatic() { return "AnimatorOverrideController"; }
    static const char* GetTypeString() { return "AnimatorOverrideController"; }

    AnimatorOverrideController(MemoryLabel label, ObjectCreationMode creationMode);
    ~AnimatorOverrideController() override;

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

    const ControllerConstant* GetAsset() override;
    const AnimationSetBindings* GetAnimationSetBindings() override;
    void GetAnimationClips(AnimationClipVector& clips) override;
    std::string StringFromID(UInt32 id) override;
    void GetAnimationClipsToRegister(AnimationClipVector& clips) override;

    virtual void RebuildAnimationSetBindings();
    virtual void ReleaseAnimationSetBindings();

    AnimationClip* FindOriginalClipByName(const std::string& name);
    AnimationClip* GetClipByName(const std::string& name, bool effective);
    AnimationClip* GetClip(PPtr<AnimationClip> original, bool effective);
    void SetClipByName(const std::string& name, PPtr<AnimationClip> clip);
    void SetClip(PPtr<AnimationClip> original, PPtr<AnimationClip> clip);
    PPtr<RuntimeAnimatorController> GetRuntimeAnimatorController() const { return m_Controller; }
    void SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController> controller);
    void GetOriginalClips(AnimationClipVector& clips);
    void GetOverrideClips(AnimationClipVector& clips) { GetAnimationClipsToRegister(clips); }

    const std::vector<AnimationClipOverride>& GetOverrides() const { return m_Clips; }
    std::vector<AnimationClipOverride>& GetOverridesMember() { return m_Clips; }
    // The base controller changed or a clip of it did.
    void OnBaseModified();

private:
    PPtr<RuntimeAnimatorController> m_Controller;
    std::vector<AnimationClipOverride> m_Clips;
    AnimationSetBindings* m_Bindings = nullptr;
    // Carved in order out of large chunks, as the controller's own: the
    // bindings point at their parts through 32-bit offsets, which blocks from
    // separate allocations may lie too far apart for.
    ChainedBlockAllocator m_BindingsAllocator;
    BackReferenceNode m_UserNode;
};
