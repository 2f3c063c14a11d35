// Video textures over the started player. A movie with sound: an audio
// source plays the movie's clip on the kit's non-real-time output (the
// test's clock), the tone reaches the mix and the pictures follow the sound's
// clock. The webcam texture's scripting API on fake cameras: the device list,
// pixel reads and their refusals with the engine's messages, the did-update
// flag of the frame's upload. And every managed name of both video texture
// classes registered once.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/MovieTexture.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Platform/Windows/WebCam/Tests/FakeCaptureBackend.h"
#include "Runtime/Platform/Windows/WebCam/VideoCapture.h"
#include "Runtime/Serialize/Loading/AsyncOperation.h"
#include "Runtime/Serialize/Loading/UserAuthorization.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "Tools/MovieWriter/MovieWriter.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
const int kRate = 48000;
const double kPi = 3.14159265358979323846;

class TestClock : public AudioKit::NonRealtimeClock
{
public:
    double GetSeconds() override { return seconds; }
    double seconds = 0.0;
};
TestClock s_Clock;

#if KAVIO_VIDEO_SOUND_ON_SDL
// The host's AudioManager plays through SDL's "dummy" driver, whose own
// thread pulls the mix in real time.
const bool s_AudioOptions = [] {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    GetAudioStartupOptions().output = AudioKit::kOutputSDL;
    return true;
}();
#else
// The host's AudioManager mixes without real time, on the test's clock.
const bool s_AudioOptions = [] {
    GetAudioStartupOptions().output = AudioKit::kOutputNoSoundNRT;
    GetAudioStartupOptions().clock = &s_Clock;
    return true;
}();
#endif

// The mix, written by the kit's mixer thread (SDL's) or the update (the
// non-real-time output).
std::mutex s_MixMutex;

AudioKit::Result CaptureMix(AudioKit::DSPState* state, float* in, float* out, unsigned length, int channels, int)
{
    void* user = nullptr;
    state->instance->getUserData(&user);
    std::memcpy(out, in, sizeof(float) * length * unsigned(channels));
    auto* captured = static_cast<std::vector<float>*>(user);
    std::lock_guard<std::mutex> lock(s_MixMutex);
    captured->insert(captured->end(), in, in + length * unsigned(channels));
    return AudioKit::kOK;
}

// Amplitude of the `frequency` component of one channel's samples (a whole
// number of periods).
double Amplitude(const std::vector<float>& v, double frequency)
{
    double s = 0.0, c = 0.0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        s += v[i] * std::sin(2.0 * kPi * frequency * double(i) / kRate);
        c += v[i] * std::cos(2.0 * kPi * frequency * double(i) / kRate);
    }
    return 2.0 * std::sqrt(s * s + c * c) / double(v.size());
}

webcamtest::FakeBackend s_Backend;

std::mutex s_LogMutex;
std::vector<std::string> s_Log;
bool RecordVideoLog(int, const char* format, va_list args)
{
    std::string text = VFormat(format, args);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::lock_guard<std::mutex> lock(s_LogMutex);
    s_Log.push_back(text);
    return true;
}
int Logged(const std::string& text)
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    int n = 0;
    for (const std::string& line : s_Log)
        n += line == text ? 1 : 0;
    return n;
}

class VideoBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IsStarted()) << StartError();
        // The capture layer made at start-up gives way to one over the fake
        // cameras (no webcam texture exists yet).
        static const bool s_Installed = [] {
            AddLogListener(RecordVideoLog);
            DestroyVideoCapture();
            SetVideoCaptureBackend(&s_Backend);
            CreateVideoCapture();
            return true;
        }();
        (void)s_Installed;
        AsyncOperation* request = GetUserAuthorizationManager().RequestUserAuthorization(kUserAuthorizationWebCam);
        GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(true);
        request->Release();
    }
};

