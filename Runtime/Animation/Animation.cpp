/*
 * Plays legacy animation clips on a game object by keeping one state per clip and blending the
 * enabled ones. States are built lazily from the clip list on first use, and a component joins the
 * manager's update list only once it has states, is enabled on an active object and is not culled.
 * Play, blend and queue calls just change state weights, fades and the queue; UpdateAnimation then
 * advances time, starts due queue entries, deletes finished states and samples. Dirty bits
 * gathered in m_DirtyMask record that bindings or order are stale, and m_Updating defers deletion
 * while event handlers may be running.
 */
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
// The one clock for this component: new states start from it, and the catch-up update in
// VisibilityChanged uses it too.
double CurrentTime()
{
    return GetTimeInterface().GetActiveTime();
}

// Higher layers first; at equal layers the greater name first.
bool StatePrecedes(const AnimationState* a, const AnimationState* b)
{
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    // Strictly greater, so two states with equal layer and name precede neither way, as the sort's
    // ordering requires.
    return a->GetName().compare(b->GetName()) > 0;
}

// A nonzero mode on the clip wins over the component's: clip 2 with component 1 gives 2, clip 0
// with component 1 gives 1.
int EffectiveWrapMode(AnimationClip& clip, int componentWrapMode)
{
    return clip.GetWrapMode() != 0 ? clip.GetWrapMode() : componentWrapMode;
}

void RegisterClass_Animation()
{
    // The base class has to be in the registry before a class that names it as parent.
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::Animation), int(ClassID::Behaviour), "Animation", int(sizeof(Animation)),
                          ProduceObjectOfClass<Animation>, false);
}
} // namespace

Animation::Animation(MemoryLabel label, ObjectCreationMode creationMode)
    : Behaviour(label, creationMode), m_ManagerNode(this)
{
}

// The component owns its states; the queue holds plain pointers to the same objects, so it is only
// cleared, not deleted from.
Animation::~Animation()
{
    // Renderers hold a callback with this object as user data, so it must be withdrawn before the
    // object goes away.
    StopWatchingRenderers();
    while (!m_StateList.empty())
    {
        delete m_StateList.back();
        m_StateList.pop_back();
    }
    m_QueuedStates.clear();
    m_BoundCurves.clear();
    m_ManagerNode.RemoveFromList();
}

// Restores the settings only; the clip references, the built states and the queue are left as they
// are.
void Animation::Reset()
{
    Behaviour::Reset();
    m_WrapMode = 0;
    m_PlayAutomatically = true;
    m_AnimatePhysics = false;
    m_CullingType = kCullingAlwaysAnimate;
}

template <class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Animation, "m_Animation", TransferMetaFlags(0x800));
    transfer.Transfer(m_Animations, "m_Animations", TransferMetaFlags(0x800));
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", TransferMetaFlags(0x800));
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    // Version 2 data holds a bool where newer data holds the culling type: true becomes
    // kCullingBasedOnRenderers, false becomes kCullingAlwaysAnimate.
    if (transfer.IsOldVersion(2))
    {
        bool onlyIfVisible = false;
        transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
        m_CullingType = onlyIfVisible ? kCullingBasedOnRenderers : kCullingAlwaysAnimate;
    }
    else
    {
        // The bools before this point can leave the stream off an integer boundary, so reader and
        // writer both align before the culling type.
        transfer.Align();
        transfer.Transfer(m_CullingType, "m_CullingType");
    }
    // Stored values 2 and 3 are folded into the renderer-based mode, just as SetCullingType does,
    // so the rest of the code has to test for one value only.
    if (transfer.IsReading() && (m_CullingType == 2 || m_CullingType == 3))
        m_CullingType = kCullingBasedOnRenderers;
}

KAVIO_INSTANTIATE_TRANSFER(Animation)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Animation)

// ---- Registration ---------------------------------------------------------------

void Animation::RegisterWithManager()
{
    // Leaving the list first makes this a full re-evaluation: if any condition below fails, the
    // component ends up unlisted. It may therefore be called at any time, whether listed or not.
    UnregisterFromManager();
    AnimationManager* manager = GetAnimationManager();
    if (!manager)
        return;
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    if (!GetEnabled() || !gameObject || !gameObject->IsActive() || m_StateList.empty())
        return;
    // With culling on, m_Visible decides; it must be up to date before this call, which is why
    // callers run RebuildRendererWatch first.
    if (m_CullingType != kCullingAlwaysAnimate && !m_Visible)
        return;
    manager->Join(*this, m_AnimatePhysics);
}

