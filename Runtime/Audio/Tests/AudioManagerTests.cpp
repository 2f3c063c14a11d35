// The audio manager: start-up on virtual drivers (none, stereo) and the
// speaker-mode choice, the routing groups and the listener volume, the
// listener pause and the DSP time, scheduled starts, record-device names, a
// kit failure at every start-up step, and the stored form typed byte by
// byte in both byte orders.

#include <SDL2/SDL.h>

#include <cmath>
#include <vector>

#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Serialize/Loading/AsyncOperation.h"
#include "Runtime/Serialize/Loading/UserAuthorization.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

using namespace audiotest;
using namespace AudioKit;
using namespace HandTypedBytes;

namespace
{
// Each test sets up the virtual devices, injected failures or start-up options it needs first and
// then calls MakeManager, because start-up happens in that call and reads them there. Time passes
// only through Advance, which moves the kit's clock at 48000 clocks a second and runs the
// manager's update, so expected clocks are exact numbers. The helpers ask the kit itself for its
// output, speaker mode and start delays, so that the manager's own getters are checked against
// what reached the kit. Tests that build several managers clear the manager slot and delete the
// old one before the next is made.
class AudioManagerTest : public AudioTest
{
};

int OutputOf(AudioManager& m)
{
    // The result code is dropped, so -1 is what comes back if the kit leaves the value unwritten.
    int output = -1;
    m.GetSystem()->getOutput(&output);
    return output;
}

int KitSpeakerMode(AudioManager& m)
{
    int mode = -1;
    m.GetSystem()->getSpeakerMode(&mode);
    return mode;
}

TEST_F(AudioManagerTest, ZeroDriversStartSilentAndTheRoutingGroupsStillExist)
{
    // Must come before MakeManager: with an empty driver list start-up turns to the no-sound
    // output instead of failing.
    SetVirtualDevices({}, {});
    AudioManager& m = MakeManager();
    ASSERT_TRUE(m.IsRunning());
    EXPECT_EQ(kOutputNoSound, OutputOf(m));
    ChannelGroup* parent = nullptr;
    char name[32] = {};
    ASSERT_NE(nullptr, m.GetChannelGroupFXUseVolume());
    // Each UseVolume group is a child of its IgnoreVolume group, so a volume set on the child
    // cannot reach channels placed directly in the parent.
    m.GetChannelGroupFXUseVolume()->getParentGroup(&parent);
    EXPECT_EQ(m.GetChannelGroupFXIgnoreVolume(), parent);
    m.GetChannelGroupNoFXUseVolume()->getParentGroup(&parent);
    EXPECT_EQ(m.GetChannelGroupNoFXIgnoreVolume(), parent);
    m.GetChannelGroupNoFXIgnoreVolume()->getName(name, sizeof(name));
    EXPECT_STREQ("NoFX_IgnoreVol", name);
    EXPECT_TRUE(LoggedLines().empty());
    // The listener volume lands on the two UseVol groups only.
    m.SetVolume(0.25f);
    float volume = 0;
    m.GetChannelGroupFXUseVolume()->getVolume(&volume);
    EXPECT_EQ(0.25f, volume);
    m.GetChannelGroupNoFXUseVolume()->getVolume(&volume);
    EXPECT_EQ(0.25f, volume);
    // The parent stays at 1.0; if the volume landed here as well, the child groups would be scaled
    // twice, 0.25 * 0.25.
    m.GetChannelGroupFXIgnoreVolume()->getVolume(&volume);
    EXPECT_EQ(1.0f, volume);
    EXPECT_EQ(0.25f, m.GetVolume());
}

TEST_F(AudioManagerTest, TheDriversLowerSpeakerModeWinsExceptMatrixSurround)
{
    SetVirtualDevices({{"Speakers", kSpeakerModeStereo}}, {});
    AudioManager& m = MakeManager();
    EXPECT_EQ(kSpeakerModeStereo, KitSpeakerMode(m));
    // The request and the mode in force are separate values: 5.1 asked for on a stereo driver is
    // still reported by GetSpeakerMode, while the kit runs in stereo.
    m.SetSpeakerMode(kSpeakerMode5Point1);
    EXPECT_EQ(kSpeakerMode5Point1, m.GetSpeakerMode());
    EXPECT_EQ(kSpeakerModeStereo, KitSpeakerMode(m));
    EXPECT_EQ(kSpeakerModeStereo, m.GetDriverSpeakerMode());
    // Matrix surround is passed to the kit as asked, although the driver still reports stereo.
    m.SetSpeakerMode(kSpeakerModeMatrixSurround);
    EXPECT_EQ(kSpeakerModeMatrixSurround, KitSpeakerMode(m));
    // A 7.1 driver takes 5.1 as asked.
    SetVirtualDevices({{"Home cinema", kSpeakerMode7Point1}}, {});
    // Setting the mode reads the driver's capabilities again, so the device swapped in just before
    // counts without a new manager.
    m.SetSpeakerMode(kSpeakerMode5Point1);
    EXPECT_EQ(kSpeakerMode5Point1, KitSpeakerMode(m));
    EXPECT_TRUE(m.IsRunning());
}

TEST_F(AudioManagerTest, TheListenerPauseIsLeftOutOfTheDSPTime)
{
    AudioManager& m = MakeManager();
    EXPECT_EQ(0.0, m.GetDSPTime());
    Advance(1.0);
    EXPECT_DOUBLE_EQ(1.0, m.GetDSPTime());
    m.SetPause(true);
    // A second pause must not restart the count of paused clocks, nor call for a second resume.
    m.SetPause(true); // twice is one pause
    Advance(2.0);
    EXPECT_DOUBLE_EQ(1.0, m.GetDSPTime());
    m.SetPause(false);
    EXPECT_EQ(uint64_t(2 * 48000), m.GetPausedDSPClocks());
    Advance(1.0);
    // The kit's clock stands at 4 s, or 192000; less the 96000 paused clocks that leaves 96000,
    // which is 2.0 s.
    EXPECT_DOUBLE_EQ(2.0, m.GetDSPTime());
}

// A source as the manager sees it: one channel of a kit sound.
class FakeSource : public AudioSourceLink
{
public:
    Channel GetMainChannel() const override { return channel; }
    std::vector<Channel> GetOneShotChannels() const override { return oneShots; }
    bool IsPlaying() override
    {
        bool playing = false;
        return channel.isPlaying(&playing) == kOK && !m_Paused;
    }
    void Pause() override
    {
        // The flag and the kit channel change together here and in Play, since IsPlaying reads the
        // flag and the test reads the channel's paused state.
        m_Paused = true;
        channel.setPaused(true);
        ++pauses;
    }
    // The delay argument is ignored; the manager sets start clocks on the channel, and those are
    // read back with StartDelay.
    void Play(double) override
    {
        m_Paused = false;
        channel.setPaused(false);
        ++plays;
    }
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixedUpdates; }

