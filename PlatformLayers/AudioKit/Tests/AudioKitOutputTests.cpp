// The outputs with their threads: SDL's "disk" driver records the same
// frames the non-real-time output mixes for one scene; on SDL's "dummy"
// driver the DSP clock counts the frames SDL pulled; a device that does not
// open is reported once and the kit plays on in silence; the silent
// real-time output drives streams decoded on the stream thread; the WAV
// writers write what was mixed.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "PlatformLayers/Linux/PlatformLog.h"

using namespace AudioKit;

namespace
{
const double kPi = 3.14159265358979323846;
const int kRate = 48000;

std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/" + name;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    std::fseek(f, 0, SEEK_END);
    bytes.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        bytes.clear();
    std::fclose(f);
    return bytes;
}

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

uint64_t Clock(System* system)
{
    unsigned high = 0, low = 0;
    system->getDSPClock(&high, &low);
    return uint64_t(high) << 32 | low;
}

const std::vector<float>& Sine()
{
    static std::vector<float> s_Sine = [] {
        std::vector<float> s(kRate);
        for (int i = 0; i < kRate; ++i)
            s[size_t(i)] = float(std::sin(2.0 * kPi * 1000.0 * i / kRate));
        return s;
    }();
    return s_Sine;
}

// The scene: a looping mono 1 kHz sine at volume 0.5, pan 0.5, under a group
// at 0.8, starting at DSP clock `start`.
void PlayScene(System* system, uint64_t start)
{
    CreateSoundExInfo info {};
    info.cbsize = sizeof(info);
    info.length = unsigned(Sine().size() * sizeof(float));
    info.numChannels = 1;
    info.defaultFrequency = kRate;
    info.format = kFormatPCMFloat;
    Sound* sound = nullptr;
    ASSERT_EQ(kOK, system->createSound(reinterpret_cast<const char*>(Sine().data()),
                                       kModeOpenMemory | kModeOpenRaw | kModeLoopNormal, &info, &sound));
    ChannelGroup* group = nullptr;
    ASSERT_EQ(kOK, system->createChannelGroup("scene", &group));
    ASSERT_EQ(kOK, group->setVolume(0.8f));
    Channel channel;
    ASSERT_EQ(kOK, system->playSound(kChannelFree, sound, true, &channel));
    channel.setVolume(0.5f);
    channel.setPan(0.5f);
    channel.setChannelGroup(group);
    channel.setDelay(kDelayDSPClockStart, unsigned(start >> 32), unsigned(start));
    ASSERT_EQ(kOK, channel.setPaused(false));
}

std::vector<float>* s_Captured = nullptr;
Result Capture(DSPState*, float* in, float* out, unsigned length, int channels, int)
{
    std::memcpy(out, in, sizeof(float) * length * channels);
    s_Captured->insert(s_Captured->end(), in, in + length * channels);
    return kOK;
}

// The same scene mixed without real time: `frames` stereo frames.
std::vector<float> MixWithoutRealTime(uint64_t start, int frames)
{
    std::vector<float> captured;
    s_Captured = &captured;
    System* system = nullptr;
    EXPECT_EQ(kOK, System_Create(&system));
    system->setOutput(kOutputNoSoundNRT);
    system->setSoftwareFormat(kRate, kFormatPCMFloat, 0, 8, 1);
    EXPECT_EQ(kOK, system->init(100, kInitNormal, nullptr));
    ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    DSPDescription description {};
    description.read = Capture;
    DSP* capture = nullptr;
    system->createDSP(&description, &capture);
    master->addDSP(capture, nullptr);
    PlayScene(system, start);
    while (captured.size() < size_t(2 * frames))
        system->update();
    system->release();
    s_Captured = nullptr;
    captured.resize(size_t(2 * frames));
    return captured;
}

