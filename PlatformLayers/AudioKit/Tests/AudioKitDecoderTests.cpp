// The decoders on files the sound writer makes from known signals: WAV
// sample-exact against the file's own data chunk, read here byte by byte;
// Ogg Vorbis and MP3 at the sine's frequency (a least-squares fit of a
// 1 kHz sine leaves noise 30 dB below the signal); the tracker module at
// the pitch its period and sample length give. Streams against samples,
// user callbacks, and bad files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "Tools/SoundWriter/SoundWriter.h"

using namespace AudioKit;
using SoundWriter::Encoding;

namespace
{
// The tests encode signals whose contents are known in advance, hand them to the kit as a file or
// a block of memory, and compare the decoded frames with the signal. Helpers above the fixture
// read the file bytes independently of the kit and measure how well a sine explains a run of
// samples. The fixture owns one system per test, which renders without a sound device, so audio
// moves on only when a test calls update(). Callbacks take plain functions, so what they gather
// sits in static variables that a test must reset before use.
const double kPi = 3.14159265358979323846;
const int kRate = 48000;

std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/" + name;
}

// Returns the whole file, or an empty vector when it cannot be opened or the read comes up short,
// so a caller sees a failure as a size mismatch rather than as partial data.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    std::fseek(f, 0, SEEK_END);
    bytes.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        bytes.clear();
    std::fclose(f);
    return bytes;
}

// Assembles the value byte by byte, so the result depends neither on the host's byte order nor on
// the alignment of p. Each byte is widened before its shift, which keeps a top byte of 0x80 or
// more out of the sign bit of an int.
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The bytes of a WAV file's "data" chunk, found by walking the chunks.
std::vector<uint8_t> DataChunk(const std::vector<uint8_t>& file)
{
    // The first 12 bytes are the RIFF tag, the overall size and the WAVE tag; chunks follow. With
    // a 16-byte format chunk the walk goes from 12 to 12 + 8 + 16 = 36, and the samples start at
    // 44.
    size_t at = 12;
    // A chunk header is 8 bytes, four of name and four of size, so the condition keeps both reads
    // below inside the file.
    while (at + 8 <= file.size())
    {
        const uint32_t size = Le32(&file[at + 4]);
        if (std::memcmp(&file[at], "data", 4) == 0)
            return std::vector<uint8_t>(file.begin() + long(at + 8),
                                        file.begin() + long(std::min<size_t>(file.size(), at + 8 + size)));
        // Chunks start on even offsets: an odd size is followed by one pad byte that the size does
        // not count. Without the last term the walk would read the next header one byte off.
        at += 8 + size + (size & 1);
    }
    return {};
}

// Signal-to-noise ratio (dB) of samples against the best fit of
// a sin + b cos + c at the frequency.
double FitSNR(const std::vector<float>& x, double frequency, int rate)
{
    // The normal equations of the least-squares fit as a 3 x 4 augmented matrix: products of the
    // three basis functions on the left, their products with the samples in column 3. The samples
    // must span enough of the sine for the three functions to be independent, or a pivot comes out
    // as zero.
    double m[3][4] = {};
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double w = 2.0 * kPi * frequency * double(i) / rate;
        const double f[3] = {std::sin(w), std::cos(w), 1.0};
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
                m[r][c] += f[r] * f[c];
            m[r][3] += f[r] * x[i];
        }
    }
    // Gauss-Jordan elimination clears column p in the two other rows. Rows are neither swapped nor
    // scaled, so the diagonal keeps its pivots and the solution needs the division that follows.
    for (int p = 0; p < 3; ++p)
        for (int r = 0; r < 3; ++r)
            if (r != p)
            {
                const double k = m[r][p] / m[p][p];
                for (int c = 0; c < 4; ++c)
                    m[r][c] -= k * m[p][c];
            }
    const double a = m[0][3] / m[0][0], b = m[1][3] / m[1][1], c = m[2][3] / m[2][2];
    double signal = 0, noise = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double w = 2.0 * kPi * frequency * double(i) / rate;
        const double fit = a * std::sin(w) + b * std::cos(w) + c;
        signal += fit * fit;
        noise += (x[i] - fit) * (x[i] - fit);
    }
    // The ratio is one of powers, hence the factor 10: noise at a thousandth of the signal gives
    // 30 dB. The floor keeps a perfect fit from dividing by zero.
    return 10.0 * std::log10(signal / std::max(noise, 1e-30));
}