#if !KAVIO_VIDEO_SOUND_ON_SDL
TEST_F(VideoBindingsTest, AWebcamTextureReadsItsCameraThroughTheScriptingAPI)
{
    // Without cameras the name is the engine's text.
    CallStatic("VideoTests.Calls", "OpenUnnamed");
    EXPECT_EQ(CallStatic("VideoTests.Calls", "DeviceCount").Int(), 0);
    EXPECT_EQ(CallStatic("VideoTests.Calls", "DeviceName").text, "no camera available.");

    std::shared_ptr<webcamtest::FakeDevice> camera = s_Backend.Add("Fake Cam", {webcamtest::Fixed(4, 3)});
    EXPECT_EQ(CallStatic("VideoTests.Calls", "DeviceCount").Int(), 1);
    EXPECT_EQ(CallStatic("VideoTests.Calls", "FirstDeviceName").text, "Fake Cam");
    EXPECT_TRUE(CallStatic("VideoTests.Calls", "FirstDeviceFrontFacing").Bool());
    EXPECT_EQ(CallStatic("VideoTests.Calls", "DeviceName").text, "Fake Cam");

    CallStatic("VideoTests.Calls", "Open", {"Fake Cam"});
    EXPECT_EQ(CallStatic("VideoTests.Calls", "RequestedWidth").Int(), 4);
    EXPECT_EQ(CallStatic("VideoTests.Calls", "RequestedFPS").Float(), 30.0f);
    // Not running yet: pixel reads are refused.
    EXPECT_EQ(CallStatic("VideoTests.Calls", "PixelAt", {0, 0}).text, "0 0 0 0");
    EXPECT_EQ(Logged("Cannot get pixels when webcam is not running"), 1);

    CallStatic("VideoTests.Calls", "Play");
    ASSERT_TRUE(CallStatic("VideoTests.Calls", "IsPlaying").Bool());
    EXPECT_EQ(CallStatic("VideoTests.Calls", "Width").Int(), 4);
    EXPECT_EQ(CallStatic("VideoTests.Calls", "Pixels32WrongLength").Int(), 1);
    EXPECT_EQ(Logged("Input color array length needs to match width * height, but 5 != 4 * 3"), 1);
    EXPECT_EQ(CallStatic("VideoTests.Calls", "PixelsEmptyLength").Int(), 0);
    EXPECT_EQ(CallStatic("VideoTests.Calls", "PixelsHugeIsNull").Int(), 1);

    // A frame arrives: the frame's video update uploads it, and the flag is
    // set in that frame only.
    camera->Send(webcamtest::MakeFrame(4, 3, 2)); // red 14 + x, green x + 3y, blue 2
    ASSERT_TRUE(camera->WaitDelivered(1));
    RunFrames(1);
    EXPECT_TRUE(CallStatic("VideoTests.Calls", "DidUpdate").Bool());
    RunFrames(1);
    EXPECT_FALSE(CallStatic("VideoTests.Calls", "DidUpdate").Bool());
    // Colour32 bytes are R, G, B, A; the pixel's floats are the bytes / 255.
    EXPECT_EQ(CallStatic("VideoTests.Calls", "Pixels32Same").text, "14 0 2 255");
    EXPECT_EQ(CallStatic("VideoTests.Calls", "PixelAt", {1, 2}).text, "15 7 2 255");

    CallStatic("VideoTests.Calls", "Stop");
    EXPECT_FALSE(CallStatic("VideoTests.Calls", "IsPlaying").Bool());
    EXPECT_EQ(CallStatic("VideoTests.Calls", "DestroyedReceiver").text, "NullReferenceException");
    s_Backend.Remove(camera);
}
#endif

