/*
 * Owns the kit's system object and drives everything that plays through it. InitFMOD creates the
 * system once, configures the output and builds the channel groups; CloseFMOD releases what
 * depends on the open system but keeps the object, so that settings can be changed before
 * ReloadFMOD opens it again and wakes clips, sources, listeners and zones. Sources, listeners,
 * zones and script filters sit in lists through nodes they own, and Update walks these lists
 * before letting the kit process the frame. Pausing moves sources between two lists and counts the
 * DSP clocks spent paused, which keeps the reported DSP time and scheduled starts in step.
 */
#include "Runtime/Audio/AudioManager.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Serialize/Loading/UserAuthorization.h"
#include "Runtime/Serialize/UTF8.h"

using namespace AudioKit;

namespace
{
const int kMaxChannels = 100;
const unsigned kStreamBufferSize = 64000;
const unsigned kRawBytes = 8; // the stream buffer size's unit
const int kRigidbodyClassID = 54;
const int kMinDSPBufferLength = 64;
const int kMaxDSPBufferLength = 4096;

AudioStartupOptions& Options()
{
    // A function-local static is built on first use, so the options can be set before a manager
    // exists.
    static AudioStartupOptions s_Options;
    return s_Options;
}

// The kit's allocations go to the engine's heap under the label of their
// memory type (16-byte alignment).
MemoryLabel LabelOf(unsigned type)
{
    // Only the low 16 bits select the label; higher bits of the type are ignored.
    switch (type & 0xffff)
    {
    case kMemoryStreamFile:
    case kMemoryStreamDecode: return kMemFMODStream;
    case kMemorySampleData: return kMemFMODSample;
    case kMemoryDSPBuffer: return kMemFMODExtraDSP;
    default: return kMemFMOD;
    }
}
void* KitAllocate(unsigned size, unsigned type)
{
    return AllocateWithLabel(size, 16, LabelOf(type), 0, "", __LINE__);
}
void* KitReallocate(void* pointer, unsigned size, unsigned type)
{
    return ReallocateWithLabel(pointer, size, 16, LabelOf(type), 0, "", __LINE__);
}
void KitFree(void* pointer, unsigned type)
{
    // The label comes from the type through the same mapping as in KitAllocate, so a block is
    // freed under the label it was allocated with as long as the kit passes the same type.
    FreeWithLabel(pointer, LabelOf(type));
}

// The system callback: a changed device list switches to the default
// device.
Result DeviceCallback(System* system, int type, void*, void*)
{
    if (type != kSystemCallbackDeviceListChanged)
        return kOK;
    int drivers = 0;
    Result result = system->getNumDrivers(&drivers);
    // With no device left there is nothing to switch to, and the query's own result is returned.
    if (result != kOK || drivers == 0)
        return result;
    result = system->setDriver(0);
    if (result != kOK)
        ErrorString(Format("Default audio device was changed, but the audio system failed to initialize it (%s). This "
                           "may be because the audio device that Kavio was started on and the device switched to have "
                           "different sampling rates or speaker configurations. To get sound back you can either "
                           "adjust the sampling rate on the new device (on Windows using the control panel, on Mac via "
                           "the Audio MIDI Setup application), switch back to the old device or restart Kavio.",
                           AudioKit::ErrorText(result)));
    return result;
}

// The roll-off of 3D channels: the sources' own (installed by the sources'
// code); without it, no attenuation.
RolloffCallback& SourceRolloff()
{
    static RolloffCallback s_Rolloff = nullptr;
    return s_Rolloff;
}
float RolloffThunk(Channel* channel, float distance)
{
    // The kit is given this thunk once, in InitFMOD. Looking the callback up on each call lets the
    // sources' code install or replace it later without touching the system.
    return SourceRolloff() ? SourceRolloff()(channel, distance) : 1.0f;
}

template <class Owner>
void MoveTo(List<AudioListNode<Owner>>& list, AudioListNode<Owner>& node)
{
    list.push_back(node);
}
} // namespace

AudioStartupOptions& GetAudioStartupOptions()
{
    return Options();
}