class KitDecoders : public ::testing::Test
{
protected:
    // No clock is set here, so one update() mixes one block of 1024 stereo frames whatever the
    // real time; the stream test counts its frames by this.
    void SetUp() override
    {
        ASSERT_EQ(kOK, System_Create(&system));
        ASSERT_EQ(kOK, system->setOutput(kOutputNoSoundNRT));
        ASSERT_EQ(kOK, system->setSoftwareFormat(kRate, kFormatPCMFloat, 0, 8, 1));
        ASSERT_EQ(kOK, system->init(32, kInitNormal, nullptr));
    }
    void TearDown() override { EXPECT_EQ(kOK, system->release()); }

    // The sample's frames of channel 0 as floats.
    std::vector<float> Frames(Sound* sound)
    {
        int format = 0, channels = 0;
        sound->getFormat(nullptr, &format, &channels, nullptr);
        void *p1 = nullptr, *p2 = nullptr;
        unsigned l1 = 0, l2 = 0;
        // The length asked for is larger than any of the sounds used here, which requests
        // everything from offset 0 on. The loop reads the first returned region only, as a lock
        // from the start does not wrap.
        EXPECT_EQ(kOK, sound->lock(0, 0xffffffffu, &p1, &p2, &l1, &l2));
        std::vector<float> out;
        // Anything other than 16-bit PCM is read as 4-byte float, so callers must pass sounds in
        // one of these two formats. A 16-bit stereo frame is 2 x 2 = 4 bytes, and stepping by
        // whole frames is what picks out channel 0.
        const size_t frameBytes = size_t(format == kFormatPCM16 ? 2 : 4) * size_t(channels);
        for (size_t i = 0; i < l1 / frameBytes; ++i)
        {
            const uint8_t* p = static_cast<uint8_t*>(p1) + i * frameBytes;
            if (format == kFormatPCM16)
            {
                int16_t v;
                std::memcpy(&v, p, 2);
                // Dividing by 32768 maps the lowest value, -32768, to exactly -1; the highest,
                // 32767, stays just below 1.
                out.push_back(v / 32768.0f);
            }
            else
            {
                float v;
                std::memcpy(&v, p, 4);
                out.push_back(v);
            }
        }
        sound->unlock(p1, p2, l1, l2);
        return out;
    }

    System* system = nullptr;
};