    Channel channel;
    std::vector<Channel> oneShots;
    int pauses = 0, plays = 0, updates = 0, fixedUpdates = 0;
};

Sound* SilentLoop(AudioManager& m)
{
    // Static storage keeps the samples valid after the return, for as long as a sound may refer to
    // them. 4800 frames are only 0.1 s, so the loop mode is what keeps a channel going through the
    // seconds a test advances.
    static std::vector<float> s_Frames(4800, 0.0f);
    CreateSoundExInfo info {};
    info.cbsize = sizeof(info);
    // The length is in bytes: 4800 frames * 4 = 19200. Raw data has no header, so channel count,
    // rate and format must be given here too.
    info.length = unsigned(s_Frames.size() * sizeof(float));
    info.numChannels = 1;
    info.defaultFrequency = 48000;
    info.format = kFormatPCMFloat;
    return m.CreateSound(reinterpret_cast<const char*>(s_Frames.data()), info,
                         kModeOpenMemory | kModeOpenRaw | kModeLoopNormal);
}

uint64_t StartDelay(const Channel& channel)
{
    unsigned high = 0, low = 0;
    Channel(channel).getDelay(kDelayDSPClockStart, &high, &low);
    // The clock comes as two 32-bit halves. Widening before the shift keeps the high one: high 1
    // and low 5 give 4294967301.
    return uint64_t(high) << 32 | low;
}

