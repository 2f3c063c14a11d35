// The capture layer's devices over fake cameras: listing, size matching,
// the negotiated buffer, frames through the capture thread, freeze detection
// and restart, the set-up failures and the crossbar.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Platform/Windows/WebCam/Tests/FakeCaptureBackend.h"
#include "Runtime/Platform/Windows/WebCam/Tests/WebCamTestLog.h"
#include "Runtime/Platform/Windows/WebCam/VideoCapture.h"

namespace
{
using namespace webcamtest;

class VideoCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        StartRecordingLog();
    }
    void TearDown() override
    {
        m_Capture.reset();
        ResetEngineStateForTests();
    }

    VideoCapture& Capture()
    {
        if (!m_Capture)
            m_Capture.reset(new VideoCapture(m_Backend));
        return *m_Capture;
    }

    // Sends one frame and waits until the capture thread handed it on.
    void SendAndWait(FakeDevice& device, std::vector<uint8_t> frame)
    {
        const int before = Delivered(device);
        device.Send(std::move(frame));
        ASSERT_TRUE(device.WaitDelivered(before + 1));
    }
    static int Delivered(FakeDevice& device)
    {
        std::lock_guard<std::mutex> lock(device.mutex);
        return device.delivered;
    }

    FakeBackend m_Backend;
    std::unique_ptr<VideoCapture> m_Capture;
};

TEST_F(VideoCaptureTest, ListingKeepsTheFirstTwentyDevicesAndCutsLongNames)
{
    for (int i = 0; i < 25; ++i)
        m_Backend.Add("Camera " + std::to_string(i));
    m_Backend.Add(std::string(300, 'x'));
    EXPECT_EQ(Capture().ListDevices(), 20);
    EXPECT_STREQ(Capture().GetDeviceName(0), "Camera 0");
    EXPECT_STREQ(Capture().GetDeviceName(19), "Camera 19");
    EXPECT_EQ(Capture().GetDeviceName(20), nullptr);
    EXPECT_EQ(Capture().GetDeviceName(-1), nullptr);

    FakeBackend longNames;
    longNames.Add(std::string(300, 'x'));
    VideoCapture capture(longNames);
    ASSERT_EQ(capture.ListDevices(), 1);
    EXPECT_EQ(std::string(capture.GetDeviceName(0)), std::string(253, 'x'));
}

TEST_F(VideoCaptureTest, SizeMatchingPicksTheDesignedCapability)
{
    struct Case
    {
        const char* what;
        std::vector<Capability> capabilities;
        int wantedWidth, wantedHeight;
        int width, height;
    } cases[] = {
        {"0 x 0: the first capability's largest size",
         {Range(160, 640, 160, 120, 480, 120), Fixed(1920, 1080)},
         0,
         0,
         640,
         480},
        {"an exact size in a later capability",
         {Fixed(640, 480), Fixed(1280, 720), Fixed(320, 240)},
         1280,
         720,
         1280,
         720},
        {"no exact size: the smallest summed distance",
         {Fixed(800, 600), Fixed(640, 480), Fixed(1280, 720)},
         700,
         500,
         640,
         480},
        {"a tie keeps the earlier capability", {Fixed(600, 500), Fixed(800, 500)}, 700, 500, 600, 500},
        {"zero granularity is skipped", {Range(700, 700, 0, 500, 500, 0), Fixed(640, 480)}, 700, 500, 640, 480},
        {"steps of a range: the first of two closest values",
         {Range(160, 1920, 16, 120, 1080, 8)},
         1000,
         700,
         992,
         696},
        {"0 x 0 takes the first capability even with zero granularity",
         {Range(352, 352, 0, 288, 288, 0), Fixed(1920, 1080)},
         0,
         0,
         352,
         288},
    };
    for (Case& c : cases)
    {
        FakeBackend backend;
        std::shared_ptr<FakeDevice> device = backend.Add("Cam", c.capabilities);
        VideoCapture capture(backend);
        ASSERT_TRUE(capture.SetupDevice(0, c.wantedWidth, c.wantedHeight)) << c.what;
        EXPECT_EQ(capture.GetWidth(0), c.width) << c.what;
        EXPECT_EQ(capture.GetHeight(0), c.height) << c.what;
    }
}