class EnvironmentScope
{
public:
    EnvironmentScope(const char* name, const char* value) : m_Name(name)
    {
        if (const char* old = std::getenv(name))
            m_Old = old, m_Had = true;
        setenv(name, value, 1);
    }
    ~EnvironmentScope()
    {
        if (m_Had)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name, m_Old;
    bool m_Had = false;
};

TEST(KitOutputs, SDLsDiskDriverRecordsTheNonRealTimeMix)
{
    const std::string path = TempPath("disk-audio.raw");
    std::remove(path.c_str());
    EnvironmentScope driver("SDL_AUDIODRIVER", "disk");
    EnvironmentScope file("SDL_DISKAUDIOFILE", path.c_str());
    System* system = nullptr;
    ASSERT_EQ(kOK, System_Create(&system));
    ASSERT_EQ(kOK, system->setOutput(kOutputSDL));
    ASSERT_EQ(kOK, system->setSoftwareFormat(kRate, kFormatPCMFloat, 0, 8, 1));
    ASSERT_EQ(kOK, system->init(100, kInitNormal, nullptr));
    int output = -1;
    system->getOutput(&output);
    EXPECT_EQ(kOutputSDL, output);
    // A start well ahead of the device's clock: both mixes hold it exactly.
    const uint64_t start = Clock(system) + kRate / 4;
    PlayScene(system, start);
    ASSERT_LT(Clock(system), start) << "the scene was set up after its start";
    while (Clock(system) < start + kRate / 4)
        Sleep(0.02);
    ASSERT_EQ(kOK, system->release());
    const std::vector<uint8_t> bytes = ReadFile(path);
    const size_t frames = bytes.size() / (2 * sizeof(float));
    ASSERT_GE(frames, size_t(start + kRate / 4));
    std::vector<float> recorded(frames * 2);
    std::memcpy(recorded.data(), bytes.data(), recorded.size() * sizeof(float));
    const std::vector<float> expected = MixWithoutRealTime(start, int(frames));
    // SDL writes silence of its own while the device opens paused, whole
    // buffers before the first one the kit mixed: the recording is the mix
    // after those.
    auto firstSound = [](const std::vector<float>& v) {
        size_t i = 0;
        while (i < v.size() && v[i] == 0.0f)
            ++i;
        return i / 2;
    };
    const size_t lead = firstSound(recorded) - firstSound(expected);
    ASSERT_EQ(0u, lead % 1024);
    ASSERT_LE(lead, 4096u);
    for (size_t i = 0; i + 2 * lead < recorded.size(); ++i)
        ASSERT_NEAR(expected[i], recorded[i + 2 * lead], 1e-6) << "frame " << i / 2;
    recorded.erase(recorded.begin(), recorded.begin() + long(2 * lead));
    // And the frames are the scene's: silence, then 0.4 cos(3 pi / 8) x the sine on the left.
    EXPECT_EQ(0.0f, recorded[2 * (start - 1)]);
    const double k = 100.0;
    EXPECT_NEAR(0.4 * std::cos(3 * kPi / 8) * std::sin(2 * kPi * 1000.0 * k / kRate),
                recorded[size_t(2 * (start + 100))], 1e-6);
}

TEST(KitOutputs, OnSDLsDummyDriverTheDSPClockCountsPulledFrames)
{
    EnvironmentScope driver("SDL_AUDIODRIVER", "dummy");
    System* system = nullptr;
    ASSERT_EQ(kOK, System_Create(&system));
    ASSERT_EQ(kOK, system->setOutput(kOutputSDL));
    ASSERT_EQ(kOK, system->setDSPBufferSize(512, 4));
    ASSERT_EQ(kOK, system->init(32, kInitNormal, nullptr));
    const auto begin = std::chrono::steady_clock::now();
    Sleep(0.3);
    const uint64_t clock = Clock(system);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // SDL asks for whole buffers of 512 frames at about the device's rate.
    EXPECT_GT(clock, 0u);
    EXPECT_EQ(0u, clock % 512);
    EXPECT_LT(double(clock), (elapsed + 0.2) * kRate);
    ASSERT_EQ(kOK, system->release());
}

struct RecordingLog : PlatformLogInterface
{
    void Error(const char* message, int) override { errors.push_back(message); }
    std::vector<std::string> errors;
};

TEST(KitOutputs, ADeviceThatDoesNotOpenIsReportedOnceAndPlaysSilent)
{
    EnvironmentScope driver("SDL_AUDIODRIVER", "disk");
    EnvironmentScope file("SDL_DISKAUDIOFILE", "/nonexistent-folder/audio.raw");
    RecordingLog log;
    SetPlatformLogInterface(&log);
    System* system = nullptr;
    ASSERT_EQ(kOK, System_Create(&system));
    ASSERT_EQ(kOK, system->init(32, kInitNormal, nullptr)); // the default output: the device if it opens
    SetPlatformLogInterface(nullptr);
    ASSERT_EQ(1u, log.errors.size());
    EXPECT_EQ(0u, log.errors[0].find("The audio device could not be opened ("));
    int output = -1;
    system->getOutput(&output);
    EXPECT_EQ(kOutputNoSound, output);
    const uint64_t before = Clock(system);
    Sleep(0.1);
    EXPECT_GT(Clock(system), before); // the silent output keeps time
    ASSERT_EQ(kOK, system->release());
    // Asked for the device alone, the kit refuses.
    ASSERT_EQ(kOK, System_Create(&system));
    system->setOutput(kOutputSDL);
    EXPECT_EQ(kErrOutputInit, system->init(32, kInitNormal, nullptr));
    ASSERT_EQ(kOK, system->release());
}

TEST(KitOutputs, TheStreamThreadFeedsStreamsOnTheRealTimeOutput)
{
    System* system = nullptr;
    ASSERT_EQ(kOK, System_Create(&system));
    ASSERT_EQ(kOK, system->setOutput(kOutputNoSound));
    ASSERT_EQ(kOK, system->setDSPBufferSize(256, 4));
    ASSERT_EQ(kOK, system->init(32, kInitNormal, nullptr));
    CreateSoundExInfo info {};
    info.cbsize = sizeof(info);
    info.length = unsigned(Sine().size() * sizeof(float));
    info.numChannels = 1;
    info.defaultFrequency = kRate;
    info.format = kFormatPCMFloat;
    Sound* stream = nullptr;
    ASSERT_EQ(kOK, system->createStream(reinterpret_cast<const char*>(Sine().data()),
                                        kModeOpenMemory | kModeOpenRaw | kModeLoopNormal, &info, &stream));
    Channel channel;
    ASSERT_EQ(kOK, system->playSound(kChannelFree, stream, false, &channel));
    unsigned last = 0;
    for (int i = 0; i < 20; ++i)
    {
        Sleep(0.02);
        system->update();
        channel.setVolume(float(i) / 20.0f); // the main thread changes what the mixer reads
    }
    bool playing = false;
    ASSERT_EQ(kOK, channel.isPlaying(&playing));
    ASSERT_EQ(kOK, channel.getPosition(&last, kTimeUnitPCM));
    EXPECT_GT(last, 0u);
    ASSERT_EQ(kOK, stream->release());
    EXPECT_EQ(kErrInvalidHandle, channel.isPlaying(&playing));
    ASSERT_EQ(kOK, system->release());
}

TEST(KitOutputs, TheWavWritersWriteWhatWasMixed)
{
    const std::string path = TempPath("mix.wav");
    System* system = nullptr;
    ASSERT_EQ(kOK, System_Create(&system));
    ASSERT_EQ(kOK, system->setOutput(kOutputWavWriterNRT));
    ASSERT_EQ(kOK, system->setSoftwareFormat(kRate, kFormatPCMFloat, 0, 8, 1));
    EXPECT_EQ(kErrInvalidParam, system->init(32, kInitNormal, nullptr)); // it needs its file
    ASSERT_EQ(kOK, system->init(32, kInitNormal, const_cast<char*>(path.c_str())));
    PlayScene(system, 100);
    for (int i = 0; i < 4; ++i)
        system->update(); // one 1024-frame block each
    ASSERT_EQ(kOK, system->release());
    const std::vector<uint8_t> wav = ReadFile(path);
    ASSERT_EQ(size_t(44 + 4 * 1024 * 2 * 4), wav.size());
    EXPECT_EQ(0, std::memcmp(wav.data(), "RIFF", 4));
    EXPECT_EQ(3, wav[20]); // IEEE float
    uint32_t dataBytes = 0;
    std::memcpy(&dataBytes, &wav[40], 4);
    EXPECT_EQ(uint32_t(4 * 1024 * 2 * 4), dataBytes);
    std::vector<float> frames(4 * 1024 * 2);
    std::memcpy(frames.data(), &wav[44], frames.size() * 4);
    const std::vector<float> expected = MixWithoutRealTime(100, 4 * 1024);
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_NEAR(expected[i], frames[i], 1e-6) << i;

    // The real-time writer: a valid file of whole blocks.
    ASSERT_EQ(kOK, System_Create(&system));
    ASSERT_EQ(kOK, system->setOutput(kOutputWavWriter));
    ASSERT_EQ(kOK, system->init(32, kInitNormal, const_cast<char*>(path.c_str())));
    Sleep(0.1);
    ASSERT_EQ(kOK, system->release());
    const std::vector<uint8_t> live = ReadFile(path);
    ASSERT_GT(live.size(), 44u);
    std::memcpy(&dataBytes, &live[40], 4);
    EXPECT_EQ(live.size() - 44, dataBytes);
    EXPECT_EQ(1, live[20]); // 16-bit PCM, the default format
    EXPECT_EQ(0u, dataBytes % (1024 * 2 * 2));
}
} // namespace
