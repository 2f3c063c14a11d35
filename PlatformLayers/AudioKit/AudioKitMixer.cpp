// The mixer: one block at a time under the mix lock, the group tree depth
// first. A group without an active unit in its chain mixes its voices and
// children straight into its parent's buffer with the volumes multiplied
// down; a group with one (or whose mix is watched for wave data) mixes into
// its own buffer, runs the chain over it and adds the result at its volume.
// Each voice also adds its reverb send (its gains times the volumes down the
// tree and its send level, before any group's units) into the reverb bus,
// which the 3D reverbs' unit turns into the wet signal added to the output.
// Nothing here allocates or waits.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "PlatformLayers/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
const double kFixedOne = 4294967296.0; // 2^32
const float kPi = 3.14159265358979323846f;

// index counts samples, not frames: callers pass frame * channels + channel. Integer formats are
// scaled by their negative full scale, so 16-bit -32768 gives -1.0 and 32767 just under 1.0. A
// format not named here is read as 32-bit float and passes unscaled, so it may lie outside -1 to
// 1.
template <int kFormat>
inline float LoadSample(const uint8_t* data, size_t index)
{
    if constexpr (kFormat == kFormatPCM8)
        return float(int8_t(data[index])) * (1.0f / 128.0f);
    else if constexpr (kFormat == kFormatPCM16)
    {
        int16_t v;
        // Copied rather than read through a cast pointer, because the bytes need not be aligned
        // for the type.
        std::memcpy(&v, data + 2 * index, 2);
        return float(v) * (1.0f / 32768.0f);
    }
    else if constexpr (kFormat == kFormatPCM24)
    {
        const uint8_t* p = data + 3 * index;
        // The three little-endian bytes go into the top of the word, so that the shift back down
        // by 8 carries the sign with it: FF FF FF becomes FFFFFF00 and then -1.
        const int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
        return float(v) * (1.0f / 8388608.0f);
    }
    else if constexpr (kFormat == kFormatPCM32)
    {
        int32_t v;
        std::memcpy(&v, data + 4 * index, 4);
        return float(double(v) * (1.0 / 2147483648.0));
    }
    else
    {
        float v;
        std::memcpy(&v, data + 4 * index, 4);
        return v;
    }
}

// Frames from position on, each with its next frame inside the sound.
template <int kFormat, int kChannels>
inline void InterpolateRun(const uint8_t* data, int64_t position, int64_t step, float* out, uint32_t frames)
{
    for (uint32_t i = 0; i < frames; ++i)
    {
        // Positions are 32.32 fixed point: the high half is the frame, the low half the way to the
        // next one. At 2.25 a stereo run reads from sample 4 and takes a quarter of the step
        // towards frame 3. Nothing is checked here, so the caller must have limited the run.
        const size_t index = size_t(position >> 32) * kChannels;
        const float fraction = float(uint32_t(position)) * (1.0f / 4294967296.0f);
        for (int c = 0; c < kChannels; ++c)
        {
            const float a = LoadSample<kFormat>(data, index + size_t(c));
            const float b = LoadSample<kFormat>(data, index + kChannels + size_t(c));
            out[size_t(i) * kChannels + size_t(c)] = a + (b - a) * fraction;
        }
        position += step;
    }
}

// Source frames per output frame in 32.32 fixed point. A 24000 Hz voice without doppler on a 48000
// Hz output gives 0.5, which is 2^31. A negative frequency gives a negative step, which plays a
// sample backwards.
int64_t StepOf(const Voice& voice, int outputRate)
{
    const double step = double(voice.frequency) * double(voice.doppler) / double(outputRate) * kFixedOne;
    // A frequency beyond what a block can use is held at 64x.
    return int64_t(std::clamp(step, -64.0 * kFixedOne, 64.0 * kFixedOne));
}

