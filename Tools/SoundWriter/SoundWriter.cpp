/*
 * Builds sine samples and encodes them through libsndfile, to a path or into a byte vector, and
 * lays out a tracker module by hand. Both encoders fill an SF_INFO, open a handle and pass it to
 * WriteFrames, which writes the samples and closes it. For memory output, libsndfile reaches the
 * vector through callbacks that share one MemoryTarget. The module uses none of this: its tone
 * follows from its period and cycle length.
 */
#include "Tools/SoundWriter/SoundWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <sndfile.h>

namespace SoundWriter
{
namespace
{
const double kPi = 3.14159265358979323846;
const double kAmigaPALClock = 7093789.2;

int FormatOf(Encoding encoding)
{
    switch (encoding)
    {
    case Encoding::PCM8: return SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    case Encoding::PCM16: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case Encoding::PCM24: return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    case Encoding::PCM32: return SF_FORMAT_WAV | SF_FORMAT_PCM_32;
    case Encoding::Float: return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case Encoding::Vorbis: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case Encoding::MP3: return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    }
    return 0;
}

// The position is kept apart from the vector's end because libsndfile goes back to fill in header
// sizes after the samples. The vector is borrowed, not owned.
struct MemoryTarget
{
    std::vector<uint8_t>* bytes;
    sf_count_t position;
};

sf_count_t TargetLength(void* user)
{
    return sf_count_t(static_cast<MemoryTarget*>(user)->bytes->size());
}
sf_count_t TargetSeek(sf_count_t offset, int whence, void* user)
{
    MemoryTarget& t = *static_cast<MemoryTarget*>(user);
    const sf_count_t base = whence == SEEK_CUR ? t.position : whence == SEEK_END ? sf_count_t(t.bytes->size()) : 0;
    // A seek before the start fails and leaves the position alone; one past the end is allowed.
    if (base + offset < 0)
        return -1;
    t.position = base + offset;
    return t.position;
}
sf_count_t TargetRead(void* buffer, sf_count_t count, void* user)
{
    MemoryTarget& t = *static_cast<MemoryTarget*>(user);
    const sf_count_t size = sf_count_t(t.bytes->size());
    const sf_count_t n = t.position < size ? std::min(count, size - t.position) : 0;
    if (n > 0)
        std::memcpy(buffer, t.bytes->data() + t.position, size_t(n));
    t.position += n;
    return n;
}
sf_count_t TargetWrite(const void* buffer, sf_count_t count, void* user)
{
    MemoryTarget& t = *static_cast<MemoryTarget*>(user);
    // Grows the vector just when the write passes its end: with 44 bytes held, 4 bytes at position
    // 4 overwrite in place, while at position 44 they make it 48.
    if (size_t(t.position + count) > t.bytes->size())
        t.bytes->resize(size_t(t.position + count));
    std::memcpy(t.bytes->data() + t.position, buffer, size_t(count));
    t.position += count;
    return count;
}
sf_count_t TargetTell(void* user)
{
    return static_cast<MemoryTarget*>(user)->position;
}

// Takes over the open handle and closes it on success and failure alike, so a caller must not use
// it afterwards.
bool WriteFrames(SNDFILE* file, Encoding encoding, int channels, const std::vector<float>& interleaved,
                 std::string* error)
{
    if (encoding == Encoding::Vorbis || encoding == Encoding::MP3)
    {
        // Good quality: the decoders are checked against the signal.
        double quality = 0.9;
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    }
    const sf_count_t frames = sf_count_t(interleaved.size() / size_t(channels));
    const sf_count_t written = sf_writef_float(file, interleaved.data(), frames);
    if (written != frames)
    {
        // The message is read before sf_close, which frees the handle it comes from.
        if (error)
            *error = sf_strerror(file);
        sf_close(file);
        return false;
    }
    // Closing can still write buffered data and the header, so its result decides success.
    return sf_close(file) == 0;
}
} // namespace

std::vector<float> Sine(double frequency, double amplitude, int rate, int frames, int channels)
{
    std::vector<float> out(size_t(frames) * size_t(channels));
    // The phase comes from the frame index, not a running sum, so rounding errors do not build up.
    // At 12000 Hz and rate 48000 the frames run 0, amplitude, 0, -amplitude.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[size_t(i) * channels + c] = float(amplitude * std::sin(2.0 * kPi * frequency * i / rate));
    return out;
}

bool WriteSound(const std::string& path, Encoding encoding, int channels, int rate,
                const std::vector<float>& interleaved, std::string* error)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = FormatOf(encoding);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
    {
        if (error)
            *error = sf_strerror(nullptr);
        return false;
    }
    return WriteFrames(file, encoding, channels, interleaved, error);
}

