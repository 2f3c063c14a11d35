// Wave data and spectra of channels and groups: a ring of the last output
// frames, kept from the first request on, and a radix-2 FFT of its last
// values under one of the usual windows.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKitInternal.h"

// Hands out the recent output of a voice or a group, either as plain samples or as a spectrum. A
// ring is made by the first request for it, so that request returns zeros; afterwards Record
// appends frames and Read copies the newest ones, oldest first. A spectrum request reads twice as
// many values as it returns, windows them and transforms them. The public calls check their
// arguments first, then hold the system's mix lock while they prepare and read a ring, because the
// mixer writes to it.
#define KIT_ENTRY(name)                                                                                             \
    do                                                                                                              \
    {                                                                                                               \
        if (const Result injected = CheckInjectedFailure(name))                                                     \
            return injected;                                                                                        \
    } while (0)

namespace AudioKit
{
namespace
{
const double kPi = 3.14159265358979323846;

// The weight of sample i of n, symmetric over the block: dividing by n - 1 puts the last sample at
// exactly x = 1. n must therefore be above 1, which holds because the smallest spectrum uses 128
// values. An unlisted window number gives the rectangular weight 1.
double Window(int window, int i, int n)
{
    const double x = double(i) / double(n - 1);
    switch (window)
    {
    case kFFTWindowTriangle: return 1.0 - std::fabs(2.0 * x - 1.0);
    case kFFTWindowHamming: return 0.54 - 0.46 * std::cos(2.0 * kPi * x);
    case kFFTWindowHanning: return 0.5 - 0.5 * std::cos(2.0 * kPi * x);
    case kFFTWindowBlackman: return 0.42 - 0.5 * std::cos(2.0 * kPi * x) + 0.08 * std::cos(4.0 * kPi * x);
    case kFFTWindowBlackmanHarris:
        return 0.35875 - 0.48829 * std::cos(2.0 * kPi * x) + 0.14128 * std::cos(4.0 * kPi * x) -
               0.01168 * std::cos(6.0 * kPi * x);
    default: return 1.0;
    }
}

// In place, n a power of two.
void FFT(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    // Bit-reversal reordering, with j kept as the reversed form of i by adding one from the top
    // bit down. For n = 8, i = 1, 2, 3 gives j = 4, 2, 6.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Each pair is met twice, so swapping only when i < j keeps the second meeting from
        // undoing the first.
        if (i < j)
            std::swap(a[i], a[j]);
    }
    // Merges transforms of half the length into transforms of this length, doubling until one
    // spans the whole array; this relies on the reordering above.
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = -2.0 * kPi / double(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += length)
        {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < length / 2; ++k)
            {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Makes the ring fit the channel count, keeping its contents if it already does. The new block is
// allocated before the old one is freed, so a failure leaves the old ring usable.
bool EnsureHistory(History& history, int channels)
{
    if (history.frames && history.channels == channels)
        return true;
    float* frames = static_cast<float*>(
        KitAllocate(sizeof(float) * size_t(kMaxWaveDataValues) * size_t(channels), kMemoryDSPBuffer));
    if (!frames)
        return false;
    // Zeroed so that frames not yet recorded read as silence.
    std::memset(frames, 0, sizeof(float) * size_t(kMaxWaveDataValues) * size_t(channels));
    KitFree(history.frames, kMemoryDSPBuffer);
    history.frames = frames;
    history.channels = channels;
    history.write = 0;
    return true;
}

// Copies out under the mix lock: the mixer writes the ring.
Result ReadHistory(SystemImpl& system, const History& history, float* data, int count, int channel, bool spectrum,
                   int window)
{
    if (spectrum)
        Spectrum(history, data, count, channel, window);
    else
        history.Read(data, count, channel);
    (void)system;
    return kOK;
}

Result CheckRequest(float* data, int count, int channelOffset, bool spectrum)
{
    if (!data || channelOffset < 0 || count < 1 || count > kMaxWaveDataValues)
        return kErrInvalidParam;
    if (spectrum && !IsSpectrumSize(count))
        return kErrInvalidParam;
    return kOK;
}
} // namespace

// Needs an allocated ring. Channels the data lacks are stored as zero and surplus ones are
// dropped. Afterwards write is the next slot to fill, which is also the oldest frame.
void History::Record(const float* data, uint32_t count, int dataChannels)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        float* frame = frames + size_t(write) * size_t(channels);
        const float* in = data + size_t(i) * size_t(dataChannels);
        for (int c = 0; c < channels; ++c)
            frame[c] = c < dataChannels ? in[c] : 0.0f;
        write = (write + 1) % kMaxWaveDataValues;
    }
}

void History::Read(float* out, int count, int channel) const
{
    // Adding the ring size first keeps the unsigned subtraction from going below zero. With write
    // = 10 and count = 64, start is 16330: 54 frames up to the ring's end, then frames 0 to 9.
    const uint32_t start = (write + kMaxWaveDataValues - uint32_t(count)) % kMaxWaveDataValues;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t frame = (start + uint32_t(i)) % kMaxWaveDataValues;
        out[i] = channel < channels ? frames[size_t(frame) * size_t(channels) + size_t(channel)] : 0.0f;
    }
}

bool IsSpectrumSize(int count)
{
    // A power of two shares no bit with its predecessor: 512 & 511 is 0, but 96 & 95 is 64. The
    // upper limit of 8192 makes the doubled read exactly fill the ring.
    return count >= 64 && count <= kMaxWaveDataValues / 2 && (count & (count - 1)) == 0;
}

