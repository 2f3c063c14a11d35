#pragma once

// The built-in audio filters: components wrapping one of the kit's effect
// units each, on the abstract AudioFilter (class 181, base Behaviour). A
// filter does nothing by itself: the AudioSource or AudioListener of its
// game object inserts its DSP into its chain. The DSP is made on the first
// request (GetDSP), bypassed while the filter is disabled, set inactive by a
// source that bypasses effects, released when the kit closes and made again
// on the next request.
//
//   class (id)                    kit unit      fields (serialized order)
//   AudioChorusFilter (166)       chorus 12     dry, wet 1-3, delay, rate, depth
//   AudioDistortionFilter (170)   distortion 8  level
//   AudioEchoFilter (168)         echo 6        delay (ms, unsigned), decay, wet, dry
//   AudioHighPassFilter (165)     high-pass 5   cutoff, resonance
//   AudioLowPassFilter (169, v3)  low-pass 3    cutoff, resonance, level curve
//   AudioReverbFilter (164)       reverb 17     15 room values and the preset
//
// Setters of the scripting API store the field and call the virtual Update
// (the Behaviour update slot; filters join no update list), which clamps
// nothing and sends every field to the DSP. Main thread only.

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/AnimationCurve.h"

#define KAVIO_AUDIO_FILTER_TRANSFER_REDIRECTS                                                                          \
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;                                                  \
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;                                        \
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;                                                   \
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;                                               \
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;                                       \
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;                                      \
    template <class TransferFunction>                                                                                  \
    void Transfer(TransferFunction& transfer);

class AudioFilter : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::AudioFilter;
    static const char* GetClassStringStatic() { return "AudioFilter"; }
    static const char* GetTypeString() { return "AudioFilter"; }

    AudioFilter(MemoryLabel label, ObjectCreationMode creationMode, int dspType);
    ~AudioFilter() override;
    int GetClassID() const override { return kClassID; }

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Sends the fields to the DSP (when it exists).
    void Update() override;

    // The DSP, made (and bypassed unless enabled) when missing; null without
    // a running kit.
    AudioKit::DSP* GetDSP();
    AudioKit::DSP* GetExistingDSP() const { return m_DSP; }
    void ReleaseDSP();
    int GetDSPType() const { return m_DSPType; }

protected:
    // The fields as the kit's parameters, in index order.
    virtual void SendParameters(AudioKit::DSP& dsp) = 0;

private:
    int m_DSPType;
    AudioKit::DSP* m_DSP = nullptr;
};

class AudioLowPassFilter : public AudioFilter
{
public:
    static constexpr ClassID kClassID = ClassID::AudioLowPassFilter;
    static const char* GetClassStringStatic() { return "AudioLowPassFilter"; }
    static const char* GetTypeString() { return "AudioLowPassFilter"; }
    enum
    {
        kTransferVersion = 3
    };
    AudioLowPassFilter(MemoryLabel label, ObjectCreationMode creationMode);
    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    KAVIO_AUDIO_FILTER_TRANSFER_REDIRECTS

    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    void SetCutoffFrequency(float value) { m_CutoffFrequency = value; }
    float GetLowpassResonanceQ() const { return m_LowpassResonanceQ; }
    void SetLowpassResonanceQ(float value) { m_LowpassResonanceQ = value; }
    AnimationCurve& GetLevelCurve() { return m_LowpassLevelCustomCurve; }

protected:
    void SendParameters(AudioKit::DSP& dsp) override;

private:
    float m_CutoffFrequency = 5000.0f;
    float m_LowpassResonanceQ = 1.0f;
    AnimationCurve m_LowpassLevelCustomCurve;
    // Read from version 2 or older: the awake rescales the level curve to
    // distance / MaxDistance (once: the flag is cleared then).
    bool m_NeedsCurveRescale = false;
};

class AudioHighPassFilter : public AudioFilter
{
public:
    static constexpr ClassID kClassID = ClassID::AudioHighPassFilter;
    static const char* GetClassStringStatic() { return "AudioHighPassFilter"; }
    static const char* GetTypeString() { return "AudioHighPassFilter"; }
    AudioHighPassFilter(MemoryLabel label, ObjectCreationMode creationMode);
    int GetClassID() const override { return kClassID; }
    void CheckConsistency() override;
    void Reset() override;
    KAVIO_AUDIO_FILTER_TRANSFER_REDIRECTS

    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    void SetCutoffFrequency(float value) { m_CutoffFrequency = value; }
    float GetHighpassResonanceQ() const { return m_HighpassResonanceQ; }
    void SetHighpassResonanceQ(float value) { m_HighpassResonanceQ = value; }

protected:
    void SendParameters(AudioKit::DSP& dsp) override;

private:
    float m_CutoffFrequency = 5000.0f;
    float m_HighpassResonanceQ = 1.0f;
};