TEST_F(VideoCaptureTest, TheRequestedFrameRateIsClampedIntoTheCapability)
{
    struct Case
    {
        int fps;
        int64_t timePerFrame;
    } cases[] = {
        {0, 200000},   // no request: the capability's minimum interval
        {30, 333333},  // 10,000,000 / 30
        {100, 200000}, // faster than the device: its minimum
        {5, 1000000},  // slower than the device: its maximum
    };
    for (const Case& c : cases)
    {
        FakeBackend backend;
        std::shared_ptr<FakeDevice> device = backend.Add("Cam", {Fixed(640, 480, 200000, 1000000)});
        VideoCapture capture(backend);
        capture.SetIdealFramerate(0, c.fps);
        ASSERT_TRUE(capture.SetupDevice(0, 640, 480));
        ASSERT_EQ(device->formatsSet.size(), 1u) << c.fps;
        EXPECT_EQ(device->formatsSet[0].timePerFrame, c.timePerFrame) << c.fps;
    }
}

TEST_F(VideoCaptureTest, TheBufferFollowsTheNegotiatedFormatAndRefusesOtherSizes)
{
    std::shared_ptr<FakeDevice> device = m_Backend.Add("Cam", {Fixed(640, 480)});
    // The driver takes half of what it is given.
    device->adjust = [](const CaptureFormat& f)
    {
        CaptureFormat taken = f;
        taken.width /= 2;
        taken.height /= 2;
        return taken;
    };
    ASSERT_TRUE(Capture().SetupDevice(0, 640, 480));
    EXPECT_EQ(Capture().GetWidth(0), 320);
    EXPECT_EQ(Capture().GetHeight(0), 240);

    // A frame of the requested size is larger than the buffer: refused.
    SendAndWait(*device, MakeFrame(640, 480, 1));
    EXPECT_EQ(LoggedCount("SampleCB() - buffer sizes do not match"), 1);
    EXPECT_EQ(Capture().IsFrameNew(0), 0);
    // So is a short one.
    std::vector<uint8_t> shortFrame = MakeFrame(320, 240, 2);
    shortFrame.pop_back();
    SendAndWait(*device, shortFrame);
    EXPECT_EQ(LoggedCount("SampleCB() - buffer sizes do not match"), 2);
    EXPECT_EQ(Capture().IsFrameNew(0), 0);

    SendAndWait(*device, MakeFrame(320, 240, 3));
    EXPECT_EQ(Capture().IsFrameNew(0), 1);
    std::vector<uint8_t> image(320 * 240 * 4, 0xEE);
    EXPECT_TRUE(Capture().GetPixels(0, image.data(), 320 * 4));
    EXPECT_EQ(image[1], uint8_t(3 * 7)); // red of pixel (0, 0)
}

TEST_F(VideoCaptureTest, FramesArriveInOrderAsRGBAndAFrameNotTakenDropsTheNext)
{
    std::shared_ptr<FakeDevice> device = m_Backend.Add("Cam", {Fixed(4, 2)});
    ASSERT_TRUE(Capture().SetupDevice(0, 4, 2));
    EXPECT_EQ(Capture().IsFrameNew(0), 0);

    // Destination rows padded to 6 pixels: the pitch is honoured and the
    // padding and byte 0 of every pixel are left alone.
    const int pitch = 6 * 4;
    for (int seed = 10; seed < 13; ++seed)
    {
        SendAndWait(*device, MakeFrame(4, 2, seed));
        EXPECT_EQ(Capture().IsFrameNew(0), 1);
        std::vector<uint8_t> image(pitch * 2, 0xEE);
        ASSERT_TRUE(Capture().GetPixels(0, image.data(), pitch));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 6; ++x)
            {
                const uint8_t* p = &image[y * pitch + x * 4];
                EXPECT_EQ(p[0], 0xEE);
                if (x >= 4)
                {
                    EXPECT_EQ(p[1], 0xEE);
                    continue;
                }
                EXPECT_EQ(p[1], uint8_t(seed * 7 + x)) << seed; // red
                EXPECT_EQ(p[2], uint8_t(x + 3 * y)) << seed;    // green
                EXPECT_EQ(p[3], uint8_t(seed)) << seed;         // blue
            }
        EXPECT_EQ(Capture().IsFrameNew(0), 0);
    }

    // Two frames before the main thread takes one: the second is dropped.
    SendAndWait(*device, MakeFrame(4, 2, 20));
    SendAndWait(*device, MakeFrame(4, 2, 21));
    std::vector<uint8_t> image(4 * 2 * 4, 0);
    EXPECT_EQ(Capture().IsFrameNew(0), 1);
    ASSERT_TRUE(Capture().GetPixels(0, image.data(), 16));
    EXPECT_EQ(image[3], 20);
    EXPECT_EQ(Capture().IsFrameNew(0), 0);
    Capture().SetFrameWaitForTests(1);
    EXPECT_FALSE(Capture().GetPixels(0, image.data(), 16));
}