TEST_F(KitDecoders, WavSamplesAreTheFilesOwnInEveryWidth)
{
    struct Case
    {
        Encoding encoding;
        int format;
        int bytes;
    };
    const Case cases[] = {{Encoding::PCM8, kFormatPCM8, 1},
                          {Encoding::PCM16, kFormatPCM16, 2},
                          {Encoding::PCM24, kFormatPCM24, 3},
                          {Encoding::PCM32, kFormatPCM32, 4},
                          {Encoding::Float, kFormatPCMFloat, 4}};
    // The rate is 44100 and not the mixer's 48000, so the frequency check further down can tell
    // the file's own rate from the system's.
    const std::vector<float> signal = SoundWriter::Sine(441.0, 0.7, 44100, 4410, 2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const std::string path = TempPath("sine.wav");
        std::string error;
        ASSERT_TRUE(SoundWriter::WriteSound(path, c.encoding, 2, 44100, signal, &error)) << error;
        const std::vector<uint8_t> data = DataChunk(ReadFile(path));
        // 4410 frames of two channels: 8820 bytes at 8 bits, 26460 at 24 bits. Checking the size
        // first also stops an unreadable file, which gives an empty vector, from passing the byte
        // loop unexamined.
        ASSERT_EQ(size_t(4410 * 2 * c.bytes), data.size());
        Sound* sound = nullptr;
        ASSERT_EQ(kOK, system->createSound(path.c_str(), kModeSoftware | kMode2D, nullptr, &sound));
        int type = 0, format = 0, channels = 0, bits = 0;
        ASSERT_EQ(kOK, sound->getFormat(&type, &format, &channels, &bits));
        EXPECT_EQ(kTypeWAV, type);
        EXPECT_EQ(c.format, format);
        EXPECT_EQ(2, channels);
        EXPECT_EQ(8 * c.bytes, bits);
        float frequency = 0;
        ASSERT_EQ(kOK, sound->getDefaults(&frequency, nullptr, nullptr, nullptr));
        EXPECT_EQ(44100.0f, frequency);
        void *p1 = nullptr, *p2 = nullptr;
        unsigned l1 = 0, l2 = 0;
        // Offset and length of a lock are in bytes, so the size of the data chunk can be used as
        // it is.
        ASSERT_EQ(kOK, sound->lock(0, unsigned(data.size()), &p1, &p2, &l1, &l2));
        ASSERT_EQ(data.size(), size_t(l1));
        const uint8_t* got = static_cast<uint8_t*>(p1);
        for (size_t i = 0; i < data.size(); ++i)
        {
            // 8-bit WAV data is unsigned; the kit's 8-bit PCM is signed.
            const uint8_t expected = c.format == kFormatPCM8 ? uint8_t(data[i] - 128) : data[i];
            ASSERT_EQ(expected, got[i]) << i;
        }
        ASSERT_EQ(kOK, sound->release());
    }
}

TEST_F(KitDecoders, CompressedFormatsDecodeAtTheSinesFrequency)
{
    const std::vector<float> signal = SoundWriter::Sine(1000.0, 0.5, kRate, kRate, 1);
    for (Encoding encoding : {Encoding::Vorbis, Encoding::MP3})
    {
        const bool vorbis = encoding == Encoding::Vorbis;
        SCOPED_TRACE(vorbis ? "vorbis" : "mp3");
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(SoundWriter::EncodeSound(encoding, 1, kRate, signal, bytes, &error)) << error;
        CreateSoundExInfo info {};
        info.cbsize = sizeof(info);
        // For a sound opened from memory the name argument is the address of the bytes, which
        // carries no size, so the length has to come through this field.
        info.length = unsigned(bytes.size());
        Sound* sound = nullptr;
        ASSERT_EQ(kOK, system->createSound(reinterpret_cast<const char*>(bytes.data()), kModeOpenMemory | kModeSoftware,
                                           &info, &sound));
        int type = 0, format = 0, channels = 0;
        ASSERT_EQ(kOK, sound->getFormat(&type, &format, &channels, nullptr));
        EXPECT_EQ(vorbis ? kTypeOggVorbis : kTypeMPEG, type);
        EXPECT_EQ(kFormatPCM16, format);
        EXPECT_EQ(1, channels);
        std::vector<float> frames = Frames(sound);
        // The decoder may return up to 2048 frames fewer than were encoded. The bound, 45952, also
        // keeps the slice below, which ends at frame 36864, inside the vector.
        ASSERT_GE(frames.size(), size_t(kRate - 2048));
        // The middle, clear of the encoders' start-up and padding.
        const std::vector<float> middle(frames.begin() + 4096, frames.begin() + 4096 + 32768);
        const double snr = FitSNR(middle, 1000.0, kRate);
        EXPECT_GT(snr, 30.0);
        // Over 32768 frames the two frequencies drift apart by about 68 cycles, so an 1100 Hz sine
        // explains next to nothing of a 1000 Hz one. This shows that the 30 dB above comes from
        // the pitch and not from a fit that accepts anything.
        EXPECT_LT(FitSNR(middle, 1100.0, kRate), 3.0); // a wrong frequency does not fit
        ASSERT_EQ(kOK, sound->release());
    }
}

