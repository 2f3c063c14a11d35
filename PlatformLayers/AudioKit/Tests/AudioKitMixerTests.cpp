// The mixer against values worked out by hand: equal-power pan under a
// group's volume, sample-exact start delays on the DSP clock, linear
// resampling, priority stealing, group trees with unit chains, the 3D
// roll-off callback, pan and Doppler. Everything is mixed without real time
// (the non-real-time output driven by a clock of the test's) and read by a
// unit at the end of the master group's chain.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "PlatformLayers/AudioKit/AudioKitInjection.h"

using namespace AudioKit;

namespace
{
const double kPi = 3.14159265358979323846;
const int kRate = 48000;

// Time stands still until a test changes `seconds`, so the number of frames mixed depends on the
// test alone and not on the machine's speed.
class TestClock : public NonRealtimeClock
{
public:
    double GetSeconds() override { return seconds; }
    double seconds = 0.0;
};

// Copies the master group's mix into `frames` (stereo) as it passes.
std::vector<float>* s_Captured = nullptr;
// Passes the signal through unchanged and appends it interleaved: with the stereo output, frame i
// has its left sample at 2 * i and its right at 2 * i + 1. A null s_Captured turns recording off
// while the unit keeps passing sound on.
Result Capture(DSPState*, float* in, float* out, unsigned length, int inChannels, int)
{
    for (unsigned i = 0; i < length * unsigned(inChannels); ++i)
    {
        out[i] = in[i];
        if (s_Captured)
            s_Captured->push_back(in[i]);
    }
    return kOK;
}

// A unit with a gain of exactly two, so its place in a chain shows in the level.
Result Double(DSPState*, float* in, float* out, unsigned length, int inChannels, int)
{
    for (unsigned i = 0; i < length * unsigned(inChannels); ++i)
        out[i] = 2.0f * in[i];
    return kOK;
}

// Each test gets a fresh system, clock and capture buffer. Tests set up sounds and channels, call
// Advance to mix, then index `captured` by frame. They clear it between steps where they want
// indices to count from the latest Advance.
class KitMixer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(kOK, System_Create(&system));
        // Output, format and clock are chosen before init, which starts the output with them.
        ASSERT_EQ(kOK, system->setOutput(kOutputNoSoundNRT));
        ASSERT_EQ(kOK, system->setSoftwareFormat(kRate, kFormatPCMFloat, 0, 8, 1));
        ASSERT_EQ(kOK, system->setNonRealtimeClock(&clock));
        ASSERT_EQ(kOK, system->init(voices, kInitNormal, nullptr));
        ASSERT_EQ(kOK, system->getMasterChannelGroup(&master));
        DSPDescription description {};
        description.read = Capture;
        ASSERT_EQ(kOK, system->createDSP(&description, &capture));
        ASSERT_EQ(kOK, master->addDSP(capture, nullptr));
        // Set before the first update so that no mixed frame can be missed. That update finds the
        // clock at 0 and adds no frames, so captured frame 0 is also DSP clock 0.
        s_Captured = &captured;
        ASSERT_EQ(kOK, system->update()); // the clock starts here
    }
    void TearDown() override
    {
        // Cleared before the release, so that a late call of Capture cannot write through the
        // pointer; the vector itself dies with the fixture afterwards.
        s_Captured = nullptr;
        if (system)
            EXPECT_EQ(kOK, system->release());
    }
    // Mixes `frames` more frames.
    void Advance(int frames)
    {
        // Time is counted in frames: 7800 frames add 7800 / 48000 = 0.1625 s, and the update mixes
        // what the clock has moved on. Advance(0) runs an update without mixing anything, which is
        // enough to recompute 3D values.
        clock.seconds += double(frames) / kRate;
        ASSERT_EQ(kOK, system->update());
    }
    // Wraps float samples as a raw in-memory sound. `mode` is added to the open flags and defaults
    // to no looping; tests that need a voice to outlast its data pass kModeLoopNormal.
    Sound* RawSound(const std::vector<float>& samples, int channels, int frequency, unsigned mode = kModeLoopOff)
    {
        CreateSoundExInfo info {};
        info.cbsize = sizeof(info);
        // The length is in bytes over all channels: four floats are 16 bytes, which is two frames
        // in stereo.
        info.length = unsigned(samples.size() * sizeof(float));
        info.numChannels = channels;
        info.defaultFrequency = frequency;
        info.format = kFormatPCMFloat;
        Sound* sound = nullptr;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. After a failure the caller may receive null.
        EXPECT_EQ(kOK, system->createSound(reinterpret_cast<const char*>(samples.data()),
                                           kModeOpenMemory | kModeOpenRaw | kModeSoftware | mode, &info, &sound));
        return sound;
    }
    // A 1 kHz sine at 48000 Hz repeats every 48 samples and starts at exactly 0, so one second of
    // it holds 1000 whole periods.
    std::vector<float> Sine(int frames)
    {
        std::vector<float> s(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i)
            s[size_t(i)] = float(std::sin(2.0 * kPi * 1000.0 * i / kRate));
        return s;
    }

    // The voice limit given to init. The stealing test fills exactly this many, so the two numbers
    // must change together.
    int voices = 100;
    System* system = nullptr;
    ChannelGroup* master = nullptr;
    DSP* capture = nullptr;
    TestClock clock;
    std::vector<float> captured;
};

