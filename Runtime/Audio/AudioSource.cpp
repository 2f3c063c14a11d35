// The audio source: playback (immediate, delayed, DSP-clock scheduled and
// one-shots), the routing through its own two groups, the filters of its
// game object, the per-frame 3D update and the roll-off.
//
// The velocity is worked out once per update and given to every channel of
// the source (the main one and each one-shot): measuring it per channel
// against a last position the first channel had already moved on would give
// every channel after the first a velocity of zero.

#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Audio/AudioClamp.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioScriptFilter.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/PhysicsInterface.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Mono/MonoBehaviour.h"

using namespace AudioKit;

namespace
{
const int kSourceRigidbodyClassID = 54;
const unsigned kLoopMode = kModeLoopNormal;
const unsigned kNoLoopMode = kModeLoopOff;


// Reports a failed kit call and returns, so the caller goes on as if it had succeeded. A caller
// that depends on the outcome must test it itself, as Play does with the result of playDSP.
void Check(Result result, const char* what)
{
    if (result != kOK)
        AudioManager::ReportFMODError(what, result);
}

// The only key's value, or the curve at t held to its key range.
float CurveAt(AnimationCurve& curve, float t)
{
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    // An empty curve reads as 0, which keeps GetRange from being asked about a curve without keys.
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    // Holding t to the key range keeps the curve's behaviour outside its keys out of play: with
    // keys at 0 and 1, a t of 1.5 reads the value at 1.
    const std::pair<float, float> range = curve.GetRange();
    return curve.Evaluate(AudioClamp(t, range.first, range.second));
}

Vector ToKit(const Vector3f& v)
{
    return Vector {v.x, v.y, v.z};
}

// Replaces the whole curve, so a curve with several keys is lost. With one key left, CurveAt
// returns the same value at any distance.
void SetSingleKey(AnimationCurve& curve, float value)
{
    curve = AnimationCurve();
    curve.AddKey(Keyframe(0.0f, value));
}
} // namespace

AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode creationMode)
    : AudioBehaviour(label, creationMode), m_LastPosition(Vector3f::zero)
{
    // One key each makes both curves constant, 1 for the pan level and 0 for the spread, until a
    // load or a setter replaces them.
    m_PanLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    m_SpreadCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
}

AudioSource::~AudioSource()
{
    // The kit must not keep channels whose user data names this source.
    if (m_Channel)
        m_Channel.stop();
    m_Channel = Channel();
    // The user data of a one-shot's channel holds the address of its OneShot record, so the
    // channels are stopped before the records are deleted.
    FreeOneShots(true);
    if (m_PlayedFilterDSP)
    {
        // The script filter holds a pointer back to this source, which must be cleared before the
        // object goes away.
        if (AudioScriptFilter* filter = AudioScriptFilter::FromDSP(m_PlayedFilterDSP))
            filter->SetPlayingSource(nullptr);
        m_PlayedFilterDSP->remove();
        m_PlayedFilterDSP = nullptr;
    }
    // The groups go last, once no channel plays into them and the played filter is detached.
    ReleaseGroups();
    m_ScheduledNode.RemoveFromList();
    m_SourceNode.RemoveFromList();
}

// ---- stored form ----------------------------------------------------------------

template <class TransferFunction>
void AudioSource::TransferVersion1(TransferFunction& transfer)
{
    // These three have no member of their own. They are read into locals and live on only in the
    // curve that ConvertVersion1Rolloff builds from them.
    float minimumVolume = 0.0f, maximumVolume = 1.0f, rolloffFactor = 0.1f;
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(minimumVolume, "m_MinVolume");
    transfer.Transfer(maximumVolume, "m_MaxVolume");
    transfer.Transfer(rolloffFactor, "m_RolloffFactor");
    transfer.Transfer(m_Loop, "Loop");
    // The conversion reads m_Volume, so it has to follow the transfer above. MaxDistance is not
    // part of this form, and the value the member already has sets the length of the curve.
    ConvertVersion1Rolloff(rolloffFactor, minimumVolume, maximumVolume);
    // GetRolloff looks at the custom curve only in this mode, so without it the converted curve
    // would have no effect.
    m_RolloffMode = kRolloffCustom;
}

template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    // The order of the transfers below and the Align calls after the runs of bools make up the
    // stored layout, so moving, adding or dropping one changes the format.
    transfer.SetVersion(kTransferVersion);
    AudioBehaviour::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Version 1 has its own field list and its conversion already ends with a curve over
            // distance / MaxDistance, so the rest of this function, with its rescaling for version
            // 2, must not run on it.
            TransferVersion1(transfer);
            return;
        }
    }
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", TransferMetaFlags(0x800));
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // Version 2 kept the curves over distance, version 3 over distance /
        // MaxDistance.
        if (transfer.IsVersionSmallerOrEqual(2) && m_MaxDistance > 0.0f)
        {
            // m_MaxDistance has been read by now, which this needs. With a MaxDistance of 500, a
            // key stored at distance 250 moves to time 0.5.
            const float scale = 1.0f / m_MaxDistance;
            m_RolloffCustomCurve.ScaleTime(scale);
            m_PanLevelCustomCurve.ScaleTime(scale);
            m_SpreadCustomCurve.ScaleTime(scale);
        }
    }
}

KAVIO_INSTANTIATE_TRANSFER(AudioSource)
KAVIO_DEFINE_TRANSFER_REDIRECTS(AudioSource)

