// The webcam texture over fake cameras: the device list and its names, the
// device choice and its errors, play, pause and stop, frames into the image
// and the upload, and a camera lost while running.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Audio/Tests/VideoTextureDevice.h"
#include "Runtime/Platform/Windows/WebCam/Tests/FakeCaptureBackend.h"
#include "Runtime/Platform/Windows/WebCam/Tests/WebCamTestLog.h"
#include "Runtime/Platform/Windows/WebCam/VideoCapture.h"
#include "Runtime/Platform/Windows/WebCam/WebCamTexture.h"
#include "Runtime/Serialize/Loading/AsyncOperation.h"
#include "Runtime/Serialize/Loading/UserAuthorization.h"

namespace
{
using namespace webcamtest;

// LoggedCount compares whole lines after stripping trailing newlines, so this text has to match
// the logged message character for character; a partial match counts as 0.
const char* const kNoWebcams = "No available webcams are found. Either there is no webcam connected, or they are all "
                               "in use by other applications (like Skype).";

using videotest::DeviceUpload;

// Each test drives textures on the main thread while a FakeDevice supplies frames to the capture
// thread. A picture travels from Send through the capture layer to UpdateVideoTextures, which
// turns it into an upload that m_Device records. The fixture owns the fake cameras, so they
// outlive the textures, which TearDown destroys.
class WebCamTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset has to come before StartRecordingLog, because it drops log listeners; the
        // other way round LoggedCount would find nothing.
        ResetEngineStateForTests();
        m_Device = videotest::InstallRecordingVideoDevice(0);
        StartRecordingLog();
        // The fake backend is installed before the class startup below, since registering the
        // webcam texture class creates the capture object that opens the cameras.
        SetVideoCaptureBackend(&m_Backend);
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterWebCamTextureClass();
            }
        } startup;
        RunClassStartup(startup);
        // Play refuses to start without this grant, so it is given here once; the test of the
        // refusal takes it back with ResetUserAuthorizationManagerForTests.
        Authorize();
    }
    void TearDown() override
    {
        // Textures go first, while the capture object and m_Backend still exist, so one that is
        // still playing can release its camera before the engine state is reset.
        Object::DestroyAllObjectsForTests();
        ResetEngineStateForTests();
    }
    // The sub-image uploads of new frames (creating the device texture
    // uploads it whole first).
    std::vector<DeviceUpload> FrameUploads() const
    {
        // The result is a copy made at the time of the call and holds the uploads since SetUp, so
        // tests compare running totals, not counts per frame.
        std::vector<DeviceUpload> frames;
        for (const DeviceUpload& upload : m_Device->uploads)
            if (!upload.full)
                frames.push_back(upload);
        return frames;
    }

    static void Authorize()
    {
        // The reply settles the pending request, so it must follow the request; Release then gives
        // up the reference the caller was handed.
        AsyncOperation* request = GetUserAuthorizationManager().RequestUserAuthorization(kUserAuthorizationWebCam);
        GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(true);
        request->Release();
    }

    WebCamTexture& NewTexture()
    {
        // The caller gets a plain reference and deletes nothing: the object lives until it is
        // destroyed by its instance ID or by TearDown.
        Object* object = Object::Produce(ClassID::WebCamTexture, 0, kMemBaseObject, kCreateObjectDefault);
        return *static_cast<WebCamTexture*>(object);
    }

    static std::vector<std::string> DeviceNames(bool refresh)
    {
        WebCamDeviceList devices;
        WebCamTexture::GetDevices(refresh, devices);
        std::vector<std::string> names;
        for (const WebCamDevice& device : devices)
        {
            // EXPECT is needed here because gtest's ASSERT macros return without a value and do
            // not compile in a function that returns one.
            EXPECT_EQ(device.isFrontFacing, 1);
            names.push_back(device.name);
        }
        return names;
    }

    // Sends a frame, waits until the capture thread handed it on and runs
    // one frame's video-texture update.
    void FrameWith(FakeDevice& device, std::vector<uint8_t> frame)
    {
        // The count is read before the send. Read afterwards, it might already include this frame,
        // and the wait would then hold out for one more that nobody sends. The device's queue must
        // be empty on entry, or an older frame would satisfy the wait. The lock is needed because
        // the capture thread increments the counter.
        int before;
        {
            std::lock_guard<std::mutex> lock(device.mutex);
            before = device.delivered;
        }
        device.Send(std::move(frame));
        ASSERT_TRUE(device.WaitDelivered(before + 1));
        BaseVideoTexture::UpdateVideoTextures();
    }

    FakeBackend m_Backend;
    videotest::RecordingVideoDevice* m_Device = nullptr;
};