TEST_F(KitMixer, PansWithEqualPowerUnderTheGroupVolumeAfterAnExactDelay)
{
    const std::vector<float> sine = Sine(kRate);
    Sound* sound = RawSound(sine, 1, kRate);
    ChannelGroup* group = nullptr;
    ASSERT_EQ(kOK, system->createChannelGroup("music", &group));
    ASSERT_EQ(kOK, group->setVolume(0.8f));
    Channel channel;
    // Started paused, so that volume, pan, group and delay are all in place before the first frame
    // is mixed.
    ASSERT_EQ(kOK, system->playSound(kChannelFree, sound, true, &channel));
    ASSERT_EQ(kOK, channel.setVolume(0.5f));
    ASSERT_EQ(kOK, channel.setPan(0.5f));
    ASSERT_EQ(kOK, channel.setChannelGroup(group));
    // The start is an absolute clock value, split into a high and a low 32-bit half. The clock is
    // still 0 here, so 4800 means 4800 silent frames.
    ASSERT_EQ(kOK, channel.setDelay(kDelayDSPClockStart, 0, 4800));
    ASSERT_EQ(kOK, channel.setPaused(false));
    Advance(4800 + 3000);
    ASSERT_EQ(size_t(2 * 7800), captured.size());
    for (int i = 0; i < 4800; ++i)
    {
        ASSERT_EQ(0.0f, captured[size_t(2 * i)]) << i;
        ASSERT_EQ(0.0f, captured[size_t(2 * i + 1)]) << i;
    }
    // The level is 0.5 x 0.8 = 0.4. Pan runs from -1 to 1 over a quarter circle, so 0.5 gives (0.5
    // + 1) pi / 4 = 3 pi / 8: about 0.153 on the left and 0.370 on the right, whose squares still
    // add up to 0.4 squared.
    const double left = 0.4 * std::cos(3.0 * kPi / 8.0), right = 0.4 * std::sin(3.0 * kPi / 8.0);
    for (int k = 0; k < 3000; ++k)
    {
        // k counts from the delayed start, so captured frame 4800 must hold the sine's first
        // sample. A start one frame off would fail here.
        const double s = std::sin(2.0 * kPi * 1000.0 * k / kRate);
        ASSERT_NEAR(left * s, captured[size_t(2 * (4800 + k))], 1e-6) << k;
        ASSERT_NEAR(right * s, captured[size_t(2 * (4800 + k) + 1)], 1e-6) << k;
    }
    // Starts at 1 so that the check for 0 proves the high half was written.
    unsigned high = 1, low = 0;
    ASSERT_EQ(kOK, system->getDSPClock(&high, &low));
    EXPECT_EQ(0u, high);
    EXPECT_EQ(7800u, low);
}