void AudioSource::ConvertVersion1Rolloff(float factor, float minimumVolume, float maximumVolume)
{
    const float volume = m_Volume;
    // The version 1 gain at distance x: volume / ((x - 1) * factor + 1), held between the minimum
    // and the maximum. With volume 1, factor 0.1 and limits 0 and 1, x = 11 gives 1 / 2 = 0.5, and
    // x = 0 gives 1 / 0.9, which is cut to 1. Close to the source a factor above 1 makes the
    // denominator zero or negative (factor 2 at x = 0 gives -1); the plain volume stands in there.
    auto g = [&](float x) {
        const float denominator = (x - 1.0f) * factor + 1.0f;
        const float value = denominator > 0.0f ? volume / denominator : volume;
        return std::max(std::min(value, maximumVolume), minimumVolume);
    };
    m_RolloffCustomCurve = AnimationCurve();
    const float maxDistance = m_MaxDistance;
    // The first and last keys take one-sided slopes over a tenth of their
    // neighbourhood, like the keys between.
    Keyframe first(0.0f, g(0.0f));
    // The step is 0.1, or the whole distance if that is shorter, but at least 0.001 so that the
    // slope's division never meets a zero.
    const float step = std::min(0.1f, std::max(maxDistance, 1e-3f));
    first.inSlope = first.outSlope = (g(step) - g(0.0f)) / step;
    m_RolloffCustomCurve.AddKey(first);
    if (maxDistance > 0.1f)
    {
        // The distance doubles from key to key, which puts the keys close together near the
        // source, where the gain changes fastest, and keeps them few. A MaxDistance of 500 gives
        // 13 keys here, at 0.1, 0.2, 0.4 and so on up to 409.6.
        for (float x = 0.1f; x < maxDistance; x *= 2.0f)
        {
            Keyframe key(x, g(x));
            // The slope into the key is measured over the tenth of x before it and the slope out
            // over the tenth after it. The two differ where g meets one of its limits, and the
            // curve keeps that corner.
            key.inSlope = (g(x) - g(0.9f * x)) / (0.1f * x);
            key.outSlope = (g(1.1f * x) - g(x)) / (0.1f * x);
            m_RolloffCustomCurve.AddKey(key);
        }
    }
    Keyframe last(maxDistance, g(maxDistance));
    if (maxDistance > 0.0f)
        last.inSlope = last.outSlope = (g(maxDistance) - g(0.9f * maxDistance)) / (0.1f * maxDistance);
    m_RolloffCustomCurve.AddKey(last);
    // The curve is built over distance; mode 2 reads it at distance /
    // MaxDistance, so its times are brought to that scale.
    if (maxDistance > 0.0f)
        m_RolloffCustomCurve.ScaleTime(1.0f / maxDistance);
}

// Brings loaded or reset values into the ranges the rest of the class counts on. Reset also uses
// it to fill the curves it has emptied.
void AudioSource::CheckConsistency()
{
    AudioBehaviour::CheckConsistency();
    m_Volume = AudioClamp(m_Volume, 0.0f, 1.0f);
    m_Priority = AudioClamp(m_Priority, 0, 255);
    m_Pitch = AudioClamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = AudioClamp(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + 0.000001f);
    // Curve times are distance / MaxDistance, so these default keys go from full volume at the
    // source to silence at MaxDistance, whatever that distance is.
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        m_RolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
        m_RolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
    }
    if (m_PanLevelCustomCurve.GetKeyCount() == 0)
        m_PanLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    if (m_SpreadCustomCurve.GetKeyCount() == 0)
        m_SpreadCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
    // A curve with one key stands for a plain value from 0 to 1, such as SetPanLevel and SetSpread
    // store, so that value is clamped. Curves with more keys are left as they are.
    for (AnimationCurve* curve : {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve})
        if (curve->GetKeyCount() == 1)
        {
            curve->GetKey(0).value = AudioClamp(curve->GetKey(0).value, 0.0f, 1.0f);
            // The value was written straight into the key, so whatever the curve has cached from
            // its keys must be dropped.
            curve->InvalidateCache();
        }
}

void AudioSource::Reset()
{
    AudioBehaviour::Reset();
    m_InsideConeAngle = m_OutsideConeAngle = 360.0f;
    m_OutsideConeVolume = 1.0f;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_Loop = m_Mute = m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    m_AudioClip = PPtr<AudioClip>();
    m_PlayOnAwake = true;
    // The curves are only emptied here. The CheckConsistency call at the end puts the default keys
    // in, so it has to stay after these lines.
    m_RolloffCustomCurve = AnimationCurve();
    m_PanLevelCustomCurve = AnimationCurve();
    m_SpreadCustomCurve = AnimationCurve();
    CheckConsistency();
}

// ---- life cycle -----------------------------------------------------------------

AudioManager* AudioSource::Manager() const
{
    // Gives null for a missing manager and for one that is not running, so callers need a single
    // test before they use the kit's system.
    AudioManager* manager = GetAudioManagerPtr();
    return manager && manager->IsRunning() ? manager : nullptr;
}

bool AudioSource::IsEnabledAndActive() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return GetEnabled() && gameObject && gameObject->IsActive();
}

void AudioSource::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject && gameObject->IsActive();
    if (active)
        SetupGroups();
    AssignProps();
    // For these kinds of awakening the last position is taken from the transform, so the first
    // update measures movement from here. Otherwise a source that appears at x = 100 with a last
    // position of zero would, at 50 updates a second, seem to move at 5000 units a second and get
    // a strong Doppler shift.
    const int bits = int(AwakeFromLoadMode::kDidLoadFromDisk) | int(AwakeFromLoadMode::kInstantiateOrCreate) |
                     int(AwakeFromLoadMode::kActivateFromHierarchy);
    if (active && (int(mode) & bits))
        if (Transform* transform = gameObject->QueryTransform())
            m_LastPosition = transform->GetPosition();
    AudioBehaviour::AwakeAfterLoad(mode);
}

void AudioSource::AddToManager()
{
    // Play restarts a channel that is already running, so the IsPlaying test keeps a second call
    // from cutting off a sound in progress.
    if (m_PlayOnAwake && IsApplicationPlaying() && !IsPlaying() && IsEnabledAndActive())
        Play(0.0);
}

void AudioSource::RemoveFromManager()
{
    Stop(true);
}