TEST_F(WebCamTextureTest, RegisteringTheClassMakesTheCaptureObjectAndCleanUpDestroysIt)
{
    const ClassInfo* info = Object::ClassIDToClassInfo(int(ClassID::WebCamTexture));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->className, "WebCamTexture");
    EXPECT_TRUE(Object::IsClassDerivedFrom(int(ClassID::WebCamTexture), int(ClassID::Texture)));
    EXPECT_NE(GetVideoCapture(), nullptr);
    CallCleanupClassCallbacks();
    EXPECT_EQ(GetVideoCapture(), nullptr);
}

TEST_F(WebCamTextureTest, CamerasOfOneNameGetNumberSuffixes)
{
    m_Backend.Add("Cam");
    m_Backend.Add("Cam");
    m_Backend.Add("Other");
    EXPECT_EQ(DeviceNames(false), (std::vector<std::string>{"Cam", "Cam 1", "Other"}));
    // The count is cached: a new camera shows only on a refresh.
    m_Backend.Add("Cam");
    EXPECT_EQ(DeviceNames(false).size(), 3u);
    // Suffixes pile up instead of being replaced: the fourth camera's "Cam" is taken, "Cam 1" is
    // taken as well, and the next number is appended to that, giving "Cam 1 2" and not "Cam 2".
    EXPECT_EQ(DeviceNames(true), (std::vector<std::string>{"Cam", "Cam 1", "Other", "Cam 1 2"}));
    WebCamDeviceList viaScripting;
    // No refresh is asked for, yet four devices come back: the refresh two steps earlier updated
    // the cached count for this entry point too.
    EnumerateWebCamDevices(viaScripting, false);
    ASSERT_EQ(viaScripting.size(), 4u);
    EXPECT_EQ(viaScripting[3].name, "Cam 1 2");

    // More than 20: the first 20.
    for (int i = 0; i < 30; ++i)
        m_Backend.Add("Many");
    // 4 cameras plus 30 make 34, of which the list keeps 20.
    EXPECT_EQ(DeviceNames(true).size(), 20u);
}

TEST_F(WebCamTextureTest, TheDeviceIsChosenByItsListedName)
{
    // The two cameras share a name but differ in size, so the data width shows which of them was
    // opened.
    std::shared_ptr<FakeDevice> first = m_Backend.Add("Cam", {Fixed(320, 240)});
    std::shared_ptr<FakeDevice> second = m_Backend.Add("Cam", {Fixed(160, 120)});

    WebCamTexture& byName = NewTexture();
    byName.SetDevice("Cam 1");
    byName.Play();
    EXPECT_TRUE(byName.IsPlaying());
    EXPECT_EQ(byName.GetDeviceIndex(), 1);
    EXPECT_EQ(second->opened, 1);
    EXPECT_EQ(byName.GetDataWidth(), 160);

    WebCamTexture& firstByDefault = NewTexture();
    firstByDefault.Play();
    EXPECT_EQ(firstByDefault.GetDeviceIndex(), 0);
    // A texture with no device name takes the first camera. Its 320 x 240 picture needs a 512 x
    // 256 device texture, the next power of two on each side, which at 4 bytes per pixel is the
    // 524,288 bytes checked next.
    EXPECT_EQ(firstByDefault.GetDataWidth(), 320);
    // The device texture, at powers of two without their support.
    EXPECT_EQ(firstByDefault.GetRuntimeMemorySize(), 512 * 256 * 4);
    EXPECT_EQ(firstByDefault.GetBufferTextureFormat(), 5);

    WebCamTexture& unknown = NewTexture();
    unknown.SetDevice("Nope");
    unknown.Play();
    EXPECT_FALSE(unknown.IsPlaying());
    EXPECT_EQ(unknown.GetDeviceIndex(), -1);
    EXPECT_EQ(LoggedCount("Cannot find webcam device Nope."), 1);

    // The same camera twice: the second texture cannot set it up.
    WebCamTexture& again = NewTexture();
    again.SetDevice("Cam 1");
    // FakeBackend would open the same camera twice; the refusal comes from VideoCapture, which
    // does not set up a device that is already set up. byName is still playing and holds it.
    again.Play();
    EXPECT_FALSE(again.IsPlaying());
    EXPECT_EQ(again.GetDeviceIndex(), -1);
}

TEST_F(WebCamTextureTest, PlayWithoutCamerasOrAuthorizationLogsAndStaysStopped)
{
    WebCamTexture& texture = NewTexture();
    texture.Play();
    // The second call shows that a failed Play leaves nothing behind that silences the next one:
    // each attempt logs the message again, hence the count of 2.
    texture.Play();
    EXPECT_FALSE(texture.IsPlaying());
    EXPECT_FALSE(texture.IsRunning());
    EXPECT_EQ(LoggedCount(kNoWebcams), 2);

    // Takes back the grant made in SetUp. A camera is then added, so that the authorization is
    // what this half of the test is about.
    ResetUserAuthorizationManagerForTests();
    m_Backend.Add("Cam");
    WebCamTexture& unauthorized = NewTexture();
    unauthorized.Play();
    EXPECT_FALSE(unauthorized.IsPlaying());
    EXPECT_EQ(LoggedCount("Cannot use web cam, since the user has not authorized this!"), 1);
    EXPECT_EQ(unauthorized.GetDeviceIndex(), -1);
}

