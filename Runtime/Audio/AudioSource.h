#pragma once

// AudioSource (class 82, base AudioBehaviour 180: abstract, no fields of its
// own, base Behaviour): plays AudioClips, or the first script filter of its
// game object, at its game object's position. It owns one main kit channel
// and any number of one-shot channels, routes them through its own "Dry
// Group" and "Wet Group" into one of the manager's four routing groups, hands
// its game object's filter DSPs to its wet group, updates 3D position,
// velocity and the distance curves every frame (or fixed step), and works out
// its distance roll-off for the kit.
//
// A channel's user data is the source (as its AudioSourceLink) for the main
// channel, and the address of its one-shot record with bit 0 set for a
// one-shot channel; the record's first member is the source.
//
// The manager calls Update and FixedUpdate for the sources in its list (not
// the behaviour update lists). Main thread only, except the roll-off, which
// the kit calls inside its update on the calling thread (reading only).

#include <vector>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Objects/PPtr.h"

class AudioClip;

class AudioBehaviour : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::AudioBehaviour;
    static const char* GetClassStringStatic() { return "AudioBehaviour"; }
    static const char* GetTypeString() { return "AudioBehaviour"; }
    AudioBehaviour(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode) {}
    int GetClassID() const override { return kClassID; }
};

class AudioSource : public AudioBehaviour, public AudioSourceLink
{
public:
    static constexpr ClassID kClassID = ClassID::AudioSource;
    static const char* GetClassStringStatic() { return "AudioSource"; }
    static const char* GetTypeString() { return "AudioSource"; }
    enum
    {
        kTransferVersion = 3,
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
        kVelocityUpdateAuto = 0,
        kVelocityUpdateFixed = 1,
        kVelocityUpdateDynamic = 2,
    };

    // A one-shot: its channel, clip and volume scale; owned by the source.
    struct OneShot
    {
        AudioSourceLink* source; // first: the channels' user data names it
        AudioKit::Channel channel;
        PPtr<AudioClip> clip;
        float volumeScale;
    };

    AudioSource(MemoryLabel label, ObjectCreationMode creationMode);
    ~AudioSource() override;
    int GetClassID() const override { return kClassID; }

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateMode mode) override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;      // plays on awake
    void RemoveFromManager() override; // stops everything
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Playback. Time 0 plays now, -D starts D seconds after the manager's
    // next update, a positive time is an absolute DSP time.
    void Play(double time) override;
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop(bool stopOneShots);
    void StopChannel(AudioKit::Channel channel) override;
    void Pause() override;
    bool IsPlaying() override;
    void SetScheduledStartTime(double time);
    void SetScheduledEndTime(double time);
    double GetTime();
    void SetTime(double seconds);
    unsigned GetTimeSamples();
    void SetTimeSamples(unsigned samples);
    void GetOutputData(float* data, int count, int channelOffset);
    void GetSpectrumData(float* data, int count, int channelOffset, int window);
    AudioClip* GetAudioClip() const;
    void SetAudioClip(AudioClip* clip);

    // Setters store the (clamped) value and apply it to every channel.
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute);
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    float GetPan() const { return m_Pan2D; }
    void SetPan(float pan);
    float GetInsideConeAngle() const { return m_InsideConeAngle; }
    void SetInsideConeAngle(float angle);
    float GetOutsideConeAngle() const { return m_OutsideConeAngle; }
    void SetOutsideConeAngle(float angle);
    float GetOutsideConeVolume() const { return m_OutsideConeVolume; }
    void SetOutsideConeVolume(float volume);
    // The first key of the pan-level curve; the first key of the spread
    // curve x 360.
    float GetPanLevel() const;
    void SetPanLevel(float level);
    float GetSpread() const;
    void SetSpread(float spread);
    int GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetBypassEffects(bool bypass);
    bool GetBypassListenerEffects() const { return m_BypassListenerEffects; }
    void SetBypassListenerEffects(bool bypass);
    bool GetBypassReverbZones() const { return m_BypassReverbZones; }
    void SetBypassReverbZones(bool bypass);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore);
    bool GetIgnoreListenerPause() const { return m_IgnoreListenerPause; }
    void SetIgnoreListenerPause(bool ignore) { m_IgnoreListenerPause = ignore; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

    AnimationCurve& GetRolloffCustomCurve() { return m_RolloffCustomCurve; }
    AnimationCurve& GetPanLevelCustomCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetSpreadCustomCurve() { return m_SpreadCustomCurve; }

    // The kit objects (tests, the manager's links).
    AudioKit::Channel GetMainChannel() const override { return m_Channel; }
    std::vector<AudioKit::Channel> GetOneShotChannels() const override;
    AudioKit::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    AudioKit::ChannelGroup* GetWetGroup() const { return m_WetGroup; }
    AudioKit::DSP* GetPlayedFilterDSP() const { return m_PlayedFilterDSP; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }

    // The game object's filter DSPs into the wet group (also the handler of
    // "OnDidAddComponent").
    void ApplyFilters();
    // The kit closes: everything of the kit goes (Cleanup); it reloads: the
    // source starts over through its awake.
    void ReleaseKitObjects() override;
    void AwakeAfterKitReload() override;

    // The kit's 3D roll-off callback (installed by the manager).
    static float GetRolloff(AudioKit::Channel* channel, float distance);

private:
    template <class TransferFunction>
    void TransferVersion1(TransferFunction& transfer);
    void ConvertVersion1Rolloff(float factor, float minimumVolume, float maximumVolume);
    void SetupGroups();
    void AssignProps();
    void ApplyProps(AudioKit::Channel channel, float volume, bool main);
    bool GetFilterDSPs(std::vector<AudioKit::DSP*>& dsps, bool create);
    void UpdateChannels();
    bool Update3DChannel(AudioKit::Channel channel, const Vector3f& position, const Vector3f& velocity);
    void ReleaseGroups();
    void CleanUpWhenSilent();
    void FreeOneShots(bool stopChannels);
    AudioManager* Manager() const;
    bool IsEnabledAndActive() const;
    Vector3f GetVelocity(const Vector3f& position);

    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_RolloffCustomCurve;
    float m_InsideConeAngle = 360.0f;
    float m_OutsideConeAngle = 360.0f;
    float m_OutsideConeVolume = 1.0f;
    int m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan2D = 0.0f;
    float m_Pitch = 1.0f;
    float m_Volume = 1.0f;
    int m_RolloffMode = kRolloffLogarithmic;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    std::vector<OneShot*> m_OneShots;
    PPtr<AudioClip> m_AudioClip;
    AudioKit::Channel m_Channel;
    AudioKit::ChannelGroup* m_DryGroup = nullptr;
    AudioKit::ChannelGroup* m_WetGroup = nullptr;
    bool m_IgnoreListenerVolume = false;
    bool m_PlayOnAwake = true;
    int m_VelocityUpdateMode = kVelocityUpdateAuto;
    Vector3f m_LastPosition;
    unsigned m_TimeSamples = 0;
    AudioKit::DSP* m_PlayedFilterDSP = nullptr;
};

void RegisterAudioSourceClasses();