TEST_F(AudioManagerTest, ScheduledStartsUseTheDSPTimeBaseAndThePauseMovesThemOn)
{
    AudioManager& m = MakeManager();
    Sound* sound = SilentLoop(m);
    ASSERT_NE(nullptr, sound);
    // Half a second first puts the clock at 24000, so that a relative start and an absolute one
    // cannot give the same result by chance.
    Advance(0.5);
    FakeSource delayed, absolute;
    delayed.channel = m.PlaySound(sound);
    absolute.channel = m.PlaySound(sound);
    // PlaySound is given only the sound and not the link, so the test clears the links' paused
    // flags itself.
    delayed.m_Paused = absolute.m_Paused = false;
    // -1.5: 1.5 s after the clock the next update reads; 3.0: DSP time 3.
    m.ScheduleSource(delayed, -1.5);
    m.ScheduleSource(absolute, 3.0);
    EXPECT_TRUE(m.IsSourceScheduled(delayed));
    // An update with no time passing: the scheduled sources are started while the clock still
    // reads 24000. The delayed one gets 24000 + 1.5 * 48000 = 96000, the absolute one 3 * 48000 =
    // 144000.
    Advance(0.0);
    EXPECT_FALSE(m.IsSourceScheduled(delayed));
    EXPECT_EQ(uint64_t(24000 + 72000), StartDelay(delayed.channel));
    EXPECT_EQ(uint64_t(144000), StartDelay(absolute.channel));
    EXPECT_TRUE(delayed.m_HasScheduledStart);
    EXPECT_EQ(1, delayed.updates); // sources in the list are updated
    // Starts as true so that the check passes only if the kit writes false.
    bool paused = true;
    delayed.channel.getPaused(&paused);
    EXPECT_FALSE(paused);

    // A pause of 2 s holds the sources and moves their starts on by it; a
    // start scheduled for DSP time T after it lands at paused clocks + T.
    m.SetPause(true);
    EXPECT_EQ(1, delayed.pauses);
    EXPECT_TRUE(m.IsSourceInPausedList(delayed));
    Advance(2.0);
    m.SetPause(false);
    EXPECT_EQ(1, delayed.plays);
    EXPECT_FALSE(m.IsSourceInPausedList(delayed));
    // The old start of 96000 plus the 96000 clocks of the pause, so 192000.
    EXPECT_EQ(uint64_t(96000 + 96000), StartDelay(delayed.channel));
    FakeSource later;
    later.channel = m.PlaySound(sound);
    later.m_Paused = false;
    m.ScheduleSource(later, 3.0);
    Advance(0.0);
    // DSP time leaves the pause out but the kit's clock does not, so the paused 96000 are added
    // back to 3 * 48000, giving 240000.
    EXPECT_EQ(uint64_t(96000 + 144000), StartDelay(later.channel));
    // The sources are locals that the manager's lists refer to, so they must leave the lists
    // before they go out of scope. The FixedUpdate after it shows that a removed source is no
    // longer called.
    m.RemoveAudioSource(delayed);
    m.RemoveAudioSource(absolute);
    m.RemoveAudioSource(later);
    m.FixedUpdate();
    EXPECT_EQ(0, later.fixedUpdates);
}

TEST_F(AudioManagerTest, EqualRecordDeviceNamesGetACounter)
{
    // The headset between the equal names shows that the counter belongs to the name and not to
    // neighbouring entries: the fourth device becomes "Microphone 2".
    SetVirtualDevices({{"Speakers", kSpeakerModeStereo}}, {"Microphone", "Microphone", "Headset", "Microphone"});
    AudioManager& m = MakeManager();
    // Without the user's permission no device is listed.
    EXPECT_TRUE(m.GetRecordDevices().empty());
    AsyncOperation* request = GetUserAuthorizationManager().RequestUserAuthorization(kUserAuthorizationMicrophone);
    // The reply answers the request made just before it, so the order matters; the device list is
    // read again afterwards and is no longer empty.
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(true);
    request->Release();
    const std::vector<std::string> expected = {"Microphone", "Microphone 1", "Headset", "Microphone 2"};
    EXPECT_EQ(expected, m.GetRecordDevices());
    EXPECT_EQ(1, m.GetRecordDeviceIndex("Microphone 1"));
    EXPECT_EQ(3, m.GetRecordDeviceIndex("Microphone 2"));
    // An unknown name gives 0, which is also the index of the first device.
    EXPECT_EQ(0, m.GetRecordDeviceIndex("Nothing of that name"));
}

