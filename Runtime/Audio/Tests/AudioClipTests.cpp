// The audio clip: its stored forms typed byte by byte (version 4 with its
// bytes and as a resource image, both byte orders; version 2 by type tree
// becoming a WAV image), sample access in every format, types from URLs,
// the web-request file callbacks, script-fed clips, and bad data.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Interfaces/AudioInterface.h"
#include "Runtime/Serialize/Bundles/WebRequest.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/SoundWriter/SoundWriter.h"

using namespace audiotest;
using namespace AudioKit;
using namespace HandTypedBytes;

namespace
{
// Reads TMPDIR at each call and falls back to /tmp when it is unset. The same name gives the same
// path, so a test that writes there replaces whatever file an earlier run left.
std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/" + name;
}

// A 16-bit WAV image of the samples, written here byte by byte.
Bytes Wav16(const std::vector<int16_t>& samples, int channels, int rate)
{
    // Samples go in little-endian whatever the host's order. The cast to uint16_t keeps the two's
    // complement bits, so -1000 becomes 0xfc18 and is stored as 18 fc.
    Bytes data;
    for (int16_t v : samples)
        data = Join({data, Number(uint16_t(v), 2, false)});
    // The RIFF size counts what follows its own field: 4 bytes of WAVE, 24 of the fmt chunk and 8
    // of the data header make 36, plus the samples. Eight samples are 16 bytes, so the field holds
    // 52 and the image is 60 bytes long.
    return Join({Bytes {'R', 'I', 'F', 'F'}, U32(uint32_t(36 + data.size()), false), Bytes {'W', 'A', 'V', 'E'},
                 Bytes {'f', 'm', 't', ' '}, U32(16, false), U16(1, false), U16(uint16_t(channels), false),
                 U32(uint32_t(rate), false), U32(uint32_t(rate * channels * 2), false),
                 U16(uint16_t(channels * 2), false), U16(16, false), Bytes {'d', 'a', 't', 'a'},
                 U32(uint32_t(data.size()), false), data});
}

// A WAV image of raw sample bytes in a format's width (format 3 of the
// header for floats, else PCM).
Bytes WavOf(const Bytes& data, int bits, bool floats)
{
    // One channel at 8000 Hz, so a frame is a single sample of bits / 8 bytes. At 24 bits the byte
    // rate is 24000 and the block size 3; both must agree with the bit depth for the samples to be
    // split correctly.
    return Join({Bytes {'R', 'I', 'F', 'F'}, U32(uint32_t(36 + data.size()), false), Bytes {'W', 'A', 'V', 'E'},
                 Bytes {'f', 'm', 't', ' '}, U32(16, false), U16(floats ? 3 : 1, false), U16(1, false),
                 U32(8000, false), U32(uint32_t(8000 * bits / 8), false), U16(uint16_t(bits / 8), false),
                 U16(uint16_t(bits), false), Bytes {'d', 'a', 't', 'a'}, U32(uint32_t(data.size()), false), data});
}

class AudioClipTest : public AudioTest
{
protected:
    // Makes a clip from an encoded image, by default a WAV that is decoded on load. Callers pass
    // temporaries, as GetDataReadsEveryFormat does, so the clip must hold its own bytes or be done
    // with the pointer when this returns.
    AudioClip& ClipOf(const Bytes& bytes, int type = kTypeWAV, int stream = AudioClip::kStreamDecompressOnLoad)
    {
        AudioClip& clip = MakeClip();
        // The sample-access tests look for this name inside the logged warnings, so changing it
        // breaks their expected texts.
        clip.SetName("clip");
        clip.InitFromMemory(bytes.data(), bytes.size(), false, false, stream, false, type, 0);
        return clip;
    }
};

// Version 4 after NamedObject's m_Name: m_Format, m_Type (ints), m_3D,
// m_UseHardware (bytes), two bytes of alignment, m_Stream (int), then the
// data: a count and the bytes, aligned; or, streamed from the resource
// image, its size and offset there.
Bytes StoredClip(bool big, int stream, const Bytes& data, uint32_t size, uint32_t offset)
{
    Bytes out = Join({Text("tone", big), I32(2, big), I32(kTypeWAV, big), Bytes {1, 0, 0, 0}, I32(stream, big)});
    // The stream mode decides which arguments count: this branch writes size and offset and
    // ignores data, while the other writes data and ignores both numbers.
    if (stream == AudioClip::kStreamFromResource)
        return Join({out, U32(size, big), U32(offset, big)});
    // The padding is added to a copy so that the count written below stays the real length: six
    // data bytes are stored as the count 6 followed by eight bytes.
    Bytes padded = data;
    while (padded.size() % 4)
        padded.push_back(0);
    return Join({out, U32(uint32_t(data.size()), big), padded});
}

