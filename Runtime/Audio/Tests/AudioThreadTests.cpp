// The audio components against the kit's real-time mixer thread: while the
// mixer runs the listener's and a source's built-in filters, a script
// filter's callback, the 3D reverbs and the channels' wave-data histories,
// the main thread moves the source, changes every filter's values, switches
// filters and the script filter on and off, plays, stops and fires one-shots
// and reads wave data, a frame at a time. Run under ThreadSanitizer (label
// "threads").

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Runtime/Audio/AudioScriptFilter.h"
#include "Runtime/Audio/Tests/AudioSceneSupport.h"

using namespace audiotest;
using namespace AudioKit;

namespace threadtests
{
class AudioThreadTest : public AudioSceneTest
{
};

TEST_F(AudioThreadTest, TheMixerThreadRunsFiltersWhileTheMainThreadChangesThem)
{
    GetAudioStartupOptions().output = kOutputNoSound; // the kit's own real-time thread
    GetAudioStartupOptions().clock = nullptr;
    MakeManager();
    ASSERT_TRUE(manager->IsRunning());
    GameObject& ear = NewObject("Ear");
    Add<AudioListener>(ear);
    AudioLowPassFilter& lowPass = Add<AudioLowPassFilter>(ear);
    GameObject& hall = NewObject("Hall");
    AudioReverbZone& zone = Add<AudioReverbZone>(hall);
    zone.SetReverbPreset(11);
    GameObject& speaker = NewObject("Speaker", Vector3f(0, 0, 5));
    AudioSource& source = Add<AudioSource>(speaker);
    AudioEchoFilter& echo = Add<AudioEchoFilter>(speaker);
    AudioChorusFilter& chorus = Add<AudioChorusFilter>(speaker);
    AudioReverbFilter& reverb = Add<AudioReverbFilter>(speaker);
    AudioClip& clip = ClipOf(SineSamples(440.0, kRate / 4), true);
    source.SetAudioClip(&clip);
    source.SetLoop(true);
    // A script filter without a script: its callback runs on the mixer and
    // passes the mix through.
    AudioScriptFilter filter(nullptr);
    ASSERT_NE(nullptr, filter.GetDSP());
    filter.SetBypass(false);
    ASSERT_EQ(kOK, manager->GetChannelGroupFXIgnoreVolume()->addDSP(filter.GetDSP(), nullptr));
    source.Play(0.0);

    auto clock = [&] {
        unsigned high = 0, low = 0;
        manager->GetSystem()->getDSPClock(&high, &low);
        return uint64_t(high) << 32 | low;
    };
    const uint64_t start = clock();
    float values[256];
    for (int frame = 0; frame < 60; ++frame)
    {
        speaker.QueryTransform()->SetPosition(Vector3f(float(frame % 7), 0, 5));
        lowPass.SetCutoffFrequency(500.0f + 100.0f * float(frame));
        lowPass.Update();
        echo.SetDelay(10 + 5 * unsigned(frame));
        echo.Update();
        chorus.SetValue(6, 0.01f * float(frame % 10));
        chorus.Update();
        reverb.SetReverbPreset(frame % 27);
        zone.SetMinDistance(float(frame % 12));
        filter.SetBypass(frame % 3 == 0);
        echo.SetEnabled(frame % 4 != 0);
        if (frame % 10 == 5)
            source.PlayOneShot(clip, 0.5f);
        if (frame % 20 == 10)
        {
            source.Stop(true);
            source.Play(0.0);
        }
        source.GetOutputData(values, 256, 0);
        AudioKit::ChannelGroup* master = nullptr;
        manager->GetSystem()->getMasterChannelGroup(&master);
        master->getWaveData(values, 256, 1);
        Frame(0.005);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(clock(), start);
    source.Stop(true);
    filter.ReleaseDSP();
}
} // namespace threadtests