TEST_F(AudioManagerTest, AKitFailureAtEachStartUpStepIsLoggedOnceAndNothingRuns)
{
    struct Case
    {
        // The kit call that is made to fail, then the start of the expected log line, then whether
        // the driver list must be empty for start-up to reach that call.
        const char* operation;
        const char* message;
        bool zeroDrivers;
    };
    const Case cases[] = {
        {"System_Create", "FMOD failed to initialize ... ", false},
        {"System::getNumDrivers", "FMOD failed to get number of drivers ... ", false},
        {"System::setOutput", "FMOD failed to initialize nosound device ... ", true},
        {"System::getDriverCaps", "FMOD failed to get driver capabilities ... ", false},
        {"System::setSpeakerMode", "FMOD failed to set speaker mode ... ", false},
        {"System::init", "FMOD failed to initialize ... ", false},
        {"System::setStreamBufferSize", "FMOD failed to initialize ... ", false},
        {"System::setCallback", "FMOD failed to setup system callbacks ... ", false},
        {"System::set3DRolloffCallback", "FMOD failed to setup channel callbacks ... ", false},
        {"System::getMasterChannelGroup", "FMOD failed to setup channel groups ... ", false},
        {"System::createChannelGroup", "FMOD failed to setup channel groups ... ", false},
        {"ChannelGroup::addGroup", "FMOD failed to setup channel groups ... ", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.operation);
        if (c.zeroDrivers)
            SetVirtualDevices({}, {});
        else
            SetVirtualDevices({{"Speakers", kSpeakerModeStereo}}, {});
        ClearLog();
        // Armed before MakeManager, since the calls to fail are made during start-up.
        InjectFailure(c.operation, kErrOutputInit);
        AudioManager& m = MakeManager();
        // The kit's error text is appended directly, which is why each message in the table ends
        // with a space.
        const std::string line = std::string(c.message) + ErrorText(kErrOutputInit);
        EXPECT_EQ(1, LoggedCount(line));
        EXPECT_EQ(ErrorText(kErrOutputInit), m.GetLastError());
        EXPECT_EQ(int(kErrOutputInit), m.GetLastErrorCode());
        // This step logs a second line, about the fallback to stereo, besides the failure itself.
        if (std::string(c.operation) == "System::setSpeakerMode")
            EXPECT_EQ(1, LoggedCount("FMOD could not set speaker mode to the one specified in the project settings. "
                                     "Falling back to stereo."));
        // Nothing runs, and the guarded operations do nothing.
        m.Update();
        m.FixedUpdate();
        m.SetVolume(0.5f);
        // The 0.5 set just before is not kept: without a running kit the volume still reads 1.0.
        EXPECT_EQ(1.0f, m.GetVolume());
        EXPECT_EQ(0.0, m.GetDSPTime());
        EXPECT_FALSE(bool(m.PlaySound(nullptr)));
        // Without this the failure would stay armed and could stop the next case at an earlier
        // step than its own. The slot is emptied before the delete so that it never points at a
        // dead manager.
        ClearInjectedFailures();
        SetGameManagerAt(kAudioManagerSlot, nullptr);
        Object::Delete(manager);
        manager = nullptr;
    }
}

TEST_F(AudioManagerTest, BatchModeOpensNoDevice)
{
    GetAudioStartupOptions().output = -1;
    GetAudioStartupOptions().batchMode = true;
    AudioManager& m = MakeManager();
    ASSERT_TRUE(m.IsRunning());
    EXPECT_EQ(kOutputNoSound, OutputOf(m));
    // Asks SDL directly: a zero mask means its audio subsystem was not initialised, which the
    // manager's own state could not prove.
    EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_AUDIO));
}

