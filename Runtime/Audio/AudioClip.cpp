/*
 * Turns a clip's stored bytes, resource range, web request, movie or script callback into a kit
 * sound, and hands out the channels that play it. LoadSound is the centre: it releases what was
 * held, lets CreateFMODSound pick the source, and reads the resulting format back into the fields
 * the sample methods rely on. Sounds opened as streams may also be listed with their channel in
 * m_StreamSounds, which then governs their reuse and release. The callbacks near the end feed the
 * kit from the request's partial data, the locked FIFO or the script host, and reach their clip
 * through user data.
 */
#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/Bundles/WebRequest.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"

using namespace AudioKit;

namespace
{
const TransferMetaFlags kClipField = TransferMetaFlags(0x10);
// CalculateFMODMode's parts.
const unsigned kBaseMode = 0x4008042; // custom roll-off, MPEG search, software, loop
const unsigned kWebMode = 0x60000d2;  // custom roll-off, ignore tags, stream, software, 3D, loop
const unsigned kMovieMode3D = 0x60004d2;
const unsigned kMovieMode2D = 0x60004ca;
// The limit below is one byte less than this reserve, so a FIFO that was reserved once does not
// have to grow while data is appended.
const size_t kStreamFIFOReserve = 65536;
const size_t kStreamFIFOLimit = 65535;
const unsigned kWebDecodeBuffer = 16384;
const unsigned kMovieDecodeBuffer = 4096;

// Returns a reference to the static pointer, so the setter can assign through it. It is null until
// a host is set, and callers test for that.
AudioClipScriptHost*& ScriptHost()
{
    static AudioClipScriptHost* s_Host = nullptr;
    return s_Host;
}

bool IsTracker(int type)
{
    return type == kTypeIT || type == kTypeMOD || type == kTypeS3M || type == kTypeXM;
}

// The old layouts' format index: (format, type).
const int kOldFormats[6] = {0, 1, 2, 1, 2, 2};
// Read together with kOldFormats by the same index: 3 gives format 1 and type 16, and 5 gives
// format 2 and type 14. Index 5 is the one whose bytes are later checked for an Ogg Vorbis header.
const int kOldTypes[6] = {0, 16, 16, 16, 16, 14};

// Writes the low byte first whatever the machine's own byte order, as WAV requires: 44100 (0xAC44)
// becomes 44 AC 00 00.
void Put32(UInt8* p, uint32_t v)
{
    p[0] = UInt8(v);
    p[1] = UInt8(v >> 8);
    p[2] = UInt8(v >> 16);
    p[3] = UInt8(v >> 24);
}
void Put16(UInt8* p, uint32_t v)
{
    p[0] = UInt8(v);
    p[1] = UInt8(v >> 8);
}

// The 44-byte WAV image around raw PCM.
void WrapIntoWav(dynamic_array<UInt8>& data, int channels, int frequency, int format)
{
    // Any format other than PCM8 is treated as two bytes a sample.
    const uint32_t bytes = format == kFormatPCM8 ? 1 : 2;
    const uint32_t size = uint32_t(data.size());
    dynamic_array<UInt8> image(size_t(44) + size, kMemAudioData);
    UInt8* p = image.data();
    std::memcpy(p, "RIFF", 4);
    // The RIFF size leaves out the first eight bytes, so it is 44 + size - 8. For 1000 bytes of
    // PCM it is 1036.
    Put32(p + 4, 36 + size);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    Put32(p + 16, 16);
    Put16(p + 20, 1);
    Put16(p + 22, uint32_t(channels));
    Put32(p + 24, uint32_t(frequency));
    // Bytes per second, followed by bytes per frame: 16-bit stereo at 44100 Hz gives 176400 and 4.
    Put32(p + 28, uint32_t(frequency) * uint32_t(channels) * bytes);
    Put16(p + 32, uint32_t(channels) * bytes);
    Put16(p + 34, bytes * 8);
    std::memcpy(p + 36, "data", 4);
    Put32(p + 40, size);
    if (size)
        std::memcpy(p + 44, data.data(), size);
    data.swap(image);
}

// The channel count of an Ogg Vorbis identification header, 0 when the
// bytes are not one.
int OggVorbisChannels(const dynamic_array<UInt8>& d)
{
    // The size test has to come first, as byte 39 is read at the end. The flags in byte 5 must
    // mark the first page of a stream, neither continued nor last. With a single segment the
    // packet starts at byte 28, which puts the channel count at byte 39.
    if (d.size() < 40 || std::memcmp(d.data(), "OggS", 4) != 0 || d[4] != 0 || (d[5] & 0x2) == 0 || (d[5] & 0x5) != 0 ||
        d[28] != 1 || std::memcmp(d.data() + 29, "vorbis", 6) != 0)
        return 0;
    return d[39];
}

// The state of one open web sound, made by WebOpen and deleted by WebClose. The size is the
// estimate made on opening and serves only as the limit for seeking; reads go by the bytes that
// have arrived.
struct WebHandle
{
    WWW* request;
    unsigned position;
    unsigned size;
    AudioClip* clip;
};

// Clamps while the value is still a double, because converting an out-of-range floating-point
// value to an integer is undefined.
template <class T>
T Clamped(double v, double low, double high)
{
    return T(std::clamp(v, low, high));
}
} // namespace

void SetAudioClipScriptHost(AudioClipScriptHost* host)
{
    ScriptHost() = host;
}

AudioClip::AudioClip(MemoryLabel label, ObjectCreationMode creationMode)
    : NamedObject(label, creationMode), m_AudioData(kMemAudioData)
{
}