TEST_F(VideoCaptureTest, ASilentDeviceIsRestartedAfterFourHundredPollsAndSixtyWithoutAFrame)
{
    std::shared_ptr<FakeDevice> device = m_Backend.Add("Cam", {Fixed(8, 8)});
    ASSERT_TRUE(Capture().SetupDevice(0, 8, 8));
    ASSERT_EQ(device->opened, 1);
    // Never a frame: frozen on the 402nd poll (more than 400 before it).
    for (int poll = 1; poll <= 401; ++poll)
        ASSERT_EQ(Capture().IsFrameNew(0), 0) << poll;
    EXPECT_EQ(device->opened, 1);
    EXPECT_EQ(Capture().IsFrameNew(0), 0);
    EXPECT_EQ(device->opened, 2);
    EXPECT_TRUE(Capture().IsDeviceSetup(0));
    // The restart kept the size and the device delivers again.
    EXPECT_EQ(Capture().GetWidth(0), 8);
    SendAndWait(*device, MakeFrame(8, 8, 1));
    EXPECT_EQ(Capture().IsFrameNew(0), 1);
}

TEST_F(VideoCaptureTest, AFreezeCountsPollsSinceTheLastFrame)
{
    std::shared_ptr<FakeDevice> device = m_Backend.Add("Cam", {Fixed(2, 2)});
    ASSERT_TRUE(Capture().SetupDevice(0, 2, 2));
    std::vector<uint8_t> image(16);
    for (int poll = 0; poll < 450; ++poll)
    {
        SendAndWait(*device, MakeFrame(2, 2, poll));
        ASSERT_EQ(Capture().IsFrameNew(0), 1);
        ASSERT_TRUE(Capture().GetPixels(0, image.data(), 8));
    }
    // The last frame's poll left the counter at 2: the 60th silent poll
    // sees 61, more than 60.
    for (int poll = 1; poll < 60; ++poll)
        ASSERT_EQ(Capture().IsFrameNew(0), 0) << poll;
    EXPECT_EQ(device->opened, 1);
    EXPECT_EQ(Capture().IsFrameNew(0), 0);
    EXPECT_EQ(device->opened, 2);
}

TEST_F(VideoCaptureTest, AnUnpluggedDeviceWhoseRestartFailsIsReportedLost)
{
    std::shared_ptr<FakeDevice> device = m_Backend.Add("Cam", {Fixed(8, 8)});
    ASSERT_TRUE(Capture().SetupDevice(0, 8, 8));
    device->Unplug();
    m_Backend.Remove(device);
    for (int poll = 1; poll <= 401; ++poll)
        ASSERT_EQ(Capture().IsFrameNew(0), 0);
    EXPECT_EQ(Capture().IsFrameNew(0), -1);
    EXPECT_FALSE(Capture().IsDeviceSetup(0));
    EXPECT_EQ(LoggedCount("Device 0 not found - you have 0 devices available"), 1);
    EXPECT_EQ(Capture().IsFrameNew(0), 0);
}