void Animation::UnregisterFromManager()
{
    m_ManagerNode.RemoveFromList();
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    // Only a component already listed is moved. An unlisted one just keeps the flag, which
    // RegisterWithManager passes on when it next joins.
    if (m_ManagerNode.IsInList())
        if (AnimationManager* manager = GetAnimationManager())
            manager->Join(*this, m_AnimatePhysics);
}

// ---- States ---------------------------------------------------------------------

int Animation::IndexOfState(const AnimationState* state) const
{
    for (size_t i = 0; i < m_StateList.size(); ++i)
        if (m_StateList[i] == state)
            return int(i);
    return -1;
}

// Appends without sorting or raising a dirty bit; callers set the bits they need in m_DirtyMask.
// The list owns the returned state.
AnimationState* Animation::NewState(const std::string& name, AnimationClip* clip, int wrapMode, bool isClone)
{
    AnimationState* state = new AnimationState();
    state->Init(name, clip, CurrentTime(), wrapMode, isClone);
    m_StateList.push_back(state);
    return state;
}

// Deletes the state at once and shifts later indices down by one, so callers looping by index must
// not advance after it. Raw pointers to the state in the queue and the active array are dropped
// before it is freed.
void Animation::DestroyState(size_t index)
{
    AnimationState* state = m_StateList[index];
    RemoveQueueEntriesOf(state);
    for (int i = 0; i < m_ActiveStateCount; ++i)
        if (m_ActiveStates[i] == state)
            m_ActiveStateCount = 0;
    m_StateList.erase(m_StateList.begin() + std::ptrdiff_t(index));
    delete state;
    m_DirtyMask |= AnimationState::kResortDirty;
    // A count of zero puts every entry of m_ActiveStates out of use, including one that may point
    // to the freed state.
    m_ActiveStateCount = 0;
}

// Destroys the matching states, or during an update only stops and marks them. The predicate is a
// plain function pointer, so callers pass captureless lambdas and hand their data through context.
void Animation::DestroyStatesWhere(bool (*match)(const AnimationState&, const void*), const void* context)
{
    for (size_t i = 0; i < m_StateList.size();)
    {
        AnimationState& state = *m_StateList[i];
        // States already marked are skipped; UpdateAnimation or DestroyPendingStates removes
        // those.
        if (!match(state, context) || state.IsPendingDestruction())
        {
            ++i;
            continue;
        }
        if (m_Updating > 0)
        {
            // A state may be the one firing the running event: it stops now
            // and goes when the update ends.
            RemoveQueueEntriesOf(&state);
            state.Stop();
            state.SetPendingDestruction();
            ++i;
            continue;
        }
        // No increment here: the erase has moved the next state into slot i.
        DestroyState(i);
    }
}

// Called when the outermost update has ended, since no state's UpdateTime is then on the stack.
void Animation::DestroyPendingStates()
{
    for (size_t i = 0; i < m_StateList.size();)
    {
        if (m_StateList[i]->IsPendingDestruction())
            DestroyState(i);
        else
            ++i;
    }
}

void Animation::RemoveQueueEntriesOf(const AnimationState* state)
{
    m_QueuedStates.erase(std::remove_if(m_QueuedStates.begin(), m_QueuedStates.end(),
                                        [state](const QueuedState& queued) { return queued.state == state; }),
                         m_QueuedStates.end());
}

// Only legacy clips can be played here; any other is refused with a warning that points at the
// clip.
bool Animation::IsClipUsable(AnimationClip& clip) const
{
    if (clip.IsLegacy())
        return true;
    WarningStringObject(Format("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                               clip.GetName(), GetName()),
                        clip.GetInstanceID());
    return false;
}

void Animation::BuildAnimationStates()
{
    // Runs its body only while there are no states, so the accessors can call it each time at
    // little cost. Clips added later get their state directly from AddClip.
    if (!m_StateList.empty() || m_Animations.empty())
        return;
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference.Resolve();
        // Empty references and clips that are not legacy get no state, so state indices need not
        // match indices in m_Animations.
        if (!clip || !IsClipUsable(*clip))
            continue;
        NewState(clip->GetName(), clip, EffectiveWrapMode(*clip, m_WrapMode), false);
    }
    if (m_CullingType == kCullingBasedOnRenderers)
        RebuildRendererWatch();
    m_DirtyMask |= AnimationState::kRebindDirty;
    // Registration is refused while the state list is empty, so it has to be tried again now that
    // states exist.
    RegisterWithManager();
}