void AudioSource::Deactivate(DeactivateMode mode)
{
    // With this mode nothing is touched: the groups stay, and channels can go on playing into
    // them.
    if (mode == DeactivateMode::kKeepState)
        return;
    AudioBehaviour::Deactivate(mode);
    // SetupGroups makes new groups the next time the source is awakened or played.
    ReleaseGroups();
}

void AudioSource::ReleaseGroups()
{
    // The pointer is cleared even if the release fails, since SetupGroups creates a group only
    // where it finds null and would otherwise go on using the old one.
    for (ChannelGroup** group : {&m_DryGroup, &m_WetGroup})
    {
        if (*group)
            Check((*group)->release(), "Releasing an audio source's channel group failed");
        *group = nullptr;
    }
}

void AudioSource::ReleaseKitObjects()
{
    // Playback ends first, so that no channel of this source still runs through the filters and
    // groups released below.
    Stop(true);
    if (GameObject* gameObject = GetGameObjectPtr())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (AudioFilter* filter = dynamic_cast<AudioFilter*>(component))
                filter->ReleaseDSP();
            else if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(component))
                if (AudioScriptFilter* filter = AudioScriptFilter::FromDSP(static_cast<DSP*>(behaviour->GetAudioFilter())))
                    filter->ReleaseDSP();
        }
    ReleaseGroups();
}

void AudioSource::AwakeAfterKitReload()
{
    // Awakening again builds the groups anew and applies the properties. It does not bring back
    // the playback that ReleaseKitObjects stopped.
    AwakeAfterLoad(AwakeFromLoadMode::kDefault);
}

// ---- routing --------------------------------------------------------------------

void AudioSource::SetupGroups()
{
    // Can be called again at any time: existing groups are kept and only their routing is redone.
    // That is why the bypass setters simply call it after changing their flag.
    AudioManager* manager = Manager();
    if (!manager)
        return;
    System* system = manager->GetSystem();
    if (!m_DryGroup)
        Check(system->createChannelGroup("Dry Group", &m_DryGroup), "Creating an audio source's dry group failed");
    if (!m_WetGroup)
        Check(system->createChannelGroup("Wet Group", &m_WetGroup), "Creating an audio source's wet group failed");
    if (!m_DryGroup || !m_WetGroup)
        return;
    // The two listener flags pick one of the manager's four groups: with or without the listener's
    // effects, and following or ignoring the listener's volume.
    ChannelGroup* target = m_BypassListenerEffects
                               ? (m_IgnoreListenerVolume ? manager->GetChannelGroupNoFXIgnoreVolume()
                                                         : manager->GetChannelGroupNoFXUseVolume())
                               : (m_IgnoreListenerVolume ? manager->GetChannelGroupFXIgnoreVolume()
                                                         : manager->GetChannelGroupFXUseVolume());
    // Channels play into the dry group, and the filters sit on the wet group. Normally the sound
    // goes dry, wet, target; with effects bypassed the dry group is joined to the target directly
    // and the sound goes past the wet group and its filters.
    if (m_BypassEffects)
        Check(target->addGroup(m_DryGroup), "Routing an audio source failed");
    else
    {
        Check(m_WetGroup->addGroup(m_DryGroup), "Routing an audio source failed");
        Check(target->addGroup(m_WetGroup), "Routing an audio source failed");
    }
    if (GameObject* gameObject = GetGameObjectPtr())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (AudioFilter* filter = dynamic_cast<AudioFilter*>(gameObject->GetComponentPtrAtIndex(i)))
                if (DSP* dsp = filter->GetDSP())
                    dsp->setActive(!m_BypassEffects);
    // The reverb setting belongs to the channel and not to the group, so it has to be given to the
    // main channel and to each one-shot separately.
    ReverbChannelProperties send {0, m_BypassReverbZones ? -10000 : 0, 0, nullptr};
    if (m_Channel)
        m_Channel.setReverbProperties(&send);
    for (OneShot* shot : m_OneShots)
        shot->channel.setReverbProperties(&send);
}

// Collects the filters in component order, which matters to Play because it takes the first one as
// its sound source. With create set, scripts are asked to make a filter they do not have yet;
// without it only existing filters are found. Returns false if there are none.
bool AudioSource::GetFilterDSPs(std::vector<DSP*>& dsps, bool create)
{
    dsps.clear();
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject)
        return false;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(i);
        DSP* dsp = nullptr;
        if (AudioFilter* filter = dynamic_cast<AudioFilter*>(component))
            dsp = filter->GetDSP();
        else if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(component))
            dsp = static_cast<DSP*>(create ? behaviour->GetOrCreateAudioFilter() : behaviour->GetAudioFilter());
        if (dsp)
            dsps.push_back(dsp);
    }
    return !dsps.empty();
}

void AudioSource::ApplyFilters()
{
    if (!m_WetGroup)
        return;
    std::vector<DSP*> dsps;
    GetFilterDSPs(dsps, true);
    for (DSP* dsp : dsps)
    {
        // This filter is the sound source of the main channel, having been started with playDSP.
        // Putting it on the wet group as well would place it in the chain that processes its own
        // output.
        if (dsp == m_PlayedFilterDSP)
            continue;
        // Taking the filter out before adding it lets this function run again, for a new sound or
        // a new component, without putting a filter in the chain twice.
        Check(dsp->remove(), "Moving an audio filter failed");
        Check(m_WetGroup->addDSP(dsp, nullptr), "Adding an audio filter to a source failed");
    }
}

// ---- properties on channels ----------------------------------------------------

