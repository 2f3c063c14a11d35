#pragma once

// The audio component tests' world: the audio tests' manager on the kit's
// non-real-time output, the time manager's inverse delta time of the test,
// game objects with sources, listeners and filters, clips made from known
// signals, and the master group's mix captured as it passes.

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Interfaces/TimeInterface.h"

namespace audiotest
{
const double kPi = 3.14159265358979323846;
const int kRate = 48000;
const float kCentre = float(std::cos(kPi / 4.0));

class TestTime : public TimeInterface
{
public:
    float GetInverseDeltaTime() override { return inverseDelta; }
    float inverseDelta = 0.0f;
};

// A 32-bit float WAV image of the samples (interleaved channels).
inline std::vector<UInt8> FloatWav(const std::vector<float>& samples, int channels, int rate)
{
    std::vector<UInt8> out;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(UInt8(v >> (8 * i)));
    };
    const uint32_t data = uint32_t(samples.size() * 4);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put(36 + data, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(3, 2);
    put(uint32_t(channels), 2);
    put(uint32_t(rate), 4);
    put(uint32_t(rate * channels * 4), 4);
    put(uint32_t(channels * 4), 2);
    put(32, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(data, 4);
    for (float s : samples)
    {
        uint32_t v;
        std::memcpy(&v, &s, 4);
        put(v, 4);
    }
    return out;
}

inline std::vector<float> SineSamples(double frequency, int frames, double phase = 0.0, double amplitude = 1.0)
{
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[size_t(i)] = float(amplitude * std::sin(2.0 * kPi * frequency * i / kRate + phase));
    return s;
}

// Amplitude of the `frequency` component of v (a whole number of periods).
inline double Amplitude(const std::vector<float>& v, double frequency)
{
    double s = 0.0, c = 0.0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        s += v[i] * std::sin(2.0 * kPi * frequency * double(i) / kRate);
        c += v[i] * std::cos(2.0 * kPi * frequency * double(i) / kRate);
    }
    return 2.0 * std::sqrt(s * s + c * c) / double(v.size());
}

inline AudioKit::Result CaptureMix(AudioKit::DSPState* state, float* in, float* out, unsigned length, int channels, int)
{
    void* user = nullptr;
    state->instance->getUserData(&user);
    std::memcpy(out, in, sizeof(float) * length * unsigned(channels));
    static_cast<std::vector<float>*>(user)->insert(static_cast<std::vector<float>*>(user)->end(), in,
                                                   in + length * unsigned(channels));
    return AudioKit::kOK;
}

class AudioSceneTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        SetTimeInterface(&time);
    }
    void TearDown() override
    {
        SetTimeInterface(nullptr);
        AudioTest::TearDown();
    }
    // The manager, with the master group's mix captured from here on.
    void StartKit()
    {
        MakeManager();
        ASSERT_TRUE(manager->IsRunning());
        AudioKit::ChannelGroup* master = nullptr;
        manager->GetSystem()->getMasterChannelGroup(&master);
        AudioKit::DSPDescription description {};
        description.read = CaptureMix;
        description.userData = &captured;
        AudioKit::DSP* capture = nullptr;
        ASSERT_EQ(AudioKit::kOK, manager->GetSystem()->createDSP(&description, &capture));
        ASSERT_EQ(AudioKit::kOK, master->addDSP(capture, nullptr));
    }
    GameObject& NewObject(const char* name, const Vector3f& position = Vector3f::zero)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->QueryTransform()->SetPosition(position);
        return *go;
    }
    template <class T>
    T& Add(GameObject& go)
    {
        return *static_cast<T*>(AddComponent(go, int(T::kClassID)));
    }
    AudioClip& ClipOf(const std::vector<float>& samples, bool threeD, int channels = 1, int rate = kRate)
    {
        const std::vector<UInt8> wav = FloatWav(samples, channels, rate);
        AudioClip& clip = MakeClip();
        clip.SetName("signal");
        clip.InitFromMemory(wav.data(), wav.size(), threeD, false, AudioClip::kStreamDecompressOnLoad, false,
                            AudioKit::kTypeWAV, 0);
        return clip;
    }
    // One frame of `dt` seconds: the time manager's step, then the manager's
    // update, which mixes it.
    void Frame(double dt)
    {
        time.inverseDelta = float(1.0 / dt);
        Advance(dt);
    }
    // Channel c (0 left, 1 right) of the captured mix, frames [first, first + count).
    std::vector<float> Captured(size_t first, size_t count, int c = 0) const
    {
        std::vector<float> out;
        for (size_t i = first; i < first + count && 2 * i + size_t(c) < captured.size(); ++i)
            out.push_back(captured[2 * i + size_t(c)]);
        return out;
    }
    size_t CapturedFrames() const { return captured.size() / 2; }

    TestTime time;
    std::vector<float> captured;
};
} // namespace audiotest
