#pragma once

// The AnimatorManager: which Animators are evaluated and when. Two lists:
// the normal list (update modes 0 and 2, evaluated once a frame after the
// Update behaviours) and the fixed-step list (update mode 1, evaluated in
// every fixed step). Four frame hooks, installed in frame-hook slots 1-4:
// the fixed state-machine pass (before the physics steps), the fixed output
// pass (after them), the frame's state-machine pass and its output pass
// (around the legacy animation hook).
//
// One pass works on the list as it was when the pass began. The heavy work
// runs in jobs of the job scheduler, one job per animator; the main thread
// waits for each group before the next step and alone sends script
// messages, writes components and notifies transforms. An animator that an
// event handler or a script leaves unbound on the way is skipped by every
// later step; its job has finished before the handler ran.
//
// Made and destroyed by the Animator class's set-up and clean-up. Lists
// change on the main thread only, never while jobs run.

#include <vector>

class Animator;

class AnimatorManager
{
public:
    static void Create();
    static void Destroy();

    void AddAnimator(Animator& animator);
    void RemoveAnimator(Animator& animator);
    const std::vector<Animator*>& GetNormalList() const { return m_Normal; }
    const std::vector<Animator*>& GetFixedList() const { return m_Fixed; }

    static void FixedStateMachineHook();
    static void FixedOutputHook();
    static void StateMachineHook();
    static void OutputHook();
    // Whether the frame's two hooks run: a positive delta time, or a zero
    // time scale with a positive unscaled delta time (mode-2 animators run
    // while the game is paused).
    static bool ShouldRunFrameHooks(float deltaTime, float timeScale, float unscaledDeltaTime);

private:
    std::vector<Animator*> m_Normal;
    std::vector<Animator*> m_Fixed;
};

AnimatorManager* GetAnimatorManager();

// One update of the animators over their given delta time; mode-2 animators
// use the unscaled one.
void UpdateAnimators(Animator* const* animators, int count, float deltaTime, bool stateMachinePass,
                     bool outputPass, float unscaledDeltaTime);