// Returns the first live match or null. Pending states are skipped because a clip replaced during
// an update leaves its old state in the list beside the new one of the same name.
AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_StateList)
        if (!state->IsPendingDestruction() && state->GetName() == name)
            return state;
    return nullptr;
}

// Unlike GetState, this also returns queued clones and states awaiting destruction. An index stays
// valid only until the list is re-sorted or a state is removed.
AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    if (index < 0 || size_t(index) >= m_StateList.size())
        return nullptr;
    return m_StateList[size_t(index)];
}

int Animation::GetStateCount()
{
    BuildAnimationStates();
    return int(m_StateList.size());
}

void Animation::SortStates()
{
    // A stable sort keeps states with the same layer and name in their existing order, so repeated
    // sorting does not swap them.
    std::stable_sort(m_StateList.begin(), m_StateList.end(), StatePrecedes);
}

void Animation::ReportNotFound(const std::string& name) const
{
    ErrorStringObject(Format("The animation state %s could not be played because it couldn't be found!\nPlease attach "
                             "an animation clip with the name '%s' or call this function only for existing animations.",
                             name.c_str(), name.c_str()),
                      GetInstanceID());
}

void Animation::ReportNotAttached(const AnimationState& state) const
{
    ErrorStringObject(Format("The animation state %s could not be played because it is not attached to the animation "
                             "component!\nYou have to provide an animation state that is attached to the same "
                             "animation component.",
                             state.GetName().c_str()),
                      GetInstanceID());
}

// ---- Playing --------------------------------------------------------------------

void Animation::PlayState(AnimationState& target, float fadeLength, int playMode, bool stopQueued)
{
    // Raises the target to full weight and takes the other states of its layer, or of all layers
    // with kStopAll, down to zero. The target must belong to this component, or nothing changes
    // but the log.
    if (IndexOfState(&target) < 0)
    {
        ReportNotAttached(target);
        return;
    }
    const bool allLayers = (playMode & kStopAll) != 0;
    const int layer = target.GetLayer();
    for (AnimationState* state : m_StateList)
    {
        if (!allLayers && state->GetLayer() != layer)
            continue;
        if (state == &target)
        {
            state->SetEnabled(true);
            // Fades of a millisecond or less are treated as a hard cut. With 0.3 the target fades
            // to 1 while the others fade to 0; with 0 both happen at once.
            if (fadeLength > 0.001f)
                state->Fade(1.0f, fadeLength, false);
            else
                state->SetWeightImmediate(1.0f, false);
            state->SetFadeOutLength(fadeLength);
        }
        else if (fadeLength > 0.001f)
            state->Fade(0.0f, fadeLength, true);
        else
        {
            state->Stop();
            state->SetWeight(0.0f);
        }
    }
    // ProcessQueue passes false, so that starting one queued entry does not cancel those waiting
    // behind it.
    if (!stopQueued)
        return;
    for (size_t i = 0; i < m_QueuedStates.size();)
    {
        AnimationState* queued = m_QueuedStates[i].state;
        if (allLayers || queued->GetLayer() == layer)
        {
            // A cancelled entry's clone is only marked here and stays in m_StateList; the next
            // update deletes it.
            m_QueuedStates.erase(m_QueuedStates.begin() + std::ptrdiff_t(i));
            queued->Stop();
            queued->SetDestroyWhenStopped();
            queued->SetPendingDestruction();
        }
        else
            ++i;
    }
}

// Changes this one state only: unlike PlayState it neither fades out others nor touches the queue,
// so several states can be blended together.
void Animation::BlendState(AnimationState& state, float targetWeight, float fadeLength)
{
    if (IndexOfState(&state) < 0)
    {
        ReportNotAttached(state);
        return;
    }
    state.SetEnabled(true);
    state.Fade(targetWeight, fadeLength, false);
    state.SetFadeOutLength(fadeLength);
}