TEST_F(KitDecoders, TheTrackerModulePlaysAtItsNotesPitch)
{
    const int period = 428, cycle = 32;
    const std::vector<uint8_t> module = SoundWriter::MakeTrackerModule(period, cycle);
    CreateSoundExInfo info {};
    info.cbsize = sizeof(info);
    info.length = unsigned(module.size());
    Sound* sound = nullptr;
    ASSERT_EQ(kOK, system->createSound(reinterpret_cast<const char*>(module.data()), kModeOpenMemory | kModeSoftware,
                                       &info, &sound));
    int type = 0, channels = 0;
    ASSERT_EQ(kOK, sound->getFormat(&type, nullptr, &channels, nullptr));
    EXPECT_EQ(kTypeMOD, type);
    EXPECT_EQ(2, channels);
    const std::vector<float> left = Frames(sound);
    // The crossing count reads up to frame 120000, so this must stop the test before a shorter
    // decode is indexed past its end.
    ASSERT_GT(left.size(), size_t(3 * kRate));
    // Rising zero crossings over two seconds from 0.5 s on.
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = kRate / 2 + 1; i < size_t(kRate / 2 + 2 * kRate); ++i)
        if (left[i - 1] < 0.0f && left[i] >= 0.0f)
        {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    // Two seconds near 259 Hz give about 518 crossings. The bound also ensures that last and first
    // differ, which the division below needs.
    ASSERT_GT(crossings, 100);
    // Crossings bound the periods between them, so n crossings span n - 1 periods. Measuring from
    // the first to the last keeps the partial periods at both ends of the window out of the
    // result.
    const double measured = double(crossings - 1) * kRate / double(last - first);
    const double expected = SoundWriter::TrackerToneFrequency(period, cycle); // 258.97 Hz
    EXPECT_NEAR(expected, measured, expected * 0.005);
    ASSERT_EQ(kOK, sound->release());
}

TEST_F(KitDecoders, StreamsPlayTheSameFramesAsSamples)
{
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(SoundWriter::EncodeSound(Encoding::PCM16, 1, kRate, SoundWriter::Sine(500.0, 0.5, kRate, 6000, 1),
                                         bytes, nullptr));
    CreateSoundExInfo info {};
    info.cbsize = sizeof(info);
    info.length = unsigned(bytes.size());
    const char* data = reinterpret_cast<const char*>(bytes.data());
    Sound *sample = nullptr, *stream = nullptr;
    ASSERT_EQ(kOK, system->createSound(data, kModeOpenMemory | kModeLoopNormal, &info, &sample));
    ASSERT_EQ(kOK, system->createStream(data, kModeOpenMemory | kModeLoopNormal, &info, &stream));
    // A stream does not hold its decoded sound as one block, so locking it is refused.
    EXPECT_EQ(kErrBadCommand, stream->lock(0, 4, nullptr, nullptr, nullptr, nullptr));
    ChannelGroup* master = nullptr;
    ASSERT_EQ(kOK, system->getMasterChannelGroup(&master));
    // The read callback is a plain function pointer, so the lambda below cannot capture a local
    // and writes to a static instead. That outlives the test, hence the clear before each use.
    static std::vector<float> s_Frames;
    s_Frames.clear();
    DSPDescription description {};
    description.read = [](DSPState*, float* in, float* out, unsigned length, int channels, int) -> Result {
        // The unit has to pass its input on, or the mix after it would not get the signal.
        std::memcpy(out, in, sizeof(float) * length * channels);
        s_Frames.insert(s_Frames.end(), in, in + length * channels);
        return kOK;
    };
    DSP* capture = nullptr;
    ASSERT_EQ(kOK, system->createDSP(&description, &capture));
    ASSERT_EQ(kOK, master->addDSP(capture, nullptr));
    Channel a, b;
    // Both start paused so that panning is done before a frame is mixed, and both are released
    // between two updates, which lets them begin on the same frame.
    ASSERT_EQ(kOK, system->playSound(kChannelFree, sample, true, &a));
    ASSERT_EQ(kOK, system->playSound(kChannelFree, stream, true, &b));
    // The sample goes hard left and the stream hard right, so one interleaved frame holds both
    // renderings side by side and the comparison needs no alignment.
    ASSERT_EQ(kOK, a.setPan(-1.0f));
    ASSERT_EQ(kOK, b.setPan(1.0f));
    ASSERT_EQ(kOK, a.setPaused(false));
    ASSERT_EQ(kOK, b.setPaused(false));
    for (int i = 0; i < 20; ++i) // 20 blocks: the 6000 frames loop three times
        ASSERT_EQ(kOK, system->update());
    ASSERT_EQ(size_t(2 * 1024 * 20), s_Frames.size());
    for (size_t i = 0; i < s_Frames.size(); i += 2)
        ASSERT_NEAR(s_Frames[i], s_Frames[i + 1], 1e-6) << i / 2;
    unsigned position = 0;
    ASSERT_EQ(kOK, b.getPosition(&position, kTimeUnitPCM));
    // 20 x 1024 = 20480 frames, less three loops of 6000, leaves 2480. The position therefore
    // counts within the sound and not from the start of playback.
    EXPECT_EQ((20u * 1024u) % 6000u, position);
    // Seeking a stream starts it from there.
    ASSERT_EQ(kOK, b.setPosition(100, kTimeUnitPCM));
    ASSERT_EQ(kOK, b.getPosition(&position, kTimeUnitPCM));
    EXPECT_EQ(100u, position);
    // Playing a stream again takes it from its first channel.
    Channel again;
    ASSERT_EQ(kOK, system->playSound(kChannelFree, stream, false, &again));
    bool playing = false;
    // A stream has a single playback state, so the new channel takes it over and the old handle
    // goes stale instead of following the new one.
    EXPECT_EQ(kErrInvalidHandle, b.isPlaying(&playing));
    ASSERT_EQ(kOK, again.getPosition(&position, kTimeUnitPCM));
    EXPECT_EQ(0u, position);
}