AudioClip::~AudioClip()
{
    // The sound goes first, while the request that its callbacks read from is still referenced.
    // The request is then told to forget the clip before the reference is dropped, so it keeps no
    // pointer to a destroyed object. The movie is only told, not released, as the clip holds no
    // reference to it.
    ReleaseSound();
    if (m_WebRequest)
    {
        m_WebRequest->SetAudioClip(nullptr);
        m_WebRequest->Release();
        m_WebRequest = nullptr;
    }
    if (m_Movie)
        m_Movie->ClearAudioClip();
    m_Movie = nullptr;
}

// ---- stored forms ------------------------------------------------------------

template <class TransferFunction>
void AudioClip::TransferOldLayout(TransferFunction& transfer)
{
    // Versions 1-3 by name. m_Format was read first: for 1 and 2 it is the
    // old format index.
    if (transfer.IsVersionSmallerOrEqual(2))
    {
        const int index = m_Format;
        // Checked before the tables are indexed. Nothing more of the layout is read for a bad
        // index, so the audio data stays as it was.
        if (index < 0 || index > 5)
        {
            m_Format = m_Type = 0;
            return;
        }
        m_Format = kOldFormats[index];
        m_Type = kOldTypes[index];
        if (transfer.IsOldVersion(2))
            transfer.Transfer(m_Frequency, "m_Frequency");
        else
            transfer.Transfer(m_Frequency, "m_Freq");
        int size = 0;
        transfer.Transfer(size, "m_Size");
        UInt32 stored = 0;
        transfer.TransferTypeless(&stored, "audio data");
        // The bytes that are there: a size beyond them is the file's word
        // only.
        const UInt32 count = size > 0 ? std::min(UInt32(size), stored) : 0;
        // A stored size of 1000 with 600 bytes present gives 600. A zero or negative size gives 0,
        // and then a null pointer is passed on.
        m_AudioData.resize_uninitialized(count);
        transfer.TransferTypelessData(count, count ? m_AudioData.data() : nullptr);
        if (transfer.ConvertEndianess() && m_Type != kTypeOggVorbis)
            for (size_t i = 0; i + 1 < m_AudioData.size(); i += 2)
                std::swap(m_AudioData[i], m_AudioData[i + 1]);
        bool decompress = true;
        transfer.Transfer(decompress, "m_DecompressOnLoad");
        m_Stream = decompress ? kStreamDecompressOnLoad : kStreamCompressedInMemory;
        m_Channels = index == 1 || index == 2 ? 1 : 2;
        // The index cannot tell the channel count of an Ogg clip, so the header decides. If the
        // bytes are not recognised, the 2 set above stays.
        if (index == 5)
        {
            if (const int channels = OggVorbisChannels(m_AudioData))
                m_Channels = channels;
        }
        // No 3D field is read in this branch: mono clips become 3D and others 2D. This must follow
        // the header check, which can still change the channel count.
        m_3D = m_Channels == 1;
        if (index != 5)
        {
            // Raw PCM gets a header so that it can be opened from memory like a file. The header
            // is filled from the channels, frequency and format, so these must be settled first.
            // Ogg bytes already are a complete file and stay as they are.
            WrapIntoWav(m_AudioData, m_Channels, m_Frequency, m_Format);
            m_Type = kTypeWAV;
        }
        return;
    }
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_3D, "m_3D");
    transfer.Transfer(m_AudioData, "m_AudioData");
    // Version 3 is read with this flag instead of a stream mode, and the flag maps to one of two
    // modes.
    bool decompress = true;
    transfer.Transfer(decompress, "m_DecompressOnLoad");
    m_Stream = decompress ? kStreamDecompressOnLoad : kStreamCompressedInMemory;
}

template <class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_Format, "m_Format", kClipField);
    // Older layouts are handled for this reader alone. The return keeps the current layout from
    // being read on top of the old one.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            TransferOldLayout(transfer);
            return;
        }
    }
    // Stays -1 for transfers without a build target and for anything but writing, so the short
    // form below is only ever written, never read back here.
    int target = -1;
    if constexpr (requires { transfer.GetBuildTarget(); })
        target = transfer.IsWriting() ? transfer.GetBuildTarget() : -1;
    if (target == 18 || target == 20)
    {
        // The short form of those targets: the sample count, 3D, the data.
        int samples = int(GetSampleCount());
        // The count is worked out from the movie or the loaded sound rather than kept in a field,
        // hence the local. With neither it is 0.
        transfer.Transfer(samples, "m_SampleCount", kClipField);
        transfer.Transfer(m_3D, "m_3D", kClipField);
        if (target == 20)
            transfer.Align();
        transfer.Transfer(m_AudioData, "m_AudioData", kClipField);
        transfer.Align();
        return;
    }
    transfer.Transfer(m_Type, "m_Type", kClipField);
    transfer.Transfer(m_3D, "m_3D", kClipField);
    transfer.Transfer(m_UseHardware, "m_UseHardware", kClipField);
    transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream", kClipField);
    if constexpr (std::is_same_v<TransferFunction, StreamedBinaryRead<false>>)
    {
        // Streamed from the resource image: its size and offset there, and
        // the image's path, in place of the bytes.
        if (m_Stream == kStreamFromResource)
        {
            // (The selection stays: nothing of the clip reads an array after
            // it, and each object gets a reader of its own.)
            transfer.SelectResourceImage(kResourceImageStreamed);
            // The streamed image is tried first and the resource image second. With neither,
            // control falls through to reading m_AudioData like any other clip.
            ResourceImage* image = transfer.GetSelectedResourceImage();
            if (!image)
            {
                transfer.SelectResourceImage(kResourceImageResource);
                image = transfer.GetSelectedResourceImage();
            }
            if (image)
            {
                SInt32 size = 0, offset = 0;
                transfer.TransferBasicData(size);
                transfer.TransferBasicData(offset);
                // Both numbers are signed in the stream. Without the clamp a -1 would turn into
                // 4294967295 when made unsigned.
                m_ResourceSize = UInt32(std::max(size, 0));
                m_ResourceOffset = UInt32(std::max(offset, 0));
                // A non-empty path is what later tells CalculateFMODMode and CreateFMODSound to
                // open the sound from the file, so it is set together with the size and offset.
                m_ResourcePath = image->GetPathName();
                m_AudioData.clear();
                transfer.Align();
                return;
            }
        }
    }
    transfer.Transfer(m_AudioData, "m_AudioData", kClipField);
    transfer.Align();
}

