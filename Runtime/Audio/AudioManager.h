#pragma once

// AudioManager (class 11, GlobalGameManager, manager slot 3, read from
// "mainData"): owns the audio kit's system, chooses its output, speaker mode
// and format, builds the four routing groups every source plays into, keeps
// the lists of sources, listeners and reverb zones, the listener volume and
// pause, the DSP clock accounting behind the scripted DSP time and scheduled
// starts, and the recording devices.
//
// Routing: FX_IgnoreVol and NoFX_IgnoreVol are children of the kit's master
// group; FX_UseVol is a child of FX_IgnoreVol, NoFX_UseVol of NoFX_IgnoreVol.
// The listener volume is set on the two UseVol groups only.
//
// The components that play (sources, listeners, reverb zones) join the
// manager's lists through the links below; the manager drives them through
// those links alone.
//
// Main thread only. The kit calls the memory callbacks on its own threads.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Memory/List.h"

namespace Kavio
{
class GameObject;
}
class AudioSourceLink;
class AudioListenerLink;
class AudioReverbZoneLink;
class AudioClip;
class WWW;
struct AudioScriptBuffers;

template <class Owner>
struct AudioListNode : public ListNode
{
    explicit AudioListNode(Owner* owner) : owner(owner) {}
    Owner* owner;
};

// What the manager keeps and asks of a source (the source component derives
// from it).
class AudioSourceLink
{
public:
    AudioSourceLink() : m_SourceNode(this), m_ScheduledNode(this) {}
    virtual ~AudioSourceLink() = default;

    // The main channel (none when it does not play) and the one-shots'.
    virtual AudioKit::Channel GetMainChannel() const = 0;
    virtual std::vector<AudioKit::Channel> GetOneShotChannels() const = 0;
    virtual bool IsPlaying() = 0;
    virtual void Pause() = 0;
    virtual void Play(double time) = 0;
    virtual void Update() = 0;
    virtual void FixedUpdate() = 0;
    // The kit closes: every kit object goes; it reloads: the source starts
    // over (its AwakeAfterLoad (0)).
    virtual void ReleaseKitObjects() {}
    virtual void AwakeAfterKitReload() {}
    // A stream clip reuses a channel this source played on.
    virtual void StopChannel(AudioKit::Channel channel) {}

    AudioListNode<AudioSourceLink> m_SourceNode;    // source or paused-source list
    AudioListNode<AudioSourceLink> m_ScheduledNode; // scheduled list
    double m_ScheduledTime = 0.0;
    bool m_HasScheduledStart = false;
    bool m_HasScheduledEnd = false;
    bool m_Paused = true; // set by Pause and at creation, cleared by Play
    bool m_IgnoreListenerPause = false;
};

// The source a channel's user data names: the source itself for its main
// channel; for a one-shot, the address (bit 0 set) of a record whose first
// member is the source.
AudioSourceLink* AudioSourceFromChannelUserData(void* userData);

class AudioListenerLink
{
public:
    AudioListenerLink() : m_ListenerNode(this) {}
    virtual ~AudioListenerLink() = default;
    virtual void Update() = 0;
    virtual void FixedUpdate() = 0;
    virtual void ReleaseFilterDSPs() {}
    virtual void ApplyFilters() {}
    AudioListNode<AudioListenerLink> m_ListenerNode;
};

class AudioReverbZoneLink
{
public:
    AudioReverbZoneLink() : m_ZoneNode(this) {}
    virtual ~AudioReverbZoneLink() = default;
    virtual void Update() = 0;
    virtual void CreateReverb() {}
    virtual void ReleaseReverb() {}
    AudioListNode<AudioReverbZoneLink> m_ZoneNode;
};

// A script behaviour's filter (made by the script filters' code): its DSP
// and whether its behaviour is enabled, for the kit's reload.
class AudioScriptFilterLink
{
public:
    AudioScriptFilterLink() : m_FilterNode(this) {}
    virtual ~AudioScriptFilterLink() = default;
    virtual AudioKit::DSP* GetDSP() = 0;
    virtual bool IsBehaviourEnabled() = 0;
    // The system goes: the DSP with it.
    virtual void ReleaseDSP() {}
    AudioListNode<AudioScriptFilterLink> m_FilterNode;
};