// Reads the typed bytes into a clip, checks the fields, then writes the clip out again and expects
// the same bytes. No sound is loaded, so the six data bytes need not be a valid WAV.
TEST_F(AudioClipTest, VersionFourReadsWithItsBytesInBothByteOrders)
{
    // A length that is not a multiple of four makes the alignment after the data matter.
    const Bytes data = {1, 2, 3, 4, 5, 6};
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        AudioClip& clip = MakeClip();
        const Bytes bytes = StoredClip(big, AudioClip::kStreamCompressedInMemory, data, 0, 0);
        // The byte order is a template argument, hence the two calls. The returned count equals
        // the whole length only if the reader also stepped over the two padding bytes.
        EXPECT_EQ(bytes.size(), big ? ReadFromBytes<true>(bytes, clip) : ReadFromBytes<false>(bytes, clip));
        EXPECT_STREQ("tone", clip.GetName());
        EXPECT_EQ(2, clip.GetFormat());
        EXPECT_EQ(kTypeWAV, clip.GetType());
        EXPECT_TRUE(clip.Is3D());
        EXPECT_EQ(AudioClip::kStreamCompressedInMemory, clip.GetStreamMode());
        // The sizes are compared first because std::equal walks as far as data reaches and would
        // run past a shorter array. The clip must report 6 bytes here, not the padded 8.
        ASSERT_EQ(data.size(), clip.GetAudioData().size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), clip.GetAudioData().begin()));
        EXPECT_EQ(bytes, big ? WriteToBytesInOrder<true>(clip) : WriteToBytesInOrder<false>(clip));
        Object::Delete(&clip);
    }
}

// Follows a streamed clip from its stored size and offset to a playing sound. The read has to
// leave the audio bytes in the file and note the path, offset and size, which LoadSound then uses
// to open that part.
TEST_F(AudioClipTest, VersionFourFromTheResourceImageRecordsWhereItsBytesLie)
{
    MakeManager();
    // The image holds 100 bytes of something else, then the clip's WAV.
    const std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768, 12, 34, 56};
    const Bytes wav = Wav16(samples, 2, 22050);
    const std::string path = TempPath("clip.resS");
    // The filler puts the WAV at offset 100, so a load that ignored the offset would meet 0xee
    // bytes instead of a RIFF tag.
    Bytes image(100, 0xee);
    image.insert(image.end(), wav.begin(), wav.end());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(image.data(), 1, image.size(), f);
    // Closing flushes the buffered bytes, which must be in the file before the resource image and
    // the sound read it.
    std::fclose(f);

    std::unique_ptr<ResourceImage> streamed(new ResourceImage(path, true));
    // One slot is filled, the third, so the path check below also shows which slot the clip's read
    // consults.
    ResourceImage* images[kResourceImageCount] = {nullptr, nullptr, streamed.get()};
    const Bytes bytes = StoredClip(false, AudioClip::kStreamFromResource, {}, uint32_t(wav.size()), 100);
    AudioClip& clip = MakeClip();
    MemoryStreamReader provider(bytes);
    StreamedBinaryRead<false> reader(0);
    // The images have to be on the reader before Transfer, since their presence decides whether
    // the two stored numbers mean size and offset or a count and data.
    reader.SetResourceImages(images);
    reader.Init(provider, 0, bytes.size());
    reader.Transfer(clip, "Base");
    EXPECT_EQ(bytes.size(), reader.End());
    EXPECT_EQ(path, clip.GetResourcePath());
    EXPECT_EQ(100u, clip.GetResourceOffset());
    EXPECT_EQ(uint32_t(wav.size()), clip.GetResourceSize());
    EXPECT_TRUE(clip.GetAudioData().empty());
    // It plays from that part of the file, as a stream.
    ASSERT_TRUE(clip.LoadSound());
    // Samples are counted per channel here: eight values over two channels are four.
    EXPECT_EQ(4u, clip.GetSampleCount());
    EXPECT_EQ(22050, clip.GetFrequency());
    EXPECT_EQ(2, clip.GetChannelCount());
    EXPECT_EQ(1u, clip.GetStreamSoundCount());
    // Without a resource image the same stored form reads a count and bytes.
    AudioClip& plain = MakeClip();
    const Bytes counted = StoredClip(false, AudioClip::kStreamFromResource, {}, 4, 0);
    EXPECT_EQ(counted.size(), ReadFromBytes<false>(counted, plain));
    EXPECT_EQ(4u, plain.GetAudioData().size()); // the count 4, then the offset's four bytes as data
}

