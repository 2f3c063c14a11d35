#pragma once

// How network views read and write the animation states of an Animation
// component: one record per state, in the order of the component's state
// list (both ends must hold the same clips, added clips and clones). The
// interface exists while the AnimationManager does and is published through
// GetAnimationNetworkStateInterface.
//
// Records are checked before any is applied: a set with more records than
// the component has states, or a record whose weight or time is not finite,
// is refused whole and changes nothing (false).
//
// Main thread only.

class Animation;

struct AnimationStateNetworkRecord
{
    bool enabled = false;
    float weight = 0.0f;
    float time = 0.0f; // the unwrapped time
};

class AnimationNetworkStateInterface
{
public:
    virtual ~AnimationNetworkStateInterface() = default;
    // Each builds the component's states first when it has none.
    virtual int GetStateCount(Animation& animation);
    virtual void GetStates(Animation& animation, AnimationStateNetworkRecord* records, int count);
    virtual bool SetStates(Animation& animation, const AnimationStateNetworkRecord* records, int count);
};

// The manager's creation and destruction install and remove it.
void InstallAnimationNetworkState();
void RemoveAnimationNetworkState();
