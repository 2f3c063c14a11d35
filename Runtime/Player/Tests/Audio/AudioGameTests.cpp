// A game with sound played end to end: the writer makes its folder
// ("audiosource", "audiolistener", filter and "reverbzone" lines, a clip
// from a file the sound writer made), the player runs it in batch mode, and
// its script goes through the scripting API of audio; the lines it logs and
// the engine's messages are the documented values.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"
#include "Tools/SoundWriter/SoundWriter.h"

TEST(AudioGameTest, TheScriptingAPIOfAudioAnswersAsTheWrittenSceneSays)
{
    playedframe::GameFolder folder("audio_game");
    std::vector<float> tone(22050);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.5 * std::sin(2.0 * 3.14159265358979 * 440.0 * double(i) / 22050.0));
    std::string error;
    ASSERT_TRUE(SoundWriter::WriteSound((folder.Root() / "tone.wav").string(), SoundWriter::Encoding::PCM16, 1, 22050,
                                        tone, &error))
        << error;
    const std::string game = "product AudioGame\n"
                             "assembly AudioGame.dll\n"
                             "script AudioProbe AudioGame.dll\n"
                             "scene mainData shared sharedassets0.assets\n"
                             "asset AudioClip Tone file tone.wav\n"
                             "object Ear\n"
                             "  audiolistener\n"
                             "  lowpass cutoff 500\n"
                             "  echo delay 100\n"
                             "object Speaker position 0 0 4\n"
                             "  audiosource clip Tone loop\n"
                             "object Hall\n"
                             "  reverbzone min 5 max 10 preset 3\n"
                             "object Probe\n"
                             "  behaviour AudioProbe\n";
    ASSERT_NO_FATAL_FAILURE(folder.WriteGame(game, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_AUDIO_SCRIPTS},
                                             KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                                             [](DataFolderDescription&) {}));
    ASSERT_EQ(folder.Play({"-batchmode"}), 0) << folder.Logs();
    const std::string log = folder.Logs();
    const char* const expected[] = {
        "AudioProbe: dspbuffer 64 4",
        "AudioProbe: rate 48000 mode Stereo",
        "Attempt to set pitch to NaN value from script ignored!",
        "Attempt to set pitch to infinite value from script ignored!",
        "AudioProbe: pitch 1.25",
        "AudioProbe: clip Tone 1 22050 loop True",
        "minVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.",
        "AudioProbe: minVolume 0",
        "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
        "AudioProbe: delayed True",
        "AudioProbe: setdata AudioClip.SetData failed; invalid offsetSamples",
        "AudioProbe: written 0.125 0.5 0",
        "AudioProbe: no channels 0 7",
        "AudioProbe: made 0.5 0.5",
        "AudioProbe: zone 0 0 30 Room",
        "AudioProbe: filters 500 3 12",
        "AudioProbe: listener 1 Auto",
        "AudioProbe: devices 0",
        "AudioProbe: still True",
    };
    for (const char* line : expected)
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // Both uses of the old property are reported.
    size_t reports = 0;
    for (size_t at = log.find("minVolume is not supported"); at != std::string::npos;
         at = log.find("minVolume is not supported", at + 1))
        ++reports;
    EXPECT_GE(reports, 2u) << log;
}
