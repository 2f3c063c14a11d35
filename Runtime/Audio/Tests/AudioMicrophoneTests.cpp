// Microphone recording on a virtual record device: the clip holds the
// device's known signal; a length of 0 is refused with its message; without
// the user's permission there is no clip and no device, silently.

#include <gtest/gtest.h>

#include "Runtime/Audio/Tests/AudioSceneSupport.h"
#include "Runtime/Serialize/Loading/AsyncOperation.h"
#include "Runtime/Serialize/Loading/UserAuthorization.h"

using namespace audiotest;
using namespace AudioKit;

namespace microphonetests
{
class MicrophoneTest : public AudioSceneTest
{
protected:
    void SetUp() override
    {
        AudioSceneTest::SetUp();
        VirtualRecordDriver microphone;
        microphone.name = "Desk microphone";
        microphone.caps = kCapsOutputFormatPCMFloat;
        microphone.minFrequency = 8000;
        microphone.maxFrequency = 96000;
        microphone.signal = [](uint64_t frame, int frequency) {
            return float(0.25 * std::sin(2.0 * kPi * 300.0 * double(frame) / frequency));
        };
        SetVirtualDevicesWithRecorders({VirtualDriver {"Speakers", kSpeakerModeStereo}}, {microphone});
    }
    static void Grant()
    {
        AsyncOperation* request = GetUserAuthorizationManager().RequestUserAuthorization(kUserAuthorizationMicrophone);
        GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(true);
        request->Release();
    }
};

TEST_F(MicrophoneTest, TheRecordedClipHoldsTheDevicesSignal)
{
    Grant();
    StartKit();
    ASSERT_EQ(std::vector<std::string> {"Desk microphone"}, manager->GetRecordDevices());
    const int device = manager->GetRecordDeviceIndex("Desk microphone");
    int low = 0, high = 0;
    manager->GetRecordDriverCaps(device, &low, &high);
    EXPECT_EQ(8000, low);
    EXPECT_EQ(96000, high);
    AudioClip* clip = manager->StartRecording(device, false, 1, 16000);
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("Microphone", clip->GetName());
    // Only float capture: format 5, 4 bytes a sample.
    EXPECT_EQ(kFormatPCMFloat, clip->GetFormat());
    EXPECT_EQ(16000u, clip->GetSampleCount());
    EXPECT_TRUE(manager->IsRecording(device));
    Frame(0.25); // 4000 frames at 16 kHz
    EXPECT_EQ(4000u, manager->GetRecordPosition(device));
    std::vector<float> samples(16000);
    clip->GetData(samples.data(), 16000, 0);
    for (int i = 0; i < 4000; ++i)
        ASSERT_FLOAT_EQ(float(0.25 * std::sin(2.0 * kPi * 300.0 * i / 16000.0)), samples[size_t(i)]) << i;
    EXPECT_EQ(0.0f, samples[4000]);
    // Without looping it ends at the clip's end and keeps what it has.
    Frame(1.0);
    EXPECT_FALSE(manager->IsRecording(device));
    EXPECT_EQ(16000u, manager->GetRecordPosition(device));
    clip->GetData(samples.data(), 16000, 0);
    EXPECT_FLOAT_EQ(float(0.25 * std::sin(2.0 * kPi * 300.0 * 15999 / 16000.0)), samples[15999]);
    EXPECT_TRUE(manager->EndRecording(device));
    // A name not in the list records from device 0.
    EXPECT_EQ(0, manager->GetRecordDeviceIndex("Elsewhere"));
}

TEST_F(MicrophoneTest, BadLengthsAndFrequenciesAreRefused)
{
    Grant();
    StartKit();
    ClearLog();
    EXPECT_EQ(nullptr, manager->StartRecording(0, true, 0, 44100));
    EXPECT_EQ(1, LoggedCount("Length of the recording must be greater than zero (0)"));
    EXPECT_EQ(nullptr, manager->StartRecording(0, true, 1, 0));
    EXPECT_EQ(1, LoggedCount("Frequency must be greater than zero (0)"));
    EXPECT_FALSE(manager->IsRecording(0));
}

TEST_F(MicrophoneTest, WithoutPermissionThereIsNoClipAndNoDeviceSilently)
{
    StartKit();
    ClearLog();
    EXPECT_EQ(nullptr, manager->StartRecording(0, false, 1, 44100));
    EXPECT_TRUE(manager->GetRecordDevices().empty());
    EXPECT_TRUE(LoggedLines().empty());
}
} // namespace microphonetests