void Animation::CrossFadeByName(const std::string& name, float fadeLength, int playMode)
{
    AnimationState* state = GetState(name);
    if (!state)
    {
        ReportNotFound(name);
        return;
    }
    PlayState(*state, fadeLength, playMode, true);
}

bool Animation::PlayByName(const std::string& name, int playMode)
{
    // This play mode is a request to queue rather than to play now; it waits for the state's own
    // layer. An unknown name is logged, and the result is still true.
    if (playMode == kPlayQueuedDeprecated)
        PlayQueuedByName(name, 0.0f, kCompleteOthers, kStopSameLayer);
    else
        CrossFadeByName(name, 0.0f, playMode);
    return true;
}

void Animation::BlendByName(const std::string& name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (!state)
    {
        ReportNotFound(name);
        return;
    }
    BlendState(*state, targetWeight, fadeLength);
}

// Finds the state by its clip, not by name. Returns false silently when no default clip is set,
// and with a log message when the clip has no live state.
bool Animation::PlayDefaultAnimation(int playMode)
{
    AnimationClip* clip = m_Animation.Resolve();
    if (!clip)
        return false;
    BuildAnimationStates();
    AnimationState* found = nullptr;
    for (AnimationState* state : m_StateList)
        if (state->GetClip() == clip && !state->IsPendingDestruction())
        {
            found = state;
            break;
        }
    if (!found)
    {
        LogMessage("Default clip could not be found in attached animations list.", 0, "", __LINE__, kModeLog,
                   GetInstanceID());
        return false;
    }
    if (playMode == kPlayQueuedDeprecated)
        QueueState(*found, 0.0f, kCompleteOthers, kStopSameLayer);
    else
        PlayState(*found, 0.0f, playMode, true);
    return true;
}

// Makes an independent copy so that a clip can be queued while its own state is still playing. A
// source \"Run\" gives \"Run - Queued Clone\" with parent name \"Run\", by which the stop and
// query methods find it.
AnimationState* Animation::CloneState(AnimationState& source)
{
    if (IndexOfState(&source) < 0)
        return nullptr;
    AnimationState* clone = NewState(source.GetName() + " - Queued Clone", source.GetClip(), source.GetWrapMode(), true);
    clone->SetParentName(source.GetName());
    clone->SetLayer(source.GetLayer());
    clone->ShareCurves(source);
    // The clone shares the source's curves, so the bits raised by its setup are discarded before
    // an update can collect them; only a re-sort is requested, as the clone sits at the end of the
    // list.
    clone->ClearDirtyMask();
    m_DirtyMask |= AnimationState::kResortDirty;
    return clone;
}

// Works on a clone that the component owns and deletes once it has stopped, so callers must not
// hold the returned pointer beyond that. Any mode but kCompleteOthers starts the clone
// immediately.
AnimationState* Animation::QueueState(AnimationState& state, float fadeLength, int queueMode, int playMode)
{
    if (IndexOfState(&state) < 0)
    {
        ReportNotAttached(state);
        return nullptr;
    }
    AnimationState* clone = CloneState(state);
    clone->SetDestroyWhenStopped();
    if (queueMode != kCompleteOthers)
        PlayState(*clone, fadeLength, playMode, true);
    else
        m_QueuedStates.push_back(QueuedState {playMode, 0, fadeLength, clone});
    return clone;
}

AnimationState* Animation::PlayQueuedByName(const std::string& name, float fadeLength, int queueMode, int playMode)
{
    AnimationState* state = GetState(name);
    if (!state)
    {
        ReportNotFound(name);
        return nullptr;
    }
    return QueueState(*state, fadeLength, queueMode, playMode);
}

// Gives the longest remaining time among enabled states, overall and for one layer. With nothing
// enabled both are 0, so a queued entry can start at once.
void Animation::GetRemainingTime(int layer, float& allLayers, float& ofLayer) const
{
    allLayers = 0.0f;
    ofLayer = 0.0f;
    for (const AnimationState* state : m_StateList)
    {
        if (!state->GetEnabled())
            continue;
        // States that loop or otherwise do not end count as infinite, so entries waiting on them
        // stay queued until those states are disabled.
        float remaining = std::numeric_limits<float>::infinity();
        if (state->GetWrapMode() == AnimationState::kWrapDefault || state->GetWrapMode() == AnimationState::kWrapOnce)
            remaining = float(double(state->GetLength()) - state->GetTime());
        allLayers = std::max(allLayers, remaining);
        if (state->GetLayer() == layer)
            ofLayer = std::max(ofLayer, remaining);
    }
}

