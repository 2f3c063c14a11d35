// Script filters over the started player, mixed without real time on a
// clock of the test's: a negating filter inverts a source's output exactly;
// a filter that throws is logged every block and its block passes through;
// a source without a clip plays the script filter first on its game object
// as its sound; a block larger than the shared script buffer reaches the
// script in pieces; scripts delay playback to the frame; a thread that is
// not the main one attaches for its blocks. And every managed name of the scripting API of audio is
// registered, spelt as the API has it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptFilter.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;
using namespace AudioKit;

namespace
{
// Serves as both the rate of the test clip and the rate at which the tests count mixed frames, so
// 0.1 s of clock time is 4800 frames, or 9600 interleaved stereo floats.
const int kRate = 48000;

// Time stands still until a test moves it. That makes the number of frames mixed by an update
// exact, and the tests compare those numbers with equality.
class TestClock : public NonRealtimeClock
{
public:
    double GetSeconds() override { return seconds; }
    double seconds = 0.0;
};
// Shared by all tests of the process and never set back, so time only grows from one test to the
// next. It stands above the options below because objects of one source file are initialised in
// order, and the options take its address.
TestClock s_Clock;

// The host's AudioManager mixes without real time, on the test's clock.
const bool s_AudioOptions = [] {
    // The bool exists only so that this lambda runs during static initialisation; its value is not
    // read. The options have to be in place before the manager starts, since the fixture finds it
    // already running.
    GetAudioStartupOptions().output = kOutputNoSoundNRT;
    GetAudioStartupOptions().clock = &s_Clock;
    return true;
}();

// Read callback of the capture unit. It hands its input on unchanged, so the mix is the same with
// or without it, and appends a copy to the vector passed as user data. The length counts frames,
// not floats: 1024 stereo frames append 2048 floats. Blocks pile up in mixing order until Take
// empties the vector.
Result Capture(DSPState* state, float* in, float* out, unsigned length, int channels, int)
{
    void* user = nullptr;
    state->instance->getUserData(&user);
    std::memcpy(out, in, sizeof(float) * length * unsigned(channels));
    auto* captured = static_cast<std::vector<float>*>(user);
    captured->insert(captured->end(), in, in + length * unsigned(channels));
    return kOK;
}

// Puts a recording unit on the master group, so that each test can compare the final mix sample by
// sample. The usual order in a test is Take to drop old sound, Play, Advance to mix, then Take to
// read the result.
class AudioBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp early and skips the test body, but TearDown still runs.
        // This is why the pointers start as null and TearDown checks the capture unit.
        ASSERT_TRUE(IsStarted()) << StartError();
        manager = GetAudioManagerPtr();
        ASSERT_NE(nullptr, manager);
        ASSERT_TRUE(manager->IsRunning());
        manager->GetSystem()->getMasterChannelGroup(&master);
        DSPDescription description {};
        description.read = Capture;
        // The unit keeps a pointer into this fixture, so it has to be released before the fixture
        // goes away.
        description.userData = &captured;
        ASSERT_EQ(kOK, manager->GetSystem()->createDSP(&description, &capture));
        ASSERT_EQ(kOK, master->addDSP(capture, nullptr));
    }
    void TearDown() override
    {
        // Sources and their script filters go first, then the unit that listens to them. A game
        // object left alive would carry its source into the next test on the same manager.
        for (GameObject* go : made)
            DestroyGameObjectHierarchy(*go);
        if (capture)
            capture->release();
    }
    void Advance(double seconds)
    {
        // The clock moves first, because the update mixes just the time that has passed since the
        // last one. The blocks are in the captured vector when this returns: a step of 0.1 s adds
        // 9600 floats.
        s_Clock.seconds += seconds;
        manager->Update();
    }
    // A game object with an AudioSource and the script (none: without).
    AudioSource& Speaker(const char* script, MonoBehaviour** behaviour = nullptr)
    {
        GameObject* go = MakeGameObject("Speaker", script);
        EXPECT_NE(nullptr, go);
        made.push_back(go);
        AudioSource& source = *static_cast<AudioSource*>(AddComponent(*go, int(ClassID::AudioSource)));
        // Nothing may sound before the test calls Play, or the captured frames would no longer
        // count from that call.
        source.SetPlayOnAwake(false);
        if (behaviour)
            *behaviour = go->QueryComponent<MonoBehaviour>();
        return source;
    }
    // One second of a mono 440 Hz sine. The phase of 0.3 makes the first sample sin(0.3), about
    // 0.296, instead of zero; FirstSound depends on this to find the very frame at which playback
    // begins.
    AudioClip& SineClip()
    {
        std::vector<float> samples(kRate);
        for (int i = 0; i < kRate; ++i)
            samples[size_t(i)] = float(std::sin(2.0 * 3.14159265358979 * 440.0 * i / kRate + 0.3));
        // A float WAV image of the samples.
        std::vector<UInt8> wav;
        // Writes the low byte first, as WAV wants it, whatever the byte order of the machine:
        // put(16, 4) appends 16, 0, 0, 0.
        auto put = [&](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                wav.push_back(UInt8(v >> (8 * i)));
        };
        wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
        // The RIFF size leaves out its own first 8 bytes: 36 bytes of header plus 48000 * 4 of
        // data gives 192036.
        put(36 + uint32_t(samples.size() * 4), 4);
        wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        put(16, 4);
        // Format 3 is IEEE float, followed by one channel. The byte rate and the frame size below
        // follow from 4 bytes per sample and must change together with the channel count or sample
        // width.
        put(3, 2);
        put(1, 2);
        put(kRate, 4);
        put(kRate * 4, 4);
        put(4, 2);
        put(32, 2);
        wav.insert(wav.end(), {'d', 'a', 't', 'a'});
        put(uint32_t(samples.size() * 4), 4);
        for (float s : samples)
        {
            uint32_t v;
            // Copies the bit pattern, not the value: 1.0f becomes 0x3F800000 and is then stored as
            // 00 00 80 3F.
            std::memcpy(&v, &s, 4);
            put(v, 4);
        }
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        clip->InitFromMemory(wav.data(), wav.size(), false, false, AudioClip::kStreamDecompressOnLoad, false, kTypeWAV, 0);
        return *clip;
    }
    // The swap leaves the captured vector empty, so each call returns only what was mixed since
    // the call before. Calling it and ignoring the result discards old sound.
    std::vector<float> Take()
    {
        std::vector<float> out;
        out.swap(captured);
        return out;
    }

    AudioManager* manager = nullptr;
    ChannelGroup* master = nullptr;
    DSP* capture = nullptr;
    // Interleaved samples of the master mix, written by Capture and emptied by Take.
    std::vector<float> captured;
    // Filled by Speaker and destroyed in TearDown; a game object made any other way is not cleaned
    // up here.
    std::vector<GameObject*> made;
};