KAVIO_INSTANTIATE_TRANSFER(AudioClip)
KAVIO_DEFINE_TRANSFER_REDIRECTS(AudioClip)

// ---- loading -------------------------------------------------------------------

void AudioClip::AwakeOnLoadingThread()
{
    NamedObject::AwakeOnLoadingThread();
    LoadSound();
}

void AudioClip::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    // After a threaded load AwakeOnLoadingThread has already made the sound; loading again would
    // release it and build it a second time.
    if (!HasAwakeBits(mode, AwakeFromLoadMode::kDidLoadThreaded))
        LoadSound();
}

// The tests run in the same order of sources as in CreateFMODSound: web or movie, user, resource
// file, then bytes in memory. The two must stay in step, since the mode tells the kit how to take
// the name and info it is given.
unsigned AudioClip::CalculateFMODMode() const
{
    unsigned mode = kBaseMode | (m_3D ? kMode3D : kMode2D);
    if (m_WebOrMovieStream)
        mode |= kModeCreateStream;
    else if (m_UserClip)
        mode |= kModeOpenUser | (m_UserStream ? kModeCreateStream : 0u);
    else if (!m_ResourcePath.empty())
        mode |= kModeCreateStream;
    else
    {
        mode |= kModeOpenMemory;
        // Only clips kept compressed get one of these two bits. The listed types become compressed
        // samples; the rest, a type of 0 for instance, are streamed out of m_AudioData. With other
        // stream modes neither bit is added.
        if (m_Stream == kStreamCompressedInMemory)
        {
            const int t = m_Type;
            const bool compressed = t == 2 || t == 10 || t == 12 || t == 13 || t == 17 || t == 20 || t == 21 || t == 22;
            mode |= compressed ? kModeCreateCompressedSample : kModeCreateStream;
        }
    }
    // Makes the kit work out an exact length for these types when opening them, at the cost of a
    // slower open. GetLength and GetSampleCount report that length.
    if (m_Type == kTypeIT || m_Type == kTypeMOD || m_Type == kTypeMPEG || m_Type == kTypeS3M || m_Type == kTypeXM)
        mode |= kModeAccurateTime;
    return mode;
}

void AudioClip::FillCreationInfo(CreateSoundExInfo& info) const
{
    // Zeroed first, so that the optional fields not set below keep their meaning of unused.
    std::memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(info);
    info.defaultFrequency = m_Frequency;
    info.format = m_Format;
    info.length = unsigned(m_AudioData.size());
    info.numChannels = m_Channels;
    info.suggestedSoundType = m_Type;
    info.userData = const_cast<AudioClip*>(this);
    if (m_UserClip)
    {
        // The user length counts frames, each with one 4-byte float per channel: 44100 stereo
        // frames make 352800 bytes. The product is taken in 64 bits and capped, so that a long
        // clip does not wrap to a short one, and a negative length counts as 0.
        info.length = unsigned(std::min<uint64_t>(uint64_t(m_Channels) * uint64_t(std::max(m_UserLength, 0)) * 4,
                                                  0xffffffffu));
        info.pcmReadCallback = UserRead;
        info.pcmSetPositionCallback = UserSetPosition;
    }
    if (!m_ResourcePath.empty())
    {
        // The path may name a file that holds more than this clip, so the offset and size pick out
        // its part.
        info.length = m_ResourceSize;
        info.fileOffset = m_ResourceOffset;
    }
}

Sound* AudioClip::CreateFMODSound()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return nullptr;
    if (m_WebRequest)
    {
        // A realtime stream may open on partial data, while any other web clip waits for the whole
        // download. Returning null lets ReadyToPlay try again later.
        if (!m_RealtimeStream && !m_WebRequest->IsDone())
            return nullptr; // not ready yet
        return manager->CreateSoundFromWWW(m_WebRequest, m_3D, m_Type, m_Format, m_Channels, m_Frequency,
                                           m_RealtimeStream, *this);
    }
    if (m_Movie)
    {
        // Refreshed on each creation, because CreateSoundFromMovie takes the rate and channel
        // count from the clip and not from the movie.
        m_Frequency = m_Movie->GetAudioRate();
        m_Channels = m_Movie->GetAudioChannelCount();
        if (m_Frequency <= 0 || m_Channels <= 0)
            return nullptr;
        return manager->CreateSoundFromMovie(*this, m_3D, m_Movie->GetDuration());
    }
    CreateSoundExInfo info;
    FillCreationInfo(info);
    const unsigned mode = CalculateFMODMode();
    // The name is only a label here, as the PCM comes through the UserRead callback.
    if (m_UserClip)
        return manager->CreateSound(GetName(), info, mode);
    if (!m_ResourcePath.empty())
        return manager->CreateSound(m_ResourcePath.c_str(), info, mode);
    if (m_AudioData.empty())
        return nullptr;
    // With the memory mode the name argument is the address of the bytes and info.length their
    // size. A stream goes on reading from that address, so the array may be emptied only for
    // sounds that are not streams.
    Sound* sound = manager->CreateSound(reinterpret_cast<const char*>(m_AudioData.data()), info, mode);
    // A decoded sample keeps its PCM in the kit: the encoded bytes go (a
    // reload reads them again from the file).
    if (sound && !(mode & kModeCreateStream))
    {
        dynamic_array<UInt8> none(kMemAudioData);
        m_AudioData.swap(none);
    }
    return sound;
}

