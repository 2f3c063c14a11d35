/*
 * Ties the legacy animation classes to the engine. Setting up the Animation class links clip
 * changes to the states and creates the manager, which in turn installs the one network interface
 * object held here; clean-up clears the callback and destroys the manager, which removes the
 * interface. That interface copies state values to and from plain records, matched by index alone.
 */
#include "Runtime/Animation/AnimationModule.h"

#include <cmath>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationNetworkState.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Serialize/SafeBinaryRead.h"

namespace
{
AnimationNetworkStateInterface s_NetworkState;
} // namespace

int AnimationNetworkStateInterface::GetStateCount(Animation& animation)
{
    return animation.GetStateCount();
}

void AnimationNetworkStateInterface::GetStates(Animation& animation, AnimationStateNetworkRecord* records, int count)
{
    animation.BuildAnimationStates();
    const Animation::States& states = animation.GetStates();
    // Stops at the shorter of the two: with count 5 and 3 states, records 0 to 2 are written and 3
    // and 4 keep what the caller put there.
    for (int i = 0; i < count && size_t(i) < states.size(); ++i)
    {
        records[i].enabled = states[size_t(i)]->GetEnabled();
        records[i].weight = states[size_t(i)]->GetWeight();
        records[i].time = float(states[size_t(i)]->GetTime());
    }
}

bool AnimationNetworkStateInterface::SetStates(Animation& animation, const AnimationStateNetworkRecord* records,
                                               int count)
{
    animation.BuildAnimationStates();
    const Animation::States& states = animation.GetStates();
    // A peer's records are checked whole before one is applied.
    if (count < 0 || size_t(count) > states.size() || (count > 0 && !records))
        return false;
    // Kept apart from the loop that applies: in a single loop, a NaN in the last record would be
    // found only after the earlier states had changed.
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(records[i].weight) || !std::isfinite(records[i].time))
            return false;
    // Fewer records than states is allowed: the states past count keep their values, and a count
    // of 0 succeeds without touching one.
    for (int i = 0; i < count; ++i)
    {
        AnimationState& state = *states[size_t(i)];
        state.SetEnabled(records[i].enabled);
        state.SetWeight(records[i].weight);
        state.SetTime(records[i].time);
    }
    return true;
}

void InstallAnimationNetworkState()
{
    SetAnimationNetworkStateInterface(&s_NetworkState);
}

void RemoveAnimationNetworkState()
{
    if (GetAnimationNetworkStateInterface() == &s_NetworkState)
        SetAnimationNetworkStateInterface(nullptr);
}

void InitializeClass_Animation()
{
    AnimationClip::SetClipChangedCallback(&AnimationState::ClipChanged);
    AnimationManager::Create();
    SafeBinaryRead::RegisterFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    SafeBinaryRead::RegisterFieldRename("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void CleanupClass_Animation()
{
    AnimationClip::SetClipChangedCallback(nullptr);
    AnimationManager::Destroy();
}

void RegisterAnimationModule()
{
    RegisterAnimationClass();
    RegisterAnimationClipClasses();
    RegisterAnimatorControllerClasses();
}