TEST_F(AudioBindingsTest, ANegatingFilterInvertsTheSourceExactly)
{
    MonoBehaviour* negate = nullptr;
    AudioSource& source = Speaker("AudioTests.Negate", &negate);
    ASSERT_NE(nullptr, negate);
    source.SetAudioClip(&SineClip());
    ASSERT_NE(nullptr, negate->GetAudioFilter()) << "the behaviour has its filter";
    // Disabled, the filter is bypassed: the plain mix.
    negate->SetEnabled(false);
    Take();
    source.Play(0.0);
    Advance(0.1);
    const std::vector<float> plain = Take();
    // Stopping makes the second Play begin at the start of the clip again. Both runs must cover
    // the same 4800 frames for the comparison by index to hold.
    source.Stop(true);
    negate->SetEnabled(true);
    source.Play(0.0);
    Advance(0.1);
    const std::vector<float> negated = Take();
    source.Stop(true);
    ASSERT_EQ(plain.size(), negated.size());
    ASSERT_EQ(size_t(2 * 4800), plain.size());
    // Guards against an empty success: two silent runs would also pass the loop, because -0.0f
    // equals 0.0f.
    size_t sounding = 0;
    for (size_t i = 0; i < plain.size(); ++i)
    {
        // Exact equality is fair here, since negating a float only flips its sign and loses no
        // precision.
        ASSERT_EQ(-plain[i], negated[i]) << i;
        sounding += plain[i] != 0.0f;
    }
    EXPECT_GT(sounding, plain.size() / 2);
}

