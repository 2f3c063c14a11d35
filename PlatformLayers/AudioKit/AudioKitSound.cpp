// Sounds (creation, samples, streams) and channels.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "PlatformLayers/AudioKit/AudioKitInternal.h"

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
// The most PCM bytes one sample may decode to: a file claiming more ends
// with kErrMemory instead of taking the machine's memory.
const size_t kMaxSampleBytes = size_t(1) << 30;
const uint32_t kDecodeChunkFrames = 16384;
const int kMaxFrequency = 768000;

// A user sound: the caller's read callback fills its PCM; without one it is
// silence (a recording's sound, written by the recorder).
class UserDecoder : public Decoder
{
public:
    UserDecoder(Sound* sound, const CreateSoundExInfo& info) : m_Sound(sound)
    {
        m_Read = info.pcmReadCallback;
        m_SetPosition = info.pcmSetPositionCallback;
        m_Format.type = kTypeRaw;
        m_Format.format = info.format;
        m_Format.channels = info.numChannels;
        m_Format.frequency = info.defaultFrequency;
        m_FrameBytes = size_t(FormatBytes(info.format)) * size_t(info.numChannels);
        m_Format.lengthFrames = m_FrameBytes ? info.length / m_FrameBytes : 0;
    }
    Result ReadNative(void* out, uint32_t frames, uint32_t* got) override
    {
        uint64_t n = frames;
        if (m_Format.lengthFrames)
            n = m_Position < m_Format.lengthFrames ? std::min<uint64_t>(n, m_Format.lengthFrames - m_Position) : 0;
        m_NotReady = false;
        if (n && m_Read)
        {
            // Nothing yet (a movie's decoder behind): read again later.
            if (m_Read(m_Sound, out, unsigned(n * m_FrameBytes)) == kErrNotReady)
            {
                m_NotReady = true;
                *got = 0;
                return kOK;
            }
        }
        else if (n)
            std::memset(out, 0, size_t(n) * m_FrameBytes);
        m_Position += n;
        *got = uint32_t(n);
        return kOK;
    }
    Result ReadFloat(float* out, uint32_t frames, uint32_t* got) override
    {
        m_Bytes.resize(size_t(frames) * m_FrameBytes);
        const Result r = ReadNative(m_Bytes.data(), frames, got);
        ConvertToFloat(m_Format.format, m_Bytes.data(), out, size_t(*got) * m_Format.channels);
        return r;
    }
    bool SourceNotReady() const override { return m_NotReady; }
    Result Seek(uint64_t frame) override
    {
        if (m_SetPosition)
            m_SetPosition(m_Sound, 0, unsigned(std::min<uint64_t>(frame, 0xffffffffu)), kTimeUnitPCM);
        m_Position = frame;
        return kOK;
    }

private:
    Sound* m_Sound;
    PCMReadCallback m_Read = nullptr;
    PCMSetPositionCallback m_SetPosition = nullptr;
    size_t m_FrameBytes = 1;
    uint64_t m_Position = 0;
    bool m_NotReady = false;
    std::vector<uint8_t> m_Bytes;
};

