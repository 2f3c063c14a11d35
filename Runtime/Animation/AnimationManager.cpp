/*
 * A frame hook drives the single manager: it picks the list of the current step and updates that
 * list's components by way of a temporary one. Creation also installs the network state interface,
 * and destruction takes hook and interface down again. The lists link nodes held by the
 * components, so nothing here owns an Animation.
 */
#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationNetworkState.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/TimeInterface.h"

namespace
{
AnimationManager* s_Manager = nullptr;
} // namespace

AnimationManager* GetAnimationManager()
{
    return s_Manager;
}

void AnimationManager::Create()
{
    if (s_Manager)
        return;
    s_Manager = new AnimationManager();
    GetGlobalCallbacks().SetFrameHook(kFrameHookLegacyAnimation, &AnimationManager::FrameHook);
    InstallAnimationNetworkState();
}

void AnimationManager::Destroy()
{
    if (!s_Manager)
        return;
    s_Manager->m_FrameList.Clear();
    s_Manager->m_FixedList.Clear();
    delete s_Manager;
    s_Manager = nullptr;
    // A different hook put in the slot meanwhile is left in place.
    if (GetGlobalCallbacks().GetFrameHook(kFrameHookLegacyAnimation) == &AnimationManager::FrameHook)
        GetGlobalCallbacks().SetFrameHook(kFrameHookLegacyAnimation, nullptr);
    RemoveAnimationNetworkState();
}

void AnimationManager::FrameHook()
{
    if (s_Manager)
        s_Manager->Update();
}

void AnimationManager::Join(Animation& animation, bool fixedStep)
{
    (fixedStep ? m_FixedList : m_FrameList).PushBack(animation.GetManagerNode());
}

void AnimationManager::Update()
{
    TimeInterface& time = GetTimeInterface();
    const bool fixedStep = time.IsInFixedStep();
    const double now = time.GetActiveTime();
    BehaviourList& list = fixedStep ? m_FixedList : m_FrameList;
    BehaviourList pass;
    pass.SpliceBack(list);
    while (!pass.Empty())
    {
        BehaviourListNode* node = pass.Front();
        // The node is back in its real list before the update runs, so a component that leaves or
        // rejoins during its own update changes only that list, and the loop still ends.
        pass.MoveFrontTo(list);
        static_cast<Animation*>(node->GetOwner())->UpdateAnimation(now);
    }
}