void ResetAudioStartupOptionsForTests()
{
    Options() = AudioStartupOptions();
}

void ParseAudioOptions(bool (&hasArgument)(const char* name), std::string (&value)(const char* name))
{
    // Only these three options are written; the output, output path and clock keep what was set
    // before. A debug level that is not a number becomes 0 through atoi.
    AudioStartupOptions& options = Options();
    options.batchMode = hasArgument("batchmode");
    options.debugLevel = hasArgument("fmoddebuglevel") ? std::atoi(value("fmoddebuglevel").c_str()) : 0;
    options.profiler = hasArgument("fmodprofiler");
}

void SetAudioSourceRolloffCallback(RolloffCallback callback)
{
    SourceRolloff() = callback;
}

AudioManager::AudioManager(MemoryLabel label, ObjectCreationMode creationMode) : GlobalGameManager(label, creationMode)
{
}

AudioManager::~AudioManager()
{
    // Everything made from the system has to go before the system itself: first the objects
    // CloseFMOD handles, then the script filters' DSPs, and the release last.
    CloseFMOD();
    // Script filters keep their DSPs while the kit is closed and opened
    // again; the system's end is theirs.
    for (AudioListNode<AudioScriptFilterLink>& node : m_ScriptFilters)
        node.owner->ReleaseDSP();
    if (m_System)
        m_System->release();
    m_System = nullptr;
    m_Sources.clear();
    m_PausedSources.clear();
    m_Listeners.clear();
    m_ScheduledSources.clear();
    m_ReverbZones.clear();
    m_ScriptFilters.clear();
    m_RecordDevices.clear();
}

template <class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", TransferMetaFlags(0x800));
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    // Writers for targets 18 and 20 leave four fields out; the readers
    // always expect all seven.
    bool shortForm = false;
    // The requires test lets transfer types without GetBuildTarget compile; for them, and for
    // reading, shortForm stays false.
    if constexpr (requires { transfer.GetBuildTarget(); })
        shortForm = transfer.IsWriting() && (transfer.GetBuildTarget() == 18 || transfer.GetBuildTarget() == 20);
    if (!shortForm)
    {
        transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
        transfer.Transfer(m_DopplerFactor, "Doppler Factor");
        transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
        transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    }
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
}

KAVIO_INSTANTIATE_TRANSFER(AudioManager)
KAVIO_DEFINE_TRANSFER_REDIRECTS(AudioManager)

bool AudioManager::CheckFMODResult(Result result, const char* message)
{
    if (result == kOK)
        return true;
    StoreLastError(result);
    // The two strings are joined without a separator, so callers end their message with a space.
    ErrorString(Format("%s%s", message, AudioKit::ErrorText(result)));
    return false;
}

void AudioManager::StoreLastError(Result result)
{
    // Kept for callers that get just a null sound or an empty channel: CreateSound and PlaySound
    // store the error here without logging it.
    m_LastError = AudioKit::ErrorText(result);
    m_LastErrorCode = int(result);
}

void AudioManager::ReportFMODError(const char* message, Result result)
{
    ErrorString(Format("%s. result=%d (%s)", message, int(result), AudioKit::ErrorText(result)));
}