// A UTF-16 name (two zero bytes at its end) as UTF-8.
std::string NameFromUTF16(const char* name)
{
    std::string out;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(name);
    for (size_t i = 0;; i += 2)
    {
        uint32_t c = uint32_t(p[i]) | uint32_t(p[i + 1]) << 8;
        if (c == 0)
            break;
        if (c >= 0xd800 && c < 0xdc00)
        {
            const uint32_t low = uint32_t(p[i + 2]) | uint32_t(p[i + 3]) << 8;
            if (low < 0xdc00 || low >= 0xe000)
                break;
            c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
            i += 2;
        }
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
        {
            out += char(0xc0 | c >> 6);
            out += char(0x80 | (c & 0x3f));
        }
        else if (c < 0x10000)
        {
            out += char(0xe0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3f));
            out += char(0x80 | (c & 0x3f));
        }
        else
        {
            out += char(0xf0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3f));
            out += char(0x80 | (c >> 6 & 0x3f));
            out += char(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// Decodes a whole sample into PCM of its own format.
Result DecodeSample(SoundImpl& sound, Decoder& decoder)
{
    const size_t frameBytes = size_t(FormatBytes(sound.format.format)) * size_t(sound.format.channels);
    size_t capacity = 0;
    size_t used = 0;
    uint8_t* data = nullptr;
    // A known length sizes the buffer once (held to what the cap allows:
    // the length is the file's word, the frames read are the truth).
    size_t first = kDecodeChunkFrames * frameBytes;
    if (sound.format.lengthFrames)
        first = size_t(std::min<uint64_t>(sound.format.lengthFrames * frameBytes + first, 64u << 20));
    for (;;)
    {
        if (capacity - used < kDecodeChunkFrames * frameBytes)
        {
            const size_t grown = std::max({capacity * 2, used + kDecodeChunkFrames * frameBytes, first});
            if (grown > kMaxSampleBytes)
            {
                KitFree(data, kMemorySampleData);
                return kErrMemory;
            }
            uint8_t* bigger = static_cast<uint8_t*>(KitAllocate(grown, kMemorySampleData));
            if (!bigger)
            {
                KitFree(data, kMemorySampleData);
                return kErrMemory;
            }
            if (used)
                std::memcpy(bigger, data, used);
            KitFree(data, kMemorySampleData);
            data = bigger;
            capacity = grown;
        }
        uint32_t got = 0;
        decoder.ReadNative(data + used, kDecodeChunkFrames, &got);
        got = std::min(got, kDecodeChunkFrames);
        if (got == 0)
            break;
        used += size_t(got) * frameBytes;
    }
    sound.data = data;
    sound.dataBytes = used;
    sound.lengthFrames = frameBytes ? used / frameBytes : 0;
    return kOK;
}

unsigned MergeMode(unsigned current, unsigned mode)
{
    const unsigned loops = kModeLoopOff | kModeLoopNormal | kModeLoopBidi;
    const unsigned dimensions = kMode2D | kMode3D;
    if (mode & loops)
        current = (current & ~loops) | (mode & loops);
    if (mode & dimensions)
        current = (current & ~dimensions) | (mode & dimensions);
    current |= mode & kMode3DCustomRolloff;
    return current;
}

Result CreateSoundImpl(SystemImpl& system, const char* nameOrData, unsigned mode, CreateSoundExInfo* info,
                       Sound** out)
{
    if (!out)
        return kErrInvalidParam;
    *out = nullptr;
    if (info && info->cbsize != int(sizeof(CreateSoundExInfo)))
        return kErrInvalidParam;
    const bool user = (mode & kModeOpenUser) != 0;
    if (!user && !nameOrData)
        return kErrInvalidParam;
    if (user && (!info || info->numChannels < 1 || info->numChannels > kMaxChannelsPerSound ||
                 info->defaultFrequency <= 0 || FormatBytes(info->format) == 0))
        return kErrInvalidParam;
    if ((mode & kModeOpenMemory) && (!info || info->length == 0))
        return kErrInvalidParam;
    // A user sample is made at once: it needs its length.
    if (user && !(mode & kModeCreateStream) && info->length == 0)
        return kErrInvalidParam;

    void* memory = KitAllocate(sizeof(SoundImpl), kMemoryNormal);
    if (!memory)
        return kErrMemory;
    SoundImpl* sound = new (memory) SoundImpl();
    sound->system = &system;
    sound->userData = info ? info->userData : nullptr;
    sound->isStream = (mode & kModeCreateStream) != 0;
    auto fail = [&](Result r) {
        sound->~SoundImpl();
        KitFree(memory, kMemoryNormal);
        return r;
    };

    std::unique_ptr<Decoder> decoder;
    if (user)
    {
        decoder.reset(new UserDecoder(sound, *info));
        sound->pcmRead = info->pcmReadCallback;
        sound->pcmSetPosition = info->pcmSetPositionCallback;
    }
    else
    {
        std::unique_ptr<KitFile> file;
        Result r = kOK;
        if (mode & kModeOpenMemory)
            file = MakeMemoryFile(nameOrData, info->length);
        else if (info && info->fileUserOpen)
            r = OpenUserFile(nameOrData, *info, &file); // the name is the callbacks' own
        else
        {
            sound->name = (mode & kModeUnicode) ? NameFromUTF16(nameOrData) : std::string(nameOrData);
            r = OpenDiskFile(sound->name.c_str(), info ? info->fileOffset : 0, info ? info->length : 0, &file);
        }
        if (r != kOK)
            return fail(r);
        r = OpenDecoder(std::move(file), info ? info->suggestedSoundType : kTypeUnknown, mode, info, system.sampleRate,
                        &decoder);
        if (r != kOK)
            return fail(r);
    }
    sound->format = decoder->Format();
    // A rate no device plays (a file's word for it can be anything).
    if (sound->format.channels < 1 || sound->format.channels > kMaxChannelsPerSound || sound->format.frequency <= 0 ||
        sound->format.frequency > kMaxFrequency)
        return fail(kErrFormat);
    sound->defaultFrequency = float(sound->format.frequency);
    sound->mode = MergeMode(kModeLoopOff | kMode2D, mode) | (mode & ~(kModeLoopOff | kModeLoopNormal | kModeLoopBidi |
                                                                       kMode2D | kMode3D));

    if (sound->isStream)
    {
        const uint32_t decodeFrames = info && info->decodeBufferSize ? info->decodeBufferSize : 0;
        sound->ring.capacity = std::max<uint32_t>(kDefaultStreamRingFrames, std::min<uint32_t>(decodeFrames * 4, 1u << 20));
        sound->ring.channels = sound->format.channels;
        sound->ring.frames = static_cast<float*>(
            KitAllocate(sizeof(float) * sound->ring.capacity * sound->ring.channels, kMemoryStreamDecode));
        if (!sound->ring.frames)
            return fail(kErrMemory);
        sound->decoder = std::move(decoder);
        sound->lengthFrames = sound->format.lengthFrames;
        PlatformMutex::AutoLock lock(system.streamListLock);
        system.streams.push_back(sound);
    }
    else
    {
        const Result r = DecodeSample(*sound, *decoder);
        if (r != kOK)
            return fail(r);
    }
    {
        // Clips load on the loading thread too.
        PlatformMutex::AutoLock lock(system.mixLock);
        system.sounds.push_back(sound);
    }
    *out = sound;
    return kOK;
}
} // namespace

Result System::createSound(const char* nameOrData, unsigned mode, CreateSoundExInfo* info, Sound** sound)
{
    KIT_ENTRY("System::createSound");
    return CreateSoundImpl(*SystemImpl::From(this), nameOrData, mode, info, sound);
}

Result System::createStream(const char* nameOrData, unsigned mode, CreateSoundExInfo* info, Sound** sound)
{
    KIT_ENTRY("System::createStream");
    return CreateSoundImpl(*SystemImpl::From(this), nameOrData, mode | kModeCreateStream, info, sound);
}

// ---- Sound ----------------------------------------------------------------------

Result Sound::release()
{
    KIT_ENTRY("Sound::release");
    SoundImpl* self = SoundImpl::From(this);
    SystemImpl& system = *self->system;
    {
        PlatformMutex::AutoLock lock(system.mixLock);
        for (int i = 0; i < system.voiceCount; ++i)
            if (system.voices[i].inUse && system.voices[i].sound == self)
                system.FreeVoice(system.voices[i]);
    }
    if (self->isStream)
    {
        // Waits for a fill of this stream in progress on the stream thread.
        PlatformMutex::AutoLock lock(system.streamListLock);
        system.streams.erase(std::remove(system.streams.begin(), system.streams.end(), self), system.streams.end());
    }
    {
        PlatformMutex::AutoLock lock(system.mixLock);
        system.sounds.erase(std::remove(system.sounds.begin(), system.sounds.end(), self), system.sounds.end());
    }
    for (Recording& recording : system.recordings)
        if (recording.sound == self)
        {
            if (recording.active)
                system.StopRecording(recording);
            recording.sound = nullptr;
        }
    self->~SoundImpl();
    KitFree(self, kMemoryNormal);
    return kOK;
}

Result Sound::getFormat(int* type, int* format, int* channels, int* bits)
{
    KIT_ENTRY("Sound::getFormat");
    SoundImpl* self = SoundImpl::From(this);
    if (type)
        *type = self->format.type;
    if (format)
        *format = self->format.format;
    if (channels)
        *channels = self->format.channels;
    if (bits)
        *bits = FormatBits(self->format.format);
    return kOK;
}

Result Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    KIT_ENTRY("Sound::getDefaults");
    SoundImpl* self = SoundImpl::From(this);
    if (frequency)
        *frequency = self->defaultFrequency;
    if (volume)
        *volume = self->defaultVolume;
    if (pan)
        *pan = self->defaultPan;
    if (priority)
        *priority = self->defaultPriority;
    return kOK;
}

