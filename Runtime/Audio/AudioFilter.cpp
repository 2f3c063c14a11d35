/*
 * Turns the stored settings of audio filter components into live effect units of the sound kit.
 * The base class owns at most one DSP unit, creates it the first time GetDSP succeeds, and
 * switches it in and out by bypassing it rather than destroying it. Values flow from the
 * serialized fields, kept in range by CheckConsistency, through Update into the subclass's
 * SendParameters, which maps fields to the kit's parameter indices. Changing a field therefore has
 * no audible effect until Update or a fresh GetDSP sends it. The end of the file registers the
 * abstract base and the concrete filters with the class registry.
 */
#include "Runtime/Audio/AudioFilter.h"

#include <algorithm>

#include "Runtime/Audio/AudioClamp.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"

using namespace AudioKit;

namespace
{

// A failure is reported and not returned, so a SendParameters that meets one bad parameter still
// goes on to send the rest.
void SetParameter(DSP& dsp, int index, float value)
{
    const Result result = dsp.setParameter(index, value);
    if (result != kOK)
        AudioManager::ReportFMODError("Setting an audio filter's parameter failed", result);
}
} // namespace

// ---- AudioFilter ----------------------------------------------------------------

AudioFilter::AudioFilter(MemoryLabel label, ObjectCreationMode creationMode, int dspType)
    : Behaviour(label, creationMode), m_DSPType(dspType)
{
}

// The component owns its unit, so the unit goes with it.
AudioFilter::~AudioFilter()
{
    ReleaseDSP();
}

// Creates the unit on demand and may return null, so callers must check. Without a running manager
// nothing is reported and nothing is remembered, so a later call simply tries again. A filter of
// type kDSPTypeNone never creates a unit here.
DSP* AudioFilter::GetDSP()
{
    if (!m_DSP && m_DSPType != kDSPTypeNone)
    {
        AudioManager* manager = GetAudioManagerPtr();
        if (!manager || !manager->IsRunning())
            return nullptr;
        const Result result = manager->GetSystem()->createDSPByType(m_DSPType, &m_DSP);
        if (result != kOK)
        {
            AudioManager::ReportFMODError("Creating an audio filter's DSP failed", result);
            // Keeps a failed creation from leaving a stale pointer that later calls would take for
            // a live unit.
            m_DSP = nullptr;
            return nullptr;
        }
        // A new unit must match the component's current state before it is handed out: bypassed
        // when the component is disabled, and already carrying the current values.
        m_DSP->setBypass(!GetEnabled());
        SendParameters(*m_DSP);
    }
    return m_DSP;
}

// May be called repeatedly. Clearing the pointer lets the next GetDSP build a new unit from the
// current fields.
void AudioFilter::ReleaseDSP()
{
    if (m_DSP)
        m_DSP->release();
    m_DSP = nullptr;
}

// Sends values only to a unit that already exists. Without one this does nothing, because GetDSP
// sends the fields itself when it creates the unit.
void AudioFilter::Update()
{
    if (m_DSP)
        SendParameters(*m_DSP);
}

void AudioFilter::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    Update();
}

// Enabling is a point where the unit gets created. Update is virtual and runs even for a new unit,
// so an override such as the reverb's preset step takes effect before the bypass is lifted.
void AudioFilter::AddToManager()
{
    if (DSP* dsp = GetDSP())
    {
        Update();
        dsp->setBypass(false);
    }
}

// Uses m_DSP directly instead of GetDSP, so disabling a filter that never had a unit does not
// create one. An existing unit is kept and reused on the next enable.
void AudioFilter::RemoveFromManager()
{
    if (m_DSP)
        m_DSP->setBypass(true);
}

// ---- AudioLowPassFilter ---------------------------------------------------------

AudioLowPassFilter::AudioLowPassFilter(MemoryLabel label, ObjectCreationMode creationMode)
    : AudioFilter(label, creationMode, kDSPTypeLowPass)
{
}

template <class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kTransferVersion);
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
    // The flag is only raised here. The rescale needs the max distance of another component, so it
    // waits for AwakeAfterLoad.
    if (transfer.IsVersionSmallerOrEqual(2))
        m_NeedsCurveRescale = true;
}

KAVIO_INSTANTIATE_TRANSFER(AudioLowPassFilter)
KAVIO_DEFINE_TRANSFER_REDIRECTS(AudioLowPassFilter)

