// Sounds of a game description: 'asset AudioClip NAME file PATH' stores the
// file's bytes, "mainData" carries the AudioManager's fields, and the loaded
// clips decode through the kit to the frames the sound writer was given.

#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"
#include "Tools/SoundWriter/SoundWriter.h"

namespace
{
class WrittenAudioTest : public WrittenFolderTest
{
protected:
    WrittenAudioTest() : WrittenFolderTest("writtenaudio") {}
    void TearDown() override
    {
        SetGameManagerAt(kAudioManagerSlot, nullptr);
        ResetAudioStartupOptionsForTests();
        WrittenFolderTest::TearDown();
    }
};

TEST_F(WrittenAudioTest, ClipsStoreTheirFilesAndPlayWhenLoaded)
{
    std::string error;
    const std::vector<float> ramp = [] {
        std::vector<float> r(2000);
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = float(int(i) - 1000) / 1024.0f;
        return r;
    }();
    ASSERT_TRUE(SoundWriter::WriteSound(m_Folder + "/ramp.wav", SoundWriter::Encoding::PCM16, 1, 22050, ramp, &error))
        << error;
    const std::vector<uint8_t> module = SoundWriter::MakeTrackerModule(428, 32);
    FILE* f = std::fopen((m_Folder + "/tone.mod").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(module.data(), 1, module.size(), f);
    std::fclose(f);
    ASSERT_NO_FATAL_FAILURE(Write(R"(
scene mainData shared sharedassets0.assets
asset AudioClip Ramp file ramp.wav
asset AudioClip Tone file tone.mod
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
    const std::vector<AudioManager*> managers = Loaded<AudioManager>("mainData");
    ASSERT_EQ(1u, managers.size());
    AudioManager& manager = *managers[0];
    EXPECT_EQ(1.0f, manager.GetStoredVolume());
    EXPECT_EQ(347.0f, manager.GetSpeedOfSound());
    EXPECT_EQ(AudioKit::kSpeakerModeStereo, manager.GetSpeakerMode());
    EXPECT_TRUE(manager.IsRunning());
    SetGameManagerAt(kAudioManagerSlot, &manager);

    const std::vector<AudioClip*> clips = Loaded<AudioClip>("sharedassets0.assets");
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
    wav.GetData(frames.data(), 2000, 0);
    // libsndfile stores a float x as the 16-bit value x * 32767 rounded;
    // the clip reads a value v back as v / 32768.
    for (size_t i = 0; i < frames.size(); i += 111)
        ASSERT_EQ(float(std::lrint(double(ramp[i]) * 32767.0)) / 32768.0f, frames[i]) << i;
    AudioClip& tone = *clips[1];
    EXPECT_EQ(AudioKit::kTypeMOD, tone.GetType());
    ASSERT_NE(nullptr, tone.GetSound());
    EXPECT_EQ(2, tone.GetChannelCount());
    EXPECT_GT(tone.GetLength(), 7.0f); // one pattern of 64 rows at speed 6, tempo 125: 7.68 s
}

TEST_F(WrittenAudioTest, AClipNamesItsFile)
{
    DataFolderDescription description;
    std::string error;
    EXPECT_FALSE(ReadGameDescription("scene mainData shared sharedassets0.assets\nasset AudioClip Lost\n", m_Folder,
                                     description, error));
    EXPECT_NE(std::string::npos, error.find("an audio clip is 'asset AudioClip NAME file PATH'")) << error;
}
} // namespace