TEST_F(KitMixer, EndDelaysStopAtTheirClockAndEndedChannelsAreInvalid)
{
    // The sound loops, so only the end delay can stop it.
    Sound* sound = RawSound(std::vector<float>(kRate, 0.25f), 1, kRate, kModeLoopNormal);
    Channel channel;
    ASSERT_EQ(kOK, system->playSound(kChannelFree, sound, true, &channel));
    // Hard left gives the left side the full level, cos(0) = 1, so the samples can be compared
    // with 0.25 directly.
    ASSERT_EQ(kOK, channel.setPan(-1.0f));
    ASSERT_EQ(kOK, channel.setDelay(kDelayDSPClockStart, 0, 100));
    ASSERT_EQ(kOK, channel.setDelay(kDelayDSPClockEnd, 0, 300));
    ASSERT_EQ(kOK, channel.setPaused(false));
    Advance(1000);
    // The end clock is exclusive: frames 100 to 299 sound, 200 in all, and frame 300 is silent
    // already.
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR(i >= 100 && i < 300 ? 0.25 : 0.0, captured[size_t(2 * i)], 1e-7) << i;
    bool playing = true;
    // An ended channel answers with an error, not with kOK and false, so callers have to check the
    // result as well as the flag.
    EXPECT_EQ(kErrInvalidHandle, channel.isPlaying(&playing));
    EXPECT_EQ(kErrInvalidHandle, channel.getPaused(&playing));

    // A sound that does not loop ends by itself, its handle with it.
    Sound* shortSound = RawSound(std::vector<float>(10, 0.5f), 1, kRate);
    ASSERT_EQ(kOK, system->playSound(kChannelFree, shortSound, false, &channel));
    Advance(100);
    EXPECT_EQ(kErrInvalidHandle, channel.isPlaying(&playing));
}

TEST_F(KitMixer, ResamplesLinearly)
{
    // A ramp at half the output rate: every other output frame falls
    // halfway between two source frames; pitch 1.5 steps 3/4 of a frame.
    std::vector<float> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 1000.0f;
    // At 24000 Hz each output frame steps half a source frame: output frame 3 reads position 1.5,
    // halfway between 0.001 and 0.002, which is 0.0015.
    Sound* sound = RawSound(ramp, 1, kRate / 2);
    Channel channel;
    ASSERT_EQ(kOK, system->playSound(kChannelFree, sound, true, &channel));
    ASSERT_EQ(kOK, channel.setPan(-1.0f));
    ASSERT_EQ(kOK, channel.setPaused(false));
    Advance(400);
    for (int k = 0; k < 400; ++k)
        ASSERT_NEAR(k / 2.0 / 1000.0, captured[size_t(2 * k)], 1e-6) << k;
    unsigned position = 0;
    ASSERT_EQ(kOK, channel.getPosition(&position, kTimeUnitPCM));
    // 400 output frames at half a step each have consumed 200 source frames.
    EXPECT_EQ(200u, position);
    // 36000 / 48000 gives the step of 0.75. Playback goes on from source frame 200, so output
    // frame 4 reads position 203.
    ASSERT_EQ(kOK, channel.setFrequency(kRate * 0.75f));
    captured.clear();
    Advance(100);
    for (int k = 1; k < 100; ++k)
        ASSERT_NEAR((200 + 0.75 * k) / 1000.0, captured[size_t(2 * k)], 1e-5) << k;
}

