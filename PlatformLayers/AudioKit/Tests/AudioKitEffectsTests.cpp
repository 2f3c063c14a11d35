// The kit's effect units, 3D reverbs, wave data and recording against
// values worked out by hand: the cookbook biquad's gain, the echo's and the
// chorus's taps, the waveshaper's curve, the reverb's decay, the 3D reverbs'
// weights by listener distance, a sine's spectrum peak, and a virtual
// microphone's signal in the recorded sample. Mixed without real time.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "PlatformLayers/AudioKit/AudioKitInjection.h"

using namespace AudioKit;

namespace
{
// Each test plays a computed signal through the kit, catches the mixed output and compares it with
// numbers derived from the formula of the effect. The fixture keeps a clock that the tests move by
// hand; an update mixes as many frames as the clock has gained, which makes frame positions exact.
// Sounds play into a channel group that holds the effect under test, and a pass-through unit on
// the master group copies the result into a vector. That unit reaches the vector through one
// static pointer, so whichever system is being examined must own the pointer while it mixes.
const double kPi = 3.14159265358979323846;
const int kRate = 48000;

// Time stands still until a test writes to the field, so the number of frames mixed does not
// depend on the speed of the machine.
class TestClock : public NonRealtimeClock
{
public:
    double GetSeconds() override { return seconds; }
    double seconds = 0.0;
};

// The capture callback has no argument through which the tests pass a target, so it finds one
// here. Null means that the audio passes through unrecorded.
std::vector<float>* s_Captured = nullptr;
Result Capture(DSPState*, float* in, float* out, unsigned length, int channels, int)
{
    std::memcpy(out, in, sizeof(float) * length * unsigned(channels));
    if (s_Captured)
        s_Captured->insert(s_Captured->end(), in, in + length * unsigned(channels));
    return kOK;
}

class KitEffects : public ::testing::Test
{
protected:
    void SetUp() override { Start(); }
    void TearDown() override
    {
        // The pointer is dropped first, so that nothing mixed from here on is written to a vector
        // that goes away with the fixture.
        s_Captured = nullptr;
        // The system can be null here, as the microphone test lets go of the first one before it
        // starts another.
        if (system)
            EXPECT_EQ(kOK, system->release());
        ClearVirtualDevices();
    }
    // Kept apart from SetUp so that a test can install virtual devices and then build a second
    // system that sees them.
    void Start()
    {
        ASSERT_EQ(kOK, System_Create(&system));
        ASSERT_EQ(kOK, system->setOutput(kOutputNoSoundNRT));
        ASSERT_EQ(kOK, system->setSoftwareFormat(kRate, kFormatPCMFloat, 0, 8, 1));
        ASSERT_EQ(kOK, system->setNonRealtimeClock(&clock));
        ASSERT_EQ(kOK, system->init(32, kInitNormal, nullptr));
        ASSERT_EQ(kOK, system->getMasterChannelGroup(&master));
        ASSERT_EQ(kOK, system->createChannelGroup("effects", &group));
        DSPDescription description {};
        description.read = Capture;
        ASSERT_EQ(kOK, system->createDSP(&description, &capture));
        ASSERT_EQ(kOK, master->addDSP(capture, nullptr));
        s_Captured = &captured;
        // The clock still reads 0, so this update sets the starting point without adding frames.
        // Tests that read from frame 0 without clearing the vector rely on that.
        ASSERT_EQ(kOK, system->update());
    }
    void Advance(int frames)
    {
        // The clock moves before the update, which then mixes the difference: 24000 frames are 0.5
        // s. The cast matters, since an integer division would give 0 for less than a second.
        clock.seconds += double(frames) / kRate;
        ASSERT_EQ(kOK, system->update());
    }
    // A 2D mono sound played centred on the effects group: each output
    // channel gets the samples x cos(pi / 4).
    Channel Play(const std::vector<float>& samples, unsigned mode = kModeLoopOff)
    {
        CreateSoundExInfo info {};
        info.cbsize = sizeof(info);
        info.length = unsigned(samples.size() * sizeof(float));
        // Raw samples have no header, so channels, rate and format must be given here, and the
        // length is in bytes. Playing at the mixer's own rate avoids resampling, which would blur
        // the exact comparisons.
        info.numChannels = 1;
        info.defaultFrequency = kRate;
        info.format = kFormatPCMFloat;
        Sound* sound = nullptr;
        EXPECT_EQ(kOK, system->createSound(reinterpret_cast<const char*>(samples.data()),
                                           kModeOpenMemory | kModeOpenRaw | mode, &info, &sound));
        Channel channel;
        // Started paused, because the channel would otherwise be able to sound on its default
        // group before it is moved to the one with the effect.
        EXPECT_EQ(kOK, system->playSound(kChannelFree, sound, true, &channel));
        channel.setChannelGroup(group);
        channel.setPaused(false);
        return channel;
    }
    // The unit stays in the group until the test releases it. Those that test several units in a
    // row release one before adding the next, or the effects would run in series.
    DSP* Unit(int type)
    {
        DSP* dsp = nullptr;
        EXPECT_EQ(kOK, system->createDSPByType(type, &dsp));
        EXPECT_EQ(kOK, group->addDSP(dsp, nullptr));
        return dsp;
    }
    // Left channel of the captured mix from frame `first` on.
    std::vector<float> Left(size_t first, size_t count) const
    {
        std::vector<float> out;
        // The capture is interleaved stereo, so frame i has its left sample at 2 i. The second
        // condition ends the copy early, and the result can then be shorter than count.
        for (size_t i = first; i < first + count && 2 * i < captured.size(); ++i)
            out.push_back(captured[2 * i]);
        return out;
    }