struct UserReads
{
    std::vector<unsigned> sizes;
    float next = 0.0f;
};
UserReads s_Reads;
// The length is in bytes, so a quarter of it is the number of floats. The counter carries on from
// call to call, which makes the blocks one rising sequence: 1, 2, 3 and so on.
Result ReadUser(Sound*, void* data, unsigned length)
{
    s_Reads.sizes.push_back(length);
    float* out = static_cast<float*>(data);
    for (unsigned i = 0; i < length / 4; ++i)
        out[i] = (s_Reads.next += 1.0f);
    return kOK;
}

TEST_F(KitDecoders, UserSamplesAreFilledByTheReaderInBlocks)
{
    // The record is shared by the whole file and would otherwise keep the sizes of an earlier run.
    s_Reads = UserReads();
    CreateSoundExInfo info {};
    info.cbsize = sizeof(info);
    info.numChannels = 2;
    info.defaultFrequency = 44100;
    info.format = kFormatPCMFloat;
    // Two channels x 20000 frames x 4 bytes = 160000 bytes. The callback's sizes must add up to
    // this, while the PCM length below is the 20000 frames.
    info.length = 2 * 20000 * 4;
    info.pcmReadCallback = ReadUser;
    Sound* sound = nullptr;
    ASSERT_EQ(kOK, system->createSound(nullptr, kModeOpenUser | kModeSoftware | kMode2D, &info, &sound));
    unsigned total = 0;
    for (unsigned size : s_Reads.sizes)
        total += size;
    EXPECT_EQ(info.length, total);
    EXPECT_GT(s_Reads.sizes.size(), 1u);
    unsigned length = 0;
    ASSERT_EQ(kOK, sound->getLength(&length, kTimeUnitPCM));
    EXPECT_EQ(20000u, length);
    // Without its length a user sample cannot be made.
    info.length = 0;
    EXPECT_EQ(kErrInvalidParam, system->createSound(nullptr, kModeOpenUser, &info, &sound));
}