class AudioDistortionFilter : public AudioFilter
{
public:
    static constexpr ClassID kClassID = ClassID::AudioDistortionFilter;
    static const char* GetClassStringStatic() { return "AudioDistortionFilter"; }
    static const char* GetTypeString() { return "AudioDistortionFilter"; }
    AudioDistortionFilter(MemoryLabel label, ObjectCreationMode creationMode);
    int GetClassID() const override { return kClassID; }
    void CheckConsistency() override;
    void Reset() override;
    KAVIO_AUDIO_FILTER_TRANSFER_REDIRECTS

    float GetDistortionLevel() const { return m_DistortionLevel; }
    void SetDistortionLevel(float value) { m_DistortionLevel = value; }

protected:
    void SendParameters(AudioKit::DSP& dsp) override;

private:
    float m_DistortionLevel = 0.5f;
};

class AudioEchoFilter : public AudioFilter
{
public:
    static constexpr ClassID kClassID = ClassID::AudioEchoFilter;
    static const char* GetClassStringStatic() { return "AudioEchoFilter"; }
    static const char* GetTypeString() { return "AudioEchoFilter"; }
    AudioEchoFilter(MemoryLabel label, ObjectCreationMode creationMode);
    int GetClassID() const override { return kClassID; }
    void CheckConsistency() override;
    void Reset() override;
    KAVIO_AUDIO_FILTER_TRANSFER_REDIRECTS

    unsigned GetDelay() const { return m_Delay; }
    void SetDelay(unsigned milliseconds) { m_Delay = milliseconds; }
    float GetDecayRatio() const { return m_DecayRatio; }
    void SetDecayRatio(float value) { m_DecayRatio = value; }
    float GetWetMix() const { return m_WetMix; }
    void SetWetMix(float value) { m_WetMix = value; }
    float GetDryMix() const { return m_DryMix; }
    void SetDryMix(float value) { m_DryMix = value; }

protected:
    void SendParameters(AudioKit::DSP& dsp) override;

private:
    unsigned m_Delay = 500;
    float m_DecayRatio = 0.5f;
    float m_WetMix = 1.0f;
    float m_DryMix = 1.0f;
};

class AudioChorusFilter : public AudioFilter
{
public:
    static constexpr ClassID kClassID = ClassID::AudioChorusFilter;
    static const char* GetClassStringStatic() { return "AudioChorusFilter"; }
    static const char* GetTypeString() { return "AudioChorusFilter"; }
    AudioChorusFilter(MemoryLabel label, ObjectCreationMode creationMode);
    int GetClassID() const override { return kClassID; }
    void CheckConsistency() override;
    void Reset() override;
    KAVIO_AUDIO_FILTER_TRANSFER_REDIRECTS

    // 0 dry, 1-3 wet mixes, 4 delay, 5 rate, 6 depth.
    float GetValue(int index) const { return m_Values[index]; }
    void SetValue(int index, float value) { m_Values[index] = value; }

protected:
    void SendParameters(AudioKit::DSP& dsp) override;

private:
    float m_Values[7] = {0.5f, 0.5f, 0.5f, 0.5f, 40.0f, 0.8f, 0.03f};
};

class AudioReverbFilter : public AudioFilter
{
public:
    static constexpr ClassID kClassID = ClassID::AudioReverbFilter;
    static const char* GetClassStringStatic() { return "AudioReverbFilter"; }
    static const char* GetTypeString() { return "AudioReverbFilter"; }
    enum Field
    {
        kDryLevel,
        kRoom,
        kRoomHF,
        kRoomRolloff,
        kDecayTime,
        kDecayHFRatio,
        kReflectionsLevel,
        kReverbLevel,
        kReverbDelay,
        kDiffusion,
        kDensity,
        kHFReference,
        kRoomLF,
        kLFReference,
        kReflectionsDelay,
        kFieldCount
    };
    enum
    {
        kUserPreset = 27
    };
    AudioReverbFilter(MemoryLabel label, ObjectCreationMode creationMode);
    int GetClassID() const override { return kClassID; }
    void CheckConsistency() override;
    void Reset() override;
    void Update() override; // the preset first
    KAVIO_AUDIO_FILTER_TRANSFER_REDIRECTS

    float GetValue(Field field) const { return m_Values[field]; }
    void SetValue(Field field, float value) { m_Values[field] = value; }
    int GetReverbPreset() const { return m_ReverbPreset; }
    void SetReverbPreset(int preset);

protected:
    void SendParameters(AudioKit::DSP& dsp) override;

private:
    void ApplyPreset();
    float m_Values[kFieldCount];
    int m_ReverbPreset = kUserPreset;
};

// The audio filter classes' callbacks for the class registry.
void RegisterAudioFilterClasses();
#undef KAVIO_AUDIO_FILTER_TRANSFER_REDIRECTS