// How the kit is started on this platform: set by the player from its
// command line before "mainData" is read; tests set their own.
struct AudioStartupOptions
{
    bool batchMode = false; // no device: silent real-time output
    int debugLevel = 0;     // "fmoddebuglevel"
    bool profiler = false;  // "fmodprofiler"
    // A kit output type to use (tests, tools); -1: chosen from batch mode.
    int output = -1;
    AudioKit::NonRealtimeClock* clock = nullptr; // the non-real-time outputs' clock
    std::string outputPath;                      // the WAV outputs' file
};
AudioStartupOptions& GetAudioStartupOptions();
// Reads "batchmode", "fmoddebuglevel" and "fmodprofiler".
void ParseAudioOptions(bool (&hasArgument)(const char* name), std::string (&value)(const char* name));
void ResetAudioStartupOptionsForTests();

class AudioManager : public GlobalGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::AudioManager;
    static const char* GetClassStringStatic() { return "AudioManager"; }
    static const char* GetTypeString() { return "AudioManager"; }

    AudioManager(MemoryLabel label, ObjectCreationMode creationMode);
    // CloseFMOD, the system released, the lists and device map cleared.
    ~AudioManager() override;
    int GetClassID() const override { return kClassID; }

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Update();
    void FixedUpdate();
    void SetPause(bool pause);
    bool GetPause() const { return m_Paused; }
    void SetVolume(float volume);
    float GetVolume() const { return m_CurrentVolume; }
    double GetDSPTime();
    void SetSpeakerMode(int mode);
    int GetSpeakerMode() const { return m_DefaultSpeakerMode; }
    int GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    unsigned GetDriverCaps() const { return m_DriverCaps; }
    void SetOutputSampleRate(int rate);
    // The rate System::getSoftwareFormat reports (0 without a system).
    int GetOutputSampleRate();
    void SetDSPBufferSize(int length, int count);
    void GetDSPBufferSize(unsigned& length, int& count);

    void AddAudioSource(AudioSourceLink& source, bool paused);
    void RemoveAudioSource(AudioSourceLink& source);
    void ScheduleSource(AudioSourceLink& source, double time);
    void AddAudioListener(AudioListenerLink& listener);
    void RemoveAudioListener(AudioListenerLink& listener);
    void AddReverbZone(AudioReverbZoneLink& zone);
    // Filters leave by unlinking their own node.
    void AddScriptFilter(AudioScriptFilterLink& filter);
    // The listed script filter whose DSP this is, null for any other.
    AudioScriptFilterLink* FindScriptFilter(AudioKit::DSP* dsp);
    // The script sample buffers (AudioScriptFilter.h), made on first use
    // (null without the scripting runtime); freed when the kit closes. Any
    // thread.
    AudioScriptBuffers* GetScriptBuffers();
    void RemoveReverbZone(AudioReverbZoneLink& zone);
    // The most recently enabled listener, null without one.
    AudioListenerLink* GetActiveListener();
    bool IsSourceInPausedList(const AudioSourceLink& source) const;
    bool IsSourceScheduled(const AudioSourceLink& source) const { return source.m_ScheduledNode.IsInList(); }

    std::vector<std::string> GetRecordDevices();
    int GetRecordDeviceIndex(const std::string& name);

    // Microphone recording on a record driver (AudioMicrophone.cpp): a new
    // clip named "Microphone" holding the recording's sound, or null (no
    // system or no microphone permission, silently; a bad length or
    // frequency, or a kit failure, with its message).
    AudioClip* StartRecording(int device, bool loop, int lengthSeconds, int frequency);
    bool EndRecording(int device);
    bool IsRecording(int device);
    unsigned GetRecordPosition(int device);
    void GetRecordDriverCaps(int device, int* minimumFrequency, int* maximumFrequency);
    // 1 (fixed) when the game object or an ancestor has a Rigidbody, else 2.
    static int GetAutomaticUpdateMode(const Kavio::GameObject& gameObject);

    // Kit objects for the audio components and clips.
    AudioKit::System* GetSystem() const { return m_System; }
    AudioKit::ChannelGroup* GetChannelGroupFXIgnoreVolume() const { return m_FXIgnoreVolume; }
    AudioKit::ChannelGroup* GetChannelGroupFXUseVolume() const { return m_FXUseVolume; }
    AudioKit::ChannelGroup* GetChannelGroupNoFXIgnoreVolume() const { return m_NoFXIgnoreVolume; }
    AudioKit::ChannelGroup* GetChannelGroupNoFXUseVolume() const { return m_NoFXUseVolume; }
    uint64_t GetPausedDSPClocks() const { return m_PausedDSPClocks; }
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    // The stored fields (m_Volume is applied by AwakeAfterLoad).
    float GetStoredVolume() const { return m_Volume; }
    float GetSpeedOfSound() const { return m_SpeedOfSound; }
    int GetStoredDSPBufferSize() const { return m_DSPBufferSize; }
    // The kit's system exists and is initialised.
    bool IsRunning() const { return m_System && m_SystemInitialized; }

    // Sound creation for clips; failures store the kit's error as the last
    // error. nameOrData: the UTF-8 path unless the mode opens memory or a
    // user sound.
    AudioKit::Sound* CreateSound(const char* nameOrData, AudioKit::CreateSoundExInfo& info, unsigned mode);
    AudioKit::Channel PlaySound(AudioKit::Sound* sound);
    AudioKit::Sound* CreateSoundFromWWW(WWW* request, bool threeD, int type, int format, int channels, int frequency,
                                        bool realtime, AudioClip& clip);
    AudioKit::Sound* CreateSoundFromMovie(AudioClip& clip, bool threeD, double duration);
    void StoreLastError(AudioKit::Result result);
    const std::string& GetLastError() const { return m_LastError; }
    int GetLastErrorCode() const { return m_LastErrorCode; }

    // "%s. result=%d (%s)" as an error.
    static void ReportFMODError(const char* message, AudioKit::Result result);

    bool InitFMOD();
    void CloseFMOD();
    void ReloadFMOD();