// The version-2 layout by name (as its type tree has it).
struct OldClip
{
    // The values serve to build the type tree, which takes names, types and order from Transfer.
    // The bytes that the test reads are typed out separately.
    std::string m_Name = "old";
    int m_Format = 4;
    int m_Frequency = 11025;
    int m_Size = 8;
    std::vector<UInt8> data = {1, 0, 2, 0, 3, 0, 4, 0};
    bool m_DecompressOnLoad = true;
    static const char* GetTypeString() { return "AudioClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version ends up in the tree, and through it the reading clip learns that it has the
        // old layout and must convert it.
        transfer.SetVersion(2);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Format, "m_Format");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_Size, "m_Size");
        // The count goes ahead of the bytes, because a reader has to know the length before it can
        // take typeless data.
        UInt32 count = UInt32(data.size());
        transfer.TransferTypeless(&count, "audio data");
        transfer.TransferTypelessData(count, data.data());
        transfer.Transfer(m_DecompressOnLoad, "m_DecompressOnLoad");
    }
};

// Reads the old layout through its type tree and expects a complete WAV image in the clip, which
// must then load like any other WAV. The last part repeats the read with an m_Size that does not
// match the stored data.
TEST_F(AudioClipTest, AVersionTwoClipOfOldFormatFourBecomesAWavImage)
{
    MakeManager();
    OldClip old;
    TypeTree tree;
    BuildTypeTree(old, tree);
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // m_Name, m_Format 4, m_Frequency, m_Size, the typeless count and
        // its bytes (16-bit samples in the file's order), the flag.
        const Bytes samples = big ? Bytes {0, 1, 0, 2, 0, 3, 0, 4} : Bytes {1, 0, 2, 0, 3, 0, 4, 0};
        const Bytes bytes = Join({Text("old", big), I32(4, big), I32(11025, big), I32(8, big), U32(8, big), samples,
                                  Bytes {1, 0, 0, 0}});
        AudioClip& clip = MakeClip();
        // The tree is the same in both passes; the flag alone tells the reader to swap. The
        // typeless bytes need a swap per 16-bit sample as well, since a WAV is little-endian: the
        // big-endian 00 01 has to end up as 01 00.
        SafeReadFromBytes(bytes, tree, clip, big ? kTransferSwapEndian : 0);
        EXPECT_EQ(kFormatPCM16, clip.GetFormat());
        EXPECT_EQ(kTypeWAV, clip.GetType());
        EXPECT_EQ(2, clip.GetChannelCount());
        EXPECT_FALSE(clip.Is3D());
        EXPECT_EQ(AudioClip::kStreamDecompressOnLoad, clip.GetStreamMode());
        // For two 16-bit channels a frame is 4 bytes and the byte rate 11025 x 4 = 44100. The RIFF
        // size is 36 + 8 = 44.
        const Bytes expected = Join({Bytes {'R', 'I', 'F', 'F'}, U32(36 + 8, false), Bytes {'W', 'A', 'V', 'E'},
                                     Bytes {'f', 'm', 't', ' '}, U32(16, false), U16(1, false), U16(2, false),
                                     U32(11025, false), U32(11025 * 2 * 2, false), U16(4, false), U16(16, false),
                                     Bytes {'d', 'a', 't', 'a'}, U32(8, false), Bytes {1, 0, 2, 0, 3, 0, 4, 0}});
        ASSERT_EQ(expected.size(), clip.GetAudioData().size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), clip.GetAudioData().begin()));
        // And the image plays: two frames of two channels.
        ASSERT_TRUE(clip.LoadSound());
        EXPECT_EQ(2u, clip.GetSampleCount());
        EXPECT_EQ(11025, clip.GetFrequency());
        Object::Delete(&clip);
    }
    // An old size far beyond the stored bytes takes the bytes that are there.
    const Bytes huge = Join({Text("old", false), I32(4, false), I32(11025, false), I32(0x7fffffff, false),
                             U32(8, false), Bytes {1, 0, 2, 0, 3, 0, 4, 0}, Bytes {1, 0, 0, 0}});
    AudioClip& clip = MakeClip();
    SafeReadFromBytes(huge, tree, clip);
    // The 44 header bytes plus the 8 stored ones. Had the length come from m_Size, the image would
    // be about two gigabytes.
    EXPECT_EQ(44u + 8u, clip.GetAudioData().size());
}