void AudioSource::ApplyProps(Channel channel, float volume, bool main)
{
    channel.set3DConeSettings(m_InsideConeAngle, m_OutsideConeAngle, m_OutsideConeVolume);
    channel.set3DDopplerLevel(m_DopplerLevel);
    Sound* sound = nullptr;
    if (channel.getCurrentSound(&sound) == kOK && sound)
    {
        // The pitch multiplies the sound's own default rate and not the channel's current one, so
        // repeated calls do not add up: 44100 Hz at pitch 1.5 gives 66150 Hz each time. A channel
        // without a sound keeps its frequency.
        float frequency = 0.0f;
        sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
        channel.setFrequency(frequency * m_Pitch);
    }
    channel.setPriority(m_Priority);
    channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
    channel.setPan(m_Pan2D);
    channel.setVolume(volume);
    // One-shots never loop, even when the source does, because a looping one would not come to the
    // end at which UpdateChannels frees it.
    channel.setMode(main && m_Loop ? kLoopMode : kNoLoopMode);
    channel.setMute(m_Mute);
}

void AudioSource::AssignProps()
{
    // The cone first, then the groups, then the rest.
    if (m_Channel)
        m_Channel.set3DConeSettings(m_InsideConeAngle, m_OutsideConeAngle, m_OutsideConeVolume);
    for (OneShot* shot : m_OneShots)
        shot->channel.set3DConeSettings(m_InsideConeAngle, m_OutsideConeAngle, m_OutsideConeVolume);
    SetupGroups();
    if (m_Channel)
        ApplyProps(m_Channel, m_Volume, true);
    // A one-shot's own scale is multiplied by the source's volume: a scale of 0.5 on a source at
    // 0.8 plays at 0.4.
    for (OneShot* shot : m_OneShots)
        ApplyProps(shot->channel, shot->volumeScale * m_Volume, false);
    // Without a clip the channel belongs to a script filter and keeps the 3D mode that Play gave
    // it.
    if (m_Channel)
        if (AudioClip* clip = GetAudioClip())
            m_Channel.setMode(clip->Is3D() ? kMode3D : kMode2D);
}

std::vector<Channel> AudioSource::GetOneShotChannels() const
{
    std::vector<Channel> channels;
    for (const OneShot* shot : m_OneShots)
        channels.push_back(shot->channel);
    return channels;
}

// ---- playback -------------------------------------------------------------------

AudioClip* AudioSource::GetAudioClip() const
{
    return m_AudioClip.Resolve();
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Setting the clip that is already set leaves the playback alone. Any other clip, or null,
    // stops the main channel and the one-shots first.
    if (PPtr<AudioClip>(clip) == m_AudioClip)
        return;
    Stop(true);
    m_AudioClip = PPtr<AudioClip>(clip);
}

// Starts or resumes the main channel and leaves the one-shots alone. A time of 0 starts it at
// once, and any other value goes to the manager's scheduling. Nothing starts if audio is disabled,
// the source is inactive (which logs a warning), the kit is not running or the clip is not ready.
void AudioSource::Play(double time)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || manager->IsAudioDisabled())
        return;
    if (!IsEnabledAndActive())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    if (!manager->IsRunning())
        return;
    SetupGroups();
    AudioClip* clip = GetAudioClip();
    if (clip && !clip->ReadyToPlay())
        return;
    if (m_Channel)
    {
        m_Channel.setChannelGroup(m_DryGroup);
        bool paused = false;
        // A channel that is running, or whose handle no longer answers, is dropped and a new one
        // started below. The one-shots play on.
        if (m_Channel.getPaused(&paused) != kOK || !paused)
            Stop(false);
        else
        {
            // Paused: it goes on from where it was.
            AssignProps();
            // The manager's pause wins over the resume, unless this source ignores the listener's
            // pause.
            const bool hold = manager->GetPause() && !m_IgnoreListenerPause;
            m_Channel.setPaused(hold);
            m_Channel.setMode(clip && clip->Is3D() ? kMode3D : kMode2D);
            manager->AddAudioSource(*this, hold);
            return;
        }
    }
    if (clip)
        m_Channel = clip->CreateChannel(this);
    else
    {
        std::vector<DSP*> dsps;
        if (GetFilterDSPs(dsps, true))
        {
            // Without a clip, the first filter of the game object has to make the sound itself,
            // which only a script filter can do. If the first one is a built-in filter, a warning
            // is logged and nothing plays.
            AudioScriptFilter* filter = AudioScriptFilter::FromDSP(dsps[0]);
            if (filter)
            {
                filter->SetPlayingSource(this);
                // The filter may still sit on the wet group from an earlier ApplyFilters, so it
                // leaves that chain before it becomes a channel's source.
                Check(dsps[0]->remove(), "Taking a script filter out of its chain failed");
                Channel channel;
                // The channel starts paused, so nothing is heard before its group, volume and
                // position are set further down.
                const Result result = manager->GetSystem()->playDSP(kChannelFree, dsps[0], true, &channel);
                Check(result, "Playing a script filter failed");
                if (result == kOK)
                {
                    Check(channel.setMode(kMode3D), "Setting a script filter's channel mode failed");
                    m_Channel = channel;
                    // Remembered so that ApplyFilters leaves this filter out and Stop can detach
                    // it. It has to be set before the ApplyFilters call below.
                    m_PlayedFilterDSP = dsps[0];
                }
                else
                    filter->SetPlayingSource(nullptr);
            }
            else
            {
                GameObject* gameObject = GetGameObjectPtr();
                WarningStringObject(Format("Only custom filters can be played. Please add a custom filter or an "
                                           "audioclip to the audiosource (%s).",
                                           gameObject ? gameObject->GetName() : ""),
                                    GetInstanceID());
            }
        }
    }
    if (!m_Channel)
        return;
    m_Channel.setChannelGroup(m_DryGroup);
    ApplyFilters();
    // The rolloff callback finds the source through this pointer. It is stored as an
    // AudioSourceLink because a void pointer must be turned back into the very type it was made
    // from. The one-shots store a different, tagged value.
    m_Channel.setUserData(static_cast<AudioSourceLink*>(this));
    AssignProps();
    {
        // The game object cannot be null here, because IsEnabledAndActive has already tested it.
        const Vector3f position = GetGameObjectPtr()->QueryTransform() ? GetGameObjectPtr()->QueryTransform()->GetPosition()
                                                                         : m_LastPosition;
        const Vector3f velocity = GetVelocity(position);
        Update3DChannel(m_Channel, position, velocity);
        m_LastPosition = position;
    }
    if (clip && clip->GetMovieSource())
        clip->GetMovieSource()->SetAudioChannel(m_Channel);
    // Starts at the position that SetTime or SetTimeSamples stored, perhaps while nothing was
    // playing. It comes before the channel is unpaused, so the start of the clip is not heard
    // first.
    m_Channel.setPosition(m_TimeSamples, kTimeUnitPCM);
    manager->ScheduleSource(*this, time);
    m_Paused = false;
    // A delayed start stays paused until the manager's next update sets its
    // start clock (a real-time output would otherwise begin it at once).
    const bool hold = (manager->GetPause() && !m_IgnoreListenerPause) || time != 0.0;
    m_Channel.setPaused(hold);
    // The manager is told only about the listener's pause. A delayed start is held as well, but
    // for a different reason, so it is not passed on here.
    manager->AddAudioSource(*this, manager->GetPause() && !m_IgnoreListenerPause);
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || manager->IsAudioDisabled())
        return;
    if (!IsEnabledAndActive())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    if (!manager->IsRunning())
        return;
    SetupGroups();
    // The source owns this record. It is deleted when the channel ends (UpdateChannels), when that
    // channel is stopped (StopChannel) or when all of them are freed (FreeOneShots).
    OneShot* shot = new OneShot {this, Channel(), PPtr<AudioClip>(&clip), volumeScale};
    shot->channel = clip.CreateChannel(this);
    if (!shot->channel)
    {
        delete shot;
        return;
    }
    ApplyFilters();
    // Objects from new are aligned, so the lowest bit of their address is 0 and can serve as a
    // mark: a record at 0x1000 is stored as 0x1001. The mark tells a one-shot's record from the
    // plain source pointer of the main channel.
    shot->channel.setUserData(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(shot) | 1));
    if (m_DryGroup)
        shot->channel.setChannelGroup(m_DryGroup);
    Transform* transform = GetGameObjectPtr()->QueryTransform();
    const Vector position = ToKit(transform ? transform->GetPosition() : m_LastPosition);
    // Only the position is given. The velocity follows with the next UpdateChannels, which works
    // out one for all channels.
    shot->channel.set3DAttributes(&position, nullptr);
    // The record must be in the list before AssignProps runs, since that call sets the volume,
    // pitch and distances of the listed one-shots.
    m_OneShots.push_back(shot);
    AssignProps();
    const bool hold = manager->GetPause() && !m_IgnoreListenerPause;
    shot->channel.setPaused(hold);
    manager->AddAudioSource(*this, hold);
}