TEST_F(KitMixer, StereoSoundsBalanceAndGainChangesRamp)
{
    // A constant, looping signal: whatever changes in the output comes from the gain alone.
    Sound* sound = RawSound(std::vector<float>(2 * 4096, 0.5f), 2, kRate, kModeLoopNormal);
    Channel channel;
    ASSERT_EQ(kOK, system->playSound(kChannelFree, sound, false, &channel));
    ASSERT_EQ(kOK, channel.setPan(0.5f));
    Advance(1024);
    EXPECT_NEAR(0.25, captured[0], 1e-7); // left at 1 - pan
    // Stereo sounds are balanced rather than panned with equal power: the right side keeps its
    // full 0.5 while the left drops to 0.5 x (1 - 0.5) = 0.25.
    EXPECT_NEAR(0.5, captured[1], 1e-7);
    captured.clear();
    ASSERT_EQ(kOK, channel.setVolume(0.0f));
    Advance(1024);
    // The change is spread over the next block, ending at the new gain.
    EXPECT_GT(captured[0], 0.2f);
    EXPECT_NEAR(0.0, captured[2 * 1023], 1e-6);
    // Compares two left samples inside the block, to tell a gradual fall from a jump.
    EXPECT_LT(captured[2 * 600], captured[2 * 300]);
}

TEST_F(KitMixer, TheHundredAndFirstVoiceStealsTheLeastImportant)
{
    Sound* sound = RawSound(std::vector<float>(64, 0.0f), 1, kRate, kModeLoopNormal);
    std::vector<Channel> channels(100);
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_EQ(kOK, system->playSound(kChannelFree, sound, false, &channels[size_t(i)])) << i;
        // A larger number means less important, so voice 37 at 200 is the one to lose its place.
        ASSERT_EQ(kOK, channels[size_t(i)].setPriority(i == 37 ? 200 : 100));
    }
    Channel newcomer;
    ASSERT_EQ(kOK, system->playSound(kChannelFree, sound, false, &newcomer));
    bool playing = false;
    EXPECT_EQ(kErrInvalidHandle, channels[37].isPlaying(&playing));
    for (int i = 0; i < 100; ++i)
        if (i != 37)
            EXPECT_EQ(kOK, channels[size_t(i)].isPlaying(&playing)) << i;
    int index = -1;
    ASSERT_EQ(kOK, newcomer.getIndex(&index));
    // The new sound takes over the stolen voice's slot, while the old handle to that slot stays
    // invalid.
    EXPECT_EQ(37, index);
    // Every voice more important than the new sound's 128: none gives way.
    ASSERT_EQ(kOK, newcomer.setPriority(100));
    Channel refused;
    EXPECT_EQ(kErrChannelAlloc, system->playSound(kChannelFree, sound, false, &refused));
    EXPECT_FALSE(refused);
}