bool EncodeSound(Encoding encoding, int channels, int rate, const std::vector<float>& interleaved,
                 std::vector<uint8_t>& bytes, std::string* error)
{
    bytes.clear();
    // The callbacks use this local until sf_close, which WriteFrames reaches before it returns.
    MemoryTarget target {&bytes, 0};
    SF_VIRTUAL_IO io {TargetLength, TargetSeek, TargetRead, TargetWrite, TargetTell};
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = FormatOf(encoding);
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &target);
    if (!file)
    {
        if (error)
            *error = sf_strerror(nullptr);
        return false;
    }
    return WriteFrames(file, encoding, channels, interleaved, error);
}

std::vector<uint8_t> MakeTrackerModule(int period, int cycleSamples)
{
    const int rows = 64, channels = 4;
    // 1084 header bytes, 64 x 4 cells of 4 bytes, then the samples: 2140 bytes for a cycle of 32.
    std::vector<uint8_t> module(1084 + rows * channels * 4 + size_t(cycleSamples), 0);
    std::memcpy(module.data(), "kavio tone", 10);
    auto put16 = [&](size_t at, unsigned v) {
        module[at] = uint8_t(v >> 8);
        module[at + 1] = uint8_t(v);
    };
    // Sample 1: its header at 20 (name 22 bytes, then lengths in words).
    const size_t sample = 20;
    std::memcpy(&module[sample], "sine", 4);
    // 32 samples are stored as 16 words; cycleSamples has to be even for the loop to cover the
    // whole cycle.
    put16(sample + 22, unsigned(cycleSamples / 2)); // length
    module[sample + 24] = 0;                        // fine tune
    module[sample + 25] = 64;                       // volume
    put16(sample + 26, 0);                          // loop start
    put16(sample + 28, unsigned(cycleSamples / 2)); // loop length
    module[950] = 1;   // one position in the song
    module[951] = 127; // restart byte
    module[952] = 0;   // position 0 plays pattern 0
    std::memcpy(&module[1080], "M.K.", 4);
    // Row 0, channel 0: sample 1 at the period, no effect.
    const size_t cell = 1084;
    // The sample number is split over bytes 0 and 2, around a 12-bit period: 428 (0x1AC) gives 01
    // AC 10 00.
    module[cell] = uint8_t((1 & 0xf0) | ((period >> 8) & 0x0f));
    module[cell + 1] = uint8_t(period & 0xff);
    module[cell + 2] = uint8_t((1 & 0x0f) << 4);
    module[cell + 3] = 0;
    const size_t data = 1084 + size_t(rows) * channels * 4;
    for (int i = 0; i < cycleSamples; ++i)
        module[data + size_t(i)] = uint8_t(int8_t(std::lround(100.0 * std::sin(2.0 * kPi * i / cycleSamples))));
    return module;
}

double TrackerToneFrequency(int period, int cycleSamples)
{
    // Period 428 plays about 8287 samples a second; a cycle of 32 makes that about 259 Hz.
    return kAmigaPALClock / (2.0 * period) / cycleSamples;
}
} // namespace SoundWriter
