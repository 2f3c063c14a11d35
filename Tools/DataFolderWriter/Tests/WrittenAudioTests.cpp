// Sounds of a game description: 'asset AudioClip NAME file PATH' stores the
// file's bytes, "mainData" carries the AudioManager's fields, and the loaded
// clips decode through the kit to the frames the sound writer was given; the
// source, listener, filter and reverb-zone statements arrive in the loaded
// components, and statements that cannot be used are refused at their line.

#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"
#include "Tools/SoundWriter/SoundWriter.h"

namespace
{
// Runs audio descriptions through the whole path: sound files are made in the temporary folder,
// Write() turns the description into a data folder, the classes are started, and Loaded<T>() reads
// the objects back for comparison with the statements. The order matters, because the sound files
// must exist before Write() and the output option must be set before the first object loads. The
// refusal tests stop at ReadGameDescription and look only at its error text. The manager slot and
// the startup options are shared engine state, so TearDown puts both back before the base class
// resets the rest.
class WrittenAudioTest : public WrittenFolderTest
{
protected:
    WrittenAudioTest() : WrittenFolderTest("writtenaudio") {}
    void TearDown() override
    {
        // The first test puts a loaded AudioManager in this slot. It is emptied before the base
        // TearDown, so the slot no longer points at that object when the engine state is reset.
        SetGameManagerAt(kAudioManagerSlot, nullptr);
        // Both loading tests change the output option. Without this reset the choice would carry
        // over into whatever test runs next in the process.
        ResetAudioStartupOptionsForTests();
        WrittenFolderTest::TearDown();
    }
};

TEST_F(WrittenAudioTest, ClipsStoreTheirFilesAndPlayWhenLoaded)
{
    std::string error;
    // 2000 samples rising from -1000/1024 = -0.9765625 to 999/1024. The divisor is a power of two,
    // so each sample is exact as a float. The index is cast to int before the subtraction because
    // size_t arithmetic would wrap below 1000.
    const std::vector<float> ramp = [] {
        std::vector<float> r(2000);
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = float(int(i) - 1000) / 1024.0f;
        return r;
    }();
    // Both sound files are made before Write(), since the description names them by paths relative
    // to m_Folder.
    ASSERT_TRUE(SoundWriter::WriteSound(m_Folder + "/ramp.wav", SoundWriter::Encoding::PCM16, 1, 22050, ramp, &error))
        << error;
    const std::vector<uint8_t> module = SoundWriter::MakeTrackerModule(428, 32);
    FILE* f = std::fopen((m_Folder + "/tone.mod").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(module.data(), 1, module.size(), f);
    std::fclose(f);
    // An ASSERT inside Write() returns from Write() alone. This wrapper is what stops the test
    // too, so nothing is loaded from a folder that failed to be written.
    ASSERT_NO_FATAL_FAILURE(Write(R"(
scene mainData shared sharedassets0.assets
asset AudioClip Ramp file ramp.wav
asset AudioClip Tone file tone.mod
)"));

    // Adds the audio classes to those the loading startup registers by itself, so that the stored
    // clips and the manager have classes to load into.
    struct Startup : LoadingClassStartup
    {
        void RegisterClassOwners() override
        {
            LoadingClassStartup::RegisterClassOwners();
            RegisterAudioClasses();
        }
    } startup;
    RunClassStartup(startup);
    // Chosen before anything loads: the manager is expected to be running already when Loaded()
    // hands it over, so a later change would come after its start.
    GetAudioStartupOptions().output = AudioKit::kOutputNoSoundNRT;
    StartLoading();
    const std::vector<AudioManager*> managers = Loaded<AudioManager>("mainData");
    ASSERT_EQ(1u, managers.size());
    AudioManager& manager = *managers[0];
    // The description says nothing about the manager, so these values are the ones the writer
    // stores unasked.
    EXPECT_EQ(1.0f, manager.GetStoredVolume());
    EXPECT_EQ(347.0f, manager.GetSpeedOfSound());
    EXPECT_EQ(AudioKit::kSpeakerModeStereo, manager.GetSpeakerMode());
    EXPECT_TRUE(manager.IsRunning());
    // The slot is filled by hand before the clips are loaded. It holds a plain pointer to the
    // loaded object, which TearDown clears again.
    SetGameManagerAt(kAudioManagerSlot, &manager);

    const std::vector<AudioClip*> clips = Loaded<AudioClip>("sharedassets0.assets");
    // The checks below go by position: Ramp is declared first and is expected at 0, Tone at 1.
    ASSERT_EQ(2u, clips.size());
    AudioClip& wav = *clips[0];
    EXPECT_STREQ("Ramp", wav.GetName());
    EXPECT_EQ(AudioKit::kTypeWAV, wav.GetType());
    EXPECT_EQ(AudioKit::kFormatPCM16, wav.GetFormat());
    ASSERT_NE(nullptr, wav.GetSound());
    EXPECT_EQ(2000u, wav.GetSampleCount());
    EXPECT_EQ(22050, wav.GetFrequency());
    EXPECT_EQ(1, wav.GetChannelCount());
    std::vector<float> frames(2000);
    // The clip is mono, so 2000 frames fill 2000 floats. Comparing with the ramp itself would
    // fail, as the two scales differ: sample 0 is -0.9765625 * 32767 = -31999.02, stored as -31999
    // and read back as -31999 / 32768 = -0.976532. The loop checks every 111th sample, from 0 to
    // 1998.
    wav.GetData(frames.data(), 2000, 0);
    // libsndfile stores a float x as the 16-bit value x * 32767 rounded;
    // the clip reads a value v back as v / 32768.
    for (size_t i = 0; i < frames.size(); i += 111)
        ASSERT_EQ(float(std::lrint(double(ramp[i]) * 32767.0)) / 32768.0f, frames[i]) << i;
    AudioClip& tone = *clips[1];
    EXPECT_EQ(AudioKit::kTypeMOD, tone.GetType());
    ASSERT_NE(nullptr, tone.GetSound());
    EXPECT_EQ(2, tone.GetChannelCount());
    // At tempo 125 a tick lasts 2.5 / 125 = 0.02 s, and 64 rows * 6 ticks * 0.02 s gives the
    // length. The lower bound leaves room for how the decoder rounds it.
    EXPECT_GT(tone.GetLength(), 7.0f); // one pattern of 64 rows at speed 6, tempo 125: 7.68 s
}

// The clip has a name but no 'file' part, which is refused while reading, before any folder is
// written.
TEST_F(WrittenAudioTest, AClipNamesItsFile)
{
    DataFolderDescription description;
    std::string error;
    EXPECT_FALSE(ReadGameDescription("scene mainData shared sharedassets0.assets\nasset AudioClip Lost\n", m_Folder,
                                     description, error));
    EXPECT_NE(std::string::npos, error.find("an audio clip is 'asset AudioClip NAME file PATH'")) << error;
}

TEST_F(WrittenAudioTest, SourcesListenersFiltersAndZonesArriveWithTheirFields)
{
    std::string error;
    // The samples are never compared here; the file only gives the Beep clip something to store,
    // so a short constant signal will do.
    ASSERT_TRUE(SoundWriter::WriteSound(m_Folder + "/beep.wav", SoundWriter::Encoding::PCM16, 1, 22050,
                                        std::vector<float>(100, 0.25f), &error))
        << error;
    // Filters follow the listener or source of their own object. Two values are out of line on
    // purpose: the echo's delay of 7, and a reverb zone whose max of 15 is below its min of 20.
    ASSERT_NO_FATAL_FAILURE(Write(R"(
scene mainData shared sharedassets0.assets
asset AudioClip Beep file beep.wav
object Ear
  audiolistener
  lowpass cutoff 500 resonance 2
  echo delay 7 decay 0.25
object Speaker position 0 0 4
  audiosource clip Beep volume 0.5 pitch 1.5 loop noplayonawake min 2 max 40 rolloff linear priority 10 bypasslistenereffects
  chorus depth 0.5
  distortion level 0.75
  highpass cutoff 200
  reverbfilter preset 0
object Hall
  reverbzone min 20 max 15 preset 5
)"));
    struct Startup : LoadingClassStartup
    {
        void RegisterClassOwners() override
        {
            LoadingClassStartup::RegisterClassOwners();
            RegisterAudioClasses();
        }
    } startup;
    RunClassStartup(startup);
    GetAudioStartupOptions().output = AudioKit::kOutputNoSoundNRT;
    StartLoading();
    const std::vector<AudioSource*> sources = Loaded<AudioSource>("mainData");
    ASSERT_EQ(1u, sources.size());
    AudioSource& source = *sources[0];
    // Fatal when null, since the next line reads the clip's name. The clip is declared as an asset
    // of the shared file while the source is in mainData, so this also checks a reference across
    // files.
    ASSERT_NE(nullptr, source.GetAudioClip());
    EXPECT_STREQ("Beep", source.GetAudioClip()->GetName());
    EXPECT_EQ(0.5f, source.GetVolume());
    EXPECT_EQ(1.5f, source.GetPitch());
    EXPECT_TRUE(source.GetLoop());
    EXPECT_FALSE(source.GetPlayOnAwake());
    EXPECT_EQ(2.0f, source.GetMinDistance());
    EXPECT_EQ(40.0f, source.GetMaxDistance());
    EXPECT_EQ(AudioSource::kRolloffLinear, source.GetRolloffMode());
    EXPECT_EQ(10, source.GetPriority());
    EXPECT_TRUE(source.GetBypassListenerEffects());
    EXPECT_EQ(1u, Loaded<AudioListener>("mainData").size());
    const std::vector<AudioLowPassFilter*> lowPass = Loaded<AudioLowPassFilter>("mainData");
    ASSERT_EQ(1u, lowPass.size());
    EXPECT_EQ(500.0f, lowPass[0]->GetCutoffFrequency());
    EXPECT_EQ(2.0f, lowPass[0]->GetLowpassResonanceQ());
    // The cutoff also arrives as the first key of a level curve, on a falling scale over 22000: 1
    // - 500 / 22000 = 0.97727. The comparison allows for float rounding in the division.
    EXPECT_FLOAT_EQ(1.0f - 500.0f / 22000.0f, lowPass[0]->GetLevelCurve().GetKey(0).value);
    const std::vector<AudioEchoFilter*> echo = Loaded<AudioEchoFilter>("mainData");
    ASSERT_EQ(1u, echo.size());
    EXPECT_EQ(10u, echo[0]->GetDelay()); // held to its range
    EXPECT_EQ(0.25f, echo[0]->GetDecayRatio());
    // The chorus values are read by index, and the statement's depth is expected at index 6.
    EXPECT_EQ(0.5f, Loaded<AudioChorusFilter>("mainData")[0]->GetValue(6));
    EXPECT_EQ(0.75f, Loaded<AudioDistortionFilter>("mainData")[0]->GetDistortionLevel());
    EXPECT_EQ(200.0f, Loaded<AudioHighPassFilter>("mainData")[0]->GetCutoffFrequency());
    AudioReverbFilter& reverb = *Loaded<AudioReverbFilter>("mainData")[0];
    EXPECT_EQ(0, reverb.GetReverbPreset());
    // The statement gives nothing but the preset, so this room level does not come from an option
    // of its own.
    EXPECT_EQ(-10000.0f, reverb.GetValue(AudioReverbFilter::kRoom));
    const std::vector<AudioReverbZone*> zones = Loaded<AudioReverbZone>("mainData");
    ASSERT_EQ(1u, zones.size());
    EXPECT_EQ(20.0f, zones[0]->GetMinDistance());
    // The max of 15 lies below the min of 20 and is raised to it, so the zone's range never turns
    // inside out.
    EXPECT_EQ(20.0f, zones[0]->GetMaxDistance());
    EXPECT_EQ(5, zones[0]->GetReverbPreset());
}

TEST_F(WrittenAudioTest, AudioStatementsThatCannotBeUsedAreRefusedAtTheirLine)
{
    const struct
    {
        const char* text;
        const char* reason;
    } cases[] = {
        {"scene mainData\naudiosource\n", "line 2: 'audiosource' belongs to a game object"},
        {"scene mainData\nobject A\n  audiosource clip Nothing\n", "line 3: an audio source's clip is an AudioClip"},
        {"scene mainData\nobject A\n  audiosource volume\n", "line 3: an audio source's 'volume' takes a number"},
        {"scene mainData\nobject A\n  audiosource rolloff steep\n", "line 3: an audio source's roll-off is"},
        {"scene mainData\nobject A\n  lowpass cutoff 500\n", "line 3: an audio filter needs an 'audiosource'"},
        {"scene mainData\nobject A\n  audiolistener\n  echo delay\n", "line 4: the options of 'echo' are"},
        {"scene mainData\nobject A\n  reverbzone preset 28\n", "line 3: a reverb zone's options are"},
        {"scene mainData\nobject A\n  audiolistener loud\n", "line 3: an audio listener has no options"},
    };
    for (const auto& c : cases)
    {
        // Fresh for each case, so that neither statements nor an error text from an earlier case
        // can decide a later one.
        DataFolderDescription description;
        std::string error;
        EXPECT_FALSE(ReadGameDescription(c.text, m_Folder, description, error)) << c.text;
        // Searching backwards from position 0 can match nowhere but at the start, so this is a
        // "begins with" test: the line number must lead the message.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    }
}
} // namespace