TEST_F(AudioManagerTest, TheCommandLineGivesBatchModeTheDebugLevelAndTheProfiler)
{
    struct Line
    {
        // Says yes to every option name but the profiler's, so the profiler flag must come out
        // false while batch mode comes out true.
        static bool Has(const char* name) { return std::string(name) != "fmodprofiler"; }
        static std::string Value(const char* name) { return std::string(name) == "fmoddebuglevel" ? "3" : ""; }
    };
    ParseAudioOptions(Line::Has, Line::Value);
    EXPECT_TRUE(GetAudioStartupOptions().batchMode);
    EXPECT_EQ(3, GetAudioStartupOptions().debugLevel);
    EXPECT_FALSE(GetAudioStartupOptions().profiler);
}

// The stored form after GlobalGameManager's (nothing): m_Volume,
// "Rolloff Scale", m_SpeedOfSound, "Doppler Factor" (floats), "Default
// Speaker Mode", m_DSPBufferSize (ints), m_DisableAudio (one byte).
Bytes StoredManager(bool big)
{
    // Six fields of 4 bytes and one single byte, 25 in all, with no padding at the end. The order
    // must match the manager's transfer, as nothing in the bytes names a field.
    return Join({F32(0.75f, big), F32(2.0f, big), F32(340.0f, big), F32(0.5f, big), I32(5, big), I32(512, big),
                 Bytes {1}});
}

TEST_F(AudioManagerTest, TheStoredFormReadsAndWritesInBothByteOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        AudioManager& m = MakeManager(false);
        const Bytes bytes = StoredManager(big);
        // The byte order is a template argument, so the loop's runtime flag has to choose between
        // two instantiations. An end equal to the size shows that every byte was consumed.
        const size_t end = big ? ReadFromBytes<true>(bytes, m) : ReadFromBytes<false>(bytes, m);
        EXPECT_EQ(bytes.size(), end);
        EXPECT_EQ(0.75f, m.GetStoredVolume());
        EXPECT_EQ(2.0f, m.GetRolloffScale());
        EXPECT_EQ(340.0f, m.GetSpeedOfSound());
        EXPECT_EQ(0.5f, m.GetDopplerFactor());
        EXPECT_EQ(5, m.GetSpeakerMode());
        EXPECT_EQ(512, m.GetStoredDSPBufferSize());
        EXPECT_TRUE(m.IsAudioDisabled());
        // Writing back must give the same 25 bytes, so reading and writing agree on order, width
        // and byte order.
        EXPECT_EQ(bytes, big ? WriteToBytesInOrder<true>(m) : WriteToBytesInOrder<false>(m));
        // The awake applies the stored volume; the buffer size is not applied.
        m.AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
        EXPECT_EQ(0.75f, m.GetVolume());
        unsigned length = 0;
        int count = 0;
        m.GetDSPBufferSize(length, count);
        EXPECT_EQ(1024u, length); // the kit's own
        SetGameManagerAt(kAudioManagerSlot, nullptr);
        Object::Delete(manager);
        manager = nullptr;
    }
    // Writers for targets 18 and 20 leave out the four middle fields.
    AudioManager& m = MakeManager(false);
    // Fills all the fields first, so that those absent from the output were left out by the writer
    // and not merely unset.
    ReadFromBytes<false>(StoredManager(false), m);
    std::vector<UInt8> bytes;
    MemoryStreamWriter provider(bytes);
    // The last argument is the target, 20 here.
    StreamedBinaryWrite<false> writer(0, nullptr, 20);
    writer.Init(provider);
    writer.Transfer(m, "Base");
    writer.FinishWriting();
    // 9 bytes in place of 25: volume, rolloff scale and the disable byte; speed of sound, Doppler
    // factor, speaker mode and buffer size are gone.
    EXPECT_EQ(Join({F32(0.75f, false), F32(2.0f, false), Bytes {1}}), bytes);
}
} // namespace