void Animation::ProcessQueue()
{
    bool fresh = true;
    int layer = 0;
    float allLayers = 0.0f;
    float ofLayer = 0.0f;
    for (size_t i = 0; i < m_QueuedStates.size();)
    {
        const QueuedState entry = m_QueuedStates[i];
        // The times are computed once per run of entries on the same layer, and again after an
        // entry starts, because that changes what is enabled.
        if (fresh || entry.state->GetLayer() != layer)
        {
            layer = entry.state->GetLayer();
            GetRemainingTime(layer, allLayers, ofLayer);
            fresh = false;
        }
        const float remaining = (entry.playMode & kStopAll) ? allLayers : ofLayer;
        // Starts early enough for the fade to overlap the end: with a fade of 0.3, an entry starts
        // once 0.3 or less remains. The next entry then measures against the state just started,
        // so a chain normally plays one after another.
        if (remaining <= entry.fadeLength)
        {
            // The entry is removed before playing; the local copy keeps its values usable after
            // the erase.
            m_QueuedStates.erase(m_QueuedStates.begin() + std::ptrdiff_t(i));
            PlayState(*entry.state, entry.fadeLength, entry.playMode, false);
            fresh = true;
        }
        else
            ++i;
    }
}

// ---- Stopping, rewinding, wrap modes ----------------------------------------------

void Animation::StopAll()
{
    for (AnimationState* state : m_StateList)
        state->Stop();
    m_QueuedStates.clear();
}

void Animation::StopByName(const std::string& name)
{
    // A clone's own name carries the suffix, so clones are matched by their parent's name instead.
    for (AnimationState* state : m_StateList)
        if (state->IsClone() ? state->GetParentName() == name : state->GetName() == name)
            state->Stop();
    m_QueuedStates.erase(std::remove_if(m_QueuedStates.begin(), m_QueuedStates.end(),
                                        [&name](const QueuedState& queued)
                                        { return queued.state->GetParentName() == name; }),
                         m_QueuedStates.end());
}

void Animation::RewindAll()
{
    for (AnimationState* state : m_StateList)
        state->SetTime(0.0f);
}

void Animation::RewindByName(const std::string& name)
{
    // GetState would build the states; with none built there is nothing to rewind.
    if (m_StateList.empty())
        return;
    if (AnimationState* state = GetState(name))
        state->SetTime(0.0f);
}

bool Animation::IsPlaying() const
{
    for (const AnimationState* state : m_StateList)
        if (state->GetEnabled())
            return true;
    return false;
}

// A queued clone that is playing counts as its source's name playing, even when the source state
// itself is disabled.
bool Animation::IsPlayingByName(const std::string& name)
{
    AnimationState* named = GetState(name);
    if (named && named->GetEnabled())
        return true;
    for (const AnimationState* state : m_StateList)
        if (state->GetEnabled() && state->IsClone() && state->GetParentName() == name)
            return true;
    return false;
}

// Overrides existing states whatever mode their clips carry, while states created later again
// prefer the clip's nonzero mode.
void Animation::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    for (AnimationState* state : m_StateList)
        state->SetWrapMode(mode);
}

void Animation::SyncLayer(int layer)
{
    // Keeps the list sorted and free of duplicates: adding 1 to {0, 2} gives {0, 1, 2}, and adding
    // 2 again changes nothing.
    std::vector<int>::iterator at = std::lower_bound(m_SyncedLayers.begin(), m_SyncedLayers.end(), layer);
    if (at == m_SyncedLayers.end() || *at != layer)
        m_SyncedLayers.insert(at, layer);
}