Result Sound::setDefaults(float frequency, float volume, float pan, int priority)
{
    KIT_ENTRY("Sound::setDefaults");
    if (!std::isfinite(frequency) || !std::isfinite(volume) || !std::isfinite(pan))
        return kErrInvalidFloat;
    if (priority < 0 || priority > 256)
        return kErrInvalidParam;
    SoundImpl* self = SoundImpl::From(this);
    self->defaultFrequency = frequency;
    self->defaultVolume = std::max(volume, 0.0f);
    self->defaultPan = std::clamp(pan, -1.0f, 1.0f);
    self->defaultPriority = priority;
    return kOK;
}

Result Sound::getLength(unsigned* length, unsigned timeUnit)
{
    KIT_ENTRY("Sound::getLength");
    SoundImpl* self = SoundImpl::From(this);
    if (!length)
        return kErrInvalidParam;
    const uint64_t frames = self->lengthFrames;
    uint64_t value = frames;
    if (timeUnit == kTimeUnitMS)
        value = self->format.frequency > 0 ? frames * 1000 / uint64_t(self->format.frequency) : 0;
    else if (timeUnit == kTimeUnitPCMBytes)
        value = frames * uint64_t(FormatBytes(self->format.format)) * uint64_t(self->format.channels);
    else if (timeUnit != kTimeUnitPCM)
        return kErrInvalidParam;
    *length = unsigned(std::min<uint64_t>(value, 0xffffffffu));
    return kOK;
}