// Reports not ready without touching its outputs, so the kit has neither a size nor a handle to go
// on with.
Result OpenNotReady(const char*, int, unsigned*, void**, void**)
{
    return kErrNotReady;
}
Result ReadNothing(void*, void*, unsigned, unsigned*, void*)
{
    return kErrNotReady;
}

TEST_F(KitDecoders, BadFilesGiveTheKitsErrorAndNothingOutsideABuffer)
{
    std::vector<uint8_t> wav;
    ASSERT_TRUE(SoundWriter::EncodeSound(Encoding::PCM16, 1, kRate, SoundWriter::Sine(500.0, 0.5, kRate, 4000, 1), wav,
                                         nullptr));
    auto create = [&](const std::vector<uint8_t>& bytes, Sound** sound, unsigned mode = 0) {
        CreateSoundExInfo info {};
        info.cbsize = sizeof(info);
        info.length = unsigned(bytes.size());
        return system->createSound(reinterpret_cast<const char*>(bytes.data()), kModeOpenMemory | mode, &info, sound);
    };
    Sound* sound = nullptr;
    // Truncated: the frames that are there.
    std::vector<uint8_t> truncated(wav.begin(), wav.begin() + 44 + 2000);
    ASSERT_EQ(kOK, create(truncated, &sound));
    unsigned length = 0;
    ASSERT_EQ(kOK, sound->getLength(&length, kTimeUnitPCM));
    EXPECT_EQ(1000u, length);
    sound->release();
    // A data chunk claiming 4 GB: the frames that are there.
    std::vector<uint8_t> oversized = wav;
    // With this header, bytes 40 to 43 are the size field of the data chunk. The length must
    // follow the bytes present and not this claim.
    oversized[40] = oversized[41] = oversized[42] = oversized[43] = 0xff;
    ASSERT_EQ(kOK, create(oversized, &sound));
    ASSERT_EQ(kOK, sound->getLength(&length, kTimeUnitPCM));
    EXPECT_EQ(4000u, length);
    sound->release();
    // Noise, and cut compressed files.
    std::vector<uint8_t> noise(5000);
    // A fixed formula gives the same bytes on each run, starting 0, 221, 187, 153, which matches
    // no file signature the decoders could take up.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 7919u >> 3);
    EXPECT_EQ(kErrFormat, create(noise, &sound));
    std::vector<uint8_t> ogg;
    ASSERT_TRUE(SoundWriter::EncodeSound(Encoding::Vorbis, 1, kRate, SoundWriter::Sine(500.0, 0.5, kRate, 4000, 1), ogg,
                                         nullptr));
    // Sixty bytes keep the Ogg signature but end before the setup data a Vorbis decoder needs, so
    // the format is recognised and opening still has to fail.
    ogg.resize(60);
    EXPECT_EQ(kErrFormat, create(ogg, &sound));
    ogg.resize(0);
    // With nothing left the length is 0, which counts as a wrong argument and not as an unknown
    // format.
    EXPECT_EQ(kErrInvalidParam, create(ogg, &sound));
    // A stream of noise plays nothing and ends.
    EXPECT_EQ(kErrFormat, create(noise, &sound, kModeCreateStream));
    // Raw data without its format.
    EXPECT_EQ(kErrFormat, create(wav, &sound, kModeOpenRaw));
    // A missing file, and callbacks whose data is not there yet.
    EXPECT_EQ(kErrFileNotFound, system->createSound(TempPath("missing.wav").c_str(), 0, nullptr, &sound));
    CreateSoundExInfo info {};
    info.cbsize = sizeof(info);
    info.fileUserOpen = OpenNotReady;
    info.fileUserRead = ReadNothing;
    // With user callbacks the name is handed to them and not looked up on disk, so the error of
    // the open callback comes back instead of a missing file.
    EXPECT_EQ(kErrNotReady, system->createSound("request", kModeCreateStream, &info, &sound));
    // The pointer last held a sound that has since been released, so null here shows that a failed
    // creation clears it for the caller.
    EXPECT_EQ(nullptr, sound);
}
} // namespace