void Animation::SyncLayerTimes(int layer)
{
    float totalWeight = 0.0f;
    float time = 0.0f;
    float speed = 0.0f;
    for (const AnimationState* state : m_StateList)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        const float weight = std::max(state->GetWeight(), 0.0f);
        const float length = state->GetLength();
        totalWeight += weight;
        time += weight * float(state->GetTime()) / length;
        speed += weight * state->GetSpeed() / length;
    }
    // With practically no weight there is no meaningful average, and the divisions below would
    // blow up; the states then keep their own time and speed.
    if (!(totalWeight > 0.0001f))
        return;
    for (AnimationState* state : m_StateList)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        const float length = state->GetLength();
        state->SetEffectiveSpeed(length * speed / totalWeight);
        state->SetTime(length * time / totalWeight);
    }
}

// ---- Clips ----------------------------------------------------------------------

void Animation::AddClip(AnimationClip& source, const std::string& name, int firstFrame, int lastFrame,
                        bool addLoopFrame)
{
    if (!IsClipUsable(source))
        return;
    AnimationClip* used = &source;
    // The lowest and highest int stand for an open start and end. Only with both, and no loop
    // frame, is the clip taken whole.
    const bool wholeClip = !addLoopFrame && firstFrame == int(0x80000000u) && lastFrame == 0x7FFFFFFF;
    // States take their clip's name, so a different name needs a copy; renaming the source would
    // affect its other users.
    if (!wholeClip || name != source.GetName())
    {
        AnimationClip* copy = static_cast<AnimationClip*>(
            Object::Produce(ClassID::AnimationClip, 0, kMemAnimation, kCreateObjectDefault));
        copy->Reset();
        CopySerialized(source, *copy);
        copy->SetName(name.c_str());
        if (!wholeClip)
        {
            // The serialized copy brought all the source's curves along; they are cleared so that
            // only the requested range remains.
            copy->ClearCurves();
            const float rate = source.GetSampleRate();
            // Frames become seconds through the sample rate: at 30 frames per second, 15 to 45
            // gives 0.5 to 1.5. Open ends become times far beyond any clip.
            const double first = firstFrame == int(0x80000000u) ? -1e30 : double(firstFrame) / rate;
            const double last = lastFrame == 0x7FFFFFFF ? 1e30 : double(lastFrame) / rate;
            CopyClipRange(source, *copy, float(first), float(last), addLoopFrame);
        }
        copy->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        used = copy;
    }
    // A clip of the same name is replaced in place, so its position in the list is kept; otherwise
    // the new one is appended.
    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* clip = entry.Resolve();
        if (clip && name == clip->GetName())
        {
            entry = PPtr<AnimationClip>(used);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(used));
    // Without states nothing more is needed: BuildAnimationStates will pick the clip up from the
    // list.
    if (m_StateList.empty())
        return;
    m_DirtyMask |= AnimationState::kRebindDirty;
    DestroyStatesWhere([](const AnimationState& state, const void* context)
                       { return state.GetName() == *static_cast<const std::string*>(context); },
                       &name);
    NewState(name, used, EffectiveWrapMode(*used, m_WrapMode), false);
}

void Animation::RemoveClip(AnimationClip& clip)
{
    const size_t before = m_Animations.size();
    // Compares instance IDs, so references need not be resolved, and removes every entry for the
    // clip.
    m_Animations.erase(std::remove_if(m_Animations.begin(), m_Animations.end(),
                                      [&clip](const PPtr<AnimationClip>& entry)
                                      { return entry.GetInstanceID() == clip.GetInstanceID(); }),
                       m_Animations.end());
    if (m_Animations.size() == before)
        return;
    // Matching by clip also catches queued clones, which carry their source's clip under another
    // name.
    DestroyStatesWhere([](const AnimationState& state, const void* context)
                       { return state.GetClip() == static_cast<const AnimationClip*>(context); },
                       &clip);
    m_DirtyMask |= AnimationState::kRebindDirty;
}

// Entries whose clip cannot be resolved have no name to compare and stay in the list.
void Animation::RemoveClipByName(const std::string& name)
{
    const size_t before = m_Animations.size();
    m_Animations.erase(std::remove_if(m_Animations.begin(), m_Animations.end(),
                                      [&name](const PPtr<AnimationClip>& entry)
                                      {
                                          AnimationClip* clip = entry.Resolve();
                                          return clip && name == clip->GetName();
                                      }),
                       m_Animations.end());
    if (m_Animations.size() == before)
        return;
    DestroyStatesWhere([](const AnimationState& state, const void* context)
                       { return state.GetName() == *static_cast<const std::string*>(context); },
                       &name);
    m_DirtyMask |= AnimationState::kRebindDirty;
}