// A sample's frames from the voice's position, resampled linearly. Returns
// the frames made; `ended` when a sound that does not loop ran out.
template <int kFormat>
uint32_t RenderSample(Voice& voice, const SoundImpl& sound, int outputRate, float* out, uint32_t frames, bool& ended)
{
    const int channels = sound.format.channels;
    const int64_t length = int64_t(sound.lengthFrames);
    const uint8_t* data = sound.data;
    const bool loop = (voice.mode & (kModeLoopNormal | kModeLoopBidi)) != 0;
    const int64_t step = StepOf(voice, outputRate);
    // The sound's end as a position. Shifting by 32 leaves 31 bits for the frame count, so the
    // length must stay below 2^31 frames.
    const int64_t span = length << 32;
    int64_t position = voice.position;
    // An empty sound ends at once even when it loops; the wraps below divide by its length.
    if (length == 0)
    {
        ended = true;
        return 0;
    }
    uint32_t made = 0;
    if (step == (int64_t(1) << 32) && (position & 0xffffffff) == 0)
    {
        // The voice's rate is the output's: whole frames, no interpolation.
        while (made < frames)
        {
            int64_t index = position >> 32;
            // Reaching the end exactly with the last frame of a block does not set ended. The next
            // block finds the index at the length, makes nothing and ends the voice then.
            if (index >= length || index < 0)
            {
                if (!loop)
                {
                    ended = true;
                    break;
                }
                // The second addition and remainder bring negative positions into range too: with
                // 100 frames, 250 becomes 50 and -3 becomes 97.
                index = ((index % length) + length) % length;
                position = index << 32;
            }
            const uint32_t run = uint32_t(std::min<int64_t>(frames - made, length - index));
            for (uint32_t i = 0; i < run; ++i)
                for (int c = 0; c < channels; ++c)
                    out[size_t(made + i) * channels + c] = LoadSample<kFormat>(data, size_t(index + i) * channels + c);
            made += run;
            position += int64_t(run) << 32;
        }
        voice.position = position;
        return made;
    }
    // Backward or standing playback and sounds of more than two channels skip this and go frame by
    // frame through the loop below.
    if (step > 0 && channels <= 2)
    {
        // Runs of frames whose next frame is inside the sound need no
        // checks; the frames at the end (a wrap, the end) take the careful
        // path below one at a time.
        while (made < frames)
        {
            // The distance to the last position whose next frame still exists. With 4 frames and a
            // step of 1.5 from 0, the limit is just under 3, so the run is 1 + 1 = 2 frames, at 0
            // and 1.5; position 3 has no next frame and is left to the careful loop.
            const int64_t limit = ((length - 1) << 32) - 1 - position;
            if (position < 0 || limit < 0)
                break;
            const uint32_t run = uint32_t(std::min<int64_t>(frames - made, limit / step + 1));
            if (channels == 1)
                InterpolateRun<kFormat, 1>(data, position, step, out + made, run);
            else
                InterpolateRun<kFormat, 2>(data, position, step, out + size_t(made) * 2, run);
            made += run;
            position += int64_t(run) * step;
            if (made < frames)
                break;
        }
    }
    while (made < frames)
    {
        if (position < 0 || position >= span)
        {
            if (!loop)
            {
                ended = true;
                break;
            }
            // The remainder is taken on the whole fixed-point position, so the fraction survives
            // the wrap and a loop keeps its exact pitch across the seam.
            position = ((position % span) + span) % span;
        }
        const int64_t index = position >> 32;
        const float fraction = float(uint32_t(position)) * (1.0f / 4294967296.0f);
        // The last frame blends into the first one when looping, and into silence when not, which
        // is what -1 selects.
        const int64_t next = index + 1 < length ? index + 1 : (loop ? 0 : -1);
        for (int c = 0; c < channels; ++c)
        {
            const float a = LoadSample<kFormat>(data, size_t(index) * channels + c);
            const float b = next >= 0 ? LoadSample<kFormat>(data, size_t(next) * channels + c) : 0.0f;
            out[size_t(made) * channels + c] = a + (b - a) * fraction;
        }
        position += step;
        ++made;
        // Back to whole runs once inside the sound again.
        if (step > 0 && channels <= 2 && position >= 0 && position < ((length - 1) << 32))
        {
            // Same limit as above. The run may come out as 0 frames when the careful frame was the
            // last one wanted, and then nothing changes.
            const int64_t limit = ((length - 1) << 32) - 1 - position;
            const uint32_t run = uint32_t(std::min<int64_t>(frames - made, limit / step + 1));
            if (channels == 1)
                InterpolateRun<kFormat, 1>(data, position, step, out + made, run);
            else
                InterpolateRun<kFormat, 2>(data, position, step, out + size_t(made) * 2, run);
            made += run;
            position += int64_t(run) * step;
        }
    }
    // Stored unwrapped: it may lie past the end or below zero, and the next block's checks wrap it
    // or end the voice.
    voice.position = position;
    return made;
}