void AudioClip::ReadBackFormat()
{
    if (!m_Sound)
        return;
    int type = 0, format = 0, channels = 0, bits = 0;
    m_Sound->getFormat(&type, &format, &channels, &bits);
    // The type and format are taken from the kit only where they are still 0, so a value set
    // beforehand stays. The channels, bits, frequency and 3D flag are overwritten every time.
    if (m_Type == 0)
        m_Type = type;
    if (m_Format == 0)
        m_Format = format;
    m_Channels = channels;
    m_BitsPerSample = bits;
    float frequency = 0;
    m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    m_Frequency = int(frequency);
    unsigned mode = 0;
    m_Sound->getMode(&mode);
    m_3D = (mode & kMode3D) != 0;
}

bool AudioClip::LoadSound()
{
    // The old sound is released before the new one is made, so a failed load leaves the clip with
    // no sound rather than with the previous one.
    ReleaseSound();
    m_Sound = CreateFMODSound();
    if (!m_Sound)
        return false;
    m_LoadState = kLoadStateLoaded;
    unsigned mode = 0;
    m_Sound->getMode(&mode);
    // The entry starts with an empty channel so that CreateChannel can take it for the first play.
    // Hardware and realtime streams are not listed here.
    if ((mode & kModeCreateStream) && !m_UseHardware && !m_RealtimeStream)
        m_StreamSounds.push_back(StreamSound {m_Sound, Channel()});
    ReadBackFormat();
    return true;
}

void AudioClip::ReleaseSound()
{
    // When the list has entries, the sound LoadSound made is one of them, so releasing m_Sound as
    // well would release it twice. Each channel is stopped before the sound under it goes.
    if (!m_StreamSounds.empty())
    {
        for (StreamSound& entry : m_StreamSounds)
        {
            entry.channel.stop();
            entry.sound->release();
        }
        m_StreamSounds.clear();
    }
    else if (m_Sound)
        m_Sound->release();
    m_Sound = nullptr;
}

bool AudioClip::ReadyToPlay()
{
    // Clips other than web and movie ones count as ready even without a sound; CreateChannel then
    // returns an empty channel. For the rest, each call tries to make the sound again until it
    // succeeds.
    if (!m_WebOrMovieStream || m_LoadState == kLoadStateLoaded)
        return true;
    if (!LoadSound())
    {
        m_LoadState = kLoadStateNotLoaded;
        return false;
    }
    m_LoadState = kLoadStateLoaded;
    return true;
}

void AudioClip::ReloadSound()
{
    // Clips without a file of their own (user, web and movie clips) make
    // their sound again from what they have.
    if (!m_AudioData.empty() || m_UserClip || m_WebOrMovieStream || !m_ResourcePath.empty())
    {
        LoadSound();
        return;
    }
    // Reached, for example, when the encoded bytes were dropped after decoding. The clip then has
    // nothing to rebuild from, so a persistent object is read again from its file.
    if (IsPersistent())
        if (PersistentObjectManager* manager = GetPersistentObjectManager())
            manager->ReloadFromDisk(*this);
}

Channel AudioClip::CreateChannel(AudioSourceLink*)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || !m_Sound)
        return Channel();
    unsigned mode = 0;
    m_Sound->getMode(&mode);
    Channel channel;
    // A sample that is not a stream can play on several channels at once, so the one sound serves
    // them all.
    if (!(mode & kModeCreateStream))
        channel = manager->PlaySound(m_Sound);
    else if (m_RealtimeStream && m_WebRequest)
    {
        // WebSeek refuses to move a realtime stream, so it cannot be rewound; each play opens the
        // request afresh.
        ReleaseSound();
        m_Sound = CreateFMODSound();
        channel = manager->PlaySound(m_Sound);
    }
    else
    {
        // A kit stream plays once at a time: a free entry is reused, else
        // another sound of the clip is made.
        for (StreamSound& entry : m_StreamSounds)
        {
            bool playing = false, paused = false;
            const bool plays = entry.channel.isPlaying(&playing) == kOK && playing;
            const bool held = entry.channel.getPaused(&paused) == kOK && paused;
            // A paused channel is passed over as well, because its source may resume it.
            if (plays || held)
                continue;
            // The last source to use this entry may still hold its channel. It is made to stop
            // that channel before the entry is given a new one, so that two sources do not share
            // an entry.
            void* userData = nullptr;
            if (entry.channel && entry.channel.getUserData(&userData) == kOK)
                if (AudioSourceLink* source = AudioSourceFromChannelUserData(userData))
                    source->StopChannel(entry.channel);
            entry.channel = manager->PlaySound(entry.sound);
            channel = entry.channel;
            break;
        }
        if (!channel)
        {
            // Reached when no entry could be played. The list therefore grows with overlapping
            // plays: three at the same time need three sounds, and later plays reuse them.
            if (Sound* sound = CreateFMODSound())
            {
                channel = manager->PlaySound(sound);
                m_StreamSounds.push_back(StreamSound {sound, channel});
            }
        }
    }
    if (channel)
        channel.setMode(m_3D ? kMode3D : kMode2D);
    return channel;
}

void AudioClip::Set3D(bool threeD)
{
    // The field serves channels made later, the sound carries the mode itself, and the listed
    // stream channels are switched at once.
    m_3D = threeD;
    if (m_Sound)
        m_Sound->setMode(threeD ? kMode3D : kMode2D);
    for (StreamSound& entry : m_StreamSounds)
        entry.channel.setMode(threeD ? kMode3D : kMode2D);
}