private:
    bool CheckFMODResult(AudioKit::Result result, const char* message);
    void FreeScriptBuffers();
    AudioKit::Sound* CreateRecordSound(int device, int lengthSeconds, int frequency);
    bool SetupOutputDevice();
    void ProcessScheduledSources();
    uint64_t GetDSPClock();

    float m_Volume = 1.0f;
    float m_CurrentVolume = 1.0f;
    float m_RolloffScale = 1.0f;
    bool m_Paused = false;
    List<AudioListNode<AudioSourceLink>> m_Sources;
    List<AudioListNode<AudioSourceLink>> m_PausedSources;
    List<AudioListNode<AudioListenerLink>> m_Listeners;
    List<AudioListNode<AudioSourceLink>> m_ScheduledSources;
    std::map<std::string, int> m_RecordDevices;
    float m_SpeedOfSound = 347.0f;
    float m_DopplerFactor = 1.0f;
    List<AudioListNode<AudioReverbZoneLink>> m_ReverbZones;
    List<AudioListNode<AudioScriptFilterLink>> m_ScriptFilters;
    AudioKit::System* m_System = nullptr;
    AudioKit::ChannelGroup* m_MasterGroup = nullptr;
    AudioKit::ChannelGroup* m_FXIgnoreVolume = nullptr;
    AudioKit::ChannelGroup* m_FXUseVolume = nullptr;
    AudioKit::ChannelGroup* m_NoFXIgnoreVolume = nullptr;
    AudioKit::ChannelGroup* m_NoFXUseVolume = nullptr;
    int m_DefaultSpeakerMode = AudioKit::kSpeakerModeStereo;
    int m_AppliedSpeakerMode = AudioKit::kSpeakerModeStereo;
    unsigned m_DriverCaps = 0;
    int m_DriverSpeakerMode = AudioKit::kSpeakerModeStereo;
    int m_DSPBufferSize = 0;
    std::string m_LastError;
    int m_LastErrorCode = 0;
    uint64_t m_PausedDSPClocks = 0;
    uint64_t m_PauseStartDSPClock = 0;
    bool m_DisableAudio = false;
    bool m_SystemInitialized = false;
    AudioScriptBuffers* m_ScriptBuffers = nullptr; // under m_ScriptBuffersLock
    std::mutex m_ScriptBuffersLock;
};

// Manager slot 3, null when it holds no AudioManager.
AudioManager* GetAudioManagerPtr();

// The sources' roll-off, which the manager gives the kit (the source class
// installs it at its initialisation; without it, 3D channels do not fade).
void SetAudioSourceRolloffCallback(AudioKit::RolloffCallback callback);
