/*
 * Holds the animators to evaluate in two lists and drives them from four frame hooks, each of
 * which hands a copy of its list and its time step to UpdateAnimators. The state-machine pass
 * binds the animators, advances them in jobs, then fires animation events and applies root motion.
 * The output pass writes the results in jobs, with one extra round per controller layer for
 * humanoid animators that take part in IK. Both passes work on a PassList, so an animator
 * destroyed by a handler is noticed without being touched. Each animator stores its own list
 * position, which AddAnimator, RemoveAnimator and Destroy must keep in step with the lists.
 */
#include "Runtime/Animator/AnimatorManager.h"

// One update is a fixed sequence of steps; the jobs of one step run in one
// group of the job scheduler and the main thread waits for the group before
// the next step, so no two steps overlap. Script messages, animation
// events, transform notifications and property writes happen on the main
// thread between the groups. The animators collected at the start of a
// pass are used to its end; each later step skips those that lost their
// bindings on the way (an event handler changing the controller, say).

#include <algorithm>
#include <cmath>

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Interfaces/TimeInterface.h"

namespace
{
AnimatorManager* s_Manager = nullptr;
constexpr uint32_t kOnAnimatorIKMaskBit = 0x80;
constexpr float kZeroTimeScale = 0.000001f;

// One job per animator, in one group; inline without a scheduler.
void RunJobs(const std::vector<Animator*>& animators, JobFunction job)
{
    // An empty pass ends here, so no group of zero jobs is begun or waited for.
    if (animators.empty())
        return;
    JobScheduler* scheduler = GetJobScheduler();
    const int group = scheduler ? scheduler->BeginGroup(int(animators.size())) : -1;
    // A job without a group, or one the scheduler does not accept, runs at once on the calling
    // thread, so no animator misses its step.
    for (Animator* animator : animators)
        if (group < 0 || !scheduler->SubmitJob(group, job, animator, nullptr))
            job(animator);
    if (group >= 0)
        scheduler->WaitForGroup(group);
}

// The animators of one pass with their ids: a handler may destroy one, and
// every later step leaves it out.
struct PassList
{
    // Parallel vectors: ids[i] belongs to animators[i]. The id is read in Add, while the animator
    // is known to exist.
    std::vector<Animator*> animators;
    std::vector<int> ids;