Result Sound::getMode(unsigned* mode)
{
    KIT_ENTRY("Sound::getMode");
    if (!mode)
        return kErrInvalidParam;
    *mode = SoundImpl::From(this)->mode;
    return kOK;
}

Result Sound::setMode(unsigned mode)
{
    KIT_ENTRY("Sound::setMode");
    SoundImpl* self = SoundImpl::From(this);
    self->mode = MergeMode(self->mode, mode);
    return kOK;
}

Result Sound::lock(unsigned offset, unsigned length, void** pointer1, void** pointer2, unsigned* length1,
                   unsigned* length2)
{
    KIT_ENTRY("Sound::lock");
    SoundImpl* self = SoundImpl::From(this);
    if (self->isStream)
        return kErrBadCommand;
    if (!pointer1 || !length1 || offset > self->dataBytes)
        return kErrInvalidParam;
    *pointer1 = self->data + offset;
    *length1 = unsigned(std::min<size_t>(length, self->dataBytes - offset));
    if (pointer2)
        *pointer2 = nullptr;
    if (length2)
        *length2 = 0;
    return kOK;
}

Result Sound::unlock(void*, void*, unsigned, unsigned)
{
    KIT_ENTRY("Sound::unlock");
    return SoundImpl::From(this)->isStream ? kErrBadCommand : kOK;
}

Result Sound::setUserData(void* userData)
{
    SoundImpl::From(this)->userData = userData;
    return kOK;
}

Result Sound::getUserData(void** userData)
{
    if (!userData)
        return kErrInvalidParam;
    *userData = SoundImpl::From(this)->userData;
    return kOK;
}

Result Sound::getSystemObject(System** system)
{
    if (!system)
        return kErrInvalidParam;
    *system = SoundImpl::From(this)->system;
    return kOK;
}

// ---- Channel --------------------------------------------------------------------