void Spectrum(const History& history, float* out, int count, int channel, int window)
{
    // Real input gives a mirrored transform, so 2 x count values yield count distinct bins. With
    // count = 512 at 48000 Hz, bins lie 46.875 Hz apart.
    const int n = 2 * count;
    std::vector<float> values(size_t(n), 0.0f);
    history.Read(values.data(), n, channel);
    std::vector<std::complex<double>> a(static_cast<size_t>(n));
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double w = Window(window, i, n);
        sum += w;
        a[size_t(i)] = std::complex<double>(values[size_t(i)] * w, 0.0);
    }
    FFT(a);
    // A sine of amplitude A at a bin's frequency gives |X| = A sum / 2.
    const double scale = sum > 0.0 ? 2.0 / sum : 0.0;
    for (int k = 0; k < count; ++k)
        out[k] = float(std::abs(a[size_t(k)]) * scale);
}

Result Channel::getWaveData(float* data, int count, int channelOffset)
{
    KIT_ENTRY("Channel::getWaveData");
    if (const Result r = CheckRequest(data, count, channelOffset, false))
        return r;
    if (!m_System)
        return kErrInvalidHandle;
    SystemImpl& system = *SystemImpl::From(m_System);
    PlatformMutex::AutoLock lock(system.mixLock);
    Voice* voice = system.Resolve(m_Handle);
    if (!voice || !system.voiceHistories)
        return kErrInvalidHandle;
    // Rings belong to voice slots, not to handles, so the voice's index in the array selects one.
    History& history = system.voiceHistories[voice - system.voices];
    const int channels = voice->sound ? voice->sound->format.channels : system.outputChannels;
    // A differing generation means the ring holds frames of an earlier user of this slot; they are
    // cleared below so the new sound doesn't return them.
    if (history.generation != voice->generation || !history.frames)
    {
        // Sized for the widest sound, so the slot's next sound can reuse the ring whatever its
        // channel count.
        if (!EnsureHistory(history, kMaxChannelsPerSound))
            return kErrMemory;
        std::memset(history.frames, 0, sizeof(float) * size_t(kMaxWaveDataValues) * size_t(history.channels));
        history.generation = voice->generation;
        history.write = 0;
    }
    // The ring may be wider than the sound, so the offset is checked against the sound's own
    // channels, or the output's when the voice has no sound.
    if (channelOffset >= channels)
        return kErrInvalidParam;
    return ReadHistory(system, history, data, count, channelOffset, false, 0);
}

Result Channel::getSpectrum(float* data, int count, int channelOffset, int window)
{
    KIT_ENTRY("Channel::getSpectrum");
    if (const Result r = CheckRequest(data, count, channelOffset, true))
        return r;
    if (!m_System)
        return kErrInvalidHandle;
    SystemImpl& system = *SystemImpl::From(m_System);
    PlatformMutex::AutoLock lock(system.mixLock);
    Voice* voice = system.Resolve(m_Handle);
    if (!voice || !system.voiceHistories)
        return kErrInvalidHandle;
    History& history = system.voiceHistories[voice - system.voices];
    // The same preparation as in getWaveData, on the same ring, so either call can start the
    // history that the other reads.
    if (history.generation != voice->generation || !history.frames)
    {
        if (!EnsureHistory(history, kMaxChannelsPerSound))
            return kErrMemory;
        std::memset(history.frames, 0, sizeof(float) * size_t(kMaxWaveDataValues) * size_t(history.channels));
        history.generation = voice->generation;
        history.write = 0;
    }
    const int channels = voice->sound ? voice->sound->format.channels : system.outputChannels;
    if (channelOffset >= channels)
        return kErrInvalidParam;
    return ReadHistory(system, history, data, count, channelOffset, true, window);
}

namespace
{
Result GroupData(GroupImpl& group, float* data, int count, int channelOffset, bool spectrum, int window)
{
    if (const Result r = CheckRequest(data, count, channelOffset, spectrum))
        return r;
    SystemImpl& system = *group.system;
    if (!system.initialized)
        return kErrInitialization;
    if (channelOffset >= system.outputChannels)
        return kErrInvalidParam;
    float* buffer = nullptr;
    // The group's mix buffer is allocated before the lock is taken, so the mixer isn't held up by
    // it, and is handed over once the lock is held.
    if (!group.buffer)
    {
        buffer = static_cast<float*>(
            KitAllocate(sizeof(float) * system.bufferLength * kMaxOutputChannels, kMemoryDSPBuffer));
        if (!buffer)
            return kErrMemory;
    }
    PlatformMutex::AutoLock lock(system.mixLock);
    if (buffer)
        group.buffer = buffer;
    // Made once at the output's width; later requests keep the frames recorded so far.
    if (!group.history.frames && !EnsureHistory(group.history, system.outputChannels))
        return kErrMemory;
    return ReadHistory(system, group.history, data, count, channelOffset, spectrum, window);
}
} // namespace

Result ChannelGroup::getWaveData(float* data, int count, int channelOffset)
{
    KIT_ENTRY("ChannelGroup::getWaveData");
    return GroupData(*GroupImpl::From(this), data, count, channelOffset, false, 0);
}

Result ChannelGroup::getSpectrum(float* data, int count, int channelOffset, int window)
{
    KIT_ENTRY("ChannelGroup::getSpectrum");
    return GroupData(*GroupImpl::From(this), data, count, channelOffset, true, window);
}
} // namespace AudioKit