// A stream's frames from its ring. An empty ring whose decoder has not
// ended is a starved stream: the rest of the block is silent and the voice
// waits where it is.
uint32_t RenderStream(Voice& voice, SoundImpl& sound, int outputRate, float* out, uint32_t frames, bool& ended)
{
    StreamRing& ring = sound.ring;
    const int channels = ring.channels;
    const uint64_t read = ring.read.load(std::memory_order_relaxed);
    const uint64_t written = ring.written.load(std::memory_order_acquire);
    const bool decoderEnded = sound.decoderEnded.load(std::memory_order_acquire);
    // Re-read after the end flag: frames written before it are all there.
    const uint64_t available = (decoderEnded ? ring.written.load(std::memory_order_acquire) : written) - read;
    // A ring cannot be read backwards, so a negative rate holds the stream on its current frame.
    const int64_t step = std::max<int64_t>(StepOf(voice, outputRate), 0);
    uint64_t position = uint64_t(voice.position);
    uint32_t made = 0;
    for (; made < frames; ++made)
    {
        const uint64_t k = position >> 32;
        if (k >= available)
        {
            // Running dry ends the voice only if the decoder is done as well; otherwise the voice
            // stays and tries again next block.
            ended = decoderEnded;
            break;
        }
        const bool haveNext = k + 1 < available;
        // On a whole position the next frame has no weight, so the newest frame can be played
        // without it. Once the decoder has ended, the missing frame counts as silence instead.
        if (!haveNext && !decoderEnded && (position & 0xffffffff) != 0)
            break; // the next frame is still being decoded
        const float fraction = float(double(position & 0xffffffff) * (1.0 / kFixedOne));
        // The counters run on without wrapping, and only the index into the storage is reduced by
        // the capacity. With a capacity of 1000 and read at 2500, frame k = 3 is slot 503.
        const float* a = ring.frames + size_t((read + k) % ring.capacity) * channels;
        const float* b = ring.frames + size_t((read + k + 1) % ring.capacity) * channels;
        for (int c = 0; c < channels; ++c)
        {
            const float next = haveNext ? b[c] : 0.0f;
            out[size_t(made) * channels + c] = a[c] + (next - a[c]) * fraction;
        }
        position += uint64_t(step);
    }
    // Only frames wholly passed are given back; the frame under a fractional position is still
    // needed. Ending at 10.5 with 10 available consumes 10 and keeps 0.5. A fast voice may end
    // further past the data, and the rest stays in the position, to be skipped when those frames
    // arrive.
    const uint64_t consumed = std::min<uint64_t>(position >> 32, available);
    // The release pairs with FillStream's acquire load of read: the decoder may overwrite these
    // slots only after the copies above are finished.
    ring.read.store(read + consumed, std::memory_order_release);
    voice.position = int64_t(position - (consumed << 32));
    voice.streamPosition += consumed;
    const uint64_t length = sound.format.lengthFrames;
    // The decoder writes a loop's passes one after another into the ring, so the reported position
    // has to be folded back here. An unknown length of 0 leaves it counting on.
    if (length && voice.streamPosition >= length && sound.loop.load(std::memory_order_relaxed))
        voice.streamPosition %= length;
    return made;
}