    void Add(Animator* animator)
    {
        animators.push_back(animator);
        ids.push_back(animator->GetInstanceID());
    }
    bool Alive(size_t i) const
    {
        // Looks the id up and compares addresses only. The stored pointer is never dereferenced
        // here, because it may point at freed memory.
        return Object::FindByInstanceID(ids[i]) == static_cast<Object*>(animators[i]);
    }
    // The live, initialised ones.
    std::vector<Animator*> Initialized() const
    {
        std::vector<Animator*> out;
        out.reserve(animators.size());
        for (size_t i = 0; i < animators.size(); ++i)
            if (Alive(i) && animators[i]->IsInitialized())
                out.push_back(animators[i]);
        return out;
    }
};

void RunStateMachinePass(const PassList& given, float deltaTime, float unscaledDeltaTime)
{
    PassList kept;
    // An animator that EnsureBound turns down is left out of the whole pass.
    for (size_t i = 0; i < given.animators.size(); ++i)
        if (given.Alive(i) && given.animators[i]->EnsureBound())
            kept.Add(given.animators[i]);
    // The job receives nothing but the animator, so the time step has to be stored on it before
    // the jobs start. With a delta of 0 and an unscaled delta of 0.02, an unscaled-time animator
    // gets 0.02 and the others get 0.
    for (Animator* animator : kept.animators)
        animator->PrepareDeltaTime(animator->GetUpdateMode() == Animator::kUpdateUnscaledTime ? unscaledDeltaTime
                                                                                             : deltaTime);
    RunJobs(kept.Initialized(), &Animator::StateMachineJob);
    // A handler may destroy or unbind any animator of the list, also one further on, so the test
    // is made right before each call and not once for the whole list.
    for (size_t i = 0; i < kept.animators.size(); ++i)
        if (kept.Alive(i) && kept.animators[i]->IsInitialized())
            kept.animators[i]->FireAnimationEvents();
    // A separate loop: root motion is applied only after the events of all the animators have been
    // fired.
    for (size_t i = 0; i < kept.animators.size(); ++i)
        if (kept.Alive(i) && kept.animators[i]->IsInitialized())
            kept.animators[i]->ApplyRootMotion();
}

bool LayerAsksForIK(const Animator& animator, UInt32 layer)
{
    const ControllerConstant* controller = animator.GetBindingSet().controllerConstant;
    // The caller counts up to the largest layer count of the pass, so the layer may lie beyond
    // this controller's own.
    if (!controller || layer >= controller->m_LayerCount)
        return false;
    const LayerConstant* constant = controller->m_LayerArray[layer].Get();
    return constant && constant->m_IKPass;
}

void RunOutputPass(const PassList& given, float deltaTime)
{
    PassList kept, humanoid;
    // The largest layer count among the kept animators. With controllers of 1 and 3 layers there
    // are three rounds below; in the second and third the first animator asks for nothing.
    UInt32 layers = 0;
    for (size_t i = 0; i < given.animators.size(); ++i)
    {
        Animator* animator = given.animators[i];
        // An invisible animator is left out of the entire output pass, FinishOutput included.
        if (!given.Alive(i) || !animator->EnsureBound() || !animator->IsVisible())
            continue;
        kept.Add(animator);
        AnimatorBindingSet& set = animator->GetBindingSet();
        if (set.controllerConstant)
            layers = std::max(layers, set.controllerConstant->m_LayerCount);
        if (animator->IsHuman())
        {
            humanoid.Add(animator);
            set.state->m_IKPending = true;
        }
        set.state->m_WritePending = true;
    }
    // The human pose and IK steps are the avatar's; the write jobs of the
    // humanoid animators run here, then once more after each IK layer.
    RunJobs(humanoid.Initialized(), &Animator::WriteJob);
    for (UInt32 layer = 0; layer < layers && !humanoid.animators.empty(); ++layer)
    {
        for (size_t i = 0; i < humanoid.animators.size(); ++i)
        {
            Animator* animator = humanoid.animators[i];
            if (!humanoid.Alive(i) || !animator->IsInitialized())
                continue;
            const bool asks = LayerAsksForIK(*animator, layer);
            if (asks)
            {
                Kavio::GameObject* gameObject = animator->GetGameObjectPtr();
                // The mask only saves a pointless send. The pending flags below follow the layer's
                // IK setting alone, so a layer with an IK pass is processed even when no message
                // went out.
                if (gameObject && (gameObject->GetMessageMask() & kOnAnimatorIKMaskBit))
                {
                    MessageData data = MessageData::Int(int(layer));
                    gameObject->SendMessageToComponents(kAnimatorIK, data);
                }
            }
            // The message may have destroyed or unbound this animator, so it is tested again
            // before its state is dereferenced.
            if (!humanoid.Alive(i) || !animator->IsInitialized())
                continue;
            AnimatorEvaluationState& state = *animator->GetBindingSet().state;
            // Both flags are assigned, not just raised: a layer without an IK pass sets them to
            // false for this round.
            state.m_IKPending = asks;
            state.m_WritePending = asks;
        }
        RunJobs(humanoid.Initialized(), &Animator::WriteJob);
    }
    // Covers all kept animators; for those that are not humanoid this is the first write job of
    // the pass.
    RunJobs(kept.Initialized(), &Animator::WriteJob);
    // Only destroyed animators are skipped here. One that merely lost its bindings during an IK
    // message still gets FinishOutput.
    for (size_t i = 0; i < kept.animators.size(); ++i)
        if (kept.Alive(i))
            kept.animators[i]->FinishOutput(deltaTime);
}

TimeInterface& Time()
{
    return GetTimeInterface();
}
} // namespace

// A repeated call keeps the existing manager and its lists.
void AnimatorManager::Create()
{
    if (s_Manager)
        return;
    s_Manager = new AnimatorManager();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.SetFrameHook(kFrameHookAnimatorFixed, &AnimatorManager::FixedStateMachineHook);
    callbacks.SetFrameHook(kFrameHookAnimatorPostPhysics, &AnimatorManager::FixedOutputHook);
    callbacks.SetFrameHook(kFrameHookAnimatorUpdate, &AnimatorManager::StateMachineHook);
    callbacks.SetFrameHook(kFrameHookAnimatorLateUpdate, &AnimatorManager::OutputHook);
}

void AnimatorManager::Destroy()
{
    if (!s_Manager)
        return;
    // The animators outlive the manager. A position left over from the old lists would make a
    // later RemoveAnimator act on the wrong entry of a new manager.
    for (std::vector<Animator*>* list : {&s_Manager->m_Normal, &s_Manager->m_Fixed})
        for (Animator* animator : *list)
            animator->m_NormalListIndex = animator->m_FixedListIndex = -1;
    delete s_Manager;
    s_Manager = nullptr;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Relies on the four hook slots being consecutive, from the fixed one to the late-update one.
    for (int slot = kFrameHookAnimatorFixed; slot <= kFrameHookAnimatorLateUpdate; ++slot)
        callbacks.SetFrameHook(slot, nullptr);
}

AnimatorManager* GetAnimatorManager()
{
    return s_Manager;
}

