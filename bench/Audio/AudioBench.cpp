// The audio kit's costs beside their floors, side by side in one run:
// - 100 3D voices at 44.1 kHz resampled and mixed into 1 s of 48 kHz stereo,
//   against a plain sum of the same 100 buffers into stereo (the least any
//   mixer does);
// - each decoder (WAV, Ogg Vorbis, MP3, a tracker module) decoding one
//   sound, against the bare library call decoding the same bytes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "Tools/SoundWriter/SoundWriter.h"

using namespace AudioKit;

namespace
{
// The mixer's output rate, the length of each buffer in the plain sum and the rate the bare
// tracker renders at. Sharing it makes one iteration of either mixing benchmark stand for 48,000
// stereo frames.
const int kRate = 48000;
const int kVoices = 100;

// Time stands still unless a benchmark adds to seconds, so the audio asked of the kit does not
// depend on how fast the loop runs.
class Clock : public NonRealtimeClock
{
public:
    double GetSeconds() override { return seconds; }
    double seconds = 0.0;
};

// Built on the first call and kept for the whole run, so the pointer handed to createSound stays
// valid as long as the sound plays.
const std::vector<float>& Source()
{
    static const std::vector<float> s_Source = SoundWriter::Sine(440.0, 0.5, 44100, 44100, 1);
    return s_Source;
}

void BM_MixHundred3DVoices(benchmark::State& state)
{
    System* system = nullptr;
    System_Create(&system);
    Clock clock;
    system->setOutput(kOutputNoSoundNRT);
    system->setSoftwareFormat(kRate, kFormatPCMFloat, 0, 8, 1);
    system->setNonRealtimeClock(&clock);
    system->init(kVoices, kInitNormal, nullptr);
    // Raw samples carry no header, so the channel count, rate and sample format have to be given
    // here. The length is in bytes: 44,100 mono floats make 176,400.
    CreateSoundExInfo info {};
    info.cbsize = sizeof(info);
    info.length = unsigned(Source().size() * sizeof(float));
    info.numChannels = 1;
    info.defaultFrequency = 44100;
    info.format = kFormatPCMFloat;
    Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(Source().data()),
                        kModeOpenMemory | kModeOpenRaw | kModeLoopNormal | kMode3D, &info, &sound);
    for (int i = 0; i < kVoices; ++i)
    {
        Channel channel;
        // Started paused, so that position, velocity and distance range are in place before the
        // voice is let go.
        system->playSound(kChannelFree, sound, true, &channel);
        // Ten columns by ten rows in front of the origin: voice 37 sits at x = 2, z = 4 and has
        // velocity -2 along z. The velocities take seven values, 0 to -6, so the voices do not all
        // move alike.
        const Vector position {float(i % 10) - 5.0f, 0.0f, float(i / 10) + 1.0f};
        const Vector velocity {0.0f, 0.0f, -float(i % 7)};
        channel.set3DAttributes(&position, &velocity);
        channel.set3DMinMaxDistance(1.0f, 500.0f);
        channel.setPaused(false);
    }
    // A first update with the clock still at zero, kept out of the timed loop.
    system->update();
    for (auto _ : state)
    {
        // One second, in the updates of 50 frames a second would make.
        for (int frame = 0; frame < 50; ++frame)
        {
            // The clock has to move before the update that uses it. Fifty steps of 0.02 s make one
            // second, or 960 output frames a step.
            clock.seconds += 1.0 / 50.0;
            system->update();
        }
    }
    // Reported as a rate: ten iterations in half a second of measured time show as 960,000
    // frames/s.
    state.counters["frames/s"] = benchmark::Counter(double(kRate) * state.iterations(), benchmark::Counter::kIsRate);
    // The system was given the address of the local clock, so it is released while that clock
    // still exists.
    system->release();
}
BENCHMARK(BM_MixHundred3DVoices)->Unit(benchmark::kMillisecond);