TEST_F(VideoCaptureTest, SetupFailuresAreLoggedAndLeaveTheDeviceNotSetUp)
{
    std::shared_ptr<FakeDevice> opens = m_Backend.Add("Busy");
    opens->openFails = true;
    std::shared_ptr<FakeDevice> noCaps = m_Backend.Add("NoCaps");
    noCaps->capabilitiesFail = true;
    std::shared_ptr<FakeDevice> noStart = m_Backend.Add("NoStart");
    noStart->startFails = true;

    struct Case
    {
        int index;
        const char* message;
    } cases[] = {
        {0, "ERROR - Could not find specified video device"},
        {1, "Couldn't config the stream!"},
        {2, "Could not start graph"},
        {3, "Device 3 not found - you have 3 devices available"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(Capture().SetupDevice(c.index, 640, 480)) << c.message;
        EXPECT_EQ(LoggedCount(c.message), 1) << c.message;
        EXPECT_FALSE(Capture().IsDeviceSetup(c.index));
        EXPECT_EQ(Capture().IsFrameNew(c.index), 0);
    }
    for (int index : {-1, 20, 1000})
    {
        EXPECT_FALSE(Capture().SetupDevice(index, 640, 480));
        EXPECT_EQ(Capture().IsFrameNew(index), 0);
        EXPECT_EQ(Capture().GetWidth(index), 0);
        Capture().StopDevice(index);
    }
    // A device already set up is not set up again.
    m_Backend.Add("Cam");
    ASSERT_TRUE(Capture().SetupDevice(3, 640, 480));
    EXPECT_FALSE(Capture().SetupDevice(3, 640, 480));
}

TEST_F(VideoCaptureTest, TheRequestedConnectionIsRoutedThroughTheCrossbar)
{
    std::shared_ptr<FakeDevice> card = m_Backend.Add("Card");
    card->routerInputs = {videocapture::kPhysicalTuner, videocapture::kPhysicalComposite,
                          videocapture::kPhysicalSVideo};
    std::shared_ptr<FakeDevice> webcam = m_Backend.Add("Cam");

    ASSERT_TRUE(Capture().SetupDeviceWithConnection(0, 640, 480, 1)); // S-Video
    EXPECT_EQ(card->routed, std::vector<int>{2});
    EXPECT_EQ(LoggedCount(" - S-Video"), 1);

    // No router in front of a webcam: the default input stays.
    ASSERT_TRUE(Capture().SetupDeviceWithConnection(1, 640, 480, 0));
    EXPECT_EQ(LoggedCount("Didn't find specified Physical Connection type. Using Default."), 1);
    EXPECT_TRUE(webcam->routed.empty());

    // A restart routes the remembered connection again.
    Capture().StopDevice(0);
    ASSERT_TRUE(Capture().SetupDeviceWithConnection(0, 640, 480, 2)); // tuner
    EXPECT_TRUE(Capture().RestartDevice(0));
    EXPECT_EQ(card->routed, (std::vector<int>{2, 0, 0}));
}

// The capture thread fills the callback's buffer while the main thread polls
// and converts: every frame taken must be whole (one seed throughout) and
// the seeds must rise. The main thread polls about once per delivered frame,
// as a game polls once per frame, so freeze detection stays out of it.
TEST_F(VideoCaptureTest, CaptureThreadAndMainThreadPollingShareTheFrameSafely)
{
    const int width = 64, height = 48;
    const int frames = 250; // seeds fit the blue byte
    std::shared_ptr<FakeDevice> device = m_Backend.Add("Cam", {Fixed(width, height)});
    ASSERT_TRUE(Capture().SetupDevice(0, width, height));

    std::thread sender(
        [&]
        {
            for (int seed = 1; seed <= frames; ++seed)
            {
                device->Send(MakeFrame(width, height, seed));
                device->WaitDelivered(seed);
            }
        });
    std::vector<uint8_t> image(size_t(width) * height * 4);
    int lastSeed = 0;
    int taken = 0;
    for (;;)
    {
        const int delivered = Delivered(*device);
        if (Capture().IsFrameNew(0) == 1)
        {
            ASSERT_TRUE(Capture().GetPixels(0, image.data(), width * 4));
            const int seed = image[3];
            for (size_t pixel = 0; pixel < size_t(width) * height; ++pixel)
                ASSERT_EQ(image[pixel * 4 + 3], seed) << "a torn frame";
            ASSERT_GT(seed, lastSeed);
            lastSeed = seed;
            ++taken;
            continue;
        }
        if (delivered == frames)
            break;
        ASSERT_TRUE(device->WaitDelivered(delivered + 1));
    }
    sender.join();
    EXPECT_GT(taken, 0);
    EXPECT_EQ(device->opened, 1);
    Capture().StopDevice(0);
    EXPECT_FALSE(Capture().IsDeviceSetup(0));
}
// Stopping and restarting while the capture thread is handing frames on:
// each stop interrupts and joins the thread before the stream and the
// callback go away.
TEST_F(VideoCaptureTest, RestartsWhileFramesArriveJoinTheCaptureThreadFirst)
{
    const int width = 16, height = 16;
    std::shared_ptr<FakeDevice> device = m_Backend.Add("Cam", {Fixed(width, height)});
    ASSERT_TRUE(Capture().SetupDevice(0, width, height));
    std::atomic<bool> done{false};
    std::thread sender(
        [&]
        {
            for (int sent = 0; !done.load() && sent < 100000; ++sent)
            {
                device->Send(MakeFrame(width, height, sent & 0xFF));
                std::this_thread::yield();
            }
        });
    std::vector<uint8_t> image(size_t(width) * height * 4);
    for (int round = 0; round < 50; ++round)
    {
        if (Capture().IsFrameNew(0) == 1)
            Capture().GetPixels(0, image.data(), width * 4);
        ASSERT_TRUE(Capture().RestartDevice(0)) << round;
    }
    done.store(true);
    sender.join();
    EXPECT_EQ(device->opened, 51);
    EXPECT_TRUE(Capture().IsDeviceSetup(0));
}
} // namespace