namespace
{
// Runs op on the channel's voice under the mix lock.
template <class Op>
Result WithVoice(System* system, uint64_t handle, Op op)
{
    if (!system)
        return kErrInvalidHandle;
    SystemImpl& s = *SystemImpl::From(system);
    PlatformMutex::AutoLock lock(s.mixLock);
    Voice* voice = s.Resolve(handle);
    if (!voice)
        return kErrInvalidHandle;
    return op(s, *voice);
}

bool Finite(const Vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A send level: -10000 mB and below is off.
float MillibelGain(int millibels)
{
    return millibels <= -10000 ? 0.0f : float(std::pow(10.0, double(std::min(millibels, 1000)) / 2000.0));
}

float FrequencyOf(const Voice& voice)
{
    if (voice.sound && voice.sound->format.frequency > 0)
        return float(voice.sound->format.frequency);
    return 48000.0f;
}
} // namespace

#define CHANNEL_OP(name, body)                                                                                      \
    KIT_ENTRY(name);                                                                                                \
    return WithVoice(m_System, m_Handle, [&](SystemImpl & system, Voice & voice) -> Result body)

Result Channel::stop()
{
    CHANNEL_OP("Channel::stop", {
        system.FreeVoice(voice);
        return kOK;
    });
}

Result Channel::setPaused(bool paused)
{
    CHANNEL_OP("Channel::setPaused", {
        voice.paused = paused;
        return kOK;
    });
}

Result Channel::getPaused(bool* paused)
{
    CHANNEL_OP("Channel::getPaused", {
        if (!paused)
            return kErrInvalidParam;
        *paused = voice.paused;
        return kOK;
    });
}

Result Channel::isPlaying(bool* playing)
{
    CHANNEL_OP("Channel::isPlaying", {
        if (!playing)
            return kErrInvalidParam;
        *playing = true;
        return kOK;
    });
}

Result Channel::setVolume(float volume)
{
    CHANNEL_OP("Channel::setVolume", {
        if (!std::isfinite(volume))
            return kErrInvalidFloat;
        voice.volume = std::max(volume, 0.0f);
        return kOK;
    });
}

Result Channel::getVolume(float* volume)
{
    CHANNEL_OP("Channel::getVolume", {
        if (!volume)
            return kErrInvalidParam;
        *volume = voice.volume;
        return kOK;
    });
}

Result Channel::setFrequency(float frequency)
{
    CHANNEL_OP("Channel::setFrequency", {
        if (!std::isfinite(frequency))
            return kErrInvalidFloat;
        voice.frequency = frequency;
        return kOK;
    });
}

Result Channel::getFrequency(float* frequency)
{
    CHANNEL_OP("Channel::getFrequency", {
        if (!frequency)
            return kErrInvalidParam;
        *frequency = voice.frequency;
        return kOK;
    });
}

Result Channel::setPan(float pan)
{
    CHANNEL_OP("Channel::setPan", {
        if (!std::isfinite(pan))
            return kErrInvalidFloat;
        voice.pan = std::clamp(pan, -1.0f, 1.0f);
        return kOK;
    });
}

Result Channel::getPan(float* pan)
{
    CHANNEL_OP("Channel::getPan", {
        if (!pan)
            return kErrInvalidParam;
        *pan = voice.pan;
        return kOK;
    });
}

Result Channel::setMute(bool mute)
{
    CHANNEL_OP("Channel::setMute", {
        voice.mute = mute;
        return kOK;
    });
}

Result Channel::getMute(bool* mute)
{
    CHANNEL_OP("Channel::getMute", {
        if (!mute)
            return kErrInvalidParam;
        *mute = voice.mute;
        return kOK;
    });
}

Result Channel::setPriority(int priority)
{
    CHANNEL_OP("Channel::setPriority", {
        if (priority < 0 || priority > 256)
            return kErrInvalidParam;
        voice.priority = priority;
        return kOK;
    });
}

Result Channel::getPriority(int* priority)
{
    CHANNEL_OP("Channel::getPriority", {
        if (!priority)
            return kErrInvalidParam;
        *priority = voice.priority;
        return kOK;
    });
}

Result Channel::setDelay(int delayType, unsigned clockHigh, unsigned clockLow)
{
    CHANNEL_OP("Channel::setDelay", {
        const uint64_t clock = uint64_t(clockHigh) << 32 | clockLow;
        if (delayType == kDelayDSPClockStart)
        {
            voice.hasStart = clock != 0;
            voice.startClock = clock;
        }
        else if (delayType == kDelayDSPClockEnd)
        {
            voice.hasEnd = clock != 0;
            voice.endClock = clock;
        }
        else
            return kErrInvalidParam;
        return kOK;
    });
}

Result Channel::getDelay(int delayType, unsigned* clockHigh, unsigned* clockLow)
{
    CHANNEL_OP("Channel::getDelay", {
        uint64_t clock = 0;
        if (delayType == kDelayDSPClockStart)
            clock = voice.hasStart ? voice.startClock : 0;
        else if (delayType == kDelayDSPClockEnd)
            clock = voice.hasEnd ? voice.endClock : 0;
        else
            return kErrInvalidParam;
        if (clockHigh)
            *clockHigh = unsigned(clock >> 32);
        if (clockLow)
            *clockLow = unsigned(clock);
        return kOK;
    });
}

Result Channel::setPosition(unsigned position, unsigned timeUnit)
{
    CHANNEL_OP("Channel::setPosition", {
        uint64_t frame = position;
        if (timeUnit == kTimeUnitMS)
            frame = uint64_t(double(position) * FrequencyOf(voice) / 1000.0);
        else if (timeUnit == kTimeUnitPCMBytes && voice.sound)
            frame = position / uint64_t(std::max(1, FormatBytes(voice.sound->format.format) * voice.sound->format.channels));
        else if (timeUnit != kTimeUnitPCM && timeUnit != kTimeUnitPCMBytes)
            return kErrInvalidParam;
        SoundImpl* sound = voice.sound;
        if (!sound)
            return kOK;
        if (sound->lengthFrames && frame >= sound->lengthFrames)
            return kErrInvalidParam;
        if (sound->isStream)
            system.SeekStream(*sound, frame);
        else
            voice.position = int64_t(frame) << 32;
        return kOK;
    });
}

Result Channel::getPosition(unsigned* position, unsigned timeUnit)
{
    CHANNEL_OP("Channel::getPosition", {
        if (!position)
            return kErrInvalidParam;
        uint64_t frame = 0;
        if (voice.sound)
            frame = voice.sound->isStream ? voice.streamPosition : uint64_t(std::max<int64_t>(voice.position, 0) >> 32);
        uint64_t value = frame;
        if (timeUnit == kTimeUnitMS)
            value = uint64_t(double(frame) * 1000.0 / FrequencyOf(voice));
        else if (timeUnit == kTimeUnitPCMBytes && voice.sound)
            value = frame * uint64_t(FormatBytes(voice.sound->format.format) * voice.sound->format.channels);
        else if (timeUnit != kTimeUnitPCM && timeUnit != kTimeUnitPCMBytes)
            return kErrInvalidParam;
        *position = unsigned(std::min<uint64_t>(value, 0xffffffffu));
        return kOK;
    });
}

Result Channel::setMode(unsigned mode)
{
    CHANNEL_OP("Channel::setMode", {
        if ((mode & kMode3D) && !(voice.mode & kMode3D))
            voice.audibility = 0.0f; // until update works out its distance gain
        voice.mode = MergeMode(voice.mode, mode);
        if (voice.sound && voice.sound->isStream)
            voice.sound->loop.store((voice.mode & (kModeLoopNormal | kModeLoopBidi)) != 0, std::memory_order_relaxed);
        return kOK;
    });
}

Result Channel::getMode(unsigned* mode)
{
    CHANNEL_OP("Channel::getMode", {
        if (!mode)
            return kErrInvalidParam;
        *mode = voice.mode;
        return kOK;
    });
}

Result Channel::setChannelGroup(ChannelGroup* group)
{
    CHANNEL_OP("Channel::setChannelGroup", {
        system.LinkVoice(voice, group ? GroupImpl::From(group) : system.master);
        return kOK;
    });
}

Result Channel::getChannelGroup(ChannelGroup** group)
{
    CHANNEL_OP("Channel::getChannelGroup", {
        if (!group)
            return kErrInvalidParam;
        *group = voice.group;
        return kOK;
    });
}

Result Channel::set3DAttributes(const Vector* position, const Vector* velocity)
{
    CHANNEL_OP("Channel::set3DAttributes", {
        if ((position && !Finite(*position)) || (velocity && !Finite(*velocity)))
            return kErrInvalidFloat;
        if (position)
            voice.position3D = *position;
        if (velocity)
            voice.velocity3D = *velocity;
        return kOK;
    });
}

Result Channel::get3DAttributes(Vector* position, Vector* velocity)
{
    CHANNEL_OP("Channel::get3DAttributes", {
        if (position)
            *position = voice.position3D;
        if (velocity)
            *velocity = voice.velocity3D;
        return kOK;
    });
}

Result Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    CHANNEL_OP("Channel::set3DMinMaxDistance", {
        if (!std::isfinite(minDistance) || !std::isfinite(maxDistance))
            return kErrInvalidFloat;
        if (minDistance < 0 || maxDistance < minDistance)
            return kErrInvalidParam;
        voice.minDistance = minDistance;
        voice.maxDistance = maxDistance;
        return kOK;
    });
}