void BM_PlainSumHundredBuffers(benchmark::State& state)
{
    // Each voice reads its own 48,000 samples, 4.8 million floats in all, so the sum pays for
    // walking a hundred separate buffers and not one cached buffer over and over.
    std::vector<float> sources(size_t(kVoices) * kRate, 0.25f);
    std::vector<float> out(size_t(2) * kRate);
    for (auto _ : state)
    {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < kVoices; ++v)
        {
            const float* s = sources.data() + size_t(v) * kRate;
            // The gains differ by voice and add up to 1: voice 0 gets 0.5 and 0.5, voice 99 gets
            // 0.599 and 0.401.
            const float l = 0.5f + 0.001f * v, r = 0.5f - 0.001f * v;
            for (int i = 0; i < kRate; ++i)
            {
                out[2 * size_t(i)] += s[i] * l;
                out[2 * size_t(i) + 1] += s[i] * r;
            }
        }
        // Makes the sum count as used, so the compiler cannot drop the loops.
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["frames/s"] = benchmark::Counter(double(kRate) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainSumHundredBuffers)->Unit(benchmark::kMillisecond);

// ---- decoders -----------------------------------------------------------------

const std::vector<uint8_t>& Encoded(SoundWriter::Encoding encoding)
{
    // One slot per encoding, indexed by its enum value, which must stay below 8. An empty slot
    // means not encoded yet. The kit and bare benchmarks get the same bytes, and both ask for them
    // ahead of their timed loops.
    static std::vector<uint8_t> s_Bytes[8];
    std::vector<uint8_t>& bytes = s_Bytes[int(encoding)];
    if (bytes.empty())
        SoundWriter::EncodeSound(encoding, 2, 44100, SoundWriter::Sine(440.0, 0.5, 44100, 5 * 44100, 2), bytes, nullptr);
    return bytes;
}

const std::vector<uint8_t>& Module()
{
    static const std::vector<uint8_t> s_Module = SoundWriter::MakeTrackerModule(428, 32);
    return s_Module;
}

// The system is made and released outside the timed loop, so an iteration costs one createSound
// and one release of the sound.
void KitDecode(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    System* system = nullptr;
    System_Create(&system);
    system->setOutput(kOutputNoSoundNRT);
    system->init(8, kInitNormal, nullptr);
    for (auto _ : state)
    {
        CreateSoundExInfo info {};
        info.cbsize = sizeof(info);
        // Only the byte count is given; unlike for the raw sound above, rate, channels and format
        // stay zero.
        info.length = unsigned(bytes.size());
        Sound* sound = nullptr;
        if (system->createSound(reinterpret_cast<const char*>(bytes.data()), kModeOpenMemory, &info, &sound) != kOK)
            state.SkipWithError("the kit did not decode");
        else
            sound->release();
    }
    system->release();
}

// A read cursor over bytes it does not own, passed as the user pointer to the libsndfile and
// vorbisfile callbacks. Each iteration makes a new one, so that decoding starts at byte 0.
struct MemoryReader
{
    const std::vector<uint8_t>* bytes;
    size_t position = 0;
};

void BM_KitWav(benchmark::State& state) { KitDecode(state, Encoded(SoundWriter::Encoding::PCM16)); }
void BM_BareWav(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Encoded(SoundWriter::Encoding::PCM16);
    // The callbacks are matched by position: length, seek, read, write, tell. The write one
    // reports 0 bytes, as the file is only read.
    SF_VIRTUAL_IO io {[](void* u) -> sf_count_t { return sf_count_t(static_cast<MemoryReader*>(u)->bytes->size()); },
                      [](sf_count_t offset, int whence, void* u) -> sf_count_t {
                          MemoryReader& m = *static_cast<MemoryReader*>(u);
                          // SEEK_SET falls through to a base of 0. With 1,000 bytes, SEEK_END and
                          // an offset of -10 give position 990.
                          const sf_count_t base = whence == SEEK_CUR ? sf_count_t(m.position)
                                                  : whence == SEEK_END ? sf_count_t(m.bytes->size())
                                                                       : 0;
                          m.position = size_t(base + offset);
                          return sf_count_t(m.position);
                      },
                      [](void* buffer, sf_count_t count, void* u) -> sf_count_t {
                          MemoryReader& m = *static_cast<MemoryReader*>(u);
                          // The inner min keeps the unsigned subtraction from wrapping if a seek
                          // went past the end: position 1,200 of 1,000 leaves 0 bytes to read.
                          const size_t n = std::min(size_t(count), m.bytes->size() - std::min(m.position, m.bytes->size()));
                          std::memcpy(buffer, m.bytes->data() + m.position, n);
                          m.position += n;
                          return sf_count_t(n);
                      },
                      [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
                      [](void* u) -> sf_count_t { return sf_count_t(static_cast<MemoryReader*>(u)->position); }};
    // Holds 441,000 shorts, exactly the five stereo seconds that Encoded asks for. The read below
    // takes its frame count from the file, so the two lengths must change together.
    std::vector<short> pcm(size_t(5 * 44100 * 2));
    for (auto _ : state)
    {
        MemoryReader reader {&bytes};
        // libsndfile wants the format field zero when it opens a file for reading, hence the
        // braces.
        SF_INFO info {};
        SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
        benchmark::DoNotOptimize(sf_readf_short(file, pcm.data(), info.frames));
        sf_close(file);
    }
}
// Each kit benchmark is registered next to its bare counterpart, so the two times appear on
// neighbouring lines.
BENCHMARK(BM_KitWav)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWav)->Unit(benchmark::kMillisecond);

void BM_KitVorbis(benchmark::State& state) { KitDecode(state, Encoded(SoundWriter::Encoding::Vorbis)); }
void BM_BareVorbis(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Encoded(SoundWriter::Encoding::Vorbis);
    // Five seconds plus 4,096 more stereo frames. The loop stores whatever the decoder returns, so
    // this has to grow with the sound.
    std::vector<short> pcm(size_t(5 * 44100 * 2 + 8192));
    for (auto _ : state)
    {
        OggVorbis_File vorbis;
        MemoryReader reader {&bytes};
        // Without a seek callback vorbisfile treats the data as a plain stream, so the position
        // only moves forward and never passes the end. A null close leaves the bytes to their
        // owner.
        ov_callbacks callbacks {[](void* buffer, size_t size, size_t count, void* u) -> size_t {
                                    MemoryReader& m = *static_cast<MemoryReader*>(u);
                                    const size_t n = std::min(size * count, m.bytes->size() - m.position);
                                    std::memcpy(buffer, m.bytes->data() + m.position, n);
                                    m.position += n;
                                    return n / size;
                                },
                                nullptr, nullptr, nullptr};
        ov_open_callbacks(&reader, &vorbis, nullptr, 0, callbacks);
        size_t done = 0;
        int section = 0;
        for (;;)
        {
            float** out = nullptr;
            // Returns at most 4,096 frames with one array per channel. Zero is the end and a
            // negative value an error; both leave the loop.
            const long n = ov_read_float(&vorbis, &out, 4096, &section);
            if (n <= 0)
                break;
            // Interleaves and converts to 16 bits: 0.5 becomes 16384, while 1.0 would be 32768 and
            // is clamped to 32767. Decoded samples can overshoot, so the clamp comes before the
            // cast.
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < 2; ++c)
                    pcm[(done + size_t(i)) * 2 + size_t(c)] =
                        short(std::clamp(std::nearbyint(out[c][i] * 32768.0f), -32768.0f, 32767.0f));
            done += size_t(n);
        }
        benchmark::DoNotOptimize(done);
        ov_clear(&vorbis);
    }
}
BENCHMARK(BM_KitVorbis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareVorbis)->Unit(benchmark::kMillisecond);