TEST_F(KitMixer, GroupVolumesMultiplyDownTheTreeAndChainsRunInOrder)
{
    ChannelGroup *a = nullptr, *b = nullptr;
    ASSERT_EQ(kOK, system->createChannelGroup("a", &a));
    ASSERT_EQ(kOK, system->createChannelGroup("b", &b));
    ASSERT_EQ(kOK, a->addGroup(b));
    ASSERT_EQ(kOK, a->setVolume(0.5f));
    ASSERT_EQ(kOK, b->setVolume(0.5f));
    ChannelGroup* parent = nullptr;
    ASSERT_EQ(kOK, b->getParentGroup(&parent));
    EXPECT_EQ(a, parent);
    // a is already b's parent, so putting it under b would close a loop.
    EXPECT_EQ(kErrInvalidParam, b->addGroup(a)); // no cycles
    Sound* sound = RawSound(std::vector<float>(4096, 1.0f), 1, kRate, kModeLoopNormal);
    Channel channel;
    ASSERT_EQ(kOK, system->playSound(kChannelFree, sound, true, &channel));
    ASSERT_EQ(kOK, channel.setPan(-1.0f));
    ASSERT_EQ(kOK, channel.setChannelGroup(b));
    ASSERT_EQ(kOK, channel.setPaused(false));
    Advance(64);
    // Both group volumes apply: 0.5 x 0.5 = 0.25.
    EXPECT_NEAR(0.25, captured[0], 1e-7);
    // A chain moves the group's volume after the units: the channel's own
    // gain changes, over one block.

    DSPDescription description {};
    description.read = Double;
    DSP* twice = nullptr;
    ASSERT_EQ(kOK, system->createDSP(&description, &twice));
    ASSERT_EQ(kOK, a->addDSP(twice, nullptr));
    captured.clear();
    Advance(64);
    // size() - 2 is the left sample of the last frame. The unit doubles 0.25 to 0.5.
    EXPECT_NEAR(0.5, captured[captured.size() - 2], 1e-7); // after the block's ramp
    ASSERT_EQ(kOK, twice->setBypass(true));
    captured.clear();
    Advance(64);
    EXPECT_NEAR(0.25, captured[captured.size() - 2], 1e-7);
    // Bypass is lifted first, so that the return to 0.25 below can only come from the removal.
    ASSERT_EQ(kOK, twice->setBypass(false));
    ASSERT_EQ(kOK, twice->remove());
    captured.clear();
    Advance(64);
    EXPECT_NEAR(0.25, captured[captured.size() - 2], 1e-7);
    // Pausing a group holds its channels where they are.
    ASSERT_EQ(kOK, a->setPaused(true));
    captured.clear();
    Advance(64);
    // Silence from the very first sample: pausing does not ramp as a volume change does.
    EXPECT_EQ(0.0f, captured[0]);
    ASSERT_EQ(kOK, twice->release());
    // Releasing a group hands its channels to the master group.
    ASSERT_EQ(kOK, b->release());
    ChannelGroup* now = nullptr;
    ASSERT_EQ(kOK, channel.getChannelGroup(&now));
    // The channel goes to the master group, not to b's parent a.
    EXPECT_EQ(master, now);
}

float s_RolloffGain = 0.5f;
// Starts at a distance that cannot occur, so a callback that never ran shows up in the test.
float s_RolloffDistance = -1.0f;
void* s_RolloffUserData = nullptr;
// The callback is a plain function with no state of its own, so it leaves what it was given in the
// variables above for the test to read.
float Rolloff(Channel* channel, float distance)
{
    s_RolloffDistance = distance;
    channel->getUserData(&s_RolloffUserData);
    return s_RolloffGain;
}