unsigned AudioClip::GetSampleCount()
{
    if (m_Movie && m_Movie->GetDuration() >= 0)
        return unsigned(double(m_Frequency) * m_Movie->GetDuration() * m_Channels);
    unsigned length = 0;
    if (m_Sound)
        m_Sound->getLength(&length, kTimeUnitPCM);
    return length;
}

float AudioClip::GetLength()
{
    if (m_Movie)
        return float(m_Movie->GetDuration());
    unsigned length = 0;
    // The kit reports milliseconds: 1500 becomes 1.5 seconds. A missing sound or a failed query
    // gives 0.
    if (m_Sound && m_Sound->getLength(&length, kTimeUnitMS) == kOK)
        return float(length) / 1000.0f;
    return 0.0f;
}

// ---- samples -------------------------------------------------------------------

void AudioClip::SetData(const float* data, unsigned frames, unsigned offset)
{
    if (!m_Sound)
        return;
    unsigned mode = 0;
    m_Sound->getMode(&mode);
    // A stream holds only a small decoded part at a time, so there is no whole buffer to lock and
    // write.
    if (mode & kModeCreateStream)
    {
        ErrorStringObject("Cannot set data on streamed sample", GetInstanceID());
        return;
    }
    const unsigned samples = GetSampleCount();
    // Added in 64 bits so that a large offset cannot wrap past the test. With 1000 samples, an
    // offset of 900 and 200 frames, 100 are discarded and 100 written; an offset at or past the
    // end leaves 0.
    if (uint64_t(offset) + frames > samples)
    {
        const uint64_t excess = uint64_t(offset) + frames - samples;
        WarningStringObject(Format("Data too long to fit the audioclip: %s. %i sample(s) discarded", GetName(), int(excess)),
                            GetInstanceID());
        frames = offset < samples ? samples - offset : 0;
    }
    const unsigned frameBytes = unsigned(m_BitsPerSample / 8 * m_Channels);
    // Zero when the format has under 8 bits a sample or no channels. Leaving here also keeps the
    // lambda below from dividing by zero bytes per sample.
    if (frameBytes == 0)
        return;
    void *p1 = nullptr, *p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    const Result result = m_Sound->lock(offset * frameBytes, frames * frameBytes, &p1, &p2, &l1, &l2);
    if (result != kOK)
    {
        ErrorString(AudioKit::ErrorText(result));
        return;
    }
    const size_t total = size_t(frames) * m_Channels;
    size_t done = 0;
    // Fills one locked region and moves `done` on, so the second region carries on where the first
    // stopped. For 16-bit data, 3000 values and a first region of 4000 bytes, the first call
    // writes 2000 and the second at most 1000.
    auto convert = [&](void* region, unsigned bytes) {
        const size_t n = std::min<size_t>(bytes / unsigned(m_BitsPerSample / 8), total - done);
        const float* in = data + done;
        switch (m_Format)
        {
        case kFormatPCM8:
            // 0.5 becomes 64 and -1.0 becomes -128, while 1.0 would be 128 and is held at 127.
            // Fractions are cut toward zero.
            for (size_t i = 0; i < n; ++i)
                static_cast<int8_t*>(region)[i] = Clamped<int8_t>(std::trunc(double(in[i]) * 128.0), -128.0, 127.0);
            break;
        case kFormatPCM16:
            for (size_t i = 0; i < n; ++i)
            {
                const int16_t v = Clamped<int16_t>(std::trunc(double(in[i]) * 32768.0), -32768.0, 32767.0);
                // Copied bytewise because the region comes as an untyped pointer with no promise
                // of alignment.
                std::memcpy(static_cast<UInt8*>(region) + 2 * i, &v, 2);
            }
            break;
        case kFormatPCM32:
            for (size_t i = 0; i < n; ++i)
            {
                // Needs double: 2147483647 has no exact float, and the nearest one, 2147483648, is
                // already out of range.
                const int32_t v = Clamped<int32_t>(std::trunc(double(in[i]) * 2147483648.0), -2147483648.0, 2147483647.0);
                std::memcpy(static_cast<UInt8*>(region) + 4 * i, &v, 4);
            }
            break;
        case kFormatPCMFloat: std::memcpy(region, in, n * sizeof(float)); break;
        default: break; // other formats are not converted
        }
        done += n;
    };
    if (p1)
        convert(p1, l1);
    if (p2 && done < total)
        convert(p2, l2);
    // Takes exactly the pointers and lengths that lock returned. Once lock has succeeded, control
    // must reach this line.
    m_Sound->unlock(p1, p2, l1, l2);
}