    System* system = nullptr;
    ChannelGroup* master = nullptr;
    ChannelGroup* group = nullptr;
    DSP* capture = nullptr;
    TestClock clock;
    std::vector<float> captured;
};

// About 0.7071, the equal-power gain of a centred mono sound in either output channel. Expected
// values are scaled by it, or measured ones divided by it.
const float kCentre = float(std::cos(kPi / 4.0));

std::vector<float> SineOf(double frequency, int frames)
{
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[size_t(i)] = float(std::sin(2.0 * kPi * frequency * i / kRate));
    return s;
}

// Amplitude of the `frequency` component of v (a whole number of periods).
double Amplitude(const std::vector<float>& v, double frequency)
{
    double s = 0.0, c = 0.0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        s += v[i] * std::sin(2.0 * kPi * frequency * double(i) / kRate);
        c += v[i] * std::cos(2.0 * kPi * frequency * double(i) / kRate);
    }
    // Correlating with both sine and cosine makes the result independent of phase. Over whole
    // periods a sine of amplitude A sums to A x N / 2, hence the factor 2 / N; a broken period
    // would leak into the sums.
    return 2.0 * std::sqrt(s * s + c * c) / double(v.size());
}

// |H(e^jw)| of the cookbook's low-pass or high-pass at f.
double BiquadGain(bool lowPass, double cutoff, double q, double f)
{
    const double w0 = 2.0 * kPi * cutoff / kRate, alpha = std::sin(w0) / (2.0 * q), cw = std::cos(w0);
    const double b0 = lowPass ? (1 - cw) / 2 : (1 + cw) / 2, b1 = lowPass ? 1 - cw : -(1 + cw), b2 = b0;
    const double a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / kRate), z2 = z1 * z1;
    return std::abs((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2));
}