TEST_F(WebCamTextureTest, AFrameRateBelowOneSetsNone)
{
    std::shared_ptr<FakeDevice> device = m_Backend.Add("Cam", {Fixed(320, 240, 200000, 1000000)});
    struct Case
    {
        // The rate is cut to a whole number before use. 0.5 becomes 0, which means no request and
        // gives the capability's minimum interval, 200000. 10.9 becomes 10, and 10,000,000 / 10 is
        // 1000000; uncut it would give about 917431.
        float fps;
        int64_t timePerFrame;
    } cases[] = {{0.5f, 200000}, {0.0f, 200000}, {10.9f, 1000000}};
    for (const Case& c : cases)
    {
        // Cleared for each case, so that the size check below proves this Play set the format
        // exactly once.
        device->formatsSet.clear();
        WebCamTexture& texture = NewTexture();
        texture.SetRequestedFPS(c.fps);
        texture.SetRequestedWidth(320);
        texture.SetRequestedHeight(240);
        texture.Play();
        ASSERT_EQ(device->formatsSet.size(), 1u) << c.fps;
        EXPECT_EQ(device->formatsSet[0].timePerFrame, c.timePerFrame) << c.fps;
        // Releases the camera; otherwise the next case's texture could not set up the same device.
        texture.Stop();
    }
}

TEST_F(WebCamTextureTest, FramesReachTheImageAndTheUploadInOrder)
{
    std::shared_ptr<FakeDevice> device = m_Backend.Add("Cam", {Fixed(4, 3)});
    WebCamTexture& texture = NewTexture();
    texture.Play();
    ASSERT_TRUE(texture.IsRunning());
    ASSERT_EQ(texture.GetDataWidth(), 4);
    ASSERT_EQ(texture.GetDataHeight(), 3);
    // Without non-power-of-two support the device texture is 4 x 4 and the
    // image keeps a copy of the last row below the picture.
    ASSERT_EQ(texture.GetBufferWidth(), 4);
    ASSERT_EQ(texture.GetBufferHeight(), 4);
    // Before any frame: opaque black, bytes A, R, G, B.
    const std::vector<uint8_t> cleared = {0xFF, 0, 0, 0};
    // The pointer is used only before the first frame. Stop makes GetImageBuffer return null, so
    // it should not be kept across a stop.
    const uint8_t* image = reinterpret_cast<const uint8_t*>(texture.GetImageBuffer());
    EXPECT_EQ(std::vector<uint8_t>(image, image + 4), cleared);

    for (int seed = 1; seed <= 3; ++seed)
    {
        FrameWith(*device, MakeFrame(4, 3, seed));
        EXPECT_TRUE(texture.DidUpdateThisFrame());
        ASSERT_EQ(FrameUploads().size(), size_t(seed));
        // Copied by value because FrameUploads returns a temporary vector; a reference to its last
        // element would dangle after this statement.
        const DeviceUpload upload = FrameUploads().back();
        EXPECT_EQ(upload.texture, texture.GetTextureID());
        EXPECT_EQ(upload.width, 4);
        EXPECT_EQ(upload.height, 4);
        EXPECT_EQ(upload.bytes, 64);
        EXPECT_EQ(upload.format, 5);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // A row is 4 pixels of 4 bytes, 16 in all. The capture order B, G, R, X has become
                // A, R, G, B. For seed 2 at x = 3, y = 3, red is 2 * 7 + 3 = 17, green is 3 + 3 *
                // 2 = 9 since row 3 copies row 2, and blue is 2.
                const uint8_t* p = &upload.pixels[size_t(y) * 16 + x * 4];
                EXPECT_EQ(p[0], 0xFF); // alpha stays opaque
                EXPECT_EQ(p[1], uint8_t(seed * 7 + x));
                EXPECT_EQ(p[2], uint8_t(x + 3 * std::min(y, 2))); // row 3 repeats row 2
                EXPECT_EQ(p[3], uint8_t(seed));
            }
        // The next frame without a new picture: no upload, the flag cleared.
        BaseVideoTexture::UpdateVideoTextures();
        EXPECT_FALSE(texture.DidUpdateThisFrame());
        EXPECT_EQ(FrameUploads().size(), size_t(seed));
    }
}