TEST_F(AudioBindingsTest, AFilterThatThrowsIsLoggedEachBlockAndPassesTheBlockThrough)
{
    AudioSource& plainSource = Speaker(nullptr);
    plainSource.SetAudioClip(&SineClip());
    Take();
    plainSource.Play(0.0);
    Advance(0.1);
    const std::vector<float> plain = Take();
    // Both sources feed the same master group, so the reference must be silent before the second
    // one plays, or the two would add up.
    plainSource.Stop(true);

    AudioSource& source = Speaker("AudioTests.Thrower");
    source.SetAudioClip(&SineClip());
    ScopedLogRecorder log;
    source.Play(0.0);
    Advance(0.1); // 4800 frames: blocks of 1024, 1024, 1024, 1024 and 704
    const std::vector<float> thrown = Take();
    source.Stop(true);
    int reports = 0;
    for (const ScopedLogRecorder::Entry& entry : log.Entries())
        reports += entry.text.find("the filter broke") != std::string::npos ? 1 : 0;
    // One report for each of the five blocks, 4 * 1024 + 704 = 4800 frames. A filter switched off
    // after its first exception would give 1.
    EXPECT_EQ(5, reports);
    ASSERT_EQ(plain.size(), thrown.size());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(plain[i], thrown[i]) << i;
}

TEST_F(AudioBindingsTest, ASourceWithoutAClipPlaysItsFirstScriptFilter)
{
    AudioSource& source = Speaker("AudioTests.Generator");
    Take();
    source.Play(0.0);
    ASSERT_NE(nullptr, source.GetPlayedFilterDSP());
    // Leads from the unit the source plays back to the script filter that owns it, so the link can
    // be checked from both ends.
    AudioScriptFilter* filter = AudioScriptFilter::FromDSP(source.GetPlayedFilterDSP());
    ASSERT_NE(nullptr, filter);
    EXPECT_EQ(&source, filter->GetPlayingSource());
    Advance(0.05);
    const std::vector<float> tone = Take();
    ASSERT_EQ(size_t(2 * 2400), tone.size());
    for (size_t i = 0; i < tone.size(); ++i)
        ASSERT_EQ(0.25f, tone[i]) << i; // at the listener: no distance, centred
    source.Stop(true);
    // Stop has to clear both directions of the link. The filter itself lives on with its
    // behaviour, so it can still be asked.
    EXPECT_EQ(nullptr, source.GetPlayedFilterDSP());
    EXPECT_EQ(nullptr, filter->GetPlayingSource());
}

TEST_F(AudioBindingsTest, ABlockLargerThanTheScriptBufferReachesTheScriptInPieces)
{
    MonoBehaviour* counter = nullptr;
    Speaker("AudioTests.Counter", &counter);
    AudioScriptFilter* filter = AudioScriptFilter::FromDSP(static_cast<DSP*>(counter->GetAudioFilter()));
    ASSERT_NE(nullptr, filter);
    AudioScriptBuffers* buffers = manager->GetScriptBuffers();
    ASSERT_NE(nullptr, buffers);
    // Buffer B: max(2 output, 8 input channels) x 1024 frames.
    EXPECT_EQ(8 * 1024, buffers->capacityB);
    EXPECT_EQ(4096, buffers->capacityA);
    // 5000 stereo frames: 4096 frames, then 904.
    const unsigned frames = 5000;
    std::vector<float> in(2 * frames), out(2 * frames, 0.0f);
    // A ramp gives each sample its own value, so a piece written to the wrong offset shows up in
    // the comparison at the end.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(i) / float(in.size());
    // The state is built by hand and Read is called directly, because the mixer's own blocks of at
    // most 1024 frames would never overrun the buffer.
    DSPState state {filter->GetDSP(), nullptr};
    // The count is static on the managed side and may already hold earlier calls, so only the
    // difference is checked.
    const int before = CallStatic("AudioTests.Counter", "Calls").Int();
    ASSERT_EQ(kOK, AudioScriptFilter::Read(&state, in.data(), out.data(), frames, 2, 2));
    EXPECT_EQ(before + 2, CallStatic("AudioTests.Counter", "Calls").Int());
    // Counted in floats: the full buffer of 8192 holds 4096 stereo frames. The second piece brings
    // the other 1808 floats, 904 frames.
    EXPECT_EQ(8192, CallStatic("AudioTests.Counter", "Largest").Int());
    EXPECT_EQ(2, CallStatic("AudioTests.Counter", "ChannelsSeen").Int());
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(-in[i], out[i]) << i;
}

