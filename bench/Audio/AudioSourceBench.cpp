// The audio manager's frame update with 100 playing 3D sources (each
// source's 3D update and distance curves, the listener, the roll-off
// callback, the kit's update and mix) against the kit's update alone with the
// same 100 3D voices (its own 3D update, the same roll-off callback shape and
// the mix), side by side in one run: 50 updates of 960 frames, one second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Tools/SoundWriter/SoundWriter.h"

using namespace AudioKit;

namespace
{
const int kVoices = 100;
// Sets the updates per iteration, the clock step and the inverse delta time together, so that an
// iteration is one second in either benchmark.
const int kUpdates = 50;

class Clock : public NonRealtimeClock
{
public:
    double GetSeconds() override { return seconds; }
    double seconds = 0.0;
};

class Time : public TimeInterface
{
public:
    float GetInverseDeltaTime() override { return float(kUpdates); }
};

// A second of a 440 Hz sine as a 16-bit mono WAV image.
const std::vector<uint8_t>& Wav()
{
    static std::vector<uint8_t> s_Wav = [] {
        std::vector<uint8_t> bytes;
        SoundWriter::EncodeSound(SoundWriter::Encoding::PCM16, 1, 44100, SoundWriter::Sine(440.0, 0.5, 44100, 44100, 1),
                                 bytes, nullptr);
        return bytes;
    }();
    return s_Wav;
}

// Shared by both benchmarks, so their voices stand at the same distances. Index 99 gives x = 4, z
// = 10.
Vector3f Place(int i)
{
    return Vector3f(float(i % 10) - 5.0f, 0.0f, float(i / 10) + 1.0f);
}

void BM_ManagerUpdateHundred3DSources(benchmark::State& state)
{
    ResetEngineStateForTests();
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            // The base registration must still run, as the benchmark also creates game objects and
            // transforms.
            GameObjectClassStartup::RegisterClassOwners();
            RegisterAudioClasses();
        }
    } startup;
    RunClassStartup(startup);
    Clock clock;
    Time time;
    // The time interface, output and clock are set before the manager is produced and woken, so
    // they are in place when it starts.
    SetTimeInterface(&time);
    GetAudioStartupOptions().output = kOutputNoSoundNRT;
    GetAudioStartupOptions().clock = &clock;
    AudioManager* manager =
        static_cast<AudioManager*>(Object::Produce(ClassID::AudioManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManagerAt(kAudioManagerSlot, manager);
    manager->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->InitFromMemory(Wav().data(), Wav().size(), true, false, AudioClip::kStreamDecompressOnLoad, false, kTypeWAV, 0);
    GameObject* ear = CreateGameObject("Ear", "Transform", "AudioListener", nullptr);
    (void)ear;
    std::vector<Transform*> transforms;
    for (int i = 0; i < kVoices; ++i)
    {
        GameObject* go = CreateGameObject("Source", "Transform", nullptr);
        go->QueryTransform()->SetPosition(Place(i));
        AudioSource* source = static_cast<AudioSource*>(AddComponent(*go, int(ClassID::AudioSource)));
        source->SetAudioClip(clip);
        // The clip lasts one second, as long as one iteration, so without looping the sources
        // would run out.
        source->SetLoop(true);
        source->Play(0.0);
        transforms.push_back(go->QueryTransform());
    }
    // A first update outside the timed loop, with the clock still at zero.
    manager->Update();
    int frame = 0;
    for (auto _ : state)
    {
        // frame runs on across iterations while update restarts. The z offset goes from 0 to -0.99
        // over 100 frames, or two iterations, then starts over: frame 150 gives -0.5.
        for (int update = 0; update < kUpdates; ++update, ++frame)
        {
            // Every source moves a little each frame (velocity, distance).
            for (int i = 0; i < kVoices; ++i)
                transforms[size_t(i)]->SetPosition(Place(i) + Vector3f(0, 0, -0.01f * float(frame % 100)));
            clock.seconds += 1.0 / kUpdates;
            manager->Update();
        }
    }
    state.counters["sources"] = kVoices;
    // The slot is emptied before the manager is deleted, so that it never points to a dead object.
    SetGameManagerAt(kAudioManagerSlot, nullptr);
    Object::Delete(manager);
    // The interface is a local of this function, so the global pointer to it must be cleared
    // before returning.
    SetTimeInterface(nullptr);
    ResetEngineStateForTests();
}
BENCHMARK(BM_ManagerUpdateHundred3DSources)->Unit(benchmark::kMillisecond);

// Gain falls as one over distance: 0.25 at 4 units. Below 1 unit it stays at 1, which also keeps a
// distance of zero from dividing by zero.
float FlatRolloff(Channel*, float distance)
{
    return 1.0f / std::max(distance, 1.0f);
}

void BM_KitUpdateHundred3DVoices(benchmark::State& state)
{
    System* system = nullptr;
    System_Create(&system);
    Clock clock;
    system->setOutput(kOutputNoSoundNRT);
    system->setNonRealtimeClock(&clock);
    // Goes with the custom roll-off mode given to createSound below.
    system->set3DRolloffCallback(FlatRolloff);
    system->init(kVoices, kInitNormal, nullptr);
    CreateSoundExInfo info {};
    info.cbsize = sizeof(info);
    // The bytes are a WAV image with its own header, so only their length is needed.
    info.length = unsigned(Wav().size());
    Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(Wav().data()),
                        kModeOpenMemory | kModeLoopNormal | kMode3D | kMode3DCustomRolloff, &info, &sound);
    // The handles are kept because every voice is moved again in each update.
    std::vector<Channel> channels(kVoices);
    for (int i = 0; i < kVoices; ++i)
    {
        system->playSound(kChannelFree, sound, true, &channels[size_t(i)]);
        channels[size_t(i)].setPaused(false);
    }
    system->update();
    int frame = 0;
    for (auto _ : state)
    {
        for (int update = 0; update < kUpdates; ++update, ++frame)
        {
            for (int i = 0; i < kVoices; ++i)
            {
                const Vector3f p = Place(i) + Vector3f(0, 0, -0.01f * float(frame % 100));
                // The velocity matches the movement: 0.01 units an update at 50 updates a second
                // is 0.5 units a second towards negative z.
                const Vector position {p.x, p.y, p.z}, velocity {0.0f, 0.0f, -0.5f};
                channels[size_t(i)].set3DAttributes(&position, &velocity);
            }
            // Advanced after the voices are placed and before the update, in the same order as in
            // the manager benchmark.
            clock.seconds += 1.0 / kUpdates;
            system->update();
        }
    }
    state.counters["voices"] = kVoices;
    // Released here, while the local clock it was given still exists.
    system->release();
}
BENCHMARK(BM_KitUpdateHundred3DVoices)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