// ---- The update -----------------------------------------------------------------

void Animation::UpdateAnimation(double globalTime)
{
    // Counts nesting, since an event handler may start another update. While it is above zero,
    // DestroyStatesWhere only marks states.
    ++m_Updating;
    // Layers are synchronized before time advances, so the averaged speeds apply to this step. The
    // loop runs over a copy, which a change to m_SyncedLayers cannot disturb.
    for (int layer : std::vector<int>(m_SyncedLayers))
        SyncLayerTimes(layer);

    std::vector<AnimationState*> stopped;
    bool weighted = false;
    // By index, the length read anew: handlers may append clones.
    for (size_t i = 0; i < m_StateList.size();)
    {
        AnimationState* state = m_StateList[i];
        // The pending test comes last on purpose: a handler run by UpdateTime may have marked this
        // very state.
        if (state->GetEnabled() && state->UpdateTime(globalTime, *this) && !state->IsPendingDestruction())
            stopped.push_back(state);
        if (state->IsWeighted())
            weighted = true;
        // The states' bits are moved into the component's mask, to be acted on together when
        // sampling.
        m_DirtyMask |= state->GetDirtyMask();
        state->ClearDirtyMask();
        // Only the outermost update destroys (a nested one, started from a
        // handler, may run inside the update of a state it would destroy),
        // and by the state's own place: a handler's sampling may have
        // re-sorted the list.
        if (state->IsPendingDestruction() && m_Updating == 1)
        {
            // The pointer must leave the stopped list before the state is freed, as that list is
            // walked again below.
            stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
            const int at = IndexOfState(state);
            if (at >= 0)
            {
                DestroyState(size_t(at));
                // Removal at or before i shifts the next state into slot i, so i must not advance;
                // removal further on leaves slot i as it was.
                if (size_t(at) <= i)
                    continue;
            }
        }
        ++i;
    }
    const size_t queued = m_QueuedStates.size();
    ProcessQueue();
    // ProcessQueue only removes entries it starts, so a smaller queue means new states are playing
    // that the loop above did not count as weighted.
    if (m_QueuedStates.size() != queued)
        weighted = true;
    // States a handler left pending (those before the one firing) go now.
    --m_Updating;
    if (m_Updating == 0)
    {
        for (AnimationState* state : m_StateList)
            if (state->IsPendingDestruction())
                stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
        DestroyPendingStates();
    }
    if (!stopped.empty())
    {
        // States that ended in this step are set up for one last sample together with the others,
        // then cleaned up, so their final pose is still applied.
        for (AnimationState* state : stopped)
            state->SetupStoppedSample();
        SampleInternal();
        for (AnimationState* state : stopped)
            state->CleanupStoppedSample();
    }
    else if (weighted)
        SampleInternal();
}

// Applies the current times and weights without advancing them. With nothing weighted it returns
// early and leaves the states' dirty bits for a later update.
void Animation::Sample()
{
    bool weighted = false;
    for (AnimationState* state : m_StateList)
        if (state->IsWeighted())
            weighted = true;
    if (!weighted)
        return;
    for (AnimationState* state : m_StateList)
    {
        m_DirtyMask |= state->GetDirtyMask();
        state->ClearDirtyMask();
    }
    SampleInternal();
}

// ---- Culling --------------------------------------------------------------------

void Animation::WatchRenderers(Transform& transform)
{
    // Watches at most one renderer per object, then descends through all children.
    if (Kavio::GameObject* gameObject = transform.GetGameObjectPtr())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Kavio::Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component && component->IsDerivedFrom(ClassID::Renderer))
            {
                Renderer* renderer = static_cast<Renderer*>(component);
                m_WatchedRenderers.push_back(renderer);
                renderer->AddEvent(&Animation::RendererEvent, this);
                break;
            }
        }
    for (int i = 0; i < transform.GetChildCount(); ++i)
        WatchRenderers(transform.GetChild(i));
}

void Animation::StopWatchingRenderers()
{
    for (Renderer* renderer : m_WatchedRenderers)
        renderer->RemoveEvent(&Animation::RendererEvent, this);
    m_WatchedRenderers.clear();
}