TEST_F(KitEffects, BiquadsPassASineAtTheCookbooksGain)
{
    const struct
    {
        int type;
        float cutoff, q;
        double frequency;
    } cases[] = {
        {kDSPTypeLowPass, 500.0f, 1.0f, 5000.0},
        {kDSPTypeLowPass, 2000.0f, 4.0f, 2000.0},
        {kDSPTypeHighPass, 5000.0f, 1.0f, 500.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Restarts frame numbering for the case, so that the offsets passed to Left count from its
        // own first frame.
        captured.clear();
        DSP* filter = Unit(c.type);
        ASSERT_EQ(kOK, filter->setParameter(0, c.cutoff));
        ASSERT_EQ(kOK, filter->setParameter(1, c.q));
        Channel channel = Play(SineOf(c.frequency, kRate));
        Advance(kRate / 2);
        // Settled after 0.25 s; 0.2 s is a whole number of periods.
        const double gain = Amplitude(Left(kRate / 4, kRate / 5), c.frequency) / kCentre;
        EXPECT_NEAR(BiquadGain(c.type == kDSPTypeLowPass, c.cutoff, c.q, c.frequency), gain, 1e-5);
        // Both the sound and the filter go before the next round, which would otherwise measure
        // two filters in series and two sines at once.
        channel.stop();
        filter->release();
    }
    // Values beyond a range are held at its ends; a custom unit has none.
    DSP* filter = Unit(kDSPTypeLowPass);
    float value = 0.0f;
    // The call succeeds although 50000 is out of range; what shows the limit is the value read
    // back.
    ASSERT_EQ(kOK, filter->setParameter(0, 50000.0f));
    filter->getParameter(0, &value);
    EXPECT_EQ(22000.0f, value);
    // The filter has parameters 0 and 1, so index 2 is the first one past the end.
    EXPECT_EQ(kErrInvalidParam, filter->setParameter(2, 1.0f));
    EXPECT_EQ(kErrInvalidParam, capture->setParameter(0, 1.0f));
    EXPECT_EQ(kErrUnsupported, system->createDSPByType(99, &filter));
}

TEST_F(KitEffects, EchoChorusAndDistortionFollowTheirForms)
{
    // An impulse through an echo of 10 ms (480 frames), decay 0.5, dry 0.25,
    // wet 0.75: 0.25 at 0, then 0.75, 0.375, 0.1875 ... every 480 frames.
    std::vector<float> impulse(4 * kRate / 10, 0.0f);
    impulse[0] = 1.0f;
    DSP* echo = Unit(kDSPTypeEcho);
    echo->setParameter(0, 10.0f);
    echo->setParameter(1, 0.5f);
    echo->setParameter(3, 0.25f);
    echo->setParameter(4, 0.75f);
    Channel channel = Play(impulse);
    // 2000 frames take in the four repeats at 480, 960, 1440 and 1920.
    Advance(2000);
    const std::vector<float> echoed = Left(0, 2000);
    for (size_t i = 0; i < echoed.size(); ++i)
    {
        // At frame 480 the exponent is 0 and the value 0.75; at 960 it is 1 and the value 0.375.
        // Frame 0 is taken first because i / 480 - 1 would wrap around there, being unsigned.
        const float expected = i == 0 ? 0.25f : i % 480 == 0 ? 0.75f * std::pow(0.5f, float(i / 480 - 1)) : 0.0f;
        ASSERT_NEAR(expected * kCentre, echoed[i], 1e-6) << i;
    }
    channel.stop();
    echo->release();

    // A chorus without sweep is three taps of one delay: 5 ms = 240 frames.
    captured.clear();
    DSP* chorus = Unit(kDSPTypeChorus);
    // The dry level, three tap levels, the delay in milliseconds, and zeros that keep the delay
    // from moving. With the taps on the same frame their levels add up: 0.1 + 0.2 + 0.3 = 0.6 at
    // frame 240.
    const float settings[7] = {0.5f, 0.1f, 0.2f, 0.3f, 5.0f, 0.0f, 0.0f};
    for (int i = 0; i < 7; ++i)
        chorus->setParameter(i, settings[i]);
    const size_t first = captured.size() / 2;
    channel = Play(impulse);
    Advance(1000);
    const std::vector<float> chorused = Left(first, 1000);
    EXPECT_NEAR(0.5f * kCentre, chorused[0], 1e-6);
    EXPECT_NEAR(0.6f * kCentre, chorused[240], 1e-6);
    // The frame before the tap must be silent, which shows that the delay is a whole 240 frames
    // and not spread over its neighbours.
    EXPECT_NEAR(0.0f, chorused[239], 1e-6);
    channel.stop();
    chorus->release();

    // The waveshaper at level 0.5: k = 2, y = 3 x / (1 + 2 |x|).
    captured.clear();
    DSP* distortion = Unit(kDSPTypeDistortion);
    const std::vector<float> ramp = {0.0f, 0.1f, -0.4f, 0.9f};
    channel = Play(ramp);
    Advance(4);
    for (size_t i = 0; i < ramp.size(); ++i)
    {
        // The unit sits behind the panning, so it shapes the scaled sample. For a curve the gain
        // cannot be multiplied in afterwards as with the echo: 0.9 becomes 0.6364 first, and the
        // curve then gives about 0.840.
        const float x = ramp[i] * kCentre;
        EXPECT_NEAR(3.0f * x / (1.0f + 2.0f * std::fabs(x)), captured[2 * i], 1e-6) << i;
    }
    channel.stop();
    distortion->release();
}

// The sum of squares over a window cut off at the end of v, so a caller may pass a count that runs
// past it.
double Energy(const std::vector<float>& v, size_t first, size_t count)
{
    double e = 0.0;
    for (size_t i = first; i < first + count && i < v.size(); ++i)
        e += double(v[i]) * v[i];
    return e;
}

TEST_F(KitEffects, TheReverbDecaysSixtyDecibelsInItsDecayTime)
{
    std::vector<float> impulse(kRate, 0.0f);
    impulse[0] = 1.0f;
    DSP* reverb = Unit(kDSPTypeSFXReverb);
    // Dry sound and early reflections are turned down so that the capture holds the late reverb
    // alone, whose slope is what gets measured.
    reverb->setParameter(kReverbDryLevel, -10000.0f);
    reverb->setParameter(kReverbRoom, 0.0f);
    reverb->setParameter(kReverbReflectionsLevel, -10000.0f);
    reverb->setParameter(kReverbDecayTime, 1.0f);
    // At a ratio of 1 high frequencies fade as fast as the rest, so a single decay rate describes
    // the whole tail.
    reverb->setParameter(kReverbDecayHFRatio, 1.0f);
    Play(impulse);
    Advance(kRate);
    const std::vector<float> tail = Left(0, kRate);
    // 0.5 s between two windows of 0.1 s: 30 dB less energy (a little
    // scatter from the four lines' own lengths).
    const double drop = 10.0 * std::log10(Energy(tail, kRate / 10, kRate / 10) / Energy(tail, 6 * kRate / 10, kRate / 10));
    EXPECT_NEAR(30.0, drop, 4.0);
    // Guards the ratio above, which would say little about decay if the first window were almost
    // silent.
    EXPECT_GT(Energy(tail, kRate / 10, kRate / 10), 1e-4);
    // The room off is no wet signal.
    reverb->setParameter(kReverbRoom, -10000.0f);
    captured.clear();
    Play(impulse);
    Advance(kRate / 2);
    // Reads from 10 ms on and expects exact zeros, so whatever the first impulse left in the
    // reverb must be muted too.
    EXPECT_EQ(0.0, Energy(Left(0, kRate / 2), kRate / 100, kRate / 2));
}

// The same scene's left channel with the listener at a distance from one
// 3D reverb (inner radius 2, outer 6) and the sound's send level.
std::vector<float> ReverbScene(float listenerDistance, int send, bool active)
{
    std::vector<float> captured;
    s_Captured = &captured;
    TestClock clock;
    System* system = nullptr;
    System_Create(&system);
    system->setOutput(kOutputNoSoundNRT);
    system->setSoftwareFormat(kRate, kFormatPCMFloat, 0, 8, 1);
    system->setNonRealtimeClock(&clock);
    system->init(8, kInitNormal, nullptr);
    ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    DSPDescription description {};
    description.read = Capture;
    DSP* capture = nullptr;
    system->createDSP(&description, &capture);
    master->addDSP(capture, nullptr);
    Reverb* reverb = nullptr;
    system->createReverb(&reverb);
    const Vector at {0, 0, 0}, listener {listenerDistance, 0, 0};
    reverb->set3DAttributes(&at, 2.0f, 6.0f);
    ReverbProperties room {0, 0, 1.0f, 0, 0, 0, 0.5f, 1.0f, 1.0f, -10000, 0.0f, 0, 0.01f, 0.25f, 0.0f, 5000.0f, 250.0f,
                           100.0f, 100.0f, 0x3f};
    reverb->setProperties(&room);
    reverb->setActive(active);
    system->set3DListenerAttributes(0, &listener, nullptr, nullptr, nullptr);
    // Listener and reverb are in place before the impulse exists, and at time 0 this adds no
    // frames. The capture therefore begins with the impulse itself.
    system->update();
    std::vector<float> impulse(kRate / 2, 0.0f);
    impulse[0] = 1.0f;
    CreateSoundExInfo info {};
    info.cbsize = sizeof(info);
    info.length = unsigned(impulse.size() * sizeof(float));
    info.numChannels = 1;
    info.defaultFrequency = kRate;
    info.format = kFormatPCMFloat;
    Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(impulse.data()), kModeOpenMemory | kModeOpenRaw, &info, &sound);
    Channel channel;
    system->playSound(kChannelFree, sound, true, &channel);
    // The send level is set while the channel is paused, so it already holds for the first frame,
    // the one that carries the impulse.
    ReverbChannelProperties properties {0, send, 0, nullptr};
    channel.setReverbProperties(&properties);
    channel.setPaused(false);
    // A quarter of a second, mixed by one update: 12000 frames.
    clock.seconds = 0.25;
    system->update();
    system->release();
    // Cleared after the release and before the local vector goes out of scope, so the callback is
    // not left with a dangling target.
    s_Captured = nullptr;
    std::vector<float> left;
    for (size_t i = 0; i < captured.size(); i += 2)
        left.push_back(captured[i]);
    return left;
}