void AudioLowPassFilter::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    if (m_NeedsCurveRescale)
    {
        // Old data kept the curve over distance; now it is over distance /
        // MaxDistance of the game object's source. Done once: a later awake
        // of the same object must not shrink it again.
        GameObject* gameObject = GetGameObjectPtr();
        // With no source on the game object the flag stays set, so a later awake can still convert
        // the curve.
        if (AudioSource* source = gameObject ? gameObject->QueryComponent<AudioSource>() : nullptr)
        {
            const float maxDistance = source->GetMaxDistance();
            // The check avoids dividing by zero. For example, with a max distance of 500 a key at
            // distance 250 moves to 0.5.
            if (maxDistance > 0.0f)
                m_LowpassLevelCustomCurve.ScaleTime(1.0f / maxDistance);
            m_NeedsCurveRescale = false;
        }
    }
    AudioFilter::AwakeAfterLoad(mode);
}

void AudioLowPassFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    m_CutoffFrequency = AudioClamp(m_CutoffFrequency, 10.0f, 22000.0f);
    m_LowpassResonanceQ = AudioClamp(m_LowpassResonanceQ, 1.0f, 10.0f);
    // An empty curve gets one key derived from the cutoff, so it has a value to evaluate. This
    // must follow the clamp above, which keeps the result between 0 and 1: a cutoff of 5000 gives
    // 1 - 5000 / 22000, about 0.773.
    if (m_LowpassLevelCustomCurve.GetKeyCount() == 0)
        m_LowpassLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f - m_CutoffFrequency / 22000.0f));
}

void AudioLowPassFilter::Reset()
{
    AudioFilter::Reset();
    m_CutoffFrequency = 5000.0f;
    m_LowpassResonanceQ = 1.0f;
    // Emptied on purpose, so that CheckConsistency below seeds it again from the default cutoff.
    m_LowpassLevelCustomCurve = AnimationCurve();
    // The new curve is not in the old distance form, so a pending rescale must not touch it.
    m_NeedsCurveRescale = false;
    CheckConsistency();
}

// Only the two plain values go to the unit; the custom curve is not sent from here.
void AudioLowPassFilter::SendParameters(DSP& dsp)
{
    SetParameter(dsp, 0, m_CutoffFrequency);
    SetParameter(dsp, 1, m_LowpassResonanceQ);
}

// ---- AudioHighPassFilter --------------------------------------------------------

AudioHighPassFilter::AudioHighPassFilter(MemoryLabel label, ObjectCreationMode creationMode)
    : AudioFilter(label, creationMode, kDSPTypeHighPass)
{
}

template <class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}

KAVIO_INSTANTIATE_TRANSFER(AudioHighPassFilter)
KAVIO_DEFINE_TRANSFER_REDIRECTS(AudioHighPassFilter)

void AudioHighPassFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    m_CutoffFrequency = AudioClamp(m_CutoffFrequency, 10.0f, 22000.0f);
    m_HighpassResonanceQ = AudioClamp(m_HighpassResonanceQ, 1.0f, 10.0f);
}

void AudioHighPassFilter::Reset()
{
    AudioFilter::Reset();
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

void AudioHighPassFilter::SendParameters(DSP& dsp)
{
    SetParameter(dsp, 0, m_CutoffFrequency);
    SetParameter(dsp, 1, m_HighpassResonanceQ);
}

// ---- AudioDistortionFilter ------------------------------------------------------

AudioDistortionFilter::AudioDistortionFilter(MemoryLabel label, ObjectCreationMode creationMode)
    : AudioFilter(label, creationMode, kDSPTypeDistortion)
{
}

template <class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

KAVIO_INSTANTIATE_TRANSFER(AudioDistortionFilter)
KAVIO_DEFINE_TRANSFER_REDIRECTS(AudioDistortionFilter)

void AudioDistortionFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    m_DistortionLevel = AudioClamp(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::Reset()
{
    AudioFilter::Reset();
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::SendParameters(DSP& dsp)
{
    SetParameter(dsp, 0, m_DistortionLevel);
}

// ---- AudioEchoFilter ------------------------------------------------------------

AudioEchoFilter::AudioEchoFilter(MemoryLabel label, ObjectCreationMode creationMode)
    : AudioFilter(label, creationMode, kDSPTypeEcho)
{
}

template <class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}

KAVIO_INSTANTIATE_TRANSFER(AudioEchoFilter)
KAVIO_DEFINE_TRANSFER_REDIRECTS(AudioEchoFilter)

void AudioEchoFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    // The bounds are unsigned to match the delay's integer type; SendParameters converts it to
    // float for the kit.
    m_Delay = AudioClamp(m_Delay, 10u, 5000u);
    m_DecayRatio = AudioClamp(m_DecayRatio, 0.0f, 1.0f);
    m_WetMix = AudioClamp(m_WetMix, 0.0f, 1.0f);
    m_DryMix = AudioClamp(m_DryMix, 0.0f, 1.0f);
}

void AudioEchoFilter::Reset()
{
    AudioFilter::Reset();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_WetMix = 1.0f;
    m_DryMix = 1.0f;
}

// The kit's indices do not follow the field order: dry mix goes to 3 and wet mix to 4, and index 2
// is left as the kit set it.
void AudioEchoFilter::SendParameters(DSP& dsp)
{
    SetParameter(dsp, 0, float(m_Delay));
    SetParameter(dsp, 1, m_DecayRatio);
    SetParameter(dsp, 3, m_DryMix);
    SetParameter(dsp, 4, m_WetMix);
}

// ---- AudioChorusFilter ----------------------------------------------------------

namespace
{
// These four tables run in parallel, and the position is also the kit parameter index used by
// SendParameters. Reordering one table alone, or all of them, would send values to the wrong
// parameters. Position 4, for instance, is the delay: default 40, range 0.1 to 100.
const char* const kChorusFields[7] = {"m_DryMix", "m_WetMix1", "m_WetMix2", "m_WetMix3", "m_Delay", "m_Rate", "m_Depth"};
const float kChorusDefaults[7] = {0.5f, 0.5f, 0.5f, 0.5f, 40.0f, 0.8f, 0.03f};
const float kChorusMinima[7] = {0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.0f};
const float kChorusMaxima[7] = {1.0f, 1.0f, 1.0f, 1.0f, 100.0f, 20.0f, 1.0f};
} // namespace

AudioChorusFilter::AudioChorusFilter(MemoryLabel label, ObjectCreationMode creationMode)
    : AudioFilter(label, creationMode, kDSPTypeChorus)
{
}

template <class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    for (int i = 0; i < 7; ++i)
        transfer.Transfer(m_Values[i], kChorusFields[i]);
}

