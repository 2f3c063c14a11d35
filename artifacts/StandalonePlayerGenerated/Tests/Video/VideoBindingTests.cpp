// The webcam texture's scripting API over the started player, on fake
// cameras: the device list, pixel reads and their refusals with the
// engine's messages, the did-update flag of the frame's upload, and every
// managed name of both video texture classes registered once.

#include <gtest/gtest.h>

#include <cstdarg>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Platform/Windows/WebCam/Tests/FakeCaptureBackend.h"
#include "Runtime/Platform/Windows/WebCam/VideoCapture.h"
#include "Runtime/Serialize/Loading/AsyncOperation.h"
#include "Runtime/Serialize/Loading/UserAuthorization.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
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