TEST_F(KitEffects, ThreeDReverbsWeighByTheListenersDistance)
{
    // The weight falls linearly from the inner radius to the outer: distance 1 gives 1, distance 4
    // gives (6 - 4) / (6 - 2) = 0.5, and distance 7 gives 0.
    const std::vector<float> inside = ReverbScene(1.0f, 0, true);
    const std::vector<float> halfway = ReverbScene(4.0f, 0, true);
    const std::vector<float> outside = ReverbScene(7.0f, 0, true);
    const std::vector<float> noSend = ReverbScene(1.0f, -10000, true);
    const std::vector<float> inactive = ReverbScene(1.0f, 0, false);
    ASSERT_EQ(inside.size(), halfway.size());
    // The dry impulse is the first frame of each; the wet tail follows.
    EXPECT_NEAR(kCentre, inside[0], 1e-6);
    const double wet = Energy(inside, 1, inside.size());
    // Without a real tail here the comparison below would pass by holding silence against silence.
    EXPECT_GT(wet, 1e-4);
    for (size_t i = 1; i < inside.size(); ++i)
        ASSERT_NEAR(0.5f * inside[i], halfway[i], 1e-6) << i;
    EXPECT_EQ(0.0, Energy(outside, 1, outside.size()));
    EXPECT_EQ(0.0, Energy(noSend, 1, noSend.size()));
    EXPECT_EQ(0.0, Energy(inactive, 1, inactive.size()));
}