void AudioSource::FreeOneShots(bool stopChannels)
{
    for (OneShot* shot : m_OneShots)
    {
        if (stopChannels)
            shot->channel.stop();
        delete shot;
    }
    m_OneShots.clear();
}

void AudioSource::CleanUpWhenSilent()
{
    // The filters and the manager's lists are shared by all channels of the source, so nothing is
    // taken down while one of them is left.
    if (!m_OneShots.empty() || m_Channel)
        return;
    std::vector<DSP*> dsps;
    // Looks only for existing filters; making new ones just to remove them would be wasted work.
    GetFilterDSPs(dsps, false);
    for (DSP* dsp : dsps)
        Check(dsp->remove(), "Taking an audio filter out of its chain failed");
    // Without a manager the source unlinks its two list nodes itself.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioSource(*this);
    else
    {
        m_ScheduledNode.RemoveFromList();
        m_SourceNode.RemoveFromList();
    }
}

void AudioSource::Stop(bool stopOneShots)
{
    m_HasScheduledStart = false;
    if (m_Channel)
        m_Channel.stop();
    m_Channel = Channel();
    if (stopOneShots)
        FreeOneShots(true);
    // A script filter played as the sound source is detached and told that it no longer has a
    // source, which leaves it free for the wet group or for the next Play.
    if (m_PlayedFilterDSP)
    {
        m_PlayedFilterDSP->remove();
        if (AudioScriptFilter* filter = AudioScriptFilter::FromDSP(m_PlayedFilterDSP))
            filter->SetPlayingSource(nullptr);
        m_PlayedFilterDSP = nullptr;
    }
    // If one-shots were left running this does nothing, and they keep their filters.
    CleanUpWhenSilent();
}

void AudioSource::StopChannel(Channel channel)
{
    // The main channel is cleared here as in Stop, while the one-shots stay. A channel that is
    // neither the main one nor a one-shot of this source is ignored.
    if (channel == m_Channel)
    {
        m_HasScheduledStart = false;
        m_Channel.stop();
        m_Channel = Channel();
        if (m_PlayedFilterDSP)
        {
            m_PlayedFilterDSP->remove();
            if (AudioScriptFilter* filter = AudioScriptFilter::FromDSP(m_PlayedFilterDSP))
                filter->SetPlayingSource(nullptr);
            m_PlayedFilterDSP = nullptr;
        }
    }
    else
        for (auto it = m_OneShots.begin(); it != m_OneShots.end(); ++it)
            if ((*it)->channel == channel)
            {
                (*it)->channel.stop();
                delete *it;
                // Erasing makes the iterator invalid, so the loop has to end right here.
                m_OneShots.erase(it);
                break;
            }
    CleanUpWhenSilent();
}

void AudioSource::Pause()
{
    // Only the main channel is paused; one-shots play to their end. The flag tells IsPlaying that
    // the pause was asked for on this source.
    m_Paused = true;
    if (m_Channel)
        m_Channel.setPaused(true);
}