// Writes across the end of a silent clip, then reads it back to see which samples changed. The
// reads also cover a request longer than the clip.
TEST_F(AudioClipTest, SetDataPastTheEndWritesWhatFitsAndWarns)
{
    MakeManager();
    const Bytes wav = Wav16(std::vector<int16_t>(1000, 0), 1, 8000);
    AudioClip& clip = ClipOf(wav);
    ASSERT_NE(nullptr, clip.GetSound());
    ASSERT_EQ(1000u, clip.GetSampleCount());
    std::vector<float> ones(100, 0.5f);
    // Samples 950 to 1049 are asked for and the clip ends at 999, so 50 fit and 50 are dropped.
    // The value 0.5 is exactly 0x4000 in 16 bits, which is why the checks below can compare
    // without a tolerance.
    clip.SetData(ones.data(), 100, 950);
    EXPECT_EQ(1, LoggedCount("Data too long to fit the audioclip: clip. 50 sample(s) discarded"));
    // Filled with -1 so that a place GetData skipped cannot pass for silence.
    std::vector<float> back(1000, -1.0f);
    clip.GetData(back.data(), 1000, 0);
    EXPECT_EQ(0.0f, back[949]);
    for (int i = 950; i < 1000; ++i)
        ASSERT_EQ(0.5f, back[size_t(i)]) << i;
    // A request beyond the clip copies the clip.
    std::vector<float> more(1200, -1.0f);
    clip.GetData(more.data(), 1200, 0);
    EXPECT_EQ(1, LoggedCount("Data longer than the AudioClip: clip. 1000 sample(s) copied"));
    // Index 999 is the last sample copied, and 1000 still holds the fill value because the rest of
    // the caller's buffer is left alone.
    EXPECT_EQ(0.5f, more[999]);
    EXPECT_EQ(-1.0f, more[1000]);
}