// The first frame (of the left channel) that is not silent, -1 when none.
long FirstSound(const std::vector<float>& stereo)
{
    // Steps over whole stereo frames and returns a frame, not a float index: a first sound at
    // index 48000 is frame 24000.
    for (size_t i = 0; i < stereo.size(); i += 2)
        if (stereo[i] != 0.0f)
            return long(i / 2);
    return -1;
}

TEST_F(AudioBindingsTest, ScriptsDelayPlaybackToTheFrame)
{
    AudioSource& source = Speaker(nullptr);
    source.SetAudioClip(&SineClip());
    Advance(0.01);
    Take();
    // Play (44100): a second late, with the warning; PlayDelayed (0.5): half.
    {
        ScopedLogRecorder log;
        // The delay counts samples at 44100 per second whatever the mix rate, so 44100 means one
        // second and the sound is expected at frame 48000, not 44100. The first argument is the
        // name Speaker gives its game objects.
        CallStatic("AudioTests.Calls", "PlayWithDelay", {"Speaker", 44100LL});
        EXPECT_TRUE(log.Contains("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed "
                                 "instead!"));
    }
    // Longer than the delay, so the mix holds 48000 silent frames and then 24000 with sound.
    Advance(1.5);
    EXPECT_EQ(kRate, FirstSound(Take()));
    source.Stop(true);
    CallStatic("AudioTests.Calls", "PlayDelayed", {"Speaker", 0.5f});
    Advance(1.0);
    EXPECT_EQ(kRate / 2, FirstSound(Take()));
    source.Stop(true);
    // Without a delay: at once, and no warning.
    ScopedLogRecorder log;
    CallStatic("AudioTests.Calls", "PlayWithDelay", {"Speaker", 0LL});
    Advance(0.1);
    EXPECT_EQ(0, FirstSound(Take()));
    EXPECT_FALSE(log.Contains("Delayed playback via the optional argument of Play is deprecated."));
    source.Stop(true);
}

TEST_F(AudioBindingsTest, AMixerThreadAttachesToTheRuntimeForItsBlocks)
{
    MonoBehaviour* negate = nullptr;
    Speaker("AudioTests.Negate", &negate);
    AudioScriptFilter* filter = AudioScriptFilter::FromDSP(static_cast<DSP*>(negate->GetAudioFilter()));
    ASSERT_NE(nullptr, filter);
    std::vector<float> in(2 * 1024), out(2 * 1024);
    // The ramp climbs to 2.047, so the comparison below also shows that the filter does not clamp
    // samples beyond 1.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.001f * float(i);
    // Both flags start at the opposite of what is expected, so a thread that never set them would
    // fail the test.
    bool attachedBefore = true, attachedAfter = false;
    std::thread mixer([&] {
        attachedBefore = Scripting::IsThreadAttached();
        DSPState state {filter->GetDSP(), nullptr};
        for (int block = 0; block < 3; ++block)
            AudioScriptFilter::Read(&state, in.data(), out.data(), 1024, 2, 2);
        // Kept attached between blocks; given back when the thread ends.
        attachedAfter = Scripting::IsThreadAttached();
    });
    // The join must come before the flags and the output are read; until then the other thread may
    // still be writing them.
    mixer.join();
    EXPECT_FALSE(attachedBefore);
    EXPECT_TRUE(attachedAfter);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(-in[i], out[i]) << i;
}