bool AudioSource::IsPlaying()
{
    if (!m_Channel)
        return false;
    bool paused = false;
    if (m_Channel.getPaused(&paused) != kOK)
        return false;
    // Unless Pause was called, a channel with a live handle counts as playing even while it is
    // held, as with a delayed start or the listener's pause. After Pause the kit's own state
    // decides.
    if (!m_Paused)
        return true;
    bool playing = false;
    return m_Channel.isPlaying(&playing) == kOK && playing && !paused;
}

void AudioSource::SetScheduledStartTime(double time)
{
    AudioManager* manager = Manager();
    // The delay is a property of the channel, so without one the request is dropped and not kept
    // for a later Play.
    if (!m_Channel || !manager)
        return;
    int rate = 0;
    manager->GetSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Seconds become output samples on top of the paused clock count: at 48000 Hz, a time of 2.5
    // adds 120000.
    const uint64_t clock = manager->GetPausedDSPClocks() + uint64_t(double(rate) * time);
    m_HasScheduledStart = true;
    // The kit takes the 64-bit clock as two 32-bit halves, high half first: 4294967301, which is
    // 2^32 + 5, is passed as 1 and 5.
    m_Channel.setDelay(kDelayDSPClockStart, unsigned(clock >> 32), unsigned(clock));
}

void AudioSource::SetScheduledEndTime(double time)
{
    AudioManager* manager = Manager();
    if (!m_Channel || !manager)
        return;
    int rate = 0;
    manager->GetSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    const uint64_t clock = manager->GetPausedDSPClocks() + uint64_t(double(rate) * time);
    m_HasScheduledEnd = true;
    // The end clock is worked out like the start clock, so a start of 1 and an end of 3 play for
    // two seconds of output.
    m_Channel.setDelay(kDelayDSPClockEnd, unsigned(clock >> 32), unsigned(clock));
}

double AudioSource::GetTime()
{
    if (m_Channel)
    {
        unsigned milliseconds = 0;
        m_Channel.getPosition(&milliseconds, kTimeUnitMS);
        return milliseconds / 1000.0;
    }
    AudioClip* clip = GetAudioClip();
    // With no channel, the stored start position is turned into seconds: 22050 samples of a 44100
    // Hz clip are 0.5. Without a clip, or with a frequency of 0, the answer is 0.
    return clip && clip->GetFrequency() > 0 ? double(m_TimeSamples) / clip->GetFrequency() : 0.0;
}

void AudioSource::SetTime(double seconds)
{
    if (m_Channel)
        m_Channel.setPosition(unsigned(seconds * 1000.0), kTimeUnitMS);
    AudioClip* clip = GetAudioClip();
    // The position is also stored in samples, so the next Play starts from it. Without a clip
    // there is no rate to convert with, and it becomes 0.
    m_TimeSamples = clip ? unsigned(seconds * clip->GetFrequency()) : 0;
}

unsigned AudioSource::GetTimeSamples()
{
    if (m_Channel)
    {
        unsigned samples = 0;
        m_Channel.getPosition(&samples, kTimeUnitPCM);
        return samples;
    }
    return m_TimeSamples;
}

void AudioSource::SetTimeSamples(unsigned samples)
{
    if (m_Channel)
        m_Channel.setPosition(samples, kTimeUnitPCM);
    m_TimeSamples = samples;
}

void AudioSource::GetOutputData(float* data, int count, int channelOffset)
{
    // With no channel the buffer is left untouched, so the caller must not expect it to be filled
    // with silence.
    if (m_Channel)
        m_Channel.getWaveData(data, count, channelOffset);
}

void AudioSource::GetSpectrumData(float* data, int count, int channelOffset, int window)
{
    if (m_Channel)
        m_Channel.getSpectrum(data, count, channelOffset, window);
}

// ---- setters --------------------------------------------------------------------

void AudioSource::SetVolume(float volume)
{
    m_Volume = AudioClamp(volume, 0.0f, 1.0f);
    if (m_Channel)
        m_Channel.setVolume(m_Volume);
    for (OneShot* shot : m_OneShots)
        shot->channel.setVolume(shot->volumeScale * m_Volume);
}

