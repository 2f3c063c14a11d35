// The Video4Linux2 backend on a machine without cameras: a device folder of
// the test's own holds names that look like capture nodes but are not, and
// the backend must neither list nor open them.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PlatformLayers/VideoCapture/VideoCaptureBackend.h"

namespace
{
// Points the backend at a temporary folder of fakes and checks that listing and opening refuse
// them; a separate table checks the interval arithmetic. SetUp makes the folder and switches the
// backend to it, tests put entries in and note them in m_Made, and TearDown removes those and
// restores /dev. The restore matters because the folder setting is shared by the whole process.
class V4L2BackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test runs going on at the same time apart.
        m_Folder = testing::TempDir() + "v4l2_devices_" + std::to_string(getpid());
        mkdir(m_Folder.c_str(), 0700);
        videocapture::SetV4L2DeviceFolder(m_Folder);
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so the entries go first.
        for (const std::string& path : m_Made)
            std::remove(path.c_str());
        rmdir(m_Folder.c_str());
        videocapture::SetV4L2DeviceFolder("/dev");
    }
    std::string MakeFile(const char* name)
    {
        const std::string path = m_Folder + "/" + name;
        if (FILE* file = std::fopen(path.c_str(), "wb"))
        {
            std::fputs("not a camera", file);
            std::fclose(file);
        }
        m_Made.push_back(path);
        return path;
    }

    std::string m_Folder;
    std::vector<std::string> m_Made;
};

TEST_F(V4L2BackendTest, NodesThatAreNoCaptureDevicesAreNeitherListedNorOpened)
{
    const std::string fake = MakeFile("video0");
    MakeFile("video");
    MakeFile("videoX1");
    // A character device that is no camera.
    const std::string nullDevice = m_Folder + "/video1";
    // The link leads to a real character device, so it passes the file type check and must be
    // turned away by the capability query.
    ASSERT_EQ(symlink("/dev/null", nullDevice.c_str()), 0);
    m_Made.push_back(nullDevice);

    videocapture::Backend& backend = videocapture::GetV4L2Backend();
    // Starts filled to show that listing replaces the contents instead of adding to them.
    std::vector<videocapture::DeviceInfo> devices{{"stale", "stale"}};
    backend.ListDevices(devices);
    EXPECT_TRUE(devices.empty());

    EXPECT_EQ(backend.Open(videocapture::DeviceInfo{"Cam", fake}), nullptr);
    EXPECT_EQ(backend.Open(videocapture::DeviceInfo{"Cam", nullDevice}), nullptr);
    EXPECT_EQ(backend.Open(videocapture::DeviceInfo{"Cam", m_Folder + "/missing"}), nullptr);
}

TEST_F(V4L2BackendTest, AMissingFolderListsNothing)
{
    videocapture::SetV4L2DeviceFolder(m_Folder + "/absent");
    std::vector<videocapture::DeviceInfo> devices;
    videocapture::GetV4L2Backend().ListDevices(devices);
    EXPECT_TRUE(devices.empty());
}

TEST(V4L2FrameInterval, FractionsOfASecondIn100NanosecondUnits)
{
    // Results are cut, not rounded: 10000000 / 30 gives 333333. The last case overflows unless the
    // product is made in 64 bits.
    struct Case
    {
        uint32_t numerator, denominator;
        int64_t expected;
    } cases[] = {
        {1, 30, 333333},
        {1, 15, 666666},
        {1001, 30000, 333666},
        {1, 1, 10000000},
        {2, 1, 20000000},
        {1, 0, 0},
        {0xFFFFFFFFu, 1, int64_t(0xFFFFFFFFu) * 10000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(videocapture::FrameIntervalFromFraction(c.numerator, c.denominator), c.expected)
            << c.numerator << "/" << c.denominator;
}
} // namespace