KAVIO_INSTANTIATE_TRANSFER(AudioChorusFilter)
KAVIO_DEFINE_TRANSFER_REDIRECTS(AudioChorusFilter)

void AudioChorusFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    for (int i = 0; i < 7; ++i)
        m_Values[i] = AudioClamp(m_Values[i], kChorusMinima[i], kChorusMaxima[i]);
}

void AudioChorusFilter::Reset()
{
    AudioFilter::Reset();
    std::copy(kChorusDefaults, kChorusDefaults + 7, m_Values);
}

void AudioChorusFilter::SendParameters(DSP& dsp)
{
    for (int i = 0; i < 7; ++i)
        SetParameter(dsp, i, m_Values[i]);
}

// ---- AudioReverbFilter ----------------------------------------------------------

namespace
{
// The names, defaults, ranges and parameter map share one order, which must also match the field
// constants used to index m_Values. Position 4, for instance, is the decay time: default 1, range
// 0.1 to 20, sent as kReverbDecayTime.
const char* const kReverbFields[AudioReverbFilter::kFieldCount] = {
    "m_DryLevel",        "m_Room",        "m_RoomHF",    "m_RoomRolloff", "m_DecayTime",
    "m_DecayHFRatio",    "m_ReflectionsLevel", "m_ReverbLevel", "m_ReverbDelay", "m_Diffusion",
    "m_Density",         "m_HFReference", "m_RoomLF",    "m_LFReference", "m_ReflectionsDelay"};
const float kReverbDefaults[AudioReverbFilter::kFieldCount] = {0.0f,   0.0f,   0.0f,    10.0f, 1.0f,
                                                               0.5f,   -10000.0f, 0.0f, 0.04f, 100.0f,
                                                               100.0f, 5000.0f, 0.0f,   250.0f, 0.0f};
// The ranges; the reflections delay is not clamped.
const float kReverbMinima[AudioReverbFilter::kFieldCount] = {-10000, -10000, -10000, -10000, 0.1f, 0.1f, -10000, -10000,
                                                             0,      0,      0,      20,     -10000, 20, -1e30f};
const float kReverbMaxima[AudioReverbFilter::kFieldCount] = {0, 0, 0, 0, 20, 2, 1000, 2000, 0.1f, 100, 100, 20000, 0,
                                                             10000, 1e30f};
// Kit parameter of each field (-1: not sent).
const int kReverbParameters[AudioReverbFilter::kFieldCount] = {
    kReverbDryLevel,    kReverbRoom,        kReverbRoomHF,    -1,               kReverbDecayTime,
    kReverbDecayHFRatio, kReverbReflectionsLevel, kReverbReverbLevel, kReverbReverbDelay, kReverbDiffusion,
    kReverbDensity,     kReverbHFReference, kReverbRoomLF,    kReverbLFReference, kReverbReflectionsDelay};
} // namespace

AudioReverbFilter::AudioReverbFilter(MemoryLabel label, ObjectCreationMode creationMode)
    : AudioFilter(label, creationMode, kDSPTypeSFXReverb)
{
    std::copy(kReverbDefaults, kReverbDefaults + kFieldCount, m_Values);
}

