#pragma once

// AudioReverbZone (class 167, base Behaviour): one 3D reverb of the kit at
// its game object's position, full inside m_MinDistance and gone beyond
// m_MaxDistance. Its room is one of 27 environment presets (rows 0-26 of the
// kit's table, which the reverb filter's presets share) or, with the user
// preset 27, its own fields. The kit reverb is made when the zone is first
// enabled, active while enabled, released when the kit closes and made again
// on reload. The manager calls Update for the zones in its list. Main thread
// only.

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/GameObjects/Behaviour.h"

// Row `preset` (0-26) of the environment presets.
AudioKit::ReverbProperties GetReverbPresetProperties(int preset);

class AudioReverbZone : public Behaviour, public AudioReverbZoneLink
{
public:
    static constexpr ClassID kClassID = ClassID::AudioReverbZone;
    static const char* GetClassStringStatic() { return "AudioReverbZone"; }
    static const char* GetTypeString() { return "AudioReverbZone"; }
    enum
    {
        kPresetCount = 27,
        kUserPreset = 27
    };

    AudioReverbZone(MemoryLabel label, ObjectCreationMode creationMode);
    ~AudioReverbZone() override;
    int GetClassID() const override { return kClassID; }

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Update() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CreateReverb() override;
    void ReleaseReverb() override;
    // The kit's properties for a preset (the zone's own fields for 27 and
    // any other value).
    AudioKit::ReverbProperties GetProperties(int preset) const;

    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    int GetReverbPreset() const { return m_ReverbPreset; }
    void SetReverbPreset(int preset);

    // The room fields; each setter stores, clamps and re-applies.
    enum Field
    {
        kRoom,
        kRoomHF,
        kRoomLF,
        kDecayTime,
        kDecayHFRatio,
        kReflections,
        kReflectionsDelay,
        kReverb,
        kReverbDelay,
        kHFReference,
        kLFReference,
        kRoomRolloffFactor,
        kDiffusion,
        kDensity,
    };
    float GetField(Field field) const;
    void SetField(Field field, float value);
    AudioKit::Reverb* GetReverb() const { return m_KitReverb; }

private:
    void ApplyPreset();
    void UpdateReverb();

    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int m_ReverbPreset = 1;
    int m_Room = 0;
    int m_RoomHF = 0;
    int m_RoomLF = 0;
    float m_DecayTime = 0.0f;
    float m_DecayHFRatio = 0.0f;
    int m_Reflections = 0;
    float m_ReflectionsDelay = 0.0f;
    int m_Reverb = 0;
    float m_ReverbDelay = 0.0f;
    float m_HFReference = 0.0f;
    float m_LFReference = 0.0f;
    float m_RoomRolloffFactor = 0.0f;
    float m_Diffusion = 0.0f;
    float m_Density = 0.0f;
    AudioKit::Reverb* m_KitReverb = nullptr;
};

void RegisterAudioReverbZoneClass();