// Wraps raw samples of each width in a WAV, loads it and compares the floats that GetData returns.
TEST_F(AudioClipTest, GetDataReadsEveryFormat)
{
    MakeManager();
    struct Case
    {
        Bytes data;
        int bits;
        bool floats;
        std::vector<float> expected;
    };
    float quarter = -0.25f;
    Bytes floatBytes(4);
    // Copies the float in the host's byte order, which matches the WAV's on a little-endian
    // machine.
    std::memcpy(floatBytes.data(), &quarter, 4);
    // Integers are divided by 2 to the power of bits - 1, so the negative end reaches -1 and the
    // positive end stays just below 1. In 16 bits 0x4000 is 16384 / 32768 = 0.5; the 24-bit bytes
    // 00 00 c0 are -4194304 / 8388608 = -0.5; the 8-bit 192 is (192 - 128) / 128 = 0.5.
    const Case cases[] = {
        // 8-bit WAV data is unsigned: 128 is zero.
        {{128, 255, 0, 192}, 8, false, {0.0f, 127.0f / 128, -1.0f, 0.5f}},
        {Join({U16(0x4000, false), U16(0x8000, false)}), 16, false, {0.5f, -1.0f}},
        // 24-bit, little-endian, sign-extended from its top byte.
        {{0x00, 0x00, 0xc0, 0xff, 0xff, 0x7f}, 24, false, {-0.5f, 8388607.0f / 8388608}},
        {Join({U32(0x80000000u, false), U32(0x40000000u, false)}), 32, false, {-1.0f, 0.5f}},
        {floatBytes, 32, true, {-0.25f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bits);
        AudioClip& clip = ClipOf(WavOf(c.data, c.bits, c.floats));
        ASSERT_NE(nullptr, clip.GetSound());
        // 9 lies outside the range of the expected values, so a sample that was not written shows
        // up.
        std::vector<float> out(c.expected.size(), 9.0f);
        clip.GetData(out.data(), unsigned(out.size()), 0);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_FLOAT_EQ(c.expected[i], out[i]) << i;
    }
}

// The type comes from what follows the last dot of the last path part, whatever its case. A dot in
// a directory name does not count, and an unknown or absent extension gives 0.
TEST_F(AudioClipTest, TypesFromURLsAndFormatNames)
{
    EXPECT_EQ(kTypeOggVorbis, GetAudioTypeFromURL("http://127.0.0.1/music/Theme.OGG"));
    EXPECT_EQ(kTypeXM, GetAudioTypeFromURL("http://127.0.0.1/a.b/tune.xm"));
    EXPECT_EQ(0, GetAudioTypeFromURL("http://127.0.0.1/a.b/tune"));
    EXPECT_EQ(0, GetAudioTypeFromURL("http://127.0.0.1/tune.flac"));
    EXPECT_EQ(kTypeMPEG, AudioClip::GetFormatFromExtension("Mp2"));
    EXPECT_TRUE(AudioClip::IsFormatSupported("ogg"));
    // Having a type and being supported are separate questions: Mp2 maps to the MPEG type above,
    // yet mp3 is reported as unsupported.
    EXPECT_FALSE(AudioClip::IsFormatSupported("mp3"));
    EXPECT_FALSE(AudioClip::IsFormatSupported("txt"));
}

// A request the test fills by hand.
class FakeRequest : public WWW
{
public:
    FakeRequest(const std::string& url) : WWW(false, 0, 0), m_Url(url) {}
    const uint8_t* GetData() override { return bytes.data(); }
    const uint8_t* GetPartialData() const override { return bytes.data(); }
    uint32_t GetSize() override { return uint32_t(bytes.size()); }
    // Capped at the real length, so a test may set arrived freely without exposing memory past the
    // end of bytes.
    uint32_t GetPartialSize() const override { return uint32_t(std::min(bytes.size(), arrived)); }
    float GetETA() const override { return 0.0f; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() const override { return progress; }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetUrl() const override { return m_Url.c_str(); }
    void BlockUntilDone() override {}
    int GetType() const override { return 0; }
    bool IsRequestDone() const override { return done; }

    Bytes bytes;
    // These three are set independently, which lets a test stage states such as bytes that have
    // arrived while the progress is still 0.
    size_t arrived = 0;
    float progress = 0.0f;
    bool done = false;

private:
    std::string m_Url;
};

// Drives the file callbacks by hand first, then attaches clips to the same request. The request is
// reference counted: it starts with the test's own reference, a clip adds one, and the final
// Release gives up the test's.
TEST_F(AudioClipTest, WebRequestCallbacksWaitForDataEndAndRefuseRealtimeSeeks)
{
    MakeManager();
    FakeRequest* request = new FakeRequest("http://127.0.0.1/sound.wav");
    request->bytes = Wav16(std::vector<int16_t>(400, 100), 1, 8000);
    AudioClip& clip = MakeClip();
    void* user = &clip;
    unsigned size = 0;
    void* handle = nullptr;
    const char* name = reinterpret_cast<const char*>(static_cast<WWW*>(request));
    // Nothing yet: not ready. Bytes but no progress yet: still not ready
    // (the size estimate would divide by it).
    EXPECT_EQ(kErrNotReady, AudioClip::WebOpen(name, 0, &size, &handle, &user));
    request->arrived = 100;
    EXPECT_EQ(kErrNotReady, AudioClip::WebOpen(name, 0, &size, &handle, &user));
    request->progress = 0.25f;
    ASSERT_EQ(kOK, AudioClip::WebOpen(name, 0, &size, &handle, &user));
    EXPECT_EQ(400u, size); // 100 bytes at a quarter
    uint8_t buffer[256];
    unsigned read = 0;
    EXPECT_EQ(kOK, AudioClip::WebRead(handle, buffer, 64, &read, user));
    EXPECT_EQ(64u, read);
    // Of the 100 bytes 64 are gone, so a second read of 64 gets the remaining 36 and the
    // end-of-file result together. The caller must use the count even when the result is not kOK.
    EXPECT_EQ(kErrFileEOF, AudioClip::WebRead(handle, buffer, 64, &read, user)); // the end of what arrived
    EXPECT_EQ(36u, read);
    EXPECT_EQ(kOK, AudioClip::WebSeek(handle, 10, user));
    // 401 lies past both the 100 bytes that have arrived and the estimated 400, while the seek to
    // 10 is accepted even after the end was reached.
    EXPECT_EQ(kErrFileCouldNotSeek, AudioClip::WebSeek(handle, 401, user));
    AudioClip::WebClose(handle, user);

    // A clip of the request: not ready until the request is done.
    ASSERT_TRUE(clip.InitStream(request, nullptr, false, 0));
    EXPECT_EQ(&clip, request->GetAudioClip());
    // The type argument was 0, so the clip took the type from the URL's extension.
    EXPECT_EQ(kTypeWAV, clip.GetType());
    EXPECT_FALSE(clip.ReadyToPlay());
    EXPECT_EQ(AudioClip::kLoadStateNotLoaded, clip.GetLoadState());
    request->arrived = request->bytes.size();
    request->progress = 1.0f;
    request->done = true;
    EXPECT_TRUE(clip.ReadyToPlay());
    EXPECT_EQ(400u, clip.GetSampleCount());
    // One reference is the test's and one the clip's. Deleting the clip must return its reference
    // and clear the request's pointer to it, or the request would keep pointing at a dead clip.
    EXPECT_EQ(2, request->GetReferenceCount());
    Object::Delete(&clip);
    EXPECT_EQ(nullptr, request->GetAudioClip());
    EXPECT_EQ(1, request->GetReferenceCount());

    // A realtime stream refuses seeks.
    AudioClip& live = MakeClip();
    ASSERT_TRUE(live.InitStream(request, nullptr, true, 0));
    void* liveUser = &live;
    void* liveHandle = nullptr;
    ASSERT_EQ(kOK, AudioClip::WebOpen(name, 0, &size, &liveHandle, &liveUser));
    // Even position 0 is refused; for a realtime clip the target does not matter.
    EXPECT_EQ(kErrFileCouldNotSeek, AudioClip::WebSeek(liveHandle, 0, liveUser));
    AudioClip::WebClose(liveHandle, liveUser);
    Object::Delete(&live);
    request->Release();
}

// Both refusals must leave the request as it was, which the reference count of 1 confirms. The
// second call names its type, so it passes the URL check and fails on the combination of a tracker
// file and realtime streaming.
TEST_F(AudioClipTest, ARequestWithoutATypeOrWithAnUnstreamableOneIsRefused)
{
    MakeManager();
    FakeRequest* request = new FakeRequest("http://127.0.0.1/sounds/tune");
    AudioClip& clip = MakeClip();
    EXPECT_FALSE(clip.InitStream(request, nullptr, false, 0));
    EXPECT_EQ(1, LoggedCount("Unable to determine the audio type from the URL (http://127.0.0.1/sounds/tune) . Please "
                             "specify the type."));
    EXPECT_FALSE(clip.InitStream(request, nullptr, true, kTypeXM));
    EXPECT_EQ(1, LoggedCount("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully "
                             "downloaded before they can play."));
    EXPECT_EQ(1, request->GetReferenceCount());
    // The module interface destroys a clip it cannot set up.
    EXPECT_EQ(nullptr, GetAudioModuleInterface().CreateAudioClipFromWWW(request, true, false, 0));
    request->Release();
}

// The script side of user clips: every read is recorded.
class FakeScripts : public AudioClipScriptHost
{
public:
    bool Resolve(AudioClip&) override { return true; }
    bool Read(AudioClip&, float* samples, int count) override
    {
        reads.push_back(count);
        // The counter runs on across calls, so sample i of the clip gets the value i if the pieces
        // are stored in order and without gaps.
        for (int i = 0; i < count; ++i)
            samples[i] = float(next++);
        return true;
    }
    bool SetPosition(AudioClip&, int position) override
    {
        positions.push_back(position);
        return true;
    }
    std::vector<int> reads;
    std::vector<int> positions;
    int next = 0;
};

TEST_F(AudioClipTest, AUserClipsLargeReadTakesSeveralScriptCalls)
{
    MakeManager();
    FakeScripts scripts;
    // The host must be in place before Init_Internal, because the script reads counted below have
    // happened by the time that call and the plain getters after it are done.
    SetAudioClipScriptHost(&scripts);
    AudioClip& clip = MakeClip();
    ASSERT_TRUE(clip.Init_Internal("made", 10000, 1, 22050, false, false));
    EXPECT_STREQ("made", clip.GetName());
    EXPECT_EQ(kFormatPCMFloat, clip.GetFormat());
    EXPECT_EQ(32, clip.GetBitsPerSample());
    int total = 0;
    for (int count : scripts.reads)
    {
        EXPECT_LE(count, AudioClipScriptHost::kReadBufferElements);
        total += count;
    }
    EXPECT_EQ(10000, total);
    // At least three calls were needed, none larger than the read buffer, and together they cover
    // the 10000 samples exactly once.
    EXPECT_GT(scripts.reads.size(), 2u);
    std::vector<float> back(10000);
    clip.GetData(back.data(), 10000, 0);
    // Since a sample's value is its index, a lost, repeated or swapped piece changes the
    // comparison. Values far above 1 survive because the clip stores floats.
    for (int i = 0; i < 10000; i += 997)
        ASSERT_EQ(float(i), back[size_t(i)]) << i;
    // The host is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    SetAudioClipScriptHost(nullptr);
}

// A failed load must leave the clip usable: no sound, zero samples and length, GetData returning
// without touching the buffer, and the kit's error kept by the manager as text and as code.
TEST_F(AudioClipTest, BadDataLeavesTheClipWithoutASoundAndTheKitsError)
{
    MakeManager();
    Bytes wav = Wav16(std::vector<int16_t>(100, 7), 1, 8000);
    // The fmt chunk's body spans bytes 20 to 35, so the cut at 30 leaves the format description
    // incomplete.
    wav.resize(30); // inside the header
    AudioClip& clip = ClipOf(wav);
    EXPECT_EQ(nullptr, clip.GetSound());
    EXPECT_EQ(ErrorText(kErrFormat), manager->GetLastError());
    EXPECT_EQ(int(kErrFormat), manager->GetLastErrorCode());
    std::vector<float> out(4, 3.0f);
    clip.GetData(out.data(), 4, 0); // nothing happens
    EXPECT_EQ(3.0f, out[0]);
    EXPECT_EQ(0u, clip.GetSampleCount());
    EXPECT_EQ(0.0f, clip.GetLength());
}

// Loads the same stream setting with two encodings, because the type and the setting together
// choose the kit's mode: the WAV stays a sample, the Vorbis data becomes a stream.
TEST_F(AudioClipTest, ModesFollowTheStreamSettingAndStreamsRefuseSampleAccess)
{
    MakeManager();
    const Bytes wav = Wav16(std::vector<int16_t>(800, 7), 1, 8000);
    AudioClip& stream = ClipOf(wav, kTypeWAV, AudioClip::kStreamCompressedInMemory);
    ASSERT_NE(nullptr, stream.GetSound());
    unsigned mode = 0;
    stream.GetSound()->getMode(&mode);
    // WAV kept compressed in memory is a compressed sample, not a stream:
    // the kit holds it, the clip's bytes go.
    EXPECT_EQ(0u, mode & kModeCreateStream);
    EXPECT_NE(0u, mode & kModeCreateCompressedSample);
    EXPECT_TRUE(stream.GetAudioData().empty());
    std::vector<uint8_t> ogg;
    std::string error;
    ASSERT_TRUE(SoundWriter::EncodeSound(SoundWriter::Encoding::Vorbis, 1, 8000,
                                         SoundWriter::Sine(440.0, 0.5, 8000, 4000, 1), ogg, &error))
        << error;
    AudioClip& vorbis = ClipOf(Bytes(ogg.begin(), ogg.end()), kTypeOggVorbis, AudioClip::kStreamCompressedInMemory);
    ASSERT_NE(nullptr, vorbis.GetSound());
    vorbis.GetSound()->getMode(&mode);
    EXPECT_NE(0u, mode & kModeCreateStream);
    float out[4];
    vorbis.GetData(out, 4, 0);
    EXPECT_EQ(1, LoggedCount("Cannot get data from streamed sample"));
    vorbis.SetData(out, 4, 0);
    EXPECT_EQ(1, LoggedCount("Cannot set data on streamed sample"));
    // Two channels of one stream clip: two kit sounds.
    Channel a = vorbis.CreateChannel(nullptr);
    Channel b = vorbis.CreateChannel(nullptr);
    EXPECT_TRUE(a && b);
    // The two channels bring the count to 2, not 3, although GetSound had opened a stream before
    // them, so that first one is put to use.
    EXPECT_EQ(2u, vorbis.GetStreamSoundCount());
    // Decoded on load, the encoded bytes go.
    AudioClip& sample = ClipOf(wav);
    EXPECT_TRUE(sample.GetAudioData().empty());
    // 800 samples at 8000 Hz last 0.1 s.
    EXPECT_NEAR(0.1f, sample.GetLength(), 1e-6);
}
} // namespace

namespace
{
// The movie playback behind a movie clip.
class FakeMovie : public AudioClipMovieSource
{
public:
    int GetAudioChannelCount() const override { return 2; }
    int GetAudioRate() const override { return 22050; }
    double GetDuration() const override { return 1.0; }
    // Records that the clip told its movie to forget it, which the test checks after deleting the
    // clip.
    void ClearAudioClip() override { cleared = true; }
    bool cleared = false;
};

TEST_F(AudioClipTest, AMovieClipStreamsTheDecodersBytesFromItsQueue)
{
    MakeManager();
    FakeMovie movie;
    AudioClip& clip = MakeClip();
    // Attaching the source sets the type and format and takes channels and rate from the movie; no
    // audio bytes are needed for the clip to be ready.
    clip.SetMovieSource(&movie);
    EXPECT_EQ(kTypeRaw, clip.GetType());
    EXPECT_EQ(kFormatPCM16, clip.GetFormat());
    EXPECT_EQ(2, clip.GetChannelCount());
    EXPECT_EQ(22050, clip.GetFrequency());
    ASSERT_TRUE(clip.ReadyToPlay());
    ASSERT_NE(nullptr, clip.GetSound());
    // This count covers both channels, unlike the resource image clip above, where eight values in
    // two channels counted as four.
    EXPECT_EQ(unsigned(22050 * 2), clip.GetSampleCount()); // frequency x duration x channels
    EXPECT_EQ(1.0f, clip.GetLength());
    // The queue refuses more than 65535 bytes; the read callback takes the
    // bytes it asks for, or nothing and "not ready" when fewer are queued.
    std::vector<UInt8> bytes(40000, 1);
    EXPECT_TRUE(clip.AppendStreamData(bytes.data(), bytes.size()));
    // 40000 bytes are queued and another 40000 would make 80000, above the limit. The block is
    // refused whole, not cut to fit.
    EXPECT_FALSE(clip.AppendStreamData(bytes.data(), bytes.size()));
    // Taken from the clip so that the checks below compare against what is really queued.
    const size_t before = clip.GetQueuedStreamBytes();
    std::vector<UInt8> out(before + 1);
    // One byte more than is queued: the callback hands out no partial block and leaves the queue
    // as it was, so the same bytes are there for the next try.
    EXPECT_EQ(kErrNotReady, AudioClip::MovieRead(clip.GetSound(), out.data(), unsigned(before + 1)));
    EXPECT_EQ(before, clip.GetQueuedStreamBytes());
    EXPECT_EQ(kOK, AudioClip::MovieRead(clip.GetSound(), out.data(), 100));
    EXPECT_EQ(before - 100, clip.GetQueuedStreamBytes());
    clip.ClearStreamData();
    EXPECT_EQ(0u, clip.GetQueuedStreamBytes());
    // Deleted while the movie is still alive, because the clip calls back into it on the way out.
    Object::Delete(&clip);
    EXPECT_TRUE(movie.cleared);
}
} // namespace