void BM_KitMpeg(benchmark::State& state) { KitDecode(state, Encoded(SoundWriter::Encoding::MP3)); }
void BM_BareMpeg(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Encoded(SoundWriter::Encoding::MP3);
    // Six seconds of room for a five-second sound, since MP3 coding pads the ends.
    std::vector<float> pcm(size_t(6 * 44100 * 2));
    for (auto _ : state)
    {
        mpg123_handle* mh = mpg123_new(nullptr, nullptr);
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Clears the accepted output formats, so that the next line leaves 44.1 kHz stereo float
        // as the only one.
        mpg123_format_none(mh);
        mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_FLOAT_32);
        mpg123_open_feed(mh);
        size_t done = 0;
        // Feeds the whole sound at once; the loop below passes no input and only drains the
        // output.
        mpg123_decode(mh, bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(pcm.data()),
                      pcm.size() * sizeof(float), &done);
        // Runs until the input is used up, an error occurs or the buffer is full. A format change
        // notice is neither, so decoding goes on. Here done counts bytes, not samples.
        for (int r = MPG123_OK; r != MPG123_NEED_MORE && r != MPG123_ERR && done < pcm.size() * sizeof(float);)
        {
            size_t n = 0;
            r = mpg123_decode(mh, nullptr, 0, reinterpret_cast<unsigned char*>(pcm.data()) + done,
                              pcm.size() * sizeof(float) - done, &n);
            done += n;
        }
        benchmark::DoNotOptimize(done);
        mpg123_delete(mh);
    }
}
BENCHMARK(BM_KitMpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareMpeg)->Unit(benchmark::kMillisecond);

void BM_KitTracker(benchmark::State& state) { KitDecode(state, Module()); }
void BM_BareTracker(benchmark::State& state)
{
    std::vector<float> pcm(size_t(4096) * 2);
    for (auto _ : state)
    {
        openmpt_module* module = openmpt_module_create_from_memory2(Module().data(), Module().size(),
                                                                    openmpt_log_func_silent, nullptr, nullptr,
                                                                    nullptr, nullptr, nullptr, nullptr);
        size_t total = 0;
        // n starts at 1 only to enter the loop. libopenmpt returns 0 frames at the end of the
        // song; each block overwrites the last, and total adds up the frames.
        for (size_t n = 1; n > 0; total += n)
            n = openmpt_module_read_interleaved_float_stereo(module, kRate, 4096, pcm.data());
        benchmark::DoNotOptimize(total);
        openmpt_module_destroy(module);
    }
}
BENCHMARK(BM_KitTracker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTracker)->Unit(benchmark::kMillisecond);
} // namespace
BENCHMARK_MAIN();