Result Channel::get3DMinMaxDistance(float* minDistance, float* maxDistance)
{
    CHANNEL_OP("Channel::get3DMinMaxDistance", {
        if (minDistance)
            *minDistance = voice.minDistance;
        if (maxDistance)
            *maxDistance = voice.maxDistance;
        return kOK;
    });
}

Result Channel::set3DDopplerLevel(float level)
{
    CHANNEL_OP("Channel::set3DDopplerLevel", {
        if (!std::isfinite(level))
            return kErrInvalidFloat;
        voice.dopplerLevel = std::clamp(level, 0.0f, 5.0f);
        return kOK;
    });
}

Result Channel::set3DPanLevel(float level)
{
    CHANNEL_OP("Channel::set3DPanLevel", {
        if (!std::isfinite(level))
            return kErrInvalidFloat;
        voice.panLevel = std::clamp(level, 0.0f, 1.0f);
        return kOK;
    });
}

Result Channel::set3DSpread(float angle)
{
    CHANNEL_OP("Channel::set3DSpread", {
        if (!std::isfinite(angle))
            return kErrInvalidFloat;
        voice.spread = std::clamp(angle, 0.0f, 360.0f);
        return kOK;
    });
}

Result Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    CHANNEL_OP("Channel::set3DConeSettings", {
        if (!std::isfinite(insideAngle) || !std::isfinite(outsideAngle) || !std::isfinite(outsideVolume))
            return kErrInvalidFloat;
        voice.coneInside = std::clamp(insideAngle, 0.0f, 360.0f);
        voice.coneOutside = std::clamp(outsideAngle, 0.0f, 360.0f);
        voice.coneOutsideVolume = std::clamp(outsideVolume, 0.0f, 1.0f);
        return kOK;
    });
}