TEST_F(WebCamTextureTest, PauseKeepsTheDeviceRunningAndStopReleasesIt)
{
    std::shared_ptr<FakeDevice> device = m_Backend.Add("Cam", {Fixed(4, 4)});
    WebCamTexture& texture = NewTexture();
    texture.Play();
    ASSERT_TRUE(texture.IsPlaying());

    texture.Pause();
    EXPECT_FALSE(texture.IsPlaying());
    // Pausing leaves the stream open, so the capture thread goes on accepting frames; that is why
    // FrameWith below does not time out on a paused texture.
    EXPECT_TRUE(GetVideoCapture()->IsDeviceSetup(0));
    // A paused texture takes no frames.
    FrameWith(*device, MakeFrame(4, 4, 1));
    EXPECT_TRUE(FrameUploads().empty());
    texture.Play();
    EXPECT_TRUE(texture.IsPlaying());
    EXPECT_EQ(device->opened, 1); // not set up again
    // No new frame is sent here: the one that arrived during the pause is still waiting in the
    // capture layer and is uploaded now.
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_EQ(FrameUploads().size(), 1u);

    texture.Stop();
    EXPECT_FALSE(texture.IsPlaying());
    EXPECT_FALSE(texture.IsRunning());
    EXPECT_FALSE(GetVideoCapture()->IsDeviceSetup(0));
    EXPECT_EQ(texture.GetImageBuffer(), nullptr);

    texture.Play();
    EXPECT_TRUE(texture.IsPlaying());
    EXPECT_EQ(device->opened, 2);
    FrameWith(*device, MakeFrame(4, 4, 2));
    // The total counts the upload from before the stop as well, so one new frame makes it 2.
    ASSERT_EQ(FrameUploads().size(), 2u);
    EXPECT_EQ(FrameUploads().back().pixels[3], 2);

    // Destroying a playing texture frees its camera for the next one.
    Object::DestroyByInstanceID(texture.GetInstanceID());
    // The reference named texture is dead from here on and must not be used again.
    EXPECT_FALSE(GetVideoCapture()->IsDeviceSetup(0));
    WebCamTexture& next = NewTexture();
    next.Play();
    EXPECT_TRUE(next.IsPlaying());
}

TEST_F(WebCamTextureTest, ACameraLostWhileRunningStopsTheTexture)
{
    std::shared_ptr<FakeDevice> device = m_Backend.Add("Cam", {Fixed(4, 4)});
    WebCamTexture& texture = NewTexture();
    texture.Play();
    ASSERT_TRUE(texture.IsPlaying());
    device->Unplug();
    // Unplugging alone would not be enough: the fake backend would open the listed device again
    // and the restart would succeed. With the camera gone from the list, the restart fails and the
    // loss is reported.
    m_Backend.Remove(device);
    for (int frame = 0; frame < 401; ++frame)
        BaseVideoTexture::UpdateVideoTextures();
    // Each update polls the capture once, and a device that has sent no frame counts as frozen
    // after more than 400 polls. After 401 updates the texture still plays; the next one tries the
    // restart and stops it.
    EXPECT_TRUE(texture.IsPlaying());
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_EQ(LoggedCount("Error capturing camera feed. Maybe the camera has been disconnected?"), 1);
    EXPECT_FALSE(texture.IsPlaying());
    EXPECT_FALSE(texture.IsRunning());
}

TEST_F(WebCamTextureTest, ARestartThatBringsAnotherSizeResizesTheImage)
{
    std::shared_ptr<FakeDevice> device = m_Backend.Add("Cam", {Fixed(8, 8)});
    WebCamTexture& texture = NewTexture();
    texture.Play();
    ASSERT_EQ(texture.GetDataWidth(), 8);
    // From now on the driver gives half of what it is asked for.
    device->adjust = [](const CaptureFormat& f)
    {
        CaptureFormat taken = f;
        taken.width /= 2;
        taken.height /= 2;
        return taken;
    };
    // 402 updates without a frame trigger the restart. It asks for 8 x 8 again, and the driver now
    // takes 4 x 4.
    for (int frame = 0; frame < 402; ++frame)
        BaseVideoTexture::UpdateVideoTextures();
    ASSERT_EQ(device->opened, 2);
    ASSERT_EQ(GetVideoCapture()->GetWidth(0), 4);
    FrameWith(*device, MakeFrame(4, 4, 9));
    EXPECT_EQ(texture.GetDataWidth(), 4);
    // Creating a device texture is a full upload, which FrameUploads leaves out, so only the new 4
    // x 4 picture is counted.
    ASSERT_EQ(FrameUploads().size(), 1u);
    EXPECT_EQ(FrameUploads()[0].width, 4);
    EXPECT_EQ(FrameUploads()[0].pixels[3], 9);
}
} // namespace