void AudioSource::SetPitch(float pitch)
{
    // An infinite or NaN pitch is refused before anything is stored. It would otherwise go into
    // the frequency of this and later channels; the old pitch stays in force.
    if (std::isinf(pitch))
    {
        ErrorStringObject("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        ErrorStringObject("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    AudioClip* clip = GetAudioClip();
    // Movie audio is held to 0 and above, so a negative pitch cannot ask for it to be played
    // backwards.
    if (clip && clip->IsMovieAudio())
        pitch = AudioClamp(pitch, 0.0f, 3.0f);
    m_Pitch = pitch;
    auto apply = [&](Channel channel) {
        Sound* sound = nullptr;
        if (channel.getCurrentSound(&sound) != kOK || !sound)
            return;
        float frequency = 0.0f;
        sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
        channel.setFrequency(frequency * m_Pitch);
    };
    // A channel started from a script filter has no clip and so no default frequency to scale.
    if (m_Channel && clip)
        apply(m_Channel);
    for (OneShot* shot : m_OneShots)
        apply(shot->channel);
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (m_Channel)
        m_Channel.setMode(loop ? kLoopMode : kNoLoopMode);
    for (OneShot* shot : m_OneShots)
        shot->channel.setMode(kNoLoopMode);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    if (m_Channel)
        m_Channel.setMute(mute);
    for (OneShot* shot : m_OneShots)
        shot->channel.setMute(mute);
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = AudioClamp(priority, 0, 255);
    if (m_Channel)
        m_Channel.setPriority(m_Priority);
    for (OneShot* shot : m_OneShots)
        shot->channel.setPriority(m_Priority);
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = AudioClamp(level, 0.0f, 5.0f);
    if (m_Channel)
        m_Channel.set3DDopplerLevel(m_DopplerLevel);
    for (OneShot* shot : m_OneShots)
        shot->channel.set3DDopplerLevel(m_DopplerLevel);
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = std::max(distance, 0.0f);
    if (m_Channel)
        m_Channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
    for (OneShot* shot : m_OneShots)
        shot->channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
}

void AudioSource::SetMaxDistance(float distance)
{
    // A distance below the minimum is raised to it: with a minimum of 5, asking for 2 gives 5.
    m_MaxDistance = std::max(distance, m_MinDistance);
    if (m_Channel)
        m_Channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
    for (OneShot* shot : m_OneShots)
        shot->channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
}

void AudioSource::SetPan(float pan)
{
    m_Pan2D = AudioClamp(pan, -1.0f, 1.0f);
    if (m_Channel)
        m_Channel.setPan(m_Pan2D);
    for (OneShot* shot : m_OneShots)
        shot->channel.setPan(m_Pan2D);
}

void AudioSource::SetInsideConeAngle(float angle)
{
    m_InsideConeAngle = angle;
    if (m_Channel)
        m_Channel.set3DConeSettings(m_InsideConeAngle, m_OutsideConeAngle, m_OutsideConeVolume);
    for (OneShot* shot : m_OneShots)
        shot->channel.set3DConeSettings(m_InsideConeAngle, m_OutsideConeAngle, m_OutsideConeVolume);
}

void AudioSource::SetOutsideConeAngle(float angle)
{
    m_OutsideConeAngle = angle;
    // The kit takes the three cone values in one call, so setting the inside angle to its present
    // value is enough to send the new outside angle to all channels.
    SetInsideConeAngle(m_InsideConeAngle);
}

void AudioSource::SetOutsideConeVolume(float volume)
{
    m_OutsideConeVolume = AudioClamp(volume, 0.0f, 1.0f);
    SetInsideConeAngle(m_InsideConeAngle);
}

float AudioSource::GetPanLevel() const
{
    // Returns the first key only. For a curve with several keys that is the value nearest the
    // source, not the one at the present distance.
    return m_PanLevelCustomCurve.GetKeyCount() ? m_PanLevelCustomCurve.GetKey(0).value : 0.0f;
}

void AudioSource::SetPanLevel(float level)
{
    // No channel is touched here; Update3DChannel reads the curve and passes the new level on at
    // the next update.
    SetSingleKey(m_PanLevelCustomCurve, AudioClamp(level, 0.0f, 1.0f));
}

float AudioSource::GetSpread() const
{
    return m_SpreadCustomCurve.GetKeyCount() ? m_SpreadCustomCurve.GetKey(0).value * 360.0f : 0.0f;
}

void AudioSource::SetSpread(float spread)
{
    // The curve holds the spread as a part of the full circle: 90 degrees are stored as 0.25, and
    // GetSpread and Update3DChannel multiply by 360 again.
    SetSingleKey(m_SpreadCustomCurve, AudioClamp(spread, 0.0f, 360.0f) / 360.0f);
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    SetupGroups();
}

void AudioSource::SetBypassListenerEffects(bool bypass)
{
    m_BypassListenerEffects = bypass;
    SetupGroups();
}

void AudioSource::SetBypassReverbZones(bool bypass)
{
    m_BypassReverbZones = bypass;
    SetupGroups();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    if (ignore == m_IgnoreListenerVolume)
        return;
    m_IgnoreListenerVolume = ignore;
    SetupGroups();
}

// ---- the frame's 3D update --------------------------------------------------------

Vector3f AudioSource::GetVelocity(const Vector3f& position)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (Component* body = gameObject ? gameObject->QueryComponentByClassID(kSourceRigidbodyClassID) : nullptr)
        if (PhysicsInterface* physics = GetPhysicsInterface())
            return physics->GetRigidbodyVelocity(*body);
    return (position - m_LastPosition) * GetTimeInterface().GetInverseDeltaTime();
}

bool AudioSource::Update3DChannel(Channel channel, const Vector3f& position, const Vector3f& velocity)
{
    bool playing = false;
    // Only an invalid handle makes this return false; whether the channel is still playing is left
    // to the caller.
    if (channel.isPlaying(&playing) == kErrInvalidHandle)
        return false;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    // The cone points along the transform's forward.
    const Vector3f forward = transform ? transform->TransformDirection(Vector3f::zAxis) : Vector3f::zAxis;
    const float length = Magnitude(forward);
    // A transform scaled to nothing gives a forward of almost no length. Dividing by it would give
    // a useless direction, so the world's z axis is used.
    const Vector orientation = ToKit(length > 0.00001f ? forward / length : Vector3f::zAxis);
    channel.set3DConeOrientation(&orientation);
    const Vector p = ToKit(position), v = ToKit(velocity);
    channel.set3DAttributes(&p, &v);
    if (AudioListener* listener = GetActiveAudioListener())
    {
        const float distance = Magnitude(listener->GetLastPosition() - position);
        // The curves are read at the distance as a part of MaxDistance: 125 units of 500 are read
        // at 0.25. Without an active listener the channel keeps its last pan level and spread.
        const float t = m_MaxDistance > 0.0f ? distance / m_MaxDistance : 0.0f;
        channel.set3DPanLevel(CurveAt(m_PanLevelCustomCurve, t));
        if (GetAudioClip())
            channel.set3DSpread(360.0f * CurveAt(m_SpreadCustomCurve, t));
        if (gameObject)
            if (AudioLowPassFilter* lowPass = gameObject->QueryComponent<AudioLowPassFilter>())
                if (lowPass->GetLevelCurve().GetKeyCount() > 1)
                {
                    const float u = CurveAt(lowPass->GetLevelCurve(), t);
                    // The curve value runs from an open filter to a nearly closed one: 0 gives
                    // 22000 Hz, 0.5 gives 11005 Hz and 1 gives 10 Hz. A curve with a single key
                    // leaves the cutoff alone, as it does not depend on the distance.
                    lowPass->SetCutoffFrequency(22000.0f - 21990.0f * u);
                    lowPass->Update();
                }
    }
    return true;
}

void AudioSource::UpdateChannels()
{
    if (!IsEnabledAndActive())
        return;
    Transform* transform = GetGameObjectPtr()->QueryTransform();
    const Vector3f position = transform ? transform->GetPosition() : m_LastPosition;
    const Vector3f velocity = GetVelocity(position);
    for (auto it = m_OneShots.begin(); it != m_OneShots.end();)
    {
        OneShot* shot = *it;
        bool playing = false;
        // A one-shot stays only while its channel answers, is playing and takes the 3D update.
        // Otherwise its record is deleted and dropped from the list, and erase returns the next
        // one to look at.
        if (shot->channel.isPlaying(&playing) == kOK && playing && Update3DChannel(shot->channel, position, velocity))
        {
            ++it;
            continue;
        }
        shot->channel.stop();
        delete shot;
        it = m_OneShots.erase(it);
    }
    if (m_Channel)
    {
        bool paused = false;
        // The call serves two ends: an invalid handle shows that the sound is over, and a paused
        // channel needs no 3D update.
        const Result result = m_Channel.getPaused(&paused);
        if (result == kErrInvalidHandle)
        {
            // The sound ended.
            m_HasScheduledStart = false;
            m_Channel = Channel();
        }
        else if (result == kOK && !paused)
            Update3DChannel(m_Channel, position, velocity);
    }
    // Stored last, once all channels have the velocity, and also when the main channel is paused,
    // so that resuming does not start with a jump in velocity.
    m_LastPosition = position;
}

void AudioSource::Update()
{
    // The automatic mode is settled at the first update of either kind, and the answer replaces
    // it. After that just one of Update and FixedUpdate does the work, so the movement is not
    // measured twice.
    if (m_VelocityUpdateMode == kVelocityUpdateAuto && GetGameObjectPtr())
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == kVelocityUpdateDynamic)
        UpdateChannels();
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == kVelocityUpdateAuto && GetGameObjectPtr())
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == kVelocityUpdateFixed)
        UpdateChannels();
}