// Visible means at least one watched renderer is visible; with none watched the result is false,
// so a culled component without renderers is not updated.
void Animation::CheckRendererVisibility()
{
    m_Visible = false;
    for (Renderer* renderer : m_WatchedRenderers)
        if (renderer->IsVisibleInScene())
            m_Visible = true;
}

void Animation::RebuildRendererWatch()
{
    // Old callbacks are removed first, so that no renderer is registered twice.
    StopWatchingRenderers();
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    if (transform)
        WatchRenderers(*transform);
    CheckRendererVisibility();
}

void Animation::RendererEvent(void* userData, Object* sender, int eventCode)
{
    Animation& animation = *static_cast<Animation*>(userData);
    const bool wasVisible = animation.m_Visible;
    // One renderer becoming visible settles the matter, but one becoming invisible requires asking
    // the others.
    if (eventCode == kRendererBecameVisible)
        animation.m_Visible = true;
    else if (eventCode == kRendererBecameInvisible)
        animation.CheckRendererVisibility();
    else if (eventCode == kWillDestroyEvent)
    {
        std::vector<Renderer*>& watched = animation.m_WatchedRenderers;
        for (size_t i = 0; i < watched.size(); ++i)
            if (static_cast<Object*>(watched[i]) == sender)
            {
                // Order does not matter in this list, so the last entry fills the gap: removing A
                // from [A, B, C] leaves [C, B]. This has to happen before the visibility check,
                // which would otherwise query the dying renderer.
                watched[i] = watched.back();
                watched.pop_back();
                break;
            }
        animation.CheckRendererVisibility();
    }
    else
        return;
    // Registration follows a change only: a renderer going away while
    // nothing was visible (its hierarchy being torn down) leaves it alone.
    if (animation.m_Visible != wasVisible)
        animation.VisibilityChanged();
}

void Animation::VisibilityChanged()
{
    const bool wasListed = m_ManagerNode.IsInList();
    RegisterWithManager();
    // A component that has just joined updates immediately, so its pose reflects the current time
    // instead of the moment it was culled.
    if (!wasListed && m_ManagerNode.IsInList())
        UpdateAnimation(CurrentTime());
}

void Animation::SetCullingType(int type)
{
    if (type == 2 || type == 3)
        type = kCullingBasedOnRenderers;
    if (m_CullingType == kCullingBasedOnRenderers && type != kCullingBasedOnRenderers)
        StopWatchingRenderers();
    if (m_CullingType == kCullingAlwaysAnimate && type != kCullingAlwaysAnimate)
        UnregisterFromManager();
    m_CullingType = type;
    // Without states the renderer watch is put off; BuildAnimationStates sets it up when it
    // creates them.
    if (type == kCullingBasedOnRenderers && !m_StateList.empty())
    {
        RebuildRendererWatch();
        RegisterWithManager();
    }
    else if (type == kCullingAlwaysAnimate && !m_ManagerNode.IsInList())
        RegisterWithManager();
}

// ---- Waking and deactivation ----------------------------------------------------

void Animation::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // Loading may have changed the culling type, so the watch is dropped and rebuilt only if the
    // type still calls for it.
    StopWatchingRenderers();
    if (m_CullingType == kCullingBasedOnRenderers && !m_StateList.empty())
    {
        RebuildRendererWatch();
        RegisterWithManager();
    }
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    // Playback starts only for awake modes containing bit 1, 4 or 8, and only on an active object.
    // Playing also builds the states, which in turn registers the component.
    if (m_PlayAutomatically && (int(awakeMode) & (1 | 4 | 8)) != 0 && gameObject && gameObject->IsActive())
        PlayDefaultAnimation(kStopAll);
}

void Animation::Deactivate(DeactivateMode deactivateMode)
{
    if (deactivateMode != DeactivateMode::kKeepState)
    {
        StopAll();
        if (!m_BoundCurves.empty())
        {
            ReleaseBoundCurves();
            // The released bindings must be made again before the next sample, hence the rebind
            // bit.
            m_DirtyMask |= AnimationState::kRebindDirty;
        }
    }
    Behaviour::Deactivate(deactivateMode);
}

void RegisterAnimationClass()
{
    RegisterClassImplementation(int(ClassID::Animation),
                                ClassCallbacks {RegisterClass_Animation, InitializeClass_Animation,
                                                nullptr, CleanupClass_Animation});
}