void AudioClip::GetData(float* data, unsigned frames, unsigned offset)
{
    if (!m_Sound)
        return;
    unsigned mode = 0;
    m_Sound->getMode(&mode);
    if (mode & kModeCreateStream)
    {
        ErrorStringObject("Cannot get data from streamed sample", GetInstanceID());
        return;
    }
    const unsigned samples = GetSampleCount();
    if (frames > samples)
    {
        WarningStringObject(Format("Data longer than the AudioClip: %s. %i sample(s) copied", GetName(), int(samples)),
                            GetInstanceID());
        frames = samples;
    }
    const unsigned frameBytes = unsigned(m_BitsPerSample / 8 * m_Channels);
    if (frameBytes == 0)
        return;
    void *p1 = nullptr, *p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    const unsigned requested = frames * frameBytes;
    if (m_Sound->lock(offset * frameBytes, requested, &p1, &p2, &l1, &l2) != kOK)
        return;
    // The caller's array is taken to hold the requested size, so nothing is copied if the two
    // regions add up to more. The lock is still given back before returning.
    if (p2 && uint64_t(l1) + l2 > requested)
    {
        WarningString(Format("Array can not hold the number of samples (%d)", int(uint64_t(l1) + l2 - requested)));
        m_Sound->unlock(p1, p2, l1, l2);
        return;
    }
    float* out = data;
    // Undoes the scaling of SetData: a 16-bit 16384 becomes 0.5 and -32768 becomes -1.0. `out`
    // lives outside the lambda, so the second region is written straight after the first.
    auto convert = [&](const void* region, unsigned bytes) {
        const UInt8* b = static_cast<const UInt8*>(region);
        switch (m_Format)
        {
        case kFormatPCM8:
            // The bytes are signed here, so 0xC0 is -64 and gives -0.5.
            for (unsigned i = 0; i < bytes; ++i)
                *out++ = float(int8_t(b[i])) * (1.0f / 128.0f);
            break;
        case kFormatPCM16:
            for (unsigned i = 0; i + 1 < bytes; i += 2)
            {
                int16_t v;
                std::memcpy(&v, b + i, 2);
                *out++ = float(v) * (1.0f / 32768.0f);
            }
            break;
        case kFormatPCM24:
            for (unsigned i = 0; i + 2 < bytes; i += 3)
            {
                // The three bytes go into the upper 24 bits, and the shift back down extends the
                // sign. Bytes 00 00 80 become -8388608 and then -1.0.
                const int32_t v = int32_t(uint32_t(b[i]) << 8 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 24) >> 8;
                *out++ = float(v) * (1.0f / 8388608.0f);
            }
            break;
        case kFormatPCM32:
            for (unsigned i = 0; i + 3 < bytes; i += 4)
            {
                int32_t v;
                std::memcpy(&v, b + i, 4);
                *out++ = float(double(v) / 2147483648.0);
            }
            break;
        case kFormatPCMFloat:
            std::memcpy(out, b, bytes / 4 * 4);
            out += bytes / 4;
            break;
        default: ErrorString("Conversion from this format NOT supported"); break;
        }
    };
    if (p1)
        convert(p1, l1);
    if (p2)
        convert(p2, l2);
    m_Sound->unlock(p1, p2, l1, l2);
}

// ---- web requests, movies, scripts ----------------------------------------------

int AudioClip::GetFormatFromExtension(const std::string& extension)
{
    // Expects the extension without its dot: OGG is recognised, .ogg gives 0. The cast in the loop
    // matters because tolower is undefined for negative char values.
    std::string e = extension;
    for (char& c : e)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (e == "ogg")
        return kTypeOggVorbis;
    if (e == "mp2" || e == "mp3")
        return kTypeMPEG;
    if (e == "wav")
        return kTypeWAV;
    if (e == "it")
        return kTypeIT;
    if (e == "xm")
        return kTypeXM;
    if (e == "s3m")
        return kTypeS3M;
    if (e == "mod")
        return kTypeMOD;
    return 0;
}

bool AudioClip::IsFormatSupported(const std::string& name)
{
    // The whole string is compared as an extension, so a full file name gives false. MPEG is
    // recognised but reported as unsupported, in line with InitStream.
    const int type = GetFormatFromExtension(name);
    return type != 0 && type != kTypeMPEG;
}

int GetAudioTypeFromURL(const std::string& url)
{
    const size_t dot = url.find_last_of('.');
    if (dot == std::string::npos)
        return 0;
    // A dot before the last slash belongs to a folder or host name: media.v2/clip has no extension
    // and gives 0.
    const size_t slash = url.find_last_of('/');
    if (slash != std::string::npos && slash > dot)
        return 0;
    return AudioClip::GetFormatFromExtension(url.substr(dot + 1));
}

// A request takes precedence over a movie. All refusals come before the first field is changed, so
// a refused call leaves the clip as it was. True means that the source was accepted, not that a
// sound exists; ReadyToPlay makes it later if LoadSound cannot yet.
bool AudioClip::InitStream(WWW* request, AudioClipMovieSource* movie, bool realtime, int type)
{
    if (request)
    {
        if (type == 0)
            type = GetAudioTypeFromURL(request->GetUrl());
        if (type == 0)
        {
            ErrorStringObject(
                Format("Unable to determine the audio type from the URL (%s) . Please specify the type.", request->GetUrl()),
                GetInstanceID());
            return false;
        }
        if (realtime && IsTracker(type))
        {
            ErrorString("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded "
                        "before they can play.");
            return false;
        }
        if (type == kTypeMPEG)
        {
            const std::string url = request->GetUrl();
            const size_t dot = url.find_last_of('.');
            ErrorString(Format("Streaming of '%s' on this platform is not supported",
                               dot == std::string::npos ? "" : url.substr(dot + 1).c_str()));
            return false;
        }
        // Taken before the old request is released: if the same request is passed again, releasing
        // first could drop its last reference.
        request->AddRef();
        if (m_WebRequest)
        {
            m_WebRequest->SetAudioClip(nullptr);
            m_WebRequest->Release();
        }
        m_WebRequest = request;
        request->SetAudioClip(this);
        m_Type = type;
        m_WebOrMovieStream = true;
        m_RealtimeStream = realtime;
        {
            // The block ends the lock before LoadSound runs, because creating a sound can lead to
            // callbacks, and MovieRead takes this same lock.
            Mutex::AutoLock lock(m_StreamLock);
            m_StreamFIFO.reserve(kStreamFIFOReserve);
        }
        LoadSound();
        return true;
    }
    if (movie)
    {
        m_Movie = movie;
        m_WebOrMovieStream = true;
        LoadSound();
        return true;
    }
    return false;
}