TEST_F(KitMixer, ThreeDChannelsTakeRolloffPanAndDopplerFromUpdate)
{
    ASSERT_EQ(kOK, system->set3DRolloffCallback(Rolloff));
    ASSERT_EQ(kOK, system->set3DSettings(1.0f, 1.0f, 1.0f));
    std::vector<float> ramp(48000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 48000.0f;
    Sound* sound = RawSound(ramp, 1, kRate, kMode3D | kMode3DCustomRolloff);
    Channel channel;
    ASSERT_EQ(kOK, system->playSound(kChannelFree, sound, true, &channel));
    int tag = 7;
    ASSERT_EQ(kOK, channel.setUserData(&tag));
    // Listener at the origin facing +z; the source 10 m to its right,
    // moving towards it at 34 m/s: f' = f (340 - 0) / (340 - 34).
    const Vector at {10, 0, 0}, towards {-34, 0, 0};
    ASSERT_EQ(kOK, channel.set3DAttributes(&at, &towards));
    ASSERT_EQ(kOK, channel.setPaused(false));
    // Runs the roll-off before any frame is mixed, so the first captured frame already has the
    // gain of 0.5.
    Advance(0);
    EXPECT_FLOAT_EQ(10.0f, s_RolloffDistance);
    EXPECT_EQ(&tag, s_RolloffUserData);
    float audibility = 0;
    ASSERT_EQ(kOK, channel.getAudibility(&audibility));
    EXPECT_FLOAT_EQ(0.5f, audibility);
    Advance(1024);
    // The factor is 340 / 306, about 1.111. Since each ramp sample holds its own position / 48000,
    // the output's slope shows the playback speed: at k = 97 the right side is 0.5 x 1.111 x 97 /
    // 48000, about 0.00112.
    const double factor = 340.0 / (340.0 - 34.0);
    for (int k = 0; k < 1024; k += 97)
    {
        EXPECT_NEAR(0.0, captured[size_t(2 * k)], 1e-7) << k; // hard right: cos(pi/2) on the left
        EXPECT_NEAR(0.5 * factor * k / 48000.0, captured[size_t(2 * k + 1)], 2e-6) << k;
    }
    // Without the custom roll-off flag the logarithmic one applies:
    // min / (min + scale (d - min)) = 1 / (1 + 9).
    Sound* plain = RawSound(ramp, 1, kRate, kMode3D);
    Channel logarithmic;
    ASSERT_EQ(kOK, system->playSound(kChannelFree, plain, false, &logarithmic));
    ASSERT_EQ(kOK, logarithmic.set3DAttributes(&at, nullptr));
    ASSERT_EQ(kOK, logarithmic.set3DMinMaxDistance(1.0f, 500.0f));
    Advance(0);
    ASSERT_EQ(kOK, logarithmic.getAudibility(&audibility));
    EXPECT_FLOAT_EQ(0.1f, audibility);
}

TEST_F(KitMixer, InjectedFailuresAnswerTheirResultUntilCleared)
{
    InjectFailure("Channel::setPaused", kErrInternal);
    Sound* sound = RawSound(std::vector<float>(64, 0.0f), 1, kRate);
    Channel channel;
    // Starting the channel paused still succeeds: the failure is tied to the name of the one
    // method and leaves playSound alone.
    ASSERT_EQ(kOK, system->playSound(kChannelFree, sound, true, &channel));
    EXPECT_EQ(kErrInternal, channel.setPaused(false));
    ClearInjectedFailures();
    EXPECT_EQ(kOK, channel.setPaused(false));
    EXPECT_STREQ("The handle is not valid (the channel ended or was taken).", ErrorText(kErrInvalidHandle));
    // A number without a text of its own gets the fallback.
    EXPECT_STREQ("Unknown error.", ErrorText(Result(37)));
}

// Sample access: one region in the sound's own format; streams refuse.
TEST_F(KitMixer, SamplesLockInTheirOwnFormat)
{
    const std::vector<float> samples = {0.5f, -0.25f, 1.0f, 0.0f};
    Sound* sound = RawSound(samples, 2, 22050);
    int type = 0, format = 0, channels = 0, bits = 0;
    ASSERT_EQ(kOK, sound->getFormat(&type, &format, &channels, &bits));
    EXPECT_EQ(kTypeRaw, type);
    EXPECT_EQ(kFormatPCMFloat, format);
    EXPECT_EQ(2, channels);
    EXPECT_EQ(32, bits);
    unsigned length = 0;
    ASSERT_EQ(kOK, sound->getLength(&length, kTimeUnitPCM));
    // Lengths in PCM units count frames, not samples: four floats in two channels are 2.
    EXPECT_EQ(2u, length);
    // Preset to values other than null and 0, so that the checks below prove lock wrote them.
    void *p1 = nullptr, *p2 = reinterpret_cast<void*>(1);
    unsigned l1 = 0, l2 = 9;
    // Offsets and lengths are in bytes. The data is 16 bytes, so from offset 8 only 8 of the 100
    // asked for remain, beginning at the third float, 1.0.
    ASSERT_EQ(kOK, sound->lock(8, 100, &p1, &p2, &l1, &l2));
    EXPECT_EQ(8u, l1); // held to the sample's end
    EXPECT_EQ(nullptr, p2);
    EXPECT_EQ(0u, l2);
    EXPECT_EQ(1.0f, static_cast<float*>(p1)[0]);
    // An offset beyond the 16 bytes is refused, whereas a length that is too long is merely cut.
    EXPECT_EQ(kErrInvalidParam, sound->lock(17, 4, &p1, &p2, &l1, &l2));
    EXPECT_EQ(kOK, sound->unlock(p1, p2, l1, l2));
}
} // namespace