// The kit calls this for a channel's gain at a distance, through the callback set in
// InitializeClass_AudioSource. A channel that cannot be traced to an AudioSource gets the full
// gain of 1.
float AudioSource::GetRolloff(Channel* channel, float distance)
{
    void* userData = nullptr;
    if (!channel || channel->getUserData(&userData) != kOK || !userData)
        return 1.0f;
    AudioSource* source = dynamic_cast<AudioSource*>(AudioSourceFromChannelUserData(userData));
    if (!source)
        return 1.0f;
    AudioManager* manager = GetAudioManagerPtr();
    const float scale = manager ? manager->GetRolloffScale() : 1.0f;
    const float minimum = source->m_MinDistance, maximum = source->m_MaxDistance;
    float gain = 1.0f;
    switch (source->m_RolloffMode)
    {
    case kRolloffLogarithmic:
        // The global scale stretches only the part beyond the minimum distance. With minimum 1,
        // distance 5 and scale 2 the distance becomes 9, and the gain 1 / 9 instead of 1 / 5.
        if (distance > minimum && scale != 1.0f)
            distance = minimum + scale * (distance - minimum);
        // Closer than the minimum this goes above 1, and the clamp at the end brings it back to
        // full volume. The small floor keeps a distance of 0 from dividing by zero.
        gain = minimum / std::max(distance, 0.000001f);
        break;
    case kRolloffLinear:
    {
        const float range = maximum - minimum;
        // With minimum 1 and maximum 5, a distance of 4 gives 0.25. Past the maximum the value
        // turns negative and is clamped to 0. SetMaxDistance allows a maximum equal to the
        // minimum, which gives full gain here instead of a division by zero.
        gain = range <= 0.0f ? 1.0f : (maximum - distance) / range;
        break;
    }
    case kRolloffCustom:
        gain = maximum > 0.0f ? source->m_RolloffCustomCurve.Evaluate(distance / maximum) : 1.0f;
        break;
    default: break;
    }
    return AudioClamp(gain, 0.0f, 1.0f);
}

// ---- registration ---------------------------------------------------------------

namespace
{
void OnSourceDidAddComponent(Object* receiver, int, MessageData&)
{
    // A component added to the game object may be a filter, so the chain is rebuilt at once and a
    // sound that is already playing goes through it.
    static_cast<AudioSource*>(receiver)->ApplyFilters();
}

void RegisterClass_AudioBehaviour()
{
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::AudioBehaviour), int(ClassID::Behaviour), "AudioBehaviour",
                          int(sizeof(AudioBehaviour)), ProduceAbstractClass, true);
}

void RegisterClass_AudioSource()
{
    // The base class has to be registered first, since the registration below refers to it by its
    // ID.
    EnsureClassRegistered(int(ClassID::AudioBehaviour));
    Object::RegisterClass(int(ClassID::AudioSource), int(ClassID::AudioBehaviour), "AudioSource",
                          int(sizeof(AudioSource)), ProduceObjectOfClass<AudioSource>, false);
}

void InitializeClass_AudioSource()
{
    RegisterMessageHandler(int(ClassID::AudioSource), kDidAddComponent, OnSourceDidAddComponent,
                           kDidAddComponent.parameterKind);
    SetAudioSourceRolloffCallback(AudioSource::GetRolloff);
}

void CleanupClass_AudioSource()
{
    // Takes back the callback set at initialisation, so the kit no longer calls into this class
    // after its cleanup.
    SetAudioSourceRolloffCallback(nullptr);
}
} // namespace

void RegisterAudioSourceClasses()
{
    // The abstract base has no messages or callbacks of its own, so it brings only its
    // registration function.
    RegisterClassImplementation(int(ClassID::AudioBehaviour),
                                ClassCallbacks {RegisterClass_AudioBehaviour, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::AudioSource),
                                ClassCallbacks {RegisterClass_AudioSource, InitializeClass_AudioSource, nullptr,
                                                CleanupClass_AudioSource});
}