TEST_F(KitEffects, WaveDataAndSpectrumShowTheLastFrames)
{
    float values[256] = {};
    // A 1500 Hz sine sits on bin 1500 / (48000 / 2 / 512 x ... ): with 512
    // values, 1024 frames are analysed, bin k at k x 46.875 Hz: bin 32.
    Channel channel = Play(SineOf(1500.0, kRate));
    ASSERT_EQ(kOK, master->getWaveData(values, 256, 0)); // watched from here on
    Advance(4096);
    ASSERT_EQ(kOK, master->getWaveData(values, 256, 0));
    // The last 256 of the 4096 frames, 3840 to 4095. The values must be identical and not just
    // close, since both are copies of the same mix.
    const std::vector<float> left = Left(4096 - 256, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(left[size_t(i)], values[i]) << i;
    std::vector<float> spectrum(512);
    // 1500 / 46.875 is exactly 32, so the window holds whole periods and a rectangular window does
    // not smear the peak. That is why the bin can be compared with the sine's amplitude.
    ASSERT_EQ(kOK, master->getSpectrum(spectrum.data(), 512, 0, kFFTWindowRect));
    int peak = 0;
    for (int k = 0; k < 512; ++k)
        peak = spectrum[size_t(k)] > spectrum[size_t(peak)] ? k : peak;
    EXPECT_EQ(32, peak);
    EXPECT_NEAR(kCentre, spectrum[32], 1e-4);
    // A size of 100 is not a power of two and is refused; below, channel index 2 is one past the
    // end of a stereo mix.
    EXPECT_EQ(kErrInvalidParam, master->getSpectrum(spectrum.data(), 100, 0, kFFTWindowRect));
    EXPECT_EQ(kErrInvalidParam, master->getWaveData(values, 256, 2));
    // A channel's own history starts with its request.
    ASSERT_EQ(kOK, channel.getWaveData(values, 256, 0));
    // Watching the master earlier did not start a history for the channel, so its first request
    // finds zeros although 4096 frames have played.
    EXPECT_EQ(0.0f, values[255]);
    Advance(256);
    ASSERT_EQ(kOK, channel.getWaveData(values, 256, 0));
    // The expected values lack the factor for centring, so the channel's data is taken before
    // panning. The sine carries on at frame 4096, where the second advance began.
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ(float(std::sin(2.0 * kPi * 1500.0 * (4096 + i) / kRate)), values[i]) << i;
}

TEST_F(KitEffects, AVirtualMicrophoneRecordsItsSignalIntoTheSample)
{
    // The devices must be installed before a system is created, so the one from SetUp is replaced.
    // The null keeps TearDown from releasing it again if the new one is not made.
    system->release();
    system = nullptr;
    VirtualRecordDriver microphone;
    microphone.name = "Virtual microphone";
    microphone.caps = kCapsOutputFormatPCM16;
    microphone.minFrequency = 8000;
    microphone.maxFrequency = 44100;
    // The signal depends on the frame number and the rate alone, so the test can work out any
    // recorded sample by itself.
    microphone.signal = [](uint64_t frame, int frequency) {
        return float(0.5 * std::sin(2.0 * kPi * 440.0 * double(frame) / frequency));
    };
    SetVirtualDevicesWithRecorders({VirtualDriver {"Speakers", kSpeakerModeStereo}}, {microphone});
    // Back to 0, so that the first update of the new system again adds no frames.
    clock.seconds = 0.0;
    Start();
    unsigned caps = 0;
    int low = 0, high = 0;
    ASSERT_EQ(kOK, system->getRecordDriverCaps(0, &caps, &low, &high));
    EXPECT_EQ(kCapsOutputFormatPCM16, caps);
    EXPECT_EQ(44100, high);
    // One second at 8 kHz, 16-bit mono, looping.
    CreateSoundExInfo info {};
    info.cbsize = sizeof(info);
    info.numChannels = 1;
    info.format = kFormatPCM16;
    info.defaultFrequency = 8000;
    info.length = 2 * 8000;
    Sound* sound = nullptr;
    ASSERT_EQ(kOK, system->createSound(nullptr, kModeOpenUser | kModeSoftware | kMode2D, &info, &sound));
    ASSERT_EQ(kOK, system->recordStart(0, sound, true));
    bool recording = false;
    system->isRecording(0, &recording);
    EXPECT_TRUE(recording);
    Advance(kRate / 2); // half a second: 4000 frames at 8 kHz
    unsigned position = 0;
    system->getRecordPosition(0, &position);
    EXPECT_EQ(4000u, position);
    void* data = nullptr;
    void* second = nullptr;
    unsigned length = 0, secondLength = 0;
    ASSERT_EQ(kOK, sound->lock(0, 2 * 8000, &data, &second, &length, &secondLength));
    const int16_t* samples = static_cast<const int16_t*>(data);
    for (int i = 0; i < 4000; i += 7)
        ASSERT_EQ(int16_t(std::lround(0.5 * std::sin(2.0 * kPi * 440.0 * i / 8000.0) * 32767.0)), samples[i]) << i;
    // Frame 4000 would prove nothing, since 440 Hz completes 220 whole periods there and the
    // signal itself is 0. One frame on, a recorded sample would be about 5550, so zero means not
    // yet written.
    EXPECT_EQ(0, samples[4001]);
    sound->unlock(data, second, length, secondLength);
    // Past the end it wraps; stopped, it stays.
    Advance(kRate);
    system->getRecordPosition(0, &position);
    EXPECT_EQ(4000u, position);
    ASSERT_EQ(kOK, system->recordStop(0));
    system->isRecording(0, &recording);
    EXPECT_FALSE(recording);
    // One microphone is installed, with index 0, so index 1 names no driver.
    EXPECT_EQ(kErrInvalidParam, system->recordStart(1, sound, false));
}
} // namespace