// Source channel s to output channel o, for layouts FL FR C LFE RL RR SL SR.
void DownmixGains(int sourceChannels, int outputChannels, float volume, float* gains)
{
    const float half = 0.70710678f;
    for (int s = 0; s < sourceChannels; ++s)
    {
        float* row = gains + s * outputChannels;
        if (s < outputChannels && (outputChannels > 2 || s < 2))
        {
            row[s] = volume;
            continue;
        }
        if (outputChannels == 2)
        {
            // The centre goes to both sides at 0.707, which keeps its power: twice 0.707 squared
            // is 1. Rear and side channels go to their own side only, and the LFE, channel 3,
            // keeps its zero.
            if (s == 2)
                row[0] = row[1] = volume * half;
            else if (s == 4 || s == 6)
                row[0] = volume * half;
            else if (s == 5 || s == 7)
                row[1] = volume * half;
        }
    }
}

// This block's gains of a voice.
void ComputeGains(const Voice& voice, int sourceChannels, int outputChannels, float groupGain, float* gains)
{
    std::fill(gains, gains + sourceChannels * outputChannels, 0.0f);
    const bool threeD = (voice.mode & kMode3D) != 0;
    const float volume = voice.volume * groupGain * (threeD ? voice.audibility : 1.0f);
    // panLevel blends the plain pan into the one from the 3D position: pan 0, pan3D 1 and a level
    // of 0.5 give 0.5.
    float pan = threeD ? voice.pan * (1.0f - voice.panLevel) + voice.pan3D * voice.panLevel : voice.pan;
    pan = std::clamp(pan, -1.0f, 1.0f);
    if (outputChannels == 1)
    {
        // A single output takes the average of the source channels, so equal full-scale channels
        // do not add up beyond full scale. Pan has no effect.
        for (int s = 0; s < sourceChannels; ++s)
            gains[s] = volume / float(sourceChannels);
        return;
    }
    if (sourceChannels == 1)
    {
        // Constant power: pan -1 to 1 becomes an angle of 0 to 90 degrees. The centre gives cos
        // and sin of 45 degrees, 0.707 each; full left gives 1 and 0. Outputs beyond the front
        // pair stay at zero.
        const float t = (pan + 1.0f) * kPi / 4.0f;
        gains[0] = volume * std::cos(t);
        gains[1] = volume * std::sin(t);
        return;
    }
    if (sourceChannels == 2)
    {
        // A balance rather than a pan: the side turned away from is lowered and nothing crosses
        // over. Pan 0.25 gives left 0.75 and right 1.
        gains[0] = volume * (pan <= 0.0f ? 1.0f : 1.0f - pan);
        gains[outputChannels + 1] = volume * (pan >= 0.0f ? 1.0f : 1.0f + pan);
        return;
    }
    DownmixGains(sourceChannels, outputChannels, volume, gains);
}

// Adds interleaved source frames into dest through the gain matrix and leaves what is already
// there. With ramp the gains move from `from` to `to` over the frames given; without it `from` is
// not read.
void Accumulate(const float* source, int sourceChannels, float* dest, int outputChannels, uint32_t frames,
                const float* from, const float* to, bool ramp)
{
    const int cells = sourceChannels * outputChannels;
    if (!ramp && sourceChannels == 1 && outputChannels == 2)
    {
        const float l = to[0], r = to[1];
        for (uint32_t i = 0; i < frames; ++i)
        {
            dest[2 * i] += source[i] * l;
            dest[2 * i + 1] += source[i] * r;
        }
        return;
    }
    if (!ramp && sourceChannels == 2 && outputChannels == 2)
    {
        // Row-major cells: to[1] is the left source into the right output, to[2] the right source
        // into the left.
        const float l = to[0], r = to[3], lr = to[1], rl = to[2];
        for (uint32_t i = 0; i < frames; ++i)
        {
            dest[2 * i] += source[2 * i] * l + source[2 * i + 1] * rl;
            dest[2 * i + 1] += source[2 * i] * lr + source[2 * i + 1] * r;
        }
        return;
    }
    float gains[kMaxChannelsPerSound * kMaxOutputChannels];
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float* g = to;
        if (ramp)
        {
            // Counting from i + 1 lands the last frame exactly on the target, where the next block
            // takes over. Four frames use 0.25, 0.5, 0.75 and 1.
            const float k = float(i + 1) / float(frames);
            for (int j = 0; j < cells; ++j)
                gains[j] = from[j] + (to[j] - from[j]) * k;
            g = gains;
        }
        const float* in = source + size_t(i) * sourceChannels;
        float* o = dest + size_t(i) * outputChannels;
        for (int s = 0; s < sourceChannels; ++s)
            for (int c = 0; c < outputChannels; ++c)
                o[c] += in[s] * g[s * outputChannels + c];
    }
}

