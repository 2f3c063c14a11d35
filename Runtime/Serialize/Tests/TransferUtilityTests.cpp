#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestClasses.h"
#include "Runtime/Serialize/TransferUtility.h"

TEST(TransferUtility, ObjectsThroughMemory)
{
    LogCapture log;
    TestInner source{5, "five"};
    std::vector<UInt8> bytes = {9, 9};
    WriteObjectToBytes(source, bytes);
    EXPECT_EQ((std::vector<UInt8>{5, 0, 0, 0, 4, 0, 0, 0, 'f', 'i', 'v', 'e'}), bytes);
    TestInner copy;
    EXPECT_TRUE(ReadObjectFromBytes(copy, bytes));
    EXPECT_EQ(source, copy);
    EXPECT_TRUE(log.Messages().empty());

    bytes.pop_back();
    EXPECT_FALSE(ReadObjectFromBytes(copy, bytes));
    EXPECT_EQ(1u, log.Count("corrupted"));
    EXPECT_EQ(1u, log.Count("Error while reading serialized data."));
}

namespace
{
struct ImageArray
{
    dynamic_array<UInt8> m_Pixels;
    static const char* GetTypeString() { return "ImageArray"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (std::is_same_v<TransferFunction, StreamedBinaryRead<false>>)
            transfer.SelectResourceImage(kResourceImageResource);
        transfer.Transfer(m_Pixels, "m_Pixels");
    }
};
}

// The array gets the image's bytes as its own: the image belongs to its
// serialized file, which may be unloaded (UnloadUnusedStreams) while the
// object read from it lives on.
TEST(TransferUtility, ArraysReadFromTheSelectedResourceImageOutliveIt)
{
    const char* dir = getenv("TMPDIR");
    std::string path = std::string(dir ? dir : "/tmp") + "/image.res";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite("abcdefgh", 1, 8, f);
    fclose(f);
    std::unique_ptr<ResourceImage> owned(new ResourceImage(path, false));
    ResourceImage& image = *owned;
    ASSERT_EQ(8u, image.GetSize());

    // (count 3, offset 2) in the object's data.
    const std::vector<UInt8> bytes = {3, 0, 0, 0, 2, 0, 0, 0};
    ImageArray object;
    MemoryStreamReader provider(bytes);
    StreamedBinaryRead<false> reader;
    ResourceImage* images[kResourceImageCount] = {nullptr, &image, nullptr};
    reader.SetResourceImages(images);
    reader.Init(provider, 0, bytes.size());
    reader.Transfer(object, "Base");
    EXPECT_EQ(8u, reader.End());
    ASSERT_EQ(3u, object.m_Pixels.size());
    EXPECT_EQ(nullptr, reader.GetSelectedResourceImage()); // cleared by the array
    owned.reset(); // the file and its image unloaded
    EXPECT_EQ(std::string(object.m_Pixels.begin(), object.m_Pixels.end()), "cde");
    owned.reset(new ResourceImage(path, false));

    // A streamed image (no data in memory), and a range past the image's end:
    // empty, reported.
    LogCapture log;
    ResourceImage streamed(path, true);
    for (const std::vector<UInt8>& data : {bytes, std::vector<UInt8>{7, 0, 0, 0, 2, 0, 0, 0}})
    {
        ImageArray other;
        MemoryStreamReader p(data);
        StreamedBinaryRead<false> r;
        ResourceImage* slots[kResourceImageCount] = {nullptr, data[0] == 7 ? owned.get() : &streamed, nullptr};
        r.SetResourceImages(slots);
        r.Init(p, 0, data.size());
        r.Transfer(other, "Base");
        r.End();
        EXPECT_TRUE(other.m_Pixels.empty());
    }
    EXPECT_EQ(2u, log.Count("Resource image for 'MemoryStream' couldn't be loaded!"));
    remove(path.c_str());
}