void AudioClip::SetMovieSource(AudioClipMovieSource* movie)
{
    m_Movie = movie;
    m_WebOrMovieStream = true;
    // CreateFMODSound looks at the request before the movie, so a request left in place would win
    // over the new source.
    if (m_WebRequest)
    {
        m_WebRequest->SetAudioClip(nullptr);
        m_WebRequest->Release();
        m_WebRequest = nullptr;
    }
    if (movie)
    {
        m_Channels = movie->GetAudioChannelCount();
        m_Frequency = movie->GetAudioRate();
    }
    m_Format = kFormatPCM16;
    m_Type = kTypeRaw;
    m_BitsPerSample = 16;
    // No sound is made here. This state makes the next ReadyToPlay call load one from the movie.
    m_LoadState = kLoadStateNotLoaded;
}

bool AudioClip::InitFromMemory(const UInt8* data, size_t size, bool threeD, bool hardware, int stream, bool webStream,
                               int type, int format)
{
    // Must come before the assignment, since a stream may still be reading from the current bytes.
    ReleaseSound();
    m_AudioData.assign(data, data + size);
    m_3D = threeD;
    m_UseHardware = hardware;
    m_Stream = stream;
    m_WebOrMovieStream = webStream;
    m_Type = type;
    m_Format = format;
    return LoadSound();
}

bool AudioClip::Init_Internal(const std::string& name, int lengthSamples, int channels, int frequency, bool threeD,
                              bool stream)
{
    ReleaseSound();
    // Both older sources are dropped. A path left behind would make FillCreationInfo replace the
    // user length with the resource size.
    m_AudioData.clear();
    m_ResourcePath.clear();
    m_UserLength = lengthSamples;
    m_UserStream = stream;
    m_Frequency = frequency;
    m_UserClip = true;
    m_Channels = channels;
    m_3D = threeD;
    m_Format = kFormatPCMFloat;
    m_Type = 0;
    m_BitsPerSample = 32;
    SetName(name.c_str());
    // Resolved before loading, because the kit may call UserRead while the sound is being created,
    // and without this flag UserRead delivers only silence.
    m_ScriptsResolved = ScriptHost() && ScriptHost()->Resolve(*this);
    return LoadSound();
}

bool AudioClip::InitWithSound(Sound* sound)
{
    ReleaseSound();
    m_ScriptsResolved = ScriptHost() && ScriptHost()->Resolve(*this);
    // The clip takes the sound over, and ReleaseSound will release it later.
    m_Sound = sound;
    m_LoadState = kLoadStateLoaded;
    ReadBackFormat();
    if (m_Sound)
        m_Sound->setUserData(this);
    return m_Sound != nullptr;
}

void AudioClip::SetEncodedData(const UInt8* data, size_t size, int type, int format, bool threeD, int stream)
{
    // Only fields are set here. ReloadSound finds the bytes present and builds the sound from
    // them.
    m_AudioData.assign(data, data + size);
    m_Type = type;
    m_Format = format;
    m_3D = threeD;
    m_Stream = stream;
}

bool AudioClip::AppendStreamData(const UInt8* data, size_t size)
{
    Mutex::AutoLock lock(m_StreamLock);
    // A block is taken whole or not at all, so on false the caller still has all of it. With 65000
    // bytes queued, 535 more fit and 536 do not.
    if (m_StreamFIFO.size() + size > kStreamFIFOLimit)
        return false;
    m_StreamFIFO.insert(m_StreamFIFO.end(), data, data + size);
    return true;
}

void AudioClip::ClearStreamData()
{
    Mutex::AutoLock lock(m_StreamLock);
    m_StreamFIFO.clear();
}

size_t AudioClip::GetQueuedStreamBytes()
{
    Mutex::AutoLock lock(m_StreamLock);
    return m_StreamFIFO.size();
}

// The kit's callbacks ------------------------------------------------------------------

Result AudioClip::WebOpen(const char* name, int, unsigned* size, void** handle, void** userData)
{
    // The name is not text: CreateSoundFromWWW passes the request's address through the kit in its
    // place, and it is turned back here.
    WWW* request = reinterpret_cast<WWW*>(const_cast<char*>(name));
    AudioClip* clip = static_cast<AudioClip*>(*userData);
    if (!request)
        return kErrInvalidParam;
    request->LockPartialData();
    const unsigned downloaded = request->GetPartialSize();
    const float progress = request->IsDone() ? 1.0f : request->GetProgress();
    request->UnlockPartialData();
    // Nothing yet, or no progress to estimate the whole size from (the
    // estimate would divide by zero): not ready.
    if (downloaded == 0 || !(progress > 0.0f))
        return kErrNotReady;
    // With 250000 bytes at a progress of 0.25 the whole is estimated at 1000000.
    const double estimate = double(downloaded) / std::min(double(progress), 1.0);
    *size = unsigned(std::min(estimate, 4294967295.0));
    *handle = new WebHandle {request, 0, *size, clip};
    return kOK;
}

Result AudioClip::WebClose(void* handle, void*)
{
    delete static_cast<WebHandle*>(handle);
    return kOK;
}

Result AudioClip::WebRead(void* handle, void* buffer, unsigned size, unsigned* read, void*)
{
    WebHandle& h = *static_cast<WebHandle*>(handle);
    h.request->LockPartialData();
    // Signed and 64 bits wide, because a seek is checked against the estimated size and can land
    // beyond the bytes that have arrived. The difference is then negative and the read reports not
    // ready.
    const int64_t available = int64_t(h.request->GetPartialSize()) - int64_t(h.position);
    if (available < 0)
    {
        h.request->UnlockPartialData();
        *read = 0;
        return kErrNotReady;
    }
    const unsigned n = unsigned(std::min<int64_t>(size, available));
    if (n)
        std::memcpy(buffer, h.request->GetPartialData() + h.position, n);
    h.request->UnlockPartialData();
    h.position += n;
    *read = n;
    // A short read passes on what there was: 1000 bytes asked and 600 present give a count of 600
    // with the end-of-file result.
    return n < size ? kErrFileEOF : kOK;
}