bool UnitRuns(const DSPImpl* unit)
{
    return unit->Runs();
}
} // namespace

// Called by the outputs, from a device callback, a mixing thread or update. Longer requests are
// cut into blocks of at most bufferLength, and the lock is taken anew for each block, so that
// other threads can change voices in between.
void SystemImpl::Mix(float* out, uint32_t frames)
{
    const int channels = outputChannels;
    while (frames > 0)
    {
        const uint32_t n = std::min<uint32_t>(frames, bufferLength);
        std::memset(out, 0, sizeof(float) * n * channels);
        PlatformMutex::AutoLock lock(mixLock);
        struct Walker
        {
            SystemImpl& system;
            uint32_t n;
            uint64_t clock;

            void MixVoice(Voice& voice, float* dest, float gain, float sendGain, bool paused, bool muted)
            {
                // A paused voice returns before rendering, so its position stays where it is.
                // Muting is tested only after rendering, so a muted voice goes on playing unheard.
                if (paused || voice.paused)
                    return;
                uint32_t begin = 0, end = n;
                if (voice.hasStart)
                {
                    // Start and end clocks cut the block to the exact frame. With the clock at
                    // 1000 and 512 frames, a start at 1200 and an end at 1300 give begin 200 and
                    // end 300. A start at 1512 or later waits for a later block.
                    if (voice.startClock >= clock + n)
                        return;
                    if (voice.startClock > clock)
                        begin = uint32_t(voice.startClock - clock);
                }
                bool endsHere = false;
                if (voice.hasEnd && voice.endClock < clock + n)
                {
                    // Also catches an end that fell exactly on the last block's edge: that block
                    // played in full, and the voice is freed here without another frame.
                    if (voice.endClock <= clock + begin)
                    {
                        system.FreeVoice(voice);
                        return;
                    }
                    end = uint32_t(voice.endClock - clock);
                    endsHere = true;
                }
                const uint32_t frames = end - begin;
                bool ended = false;
                uint32_t made = 0;
                // A played unit makes frames in the output's layout; a sound replaces this with
                // its own channel count.
                int sourceChannels = system.outputChannels;
                float* source = system.voiceBuffer;
                if (SoundImpl* sound = voice.sound)
                {
                    sourceChannels = sound->format.channels;
                    if (sound->isStream)
                        made = RenderStream(voice, *sound, system.sampleRate, source, frames, ended);
                    else
                    {
                        switch (sound->format.format)
                        {
                        case kFormatPCM8:
                            made = RenderSample<kFormatPCM8>(voice, *sound, system.sampleRate, source, frames, ended);
                            break;
                        case kFormatPCM16:
                            made = RenderSample<kFormatPCM16>(voice, *sound, system.sampleRate, source, frames, ended);
                            break;
                        case kFormatPCM24:
                            made = RenderSample<kFormatPCM24>(voice, *sound, system.sampleRate, source, frames, ended);
                            break;
                        case kFormatPCM32:
                            made = RenderSample<kFormatPCM32>(voice, *sound, system.sampleRate, source, frames, ended);
                            break;
                        default:
                            made = RenderSample<kFormatPCMFloat>(voice, *sound, system.sampleRate, source, frames,
                                                                 ended);
                            break;
                        }
                    }
                }
                else if (DSPImpl* unit = voice.dsp)
                {
                    // A played unit makes its frames from silence.
                    std::memset(system.unitBuffer, 0, sizeof(float) * frames * sourceChannels);
                    // A bypassed unit, or one with nothing to run, yields silence but still counts
                    // as a full block, so its voice goes on playing until its end clock or a stop.
                    if (!unit->bypass && (unit->effect || unit->description.read))
                        unit->Run(system.unitBuffer, source, frames, sourceChannels);
                    else
                        std::memset(source, 0, sizeof(float) * frames * sourceChannels);
                    made = frames;
                }
                float gains[kMaxChannelsPerSound * kMaxOutputChannels];
                const int outputs = system.outputChannels;
                ComputeGains(voice, sourceChannels, outputs, gain * voice.directGain, gains);
                const int cells = sourceChannels * outputs;
                // Changed gains glide over the block to avoid clicks. A voice's first block has no
                // earlier gains and starts at full level, so attacks are not softened.
                const bool ramp = voice.gainsValid && !std::equal(gains, gains + cells, voice.gains);
                if (made > 0)
                {
                    const int index = int(&voice - system.voices);
                    History* history = system.voiceHistories ? &system.voiceHistories[index] : nullptr;
                    // The generation tells whether the history was set up for this use of the
                    // voice slot or for an earlier sound that has since left it.
                    if (history && history->frames && history->generation == voice.generation)
                    {
                        // The channel's own output: its frames at its volume.
                        const float level = voice.volume * ((voice.mode & kMode3D) ? voice.audibility : 1.0f);
                        // unitBuffer is free again at this point, since a played unit has already
                        // consumed its silent input. The record is taken before pan, group volumes
                        // and mute.
                        float* scaled = system.unitBuffer;
                        for (size_t k = 0; k < size_t(made) * sourceChannels; ++k)
                            scaled[k] = source[k] * level;
                        history->Record(scaled, made, sourceChannels);
                    }
                }
                if (made > 0 && !muted && !voice.mute)
                {
                    Accumulate(source, sourceChannels, dest + size_t(begin) * outputs, outputs, made, voice.gains,
                               gains, ramp);
                    // The send uses sendGain in place of the direct gain, so the dry level can
                    // fall without taking the reverb down with it.
                    const float send = sendGain * voice.sendGain;
                    if (system.reverbActive && send != 0.0f)
                    {
                        float sends[kMaxChannelsPerSound * kMaxOutputChannels];
                        ComputeGains(voice, sourceChannels, outputs, send, sends);
                        Accumulate(source, sourceChannels, system.reverbSend + size_t(begin) * outputs, outputs, made,
                                   sends, sends, false);
                    }
                }
                // Saved for a muted voice too, so the next ramp starts from this block's values.
                // Freeing comes last because the voice is still used up to here.
                std::copy(gains, gains + cells, voice.gains);
                voice.gainsValid = true;
                if (ended || endsHere)
                    system.FreeVoice(voice);
            }

            void MixGroup(GroupImpl& group, float* target, float gain, float sendGain, bool paused, bool muted)
            {
                // Pause and mute pass down to all descendants. A paused group with its own buffer
                // still runs its chain over whatever is left, so an echo can ring out.
                paused = paused || group.paused;
                muted = muted || group.mute;
                const bool hasUnits = group.buffer && std::any_of(group.chain.begin(), group.chain.end(), UnitRuns);
                const bool ownBuffer = group.buffer && (hasUnits || group.history.frames);
                const int outputs = system.outputChannels;
                float* dest = target;
                float childGain = gain * group.volume;
                // Sends go straight into the reverb bus and bypass the group's buffer, so they
                // carry the volume down the tree even where childGain is reset to 1.
                const float childSend = sendGain * group.volume;
                if (ownBuffer)
                {
                    dest = group.buffer;
                    std::memset(dest, 0, sizeof(float) * n * outputs);
                    // The volume is applied once, when the buffer is added to the parent. A group
                    // at 0.5 under a gain of 0.8 passes 0.4 to its voices when it shares the
                    // buffer, or mixes them at 1 and scales the result by 0.4.
                    childGain = 1.0f;
                }
                for (Voice* voice = group.voices; voice;)
                {
                    Voice* next = voice->groupNext; // the voice may end here
                    MixVoice(*voice, dest, childGain, childSend, paused, muted);
                    voice = next;
                }
                for (GroupImpl* child : group.children)
                    MixGroup(*child, dest, childGain, childSend, paused, muted);
                if (&group == system.master && system.reverbActive)
                {
                    // Every send is in: the 3D reverbs' wet signal joins the
                    // master mix ahead of its units.
                    system.reverbBus->Process(system.reverbSend, system.unitBuffer, n, outputs);
                    for (size_t i = 0; i < size_t(n) * outputs; ++i)
                        dest[i] += system.unitBuffer[i] * system.reverbLevel;
                }
                if (!ownBuffer)
                    return;
                for (DSPImpl* unit : group.chain)
                {
                    if (!UnitRuns(unit))
                        continue;
                    unit->Run(dest, system.unitBuffer, n, outputs);
                    // Units write into unitBuffer, and copying back lets the next one read the
                    // result of the last, so chain order matters.
                    std::memcpy(dest, system.unitBuffer, sizeof(float) * n * outputs);
                }
                // Recorded after the units but before the group's own volume and mute.
                if (group.history.frames)
                    group.history.Record(dest, n, outputs);
                const float level = muted ? 0.0f : gain * group.volume;
                for (size_t i = 0; i < size_t(n) * outputs; ++i)
                    target[i] += dest[i] * level;
            }
        };
        Walker walker {*this, n, dspClock.load(std::memory_order_relaxed)};
        if (reverbActive)
            std::memset(reverbSend, 0, sizeof(float) * n * channels);
        if (master)
            walker.MixGroup(*master, out, 1.0f, 1.0f, false, false);
        // Moves on by the frames just mixed even when there is no master group, so scheduled
        // starts and ends keep their time.
        dspClock.store(walker.clock + n, std::memory_order_release);
        out += size_t(n) * channels;
        frames -= n;
    }
}

