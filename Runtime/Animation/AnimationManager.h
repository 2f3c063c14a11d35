#pragma once

// The AnimationManager: which legacy Animation components are advanced, and
// when. Two lists, in order of joining: the components animated with the
// frame, and those animated in the fixed step (m_AnimatePhysics). One frame
// hook reaches the manager inside every fixed step and once a frame after
// the Update behaviours; the time manager says which of the two it is.
//
// A pass updates every component listed when it began, once, in list order;
// one that leaves before its turn (an earlier component's event handler
// disabling it, say) is skipped; one that joins waits for the next pass.
//
// Made by the Animation class's set-up (which also installs the frame hook
// and the network state interface), destroyed at its clean-up. Main thread.

#include "Runtime/Core/GameObjects/Behaviour.h"

class Animation;

class AnimationManager
{
public:
    static void Create();
    static void Destroy();
    // The frame routine's legacy-animation hook.
    static void FrameHook();

    // Unlinks the component from wherever it is and appends it to one list.
    void Join(Animation& animation, bool fixedStep);
    // One pass over the list of the current step.
    void Update();

    int CountFrameList() const { return m_FrameList.Count(); }
    int CountFixedList() const { return m_FixedList.Count(); }

private:
    BehaviourList m_FrameList;
    BehaviourList m_FixedList;
};

// Null before creation and after destruction.
AnimationManager* GetAnimationManager();