Result AudioClip::WebSeek(void* handle, unsigned position, void*)
{
    WebHandle& h = *static_cast<WebHandle*>(handle);
    // A position equal to the size is accepted, one past it is not. Realtime streams refuse every
    // seek.
    if ((h.clip && h.clip->m_RealtimeStream) || position > h.size)
        return kErrFileCouldNotSeek;
    h.position = position;
    return kOK;
}

Result AudioClip::MovieRead(Sound* sound, void* data, unsigned length)
{
    void* userData = nullptr;
    sound->getUserData(&userData);
    AudioClip* clip = static_cast<AudioClip*>(userData);
    if (!clip)
        return kErrNotReady;
    Mutex::AutoLock lock(clip->m_StreamLock);
    // All or nothing: with too few bytes queued, none are consumed and the kit is told to come
    // back.
    if (clip->m_StreamFIFO.size() < length)
        return kErrNotReady;
    std::memcpy(data, clip->m_StreamFIFO.data(), length);
    clip->m_StreamFIFO.erase(clip->m_StreamFIFO.begin(), clip->m_StreamFIFO.begin() + long(length));
    return kOK;
}

Result AudioClip::UserRead(Sound* sound, void* data, unsigned length)
{
    void* userData = nullptr;
    sound->getUserData(&userData);
    AudioClip* clip = static_cast<AudioClip*>(userData);
    float* samples = static_cast<float*>(data);
    const int total = int(length / 4);
    // Silence is written first, so each way out below leaves defined samples, including the rest
    // of the buffer when the host stops part way.
    std::fill(samples, samples + total, 0.0f);
    AudioClipScriptHost* host = ScriptHost();
    if (!clip || !host || !clip->m_ScriptsResolved)
        return kOK;
    // The script's buffer holds 4096 samples: a larger read is asked of it
    // in parts (one call would write past the buffer).
    for (int done = 0; done < total;)
    {
        // A read of 10000 samples is asked for as 4096, 4096 and 1808.
        const int n = std::min<int>(total - done, AudioClipScriptHost::kReadBufferElements);
        if (!host->Read(*clip, samples + done, n))
            break;
        done += n;
    }
    return kOK;
}

Result AudioClip::UserSetPosition(Sound* sound, int, unsigned position, unsigned)
{
    void* userData = nullptr;
    sound->getUserData(&userData);
    AudioClip* clip = static_cast<AudioClip*>(userData);
    if (clip && clip->m_ScriptsResolved && ScriptHost())
        ScriptHost()->SetPosition(*clip, int(position));
    return kOK;
}

// ---- the manager's sound creation for web and movie clips ------------------------

Sound* AudioManager::CreateSoundFromWWW(WWW* request, bool threeD, int type, int format, int channels, int frequency,
                                        bool realtime, AudioClip& clip)
{
    if (!m_System || !m_SystemInitialized || !request)
        return nullptr;
    CreateSoundExInfo info {};
    info.cbsize = sizeof(info);
    info.numChannels = channels;
    info.defaultFrequency = frequency;
    info.format = format;
    info.decodeBufferSize = kWebDecodeBuffer;
    info.suggestedSoundType = type;
    // With these four set, the kit opens, reads and seeks through the request and does not go to a
    // file.
    info.fileUserOpen = AudioClip::WebOpen;
    info.fileUserClose = AudioClip::WebClose;
    info.fileUserRead = AudioClip::WebRead;
    info.fileUserSeek = AudioClip::WebSeek;
    info.userData = &clip;
    // The base mode is a 3D stream. The dimension and the stream or sample bits are swapped below,
    // not just added, because the members of each pair exclude each other.
    unsigned mode = kWebMode;
    if (!threeD)
        mode = (mode & ~kMode3D) | kMode2D;
    if (!realtime)
        mode = (mode & ~kModeCreateStream) | kModeCreateSample;
    if (type == kTypeMPEG)
        mode = (mode & ~kModeIgnoreTags) | kModeMPEGSearch;
    if (type == kTypeRaw)
        mode |= kModeOpenRaw;
    Sound* sound = nullptr;
    const Result result = m_System->createSound(reinterpret_cast<const char*>(request), mode, &info, &sound);
    if (result != kOK)
    {
        StoreLastError(result);
        return nullptr;
    }
    // The base mode includes looping, so it is turned off again on the finished sound.
    sound->setMode(kModeLoopOff);
    return sound;
}

Sound* AudioManager::CreateSoundFromMovie(AudioClip& clip, bool threeD, double duration)
{
    if (!m_System || !m_SystemInitialized)
        return nullptr;
    CreateSoundExInfo info {};
    info.cbsize = sizeof(info);
    // CreateFMODSound has just refreshed both from the movie. Two seconds of stereo at 48000 Hz
    // give a length of 768000 below, and a negative duration gives the largest length there is.
    const int frequency = clip.GetFrequency(), channels = clip.GetChannelCount();
    // The byte length the kit is given carries a factor of 2 beyond the PCM.
    info.length = duration < 0 ? 0xffffffffu
                               : unsigned(std::min(duration * frequency * channels * 2 * 2, 4294967295.0));
    info.decodeBufferSize = kMovieDecodeBuffer;
    info.format = kFormatPCM16;
    info.defaultFrequency = frequency;
    info.numChannels = channels;
    // The PCM is pulled from the clip's FIFO, which is why no name is passed to createSound.
    // MovieRead finds the clip through the user data set next.
    info.pcmReadCallback = AudioClip::MovieRead;
    info.userData = &clip;
    Sound* sound = nullptr;
    const Result result = m_System->createSound(nullptr, threeD ? kMovieMode3D : kMovieMode2D, &info, &sound);
    if (result != kOK)
    {
        StoreLastError(result);
        return nullptr;
    }
    sound->setMode(kModeLoopOff);
    return sound;
}