template <class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    for (int i = 0; i < kFieldCount; ++i)
        transfer.Transfer(m_Values[i], kReverbFields[i]);
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}

KAVIO_INSTANTIATE_TRANSFER(AudioReverbFilter)
KAVIO_DEFINE_TRANSFER_REDIRECTS(AudioReverbFilter)

void AudioReverbFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    for (int i = 0; i < kFieldCount; ++i)
        m_Values[i] = AudioClamp(m_Values[i], kReverbMinima[i], kReverbMaxima[i]);
}

void AudioReverbFilter::Reset()
{
    AudioFilter::Reset();
    std::copy(kReverbDefaults, kReverbDefaults + kFieldCount, m_Values);
    // With the user preset, ApplyPreset returns early and the defaults just copied survive the
    // next Update.
    m_ReverbPreset = kUserPreset;
}

// Overwrites the stored values with those of the chosen preset. The user preset and any index
// outside the table leave everything as it is. Dry level, room rolloff and reflections delay are
// not part of the copy, so they keep their own values under every preset.
void AudioReverbFilter::ApplyPreset()
{
    if (m_ReverbPreset < 0 || m_ReverbPreset >= kUserPreset)
        return;
    const ReverbProperties p = GetReverbPresetProperties(m_ReverbPreset);
    m_Values[kRoom] = float(p.Room);
    m_Values[kRoomHF] = float(p.RoomHF);
    m_Values[kDecayTime] = p.DecayTime;
    m_Values[kDecayHFRatio] = p.DecayHFRatio;
    m_Values[kReflectionsLevel] = float(p.Reflections);
    m_Values[kReverbLevel] = float(p.Reverb);
    m_Values[kReverbDelay] = p.ReverbDelay;
    m_Values[kDiffusion] = p.Diffusion;
    m_Values[kDensity] = p.Density;
    m_Values[kHFReference] = p.HFReference;
    m_Values[kRoomLF] = float(p.RoomLF);
    m_Values[kLFReference] = p.LFReference;
}

// Update applies the preset a second time with the same result, then sends the values if a unit
// exists.
void AudioReverbFilter::SetReverbPreset(int preset)
{
    m_ReverbPreset = preset;
    ApplyPreset();
    Update();
}

// The preset is applied again on each update, so while one is selected, edits to the fields it
// covers are overwritten. Such edits last only under the user preset.
void AudioReverbFilter::Update()
{
    ApplyPreset();
    AudioFilter::Update();
}

// For each kit index the inner loop looks up the field mapped to it. Room rolloff is mapped to -1,
// which no index equals, so it is never sent.
void AudioReverbFilter::SendParameters(DSP& dsp)
{
    // In the kit's index order.
    for (int index = 0; index < kReverbParameterCount; ++index)
        for (int field = 0; field < kFieldCount; ++field)
            if (kReverbParameters[field] == index)
                SetParameter(dsp, index, m_Values[field]);
}

// ---- registration ---------------------------------------------------------------

namespace
{
template <class T>
void RegisterFilterClass()
{
    // The parent must be known before a class can be registered under it; asking for it here frees
    // the callbacks from depending on a particular order.
    EnsureClassRegistered(int(ClassID::AudioFilter));
    Object::RegisterClass(int(T::kClassID), int(ClassID::AudioFilter), T::GetClassStringStatic(), int(sizeof(T)),
                          ProduceObjectOfClass<T>, false);
}

// Registered as abstract with ProduceAbstractClass as its factory, since only the concrete filters
// are meant to be instantiated.
void RegisterClass_AudioFilter()
{
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::AudioFilter), int(ClassID::Behaviour), "AudioFilter", int(sizeof(AudioFilter)),
                          ProduceAbstractClass, true);
}
} // namespace

// Supplies a registration callback for the base and for each concrete filter. A new filter class
// needs an entry here as well, and its kClassID must match the ID passed.
void RegisterAudioFilterClasses()
{
    RegisterClassImplementation(int(ClassID::AudioFilter), ClassCallbacks {RegisterClass_AudioFilter, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::AudioReverbFilter),
                                ClassCallbacks {RegisterFilterClass<AudioReverbFilter>, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::AudioHighPassFilter),
                                ClassCallbacks {RegisterFilterClass<AudioHighPassFilter>, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::AudioChorusFilter),
                                ClassCallbacks {RegisterFilterClass<AudioChorusFilter>, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::AudioEchoFilter),
                                ClassCallbacks {RegisterFilterClass<AudioEchoFilter>, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::AudioLowPassFilter),
                                ClassCallbacks {RegisterFilterClass<AudioLowPassFilter>, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::AudioDistortionFilter),
                                ClassCallbacks {RegisterFilterClass<AudioDistortionFilter>, nullptr, nullptr, nullptr});
}