// The managed names of the scripting API of audio, as the API lists them.
std::vector<std::string> PartNames()
{
    std::vector<std::string> names;
    auto add = [&](const char* klass, std::initializer_list<const char*> members) {
        for (const char* member : members)
            names.push_back(std::string("KavioEngine.") + klass + "::" + member);
    };
    // For properties with both accessors: "volume" of AudioSource yields get_volume and
    // set_volume. Those listed with a getter alone, such as get_dspTime, go through add instead.
    auto properties = [&](const char* klass, std::initializer_list<const char*> properties) {
        for (const char* property : properties)
        {
            names.push_back(std::string("KavioEngine.") + klass + "::get_" + property);
            names.push_back(std::string("KavioEngine.") + klass + "::set_" + property);
        }
    };
    add("AudioSettings", {"get_driverCaps", "get_dspTime", "GetDSPBufferSize", "SetDSPBufferSize"});
    properties("AudioSettings", {"speakerMode", "outputSampleRate"});
    properties("AudioListener", {"volume", "pause", "velocityUpdateMode"});
    add("AudioListener", {"GetOutputDataHelper", "GetSpectrumDataHelper"});
    add("AudioClip", {"Construct_Internal", "Init_Internal", "get_length", "get_samples", "get_channels",
                      "get_frequency", "get_isReadyToPlay", "GetData", "SetData"});
    properties("AudioSource", {"volume", "pitch", "time", "timeSamples", "clip", "loop", "ignoreListenerVolume",
                               "playOnAwake", "ignoreListenerPause", "velocityUpdateMode", "panLevel", "spread",
                               "bypassEffects", "bypassListenerEffects", "bypassReverbZones", "dopplerLevel", "priority",
                               "mute", "minDistance", "maxDistance", "pan", "rolloffMode", "minVolume", "maxVolume",
                               "rolloffFactor"});
    add("AudioSource", {"Play", "PlayDelayed", "PlayScheduled", "SetScheduledStartTime", "SetScheduledEndTime", "Stop",
                        "INTERNAL_CALL_Pause", "get_isPlaying", "PlayOneShot", "GetOutputDataHelper",
                        "GetSpectrumDataHelper"});
    add("Microphone", {"Start", "End", "IsRecording", "GetPosition", "GetDeviceCaps", "get_devices"});
    properties("AudioReverbZone", {"minDistance", "maxDistance", "reverbPreset", "room", "roomHF", "roomLF", "decayTime",
                                   "decayHFRatio", "reflections", "reflectionsDelay", "reverb", "reverbDelay",
                                   "HFReference", "LFReference", "roomRolloffFactor", "diffusion", "density"});
    // The spelling "Resonace" is deliberate, here and for the high pass. Managed code binds by
    // exact name, so a corrected spelling would not be found; the last check of the file guards
    // this.
    properties("AudioLowPassFilter", {"cutoffFrequency", "lowpassResonaceQ"});
    properties("AudioHighPassFilter", {"cutoffFrequency", "highpassResonaceQ"});
    properties("AudioDistortionFilter", {"distortionLevel"});
    properties("AudioEchoFilter", {"delay", "decayRatio", "dryMix", "wetMix"});
    properties("AudioChorusFilter", {"dryMix", "wetMix1", "wetMix2", "wetMix3", "delay", "rate", "depth"});
    add("AudioChorusFilter", {"get_feedback"});
    properties("AudioReverbFilter", {"dryLevel", "room", "roomHF", "roomRolloff", "decayTime", "decayHFRatio",
                                     "reflectionsLevel", "reflectionsDelay", "reverbLevel", "reverbDelay", "diffusion",
                                     "density", "hfReference", "roomLF", "lFReference", "reverbPreset"});
    return names;
}

// Callback for each registered binding; the user pointer is the multiset of the test below.
void Collect(const char* name, const void*, void* user)
{
    static_cast<std::multiset<std::string>*>(user)->insert(name);
}

TEST(AudioBindingNames, EveryNativeOfTheScriptingAPIOfAudioIsRegisteredOnce)
{
    // A multiset, because a plain set would swallow a name registered twice and the check for at
    // most one could not fail.
    std::multiset<std::string> registered;
    ForEachScriptingBinding(Collect, &registered);
    std::vector<std::string> missing;
    for (const std::string& name : PartNames())
    {
        EXPECT_LE(registered.count(name), 1u) << name;
        // Missing names are gathered and reported in one failure with their number, while a double
        // registration is reported by name at once.
        if (!registered.count(name))
            missing.push_back(name);
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << (missing.empty() ? "" : missing[0]);
    EXPECT_EQ(0u, registered.count("KavioEngine.AudioLowPassFilter::get_lowpassResonanceQ"));
}
} // namespace