Result Channel::set3DConeOrientation(const Vector* orientation)
{
    CHANNEL_OP("Channel::set3DConeOrientation", {
        if (!orientation)
            return kErrInvalidParam;
        if (!Finite(*orientation))
            return kErrInvalidFloat;
        voice.coneOrientation = *orientation;
        return kOK;
    });
}

Result Channel::setUserData(void* userData)
{
    CHANNEL_OP("Channel::setUserData", {
        voice.userData = userData;
        return kOK;
    });
}

Result Channel::getUserData(void** userData)
{
    CHANNEL_OP("Channel::getUserData", {
        if (!userData)
            return kErrInvalidParam;
        *userData = voice.userData;
        return kOK;
    });
}

Result Channel::getCurrentSound(Sound** sound)
{
    CHANNEL_OP("Channel::getCurrentSound", {
        if (!sound)
            return kErrInvalidParam;
        *sound = voice.sound;
        return kOK;
    });
}

Result Channel::getIndex(int* index)
{
    CHANNEL_OP("Channel::getIndex", {
        if (!index)
            return kErrInvalidParam;
        *index = int(&voice - system.voices);
        return kOK;
    });
}

Result Channel::setReverbProperties(const ReverbChannelProperties* properties)
{
    CHANNEL_OP("Channel::setReverbProperties", {
        if (!properties)
            return kErrInvalidParam;
        voice.reverbDirect = properties->Direct;
        voice.reverbRoom = properties->Room;
        voice.directGain = MillibelGain(properties->Direct);
        voice.sendGain = MillibelGain(properties->Room);
        return kOK;
    });
}

Result Channel::getReverbProperties(ReverbChannelProperties* properties)
{
    CHANNEL_OP("Channel::getReverbProperties", {
        if (!properties)
            return kErrInvalidParam;
        properties->Direct = voice.reverbDirect;
        properties->Room = voice.reverbRoom;
        properties->Flags = 0;
        properties->ConnectionPoint = nullptr;
        return kOK;
    });
}

Result Channel::getAudibility(float* audibility)
{
    CHANNEL_OP("Channel::getAudibility", {
        if (!audibility)
            return kErrInvalidParam;
        *audibility = (voice.mode & kMode3D) ? voice.audibility : 1.0f;
        return kOK;
    });
}
} // namespace AudioKit