TEST_F(VideoBindingsTest, AMoviesSoundPlaysThroughASourceAndItsPicturesFollowTheSoundsClock)
{
    AudioManager* manager = GetAudioManagerPtr();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->IsRunning());
    AudioKit::ChannelGroup* master = nullptr;
    manager->GetSystem()->getMasterChannelGroup(&master);
    std::vector<float> captured;
    AudioKit::DSPDescription description {};
    description.read = CaptureMix;
    description.userData = &captured;
    AudioKit::DSP* capture = nullptr;
    ASSERT_EQ(AudioKit::kOK, manager->GetSystem()->createDSP(&description, &capture));
    ASSERT_EQ(AudioKit::kOK, master->addDSP(capture, nullptr));

    // 50 frames of numbered colours at 25 a second with a 480 Hz tone of
    // amplitude 0.5 (a whole number of periods in every 0.1 s).
    moviewriter::MoviePlan plan;
    plan.width = 16;
    plan.height = 16;
    plan.frameCount = 50;
    for (int n = 0; n < plan.frameCount; ++n)
        plan.frameColors.push_back({uint8_t(30 + 4 * n), 128, 128});
    plan.audio = true;
    plan.audioRate = kRate;
    plan.toneHz = 480.0;
    plan.toneAmplitude = 0.5;
    const std::vector<uint8_t> file = moviewriter::WriteMovie(plan);

    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    MovieTexture* movie =
        static_cast<MovieTexture*>(Object::Produce(ClassID::MovieTexture, 0, kMemBaseObject, kCreateObjectDefault));
    movie->SetMovieData(file.data(), file.size());
    movie->SetMovieAudioClip(PPtr<AudioClip>(clip));
    movie->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    ASSERT_TRUE(clip->IsMovieAudio());
    Kavio::GameObject* screen = MakeGameObject("Screen");
    ASSERT_NE(screen, nullptr);
    AudioSource& source = *static_cast<AudioSource*>(AddComponent(*screen, int(ClassID::AudioSource)));
    source.SetPlayOnAwake(false);
    source.SetAudioClip(clip);
    source.Play(0.0);
    movie->Play();

    // Frames of 20 ms: the kit mixes each frame's time.
    double lastPictureTime = -1.0;
    int pictures = 0;
    for (int frame = 0; frame < 75; ++frame)
    {
        s_Clock.seconds += 0.02;
#if KAVIO_VIDEO_SOUND_ON_SDL
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
#endif
        RunFrames(1, 0.02);
        if (!movie->DidUpdateThisFrame())
            continue;
        ++pictures;
        // The picture shown is a movie frame whose time the sound's clock
        // has reached (frame n, luma 30 + 4n in grey, is due at (n + 1) /
        // 25), never one ahead of it. The clock moves on as the sound is
        // handed to the clip, one 16384-byte buffer (0.1707 s of 48 kHz mono)
        // at a time, so the frame waiting to be shown lags it by at most one
        // buffer and one movie frame.
        const int grey = reinterpret_cast<const uint8_t*>(movie->GetImageBuffer())[1];
        int shown = -1;
        for (int n = 0; n < plan.frameCount; ++n)
            if (std::abs(((298 * (14 + 4 * n)) >> 8) - grey) <= 1)
                shown = n;
        ASSERT_GE(shown, 0) << grey;
        const double clock = movie->GetPlayback().GetMovieTime(true);
        const double due = (shown + 1) / 25.0;
        EXPECT_LE(due, clock + 1e-9) << "frame " << shown << " at " << clock;
        EXPECT_LT(clock - due, 16384.0 / (2.0 * kRate) + 0.04) << "frame " << shown << " at " << clock;
        EXPECT_GT(clock, lastPictureTime);
        lastPictureTime = clock;
    }
    capture->remove();
    capture->release();
    std::lock_guard<std::mutex> lock(s_MixMutex);
    EXPECT_GT(pictures, 10);
    ASSERT_GT(captured.size(), size_t(2 * kRate));
    // The mix's second half-second of the left channel holds the tone at a
    // centred source's level cos(pi/4) x 0.5 (Vorbis coding: within 10 %).
    std::vector<float> left;
    for (size_t i = size_t(kRate / 2); i < size_t(kRate); ++i)
        left.push_back(captured[2 * i]);
    EXPECT_NEAR(Amplitude(left, 480.0), 0.5 * std::cos(kPi / 4.0), 0.035);
    DestroyGameObjectHierarchy(*screen);
    Object::Delete(movie);
    Object::Delete(clip);
}

void Collect(const char* name, const void*, void* context)
{
    static_cast<std::multiset<std::string>*>(context)->insert(name);
}

TEST(VideoBindingNames, EveryNativeOfBothVideoTextureClassesIsRegisteredOnce)
{
    std::multiset<std::string> registered;
    ForEachScriptingBinding(Collect, &registered);
    const char* const names[] = {
        "MovieTexture::INTERNAL_CALL_Play", "MovieTexture::INTERNAL_CALL_Pause", "MovieTexture::INTERNAL_CALL_Stop",
        "MovieTexture::get_audioClip", "MovieTexture::get_loop", "MovieTexture::set_loop",
        "MovieTexture::get_isPlaying", "MovieTexture::get_isReadyToPlay", "MovieTexture::get_duration",
        "WebCamTexture::Internal_CreateWebCamTexture", "WebCamTexture::get_devices",
        "WebCamTexture::INTERNAL_CALL_Play", "WebCamTexture::INTERNAL_CALL_Pause", "WebCamTexture::INTERNAL_CALL_Stop",
        "WebCamTexture::get_isPlaying", "WebCamTexture::get_deviceName", "WebCamTexture::set_deviceName",
        "WebCamTexture::get_requestedFPS", "WebCamTexture::set_requestedFPS", "WebCamTexture::get_requestedWidth",
        "WebCamTexture::set_requestedWidth", "WebCamTexture::get_requestedHeight",
        "WebCamTexture::set_requestedHeight", "WebCamTexture::GetPixel", "WebCamTexture::GetPixels",
        "WebCamTexture::GetPixels32", "WebCamTexture::get_videoRotationAngle",
        "WebCamTexture::get_videoVerticallyMirrored", "WebCamTexture::get_didUpdateThisFrame",
    };
    for (const char* name : names)
        EXPECT_EQ(registered.count(std::string("KavioEngine.") + name), 1u) << name;
}
} // namespace