bool AudioManager::SetupOutputDevice()
{
    int drivers = 0;
    if (!CheckFMODResult(m_System->getNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    // A machine without audio devices still gets a working system, on the silent output, so the
    // calls that follow need no special case.
    if (drivers == 0 && !CheckFMODResult(m_System->setOutput(kOutputNoSound), "FMOD failed to initialize nosound device ... "))
        return false;
    if (drivers > 0)
    {
        int driver = 0;
        m_System->getDriver(&driver);
        if (!CheckFMODResult(m_System->getDriverCaps(driver, &m_DriverCaps, nullptr, &m_DriverSpeakerMode),
                             "FMOD failed to get driver capabilities ... "))
            return false;
    }
    // The project's mode is lowered to what the driver reports when the driver's value is smaller,
    // except for matrix surround, which is requested as it is. The member keeps the project's
    // choice; only the local value is reduced.
    int mode = m_DefaultSpeakerMode;
    if (m_DriverSpeakerMode < mode && mode != kSpeakerModeMatrixSurround)
        mode = m_DriverSpeakerMode;
    if (m_System->setSpeakerMode(mode) != kOK)
    {
        ErrorString("FMOD could not set speaker mode to the one specified in the project settings. Falling back to "
                    "stereo.");
        if (!CheckFMODResult(m_System->setSpeakerMode(kSpeakerModeStereo), "FMOD failed to set speaker mode ... "))
            return false;
    }
    const AudioStartupOptions& options = Options();
    // The path is handed over as the output's extra driver data. It points into the static
    // options, so it stays valid after this function returns as long as the options are not
    // changed.
    void* extra = options.outputPath.empty() ? nullptr : const_cast<char*>(options.outputPath.c_str());
    return CheckFMODResult(m_System->init(kMaxChannels, options.profiler ? kInitEnableProfile : kInitNormal, extra),
                           "FMOD failed to initialize ... ");
}

bool AudioManager::InitFMOD()
{
    const AudioStartupOptions& options = Options();
    Debug_SetLevel(unsigned(options.debugLevel));
    if (!m_System)
    {
        // The allocator hooks have to be in place before the first system is created, because
        // creating it already allocates. The system survives CloseFMOD, so a reload skips this
        // block.
        Memory_Initialize(nullptr, 0, KitAllocate, KitReallocate, KitFree, kMemoryAll);
        if (!CheckFMODResult(System_Create(&m_System), "FMOD failed to initialize ... "))
        {
            // Left null so that the next AwakeAfterLoad tries the creation again.
            m_System = nullptr;
            return false;
        }
        m_System->setUserData(this);
    }
    // The platform's output: none in batch mode (no device is opened), the
    // device otherwise; tests and tools name their own.
    const int output = options.output >= 0 ? options.output : options.batchMode ? kOutputNoSound : kOutputAutodetect;
    m_System->setOutput(output);
    m_System->setNonRealtimeClock(options.clock);
    // Stays false through each early return below, so a half-configured system is kept but Update,
    // SetPause, SetVolume and PlaySound leave it alone.
    m_SystemInitialized = false;
    if (!SetupOutputDevice())
        return false;
    if (!CheckFMODResult(m_System->setStreamBufferSize(kStreamBufferSize, kRawBytes), "FMOD failed to initialize ... ") ||
        !CheckFMODResult(m_System->setCallback(DeviceCallback), "FMOD failed to setup system callbacks ... ") ||
        !CheckFMODResult(m_System->set3DRolloffCallback(RolloffThunk), "FMOD failed to setup channel callbacks ... ") ||
        !CheckFMODResult(m_System->getMasterChannelGroup(&m_MasterGroup), "FMOD failed to setup channel groups ... "))
        return false;
    const char* const kGroups = "FMOD failed to setup channel groups ... ";
    // Builds two branches under the master group, each with a UseVol group nested in an IgnoreVol
    // group. Volume is set on the inner groups alone, so sounds in the outer ones ignore it, while
    // listener filters placed in FX_IgnoreVol also process what comes up from FX_UseVol. The NoFX
    // branch bypasses those filters.
    if (!CheckFMODResult(m_System->createChannelGroup("FX_IgnoreVol", &m_FXIgnoreVolume), kGroups) ||
        !CheckFMODResult(m_System->createChannelGroup("FX_UseVol", &m_FXUseVolume), kGroups) ||
        !CheckFMODResult(m_System->createChannelGroup("NoFX_IgnoreVol", &m_NoFXIgnoreVolume), kGroups) ||
        !CheckFMODResult(m_System->createChannelGroup("NoFX_UseVol", &m_NoFXUseVolume), kGroups) ||
        !CheckFMODResult(m_MasterGroup->addGroup(m_FXIgnoreVolume), kGroups) ||
        !CheckFMODResult(m_FXIgnoreVolume->addGroup(m_FXUseVolume), kGroups) ||
        !CheckFMODResult(m_MasterGroup->addGroup(m_NoFXIgnoreVolume), kGroups) ||
        !CheckFMODResult(m_NoFXIgnoreVolume->addGroup(m_NoFXUseVolume), kGroups))
        return false;
    // Records the requested mode, not the one the driver allowed. With the reduced mode,
    // AwakeAfterLoad would see a difference on every awake and reload the kit each time.
    m_AppliedSpeakerMode = m_DefaultSpeakerMode;
    m_SystemInitialized = true;
    return true;
}

void AudioManager::CloseFMOD()
{
    if (m_System)
    {
        // Searches all loaded objects rather than the manager's lists, since an object that is not
        // in a list can still hold kit objects.
        std::vector<Object*> objects;
        Object::FindObjectsOfType(int(ClassID::AudioSource), &objects, false);
        for (Object* object : objects)
            if (AudioSourceLink* source = dynamic_cast<AudioSourceLink*>(object))
                source->ReleaseKitObjects();
        objects.clear();
        Object::FindObjectsOfType(int(ClassID::AudioListener), &objects, false);
        for (Object* object : objects)
            if (AudioListenerLink* listener = dynamic_cast<AudioListenerLink*>(object))
                listener->ReleaseFilterDSPs();
        objects.clear();
        Object::FindObjectsOfType(int(ClassID::AudioReverbZone), &objects, false);
        for (Object* object : objects)
            if (AudioReverbZoneLink* zone = dynamic_cast<AudioReverbZoneLink*>(object))
                zone->ReleaseReverb();
        // A group pointer can be null here when InitFMOD stopped halfway or when this is a second
        // close in a row.
        for (AudioKit::ChannelGroup** group : {&m_FXIgnoreVolume, &m_NoFXIgnoreVolume, &m_FXUseVolume, &m_NoFXUseVolume})
        {
            if (*group)
                (*group)->release();
            *group = nullptr;
        }
        // Only forgotten, not released: the master group belongs to the system.
        m_MasterGroup = nullptr;
        objects.clear();
        Object::FindObjectsOfType(int(ClassID::AudioClip), &objects, false);
        // Sounds go after the sources that play them and before the system that made them is
        // closed.
        for (Object* object : objects)
            static_cast<AudioClip*>(object)->ReleaseSound();
        // Closes the system but keeps the object, together with its user data, for the next
        // InitFMOD.
        m_System->close();
        m_SystemInitialized = false;
    }
    FreeScriptBuffers();
}

void AudioManager::ReloadFMOD()
{
    // The order matters: the system is opened first, then clips get their sounds back, and only
    // then are the sources that play them woken. Listeners follow the script filters, so
    // ApplyFilters finds those DSPs with their bypass already set.
    CloseFMOD();
    InitFMOD();
    std::vector<Object*> objects;
    Object::FindObjectsOfType(int(ClassID::AudioClip), &objects, false);
    for (Object* object : objects)
        static_cast<AudioClip*>(object)->ReloadSound();
    // Script filters: bypassed while their behaviour is disabled.
    for (AudioListNode<AudioScriptFilterLink>& node : m_ScriptFilters)
        if (AudioKit::DSP* dsp = node.owner->GetDSP())
            dsp->setBypass(!node.owner->IsBehaviourEnabled());
    objects.clear();
    Object::FindObjectsOfType(int(ClassID::AudioSource), &objects, false);
    for (Object* object : objects)
        if (AudioSourceLink* source = dynamic_cast<AudioSourceLink*>(object))
            source->AwakeAfterKitReload();
    for (AudioListNode<AudioListenerLink>& node : m_Listeners)
        node.owner->ApplyFilters();
    for (AudioListNode<AudioReverbZoneLink>& node : m_ReverbZones)
        node.owner->CreateReverb();
}

void AudioManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeAfterLoad(mode);
    // Only the first awake, or one after a failed creation, opens the kit here; later awakes apply
    // the changed settings to the running system.
    if (!m_System)
    {
        InitFMOD();
        m_Paused = false;
        if (!m_System)
            return;
    }
    // After a successful InitFMOD the two modes are equal, so this reloads when loaded settings
    // ask for another speaker mode than the one last applied.
    if (m_AppliedSpeakerMode != m_DefaultSpeakerMode)
    {
        ReloadFMOD();
        if (!m_System)
            return;
    }
    // Without a completed init the channel groups used below may be null.
    if (!m_SystemInitialized)
        return;
    // The project's volume replaces whatever SetVolume had put in place at run time.
    m_CurrentVolume = m_Volume;
    m_FXUseVolume->setVolume(m_CurrentVolume);
    m_NoFXUseVolume->setVolume(m_CurrentVolume);
    m_System->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

uint64_t AudioManager::GetDSPClock()
{
    // The kit splits its 64-bit sample clock into two halves: high 1 and low 5 make 4294967301.
    // The system must exist; the callers here check that first.
    unsigned high = 0, low = 0;
    m_System->getDSPClock(&high, &low);
    return uint64_t(high) << 32 | low;
}

void AudioManager::Update()
{
    if (!m_System || !m_SystemInitialized)
        return;
    // Scheduled sources come first, so that those released now join m_Sources and are updated in
    // the same frame. Listeners go before sources, which measure from the listener's last
    // position, and the kit's own update comes last to pick up all the new values.
    ProcessScheduledSources();
    for (AudioListNode<AudioListenerLink>& node : m_Listeners)
        node.owner->Update();
    for (auto it = m_Sources.begin(); it != m_Sources.end();)
    {
        AudioSourceLink* source = it->owner;
        ++it; // a source may leave the list in its update
        source->Update();
    }
    for (AudioListNode<AudioReverbZoneLink>& node : m_ReverbZones)
        node.owner->Update();
    m_System->update();
}

void AudioManager::FixedUpdate()
{
    if (!m_System || !m_SystemInitialized)
        return;
    for (AudioListNode<AudioListenerLink>& node : m_Listeners)
        node.owner->FixedUpdate();
    for (auto it = m_Sources.begin(); it != m_Sources.end();)
    {
        AudioSourceLink* source = it->owner;
        // Advanced before the call for the same reason as in Update: the source may unlink its
        // node.
        ++it;
        source->FixedUpdate();
    }
}

void AudioManager::ProcessScheduledSources()
{
    const uint64_t clock = GetDSPClock();
    int rate = 0;
    m_System->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    while (!m_ScheduledSources.empty())
    {
        AudioSourceLink& source = *m_ScheduledSources.front().owner;
        Channel channel = source.GetMainChannel();
        // A time of zero means no scheduled start, and without a channel there is nothing to
        // delay.
        if (source.m_ScheduledTime != 0.0 && channel)
        {
            const double t = source.m_ScheduledTime;
            // A positive time is a moment on the GetDSPTime scale, a negative one a delay from
            // now. At 48000 Hz with 96000 paused clocks, 2.5 becomes clock 96000 + 120000 =
            // 216000, and -0.5 becomes the current clock + 24000.
            const uint64_t start = t > 0.0 ? m_PausedDSPClocks + uint64_t(t * rate) : clock + uint64_t(-t * rate);
            channel.setDelay(kDelayDSPClockStart, unsigned(start >> 32), unsigned(start));
            source.m_HasScheduledStart = true;
        }
        const bool paused = source.m_Paused || (m_Paused && !source.m_IgnoreListenerPause);
        // PlaySound hands out paused channels, so the delay above is in place before the first
        // sample can sound.
        if (channel)
            channel.setPaused(paused);
        // A source held by the listener pause waits in the paused list, from which SetPause(false)
        // restarts it.
        MoveTo(paused ? m_PausedSources : m_Sources, source.m_SourceNode);
        // Unlinking the front node is what lets the loop end.
        source.m_ScheduledNode.RemoveFromList();
    }
}

void AudioManager::SetPause(bool pause)
{
    if (pause == m_Paused)
        return;
    // The flag is kept even without a running kit, so sources scheduled later still see the pause.
    m_Paused = pause;
    if (!m_System || !m_SystemInitialized)
        return;
    const uint64_t clock = GetDSPClock();
    if (pause)
    {
        m_PauseStartDSPClock = clock;
        for (auto it = m_Sources.begin(); it != m_Sources.end();)
        {
            AudioSourceLink& source = *it->owner;
            // Step on before the node is linked into the paused list; afterwards the iterator
            // would walk the wrong list.
            ++it;
            if (source.IsPlaying())
            {
                source.Pause();
                m_PausedSources.push_back(source.m_SourceNode);
            }
            // One-shots have channels of their own and can sound while the main channel does not,
            // so they are paused outside the IsPlaying test.
            for (Channel channel : source.GetOneShotChannels())
                channel.setPaused(true);
        }
        return;
    }
    // The length of this pause in samples. Adding it to the total makes GetDSPTime continue where
    // it stopped: paused at clock 480000 and resumed at 528000 with rate 48000, the time is 10 s
    // both before and after.
    const uint64_t delta = clock - m_PauseStartDSPClock;
    m_PausedDSPClocks += delta;
    // The list is drained from the front, so no iterator is held across Play, which may relink
    // nodes.
    while (!m_PausedSources.empty())
    {
        AudioSourceLink& source = *m_PausedSources.front().owner;
        m_PausedSources.front().RemoveFromList();
        source.Play(0.0);
        Channel channel = source.GetMainChannel();
        if (channel && (source.m_HasScheduledStart || source.m_HasScheduledEnd))
        {
            // The kit's clock ran on during the pause, so scheduled starts and ends are pushed
            // back by its length: with a delta of 48000, a start at 500000 moves to 548000.
            for (int type : {int(kDelayDSPClockStart), int(kDelayDSPClockEnd)})
            {
                unsigned high = 0, low = 0;
                if (channel.getDelay(type, &high, &low) != kOK)
                    continue;
                const uint64_t at = uint64_t(high) << 32 | low;
                // Zero stands for a delay that was not set; shifting it would create one.
                if (at == 0)
                    continue;
                const uint64_t later = at + delta;
                channel.setDelay(type, unsigned(later >> 32), unsigned(later));
            }
        }
    }
    // The pause flag is already false here, so this resumes the one-shot channels.
    for (AudioListNode<AudioSourceLink>& node : m_Sources)
        for (Channel channel : node.owner->GetOneShotChannels())
            channel.setPaused(m_Paused && !node.owner->m_IgnoreListenerPause);
}

double AudioManager::GetDSPTime()
{
    if (!m_System || !m_SystemInitialized)
        return 0.0;
    int rate = 0;
    m_System->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rate <= 0)
        return 0.0;
    // While paused the clock is frozen at the moment the pause began. The clocks of earlier pauses
    // are subtracted in both cases, so the time neither runs on during a pause nor jumps after it.
    const uint64_t clock = m_Paused ? m_PauseStartDSPClock : GetDSPClock();
    return double(clock - m_PausedDSPClocks) / double(rate);
}

void AudioManager::SetVolume(float volume)
{
    if (!m_System || !m_SystemInitialized)
        return;
    // Changes the running groups and m_CurrentVolume but not the serialized m_Volume, which the
    // next awake applies again. Without a running kit the call has no effect.
    m_FXUseVolume->setVolume(volume);
    m_NoFXUseVolume->setVolume(volume);
    m_CurrentVolume = volume;
}

void AudioManager::SetSpeakerMode(int mode)
{
    m_DefaultSpeakerMode = mode;
    if (m_DefaultSpeakerMode != m_AppliedSpeakerMode)
        ReloadFMOD();
}

void AudioManager::SetOutputSampleRate(int rate)
{
    // The format can be set only while the system is closed. ReloadFMOD runs even when the rate is
    // refused, so sound comes back in either case; its own close finds the groups already
    // released.
    CloseFMOD();
    if (m_System && m_System->setSoftwareFormat(rate, kFormatPCM16, 0, 8, 1) != kOK)
        ErrorString(Format("%dHz is an invalid output samplerate for this platform", rate));
    ReloadFMOD();
}

int AudioManager::GetOutputSampleRate()
{
    int rate = 0;
    if (m_System)
        m_System->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate;
}

void AudioManager::SetDSPBufferSize(int length, int count)
{
    // Clamps the length to 64-4096 samples: 32 becomes 64 and 10000 becomes 4096. The count is
    // passed on as given and is left to the kit to judge.
    length = length < kMinDSPBufferLength ? kMinDSPBufferLength : length > kMaxDSPBufferLength ? kMaxDSPBufferLength : length;
    CloseFMOD();
    if (m_System && m_System->setDSPBufferSize(unsigned(length), count) != kOK)
        ErrorString(Format("DSP ringbuffer of %d samples (x %d) is invalid for this platform", length, count));
    ReloadFMOD();
}

void AudioManager::GetDSPBufferSize(unsigned& length, int& count)
{
    // Both results are zeroed first, so a caller without a system reads 0 and 0.
    length = 0;
    count = 0;
    if (!m_System)
        return;
    const Result result = m_System->getDSPBufferSize(&length, &count);
    if (result != kOK)
        ErrorString(AudioKit::ErrorText(result));
}

void AudioManager::AddAudioSource(AudioSourceLink& source, bool paused)
{
    MoveTo(paused ? m_PausedSources : m_Sources, source.m_SourceNode);
}

void AudioManager::RemoveAudioSource(AudioSourceLink& source)
{
    // A source has two nodes and may be waiting for its scheduled start while it is also in a
    // source list, so both are unlinked.
    source.m_ScheduledNode.RemoveFromList();
    source.m_SourceNode.RemoveFromList();
}

void AudioManager::ScheduleSource(AudioSourceLink& source, double time)
{
    // Just queues the source; the next Update turns the time into a channel delay and starts it.
    // The sign of the time picks between an absolute moment and a delay from now.
    source.m_ScheduledTime = time;
    m_ScheduledSources.push_back(source.m_ScheduledNode);
}

void AudioManager::AddAudioListener(AudioListenerLink& listener)
{
    // Appending makes the newest listener the active one, since GetActiveListener takes the back
    // of the list; when it leaves, the one before it takes over.
    m_Listeners.push_back(listener.m_ListenerNode);
}

void AudioManager::RemoveAudioListener(AudioListenerLink& listener)
{
    listener.m_ListenerNode.RemoveFromList();
}

void AudioManager::AddScriptFilter(AudioScriptFilterLink& filter)
{
    m_ScriptFilters.push_back(filter.m_FilterNode);
}

AudioScriptFilterLink* AudioManager::FindScriptFilter(AudioKit::DSP* dsp)
{
    // Compares DSP pointers one by one, so the cost grows with the number of script filters.
    for (AudioListNode<AudioScriptFilterLink>& node : m_ScriptFilters)
        if (node.owner->GetDSP() == dsp)
            return node.owner;
    return nullptr;
}

void AudioManager::AddReverbZone(AudioReverbZoneLink& zone)
{
    m_ReverbZones.push_back(zone.m_ZoneNode);
}

void AudioManager::RemoveReverbZone(AudioReverbZoneLink& zone)
{
    zone.m_ZoneNode.RemoveFromList();
}

AudioListenerLink* AudioManager::GetActiveListener()
{
    return m_Listeners.empty() ? nullptr : m_Listeners.back().owner;
}

bool AudioManager::IsSourceInPausedList(const AudioSourceLink& source) const
{
    for (const AudioListNode<AudioSourceLink>& node : m_PausedSources)
        if (node.owner == &source)
            return true;
    return false;
}

std::vector<std::string> AudioManager::GetRecordDevices()
{
    // Cleared before the checks, so a refused authorization or a failed query also drops the names
    // of an earlier call.
    m_RecordDevices.clear();
    std::vector<std::string> names;
    int count = 0;
    if (!m_System || !GetUserAuthorizationManager().HasUserAuthorization(kUserAuthorizationMicrophone) ||
        m_System->getRecordNumDrivers(&count) != kOK)
        return names;
    for (int i = 0; i < count; ++i)
    {
        char buffer[255] = {};
        m_System->getRecordDriverInfo(i, buffer, sizeof(buffer));
        const std::string base = buffer;
        std::string name = base;
        // Devices may share a name, yet the map needs unique keys: three drivers called "Mic" are
        // listed as "Mic", "Mic 1" and "Mic 2", each mapped to its own driver index.
        for (int suffix = 1; m_RecordDevices.count(name); ++suffix)
            name = Format("%s %i", base.c_str(), suffix);
        names.push_back(name);
        m_RecordDevices[name] = i;
    }
    return names;
}

int AudioManager::GetRecordDeviceIndex(const std::string& name)
{
    // The map is filled on demand, so a name can be looked up before the devices were ever listed.
    // An unknown name yields driver 0.
    if (m_RecordDevices.empty())
        GetRecordDevices();
    auto it = m_RecordDevices.find(name);
    return it == m_RecordDevices.end() ? 0 : it->second;
}

int AudioManager::GetAutomaticUpdateMode(const Kavio::GameObject& gameObject)
{
    // Walks from the object up through its parents, so a child of a rigidbody gets the same answer
    // as the body itself. The numbers returned have to match the AudioSource velocity modes,
    // because the listener stores them as its mode.
    for (Transform* transform = gameObject.QueryComponent<Transform>(); transform; transform = transform->GetParent())
        if (transform->GetGameObject().QueryComponentByClassID(kRigidbodyClassID))
            return 1;
    return 2;
}

Sound* AudioManager::CreateSound(const char* nameOrData, CreateSoundExInfo& info, unsigned mode)
{
    if (!IsRunning())
        return nullptr;
    // Declared outside the block below because nameOrData may point into it until createSound
    // returns.
    dynamic_array<uint16_t> utf16(kMemTempAlloc);
    // With the memory and user modes the pointer is not a path, so it goes through unconverted.
    if (!(mode & (kModeOpenMemory | kModeOpenUser)) && nameOrData)
    {
        // Paths go to the kit in UTF-16 with two zero bytes at the end.
        UTF8ToUTF16Array(std::string(nameOrData), utf16);
        utf16.push_back(0);
        nameOrData = reinterpret_cast<const char*>(utf16.data());
        mode |= kModeUnicode;
    }
    Sound* sound = nullptr;
    const Result result = m_System->createSound(nameOrData, mode, &info, &sound);
    if (result != kOK)
    {
        StoreLastError(result);
        return nullptr;
    }
    sound->setMode(kModeLoopOff);
    return sound;
}

Channel AudioManager::PlaySound(Sound* sound)
{
    Channel channel;
    if (!m_System || !m_SystemInitialized || !sound)
        return channel;
    // The channel starts paused, so the caller can set it up first and must unpause it to be
    // heard. Failures give an empty channel, which tests false.
    const Result result = m_System->playSound(kChannelFree, sound, true, &channel);
    if (result != kOK)
    {
        StoreLastError(result);
        return Channel();
    }
    return channel;
}

AudioSourceLink* AudioSourceFromChannelUserData(void* userData)
{
    // The low bit is a tag, free because aligned pointers have it clear. When set, the rest is the
    // address of a pointer to the source: 0x1001 means read the source from 0x1000. Otherwise the
    // value is the source itself, and null stays null. The stored pointer must be an
    // AudioSourceLink*, since a cast from void* does not adjust for another base.
    const uintptr_t bits = reinterpret_cast<uintptr_t>(userData);
    if (bits & 1)
        return *reinterpret_cast<AudioSourceLink**>(bits & ~uintptr_t(1));
    return static_cast<AudioSourceLink*>(userData);
}

AudioManager* GetAudioManagerPtr()
{
    // The cast gives null both for an empty slot and for a manager of another type, so callers
    // test the result.
    return dynamic_cast<AudioManager*>(GetGameManagerAt(kAudioManagerSlot));
}