// The writing side of the ring: decodes until it is full, the source has no data yet, or the
// stream ends. streamLock guards the decoder; the mixer does not take it.
void SystemImpl::FillStream(SoundImpl& sound)
{
    PlatformMutex::AutoLock lock(sound.streamLock);
    if (!sound.decoder || sound.decoderEnded.load(std::memory_order_relaxed))
        return;
    StreamRing& ring = sound.ring;
    bool seekedWithoutFrames = false;
    for (;;)
    {
        const uint64_t written = ring.written.load(std::memory_order_relaxed);
        const uint64_t space = ring.capacity - (written - ring.read.load(std::memory_order_acquire));
        if (space == 0)
            return;
        const uint32_t at = uint32_t(written % ring.capacity);
        // A read must be contiguous, so it stops at the ring's physical end. With capacity 10000,
        // written 9500 and read 2000 there is room for 2500: first 500 frames at slot 9500, then
        // 2000 at slot 0.
        const uint32_t chunk = uint32_t(std::min<uint64_t>({space, uint64_t(ring.capacity - at), 4096}));
        uint32_t got = 0;
        sound.decoder->ReadFloat(ring.frames + size_t(at) * ring.channels, chunk, &got);
        got = std::min(got, chunk);
        if (got > 0)
        {
            sound.decodePosition += got;
            seekedWithoutFrames = false;
            // Published only after the samples are in place; the mixer's acquire load of written
            // then sees them whole.
            ring.written.store(written + got, std::memory_order_release);
            continue;
        }
        // No frames yet is not the end: the stream stays open, and the next call tries again.
        if (sound.decoder->SourceNotReady())
            return;
        // At the end: a looping stream starts over, unless it gave nothing
        // since the last start (an empty stream would loop for ever).
        if (sound.loop.load(std::memory_order_relaxed) && !seekedWithoutFrames && sound.decoder->Seek(0) == kOK)
        {
            sound.decodePosition = 0;
            seekedWithoutFrames = true;
            continue;
        }
        // Set after the last frames were published, so a mixer that sees the flag and then reloads
        // written misses none of them.
        sound.decoderEnded.store(true, std::memory_order_release);
        return;
    }
}

void SystemImpl::FillStreams()
{
    // Lock order is the list first, then each stream's own lock inside FillStream. Code that needs
    // both must take them in that order.
    PlatformMutex::AutoLock lock(streamListLock);
    for (SoundImpl* sound : streams)
        FillStream(*sound);
}
} // namespace AudioKit