void AnimatorManager::AddAnimator(Animator& animator)
{
    Kavio::GameObject* gameObject = animator.GetGameObjectPtr();
    // Animators that do not qualify are ignored without a report. The last test keeps an animator
    // from being listed twice, which its single stored position could not describe.
    if (!animator.GetEnabled() || !gameObject || !gameObject->IsActive() ||
        animator.m_Controller.GetInstanceID() == 0 || animator.IsInManagerList())
        return;
    // The list is chosen by the update mode at this moment. A later mode change does not move the
    // animator; it has to be removed and added again.
    if (animator.GetUpdateMode() == Animator::kUpdateAnimatePhysics)
    {
        animator.m_FixedListIndex = int(m_Fixed.size());
        m_Fixed.push_back(&animator);
    }
    else
    {
        animator.m_NormalListIndex = int(m_Normal.size());
        m_Normal.push_back(&animator);
    }
}

// Goes by the stored positions and not by the update mode, so it still finds the animator after
// its mode has changed. An unlisted animator has -1 in both and nothing happens.
void AnimatorManager::RemoveAnimator(Animator& animator)
{
    auto remove = [](std::vector<Animator*>& list, int Animator::*index, Animator& which)
    {
        const int at = which.*index;
        if (at < 0 || size_t(at) >= list.size())
            return;
        // Removal in constant time, at the price of list order: removing A from [A, B, C] moves C
        // into slot 0, sets C's position to 0 and leaves [C, B].
        Animator* last = list.back();
        list[size_t(at)] = last;
        last->*index = at;
        list.pop_back();
        // Must come last: when the animator is itself the final entry, the move above has just
        // written its old position back.
        which.*index = -1;
    };
    remove(m_Normal, &Animator::m_NormalListIndex, animator);
    remove(m_Fixed, &Animator::m_FixedListIndex, animator);
}

bool AnimatorManager::ShouldRunFrameHooks(float deltaTime, float timeScale, float unscaledDeltaTime)
{
    // With time scale 0, delta 0 and unscaled delta 0.016 the hooks run; with time scale 1 and
    // delta 0 they do not. The scale is compared with a small tolerance instead of exactly with
    // zero.
    return deltaTime > 0.0f || (std::fabs(timeScale) < kZeroTimeScale && unscaledDeltaTime > 0.0f);
}

void AnimatorManager::FixedStateMachineHook()
{
    const float dt = Time().GetFixedDeltaTime();
    if (!s_Manager || s_Manager->m_Fixed.empty() || dt == 0.0f)
        return;
    const std::vector<Animator*> list = s_Manager->m_Fixed;
    // The unscaled delta is 0 because animators join the fixed list in the physics mode, which
    // takes dt.
    UpdateAnimators(list.data(), int(list.size()), dt, true, false, 0.0f);
}

void AnimatorManager::FixedOutputHook()
{
    const float dt = Time().GetFixedDeltaTime();
    if (!s_Manager || s_Manager->m_Fixed.empty() || dt == 0.0f)
        return;
    const std::vector<Animator*> list = s_Manager->m_Fixed;
    UpdateAnimators(list.data(), int(list.size()), dt, false, true, 0.0f);
}

void AnimatorManager::StateMachineHook()
{
    TimeInterface& time = Time();
    const float dt = time.GetDeltaTime(), unscaled = time.GetUnscaledDeltaTime();
    if (!s_Manager || s_Manager->m_Normal.empty() || !ShouldRunFrameHooks(dt, time.GetTimeScale(), unscaled))
        return;
    const std::vector<Animator*> list = s_Manager->m_Normal;
    UpdateAnimators(list.data(), int(list.size()), dt, true, false, unscaled);
}

void AnimatorManager::OutputHook()
{
    TimeInterface& time = Time();
    const float dt = time.GetDeltaTime(), unscaled = time.GetUnscaledDeltaTime();
    if (!s_Manager || s_Manager->m_Normal.empty() || !ShouldRunFrameHooks(dt, time.GetTimeScale(), unscaled))
        return;
    const std::vector<Animator*> list = s_Manager->m_Normal;
    UpdateAnimators(list.data(), int(list.size()), dt, false, true, unscaled);
}

void UpdateAnimators(Animator* const* animators, int count, float deltaTime, bool stateMachinePass, bool outputPass,
                     float unscaledDeltaTime)
{
    // The ids are collected before either pass runs any handler, so the caller must pass pointers
    // that are valid at the time of the call.
    PassList given;
    for (int i = 0; i < count; ++i)
        given.Add(animators[i]);
    if (stateMachinePass)
        RunStateMachinePass(given, deltaTime, unscaledDeltaTime);
    // With both passes requested, the output pass starts from the same list and repeats the
    // liveness and binding tests, since handlers may have run in between.
    if (outputPass)
        RunOutputPass(given, deltaTime);
}
