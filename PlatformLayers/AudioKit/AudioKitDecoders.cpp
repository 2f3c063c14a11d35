/*
 * Turns the bytes of a sound file into PCM frames through two layers: a KitFile supplies bytes
 * from memory, disk or callbacks, and a Decoder pulls them, for compressed formats through a codec
 * library. OpenDecoder picks the decoder, moves the file into it and returns it with its
 * DecodedFormat filled in; reads then go through ReadNative or ReadFloat, which advance one shared
 * position. The library-backed decoders report both the end of data and a read that found nothing
 * yet as a short count with kOK, so a caller must ask SourceNotReady to tell the two apart.
 * Tracker modules differ: they are loaded whole during opening and keep no file.
 */
#include "PlatformLayers/AudioKit/AudioKitDecoders.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

namespace AudioKit
{
namespace
{
// The most bytes a tracker module may have: the whole file is read into
// memory to be rendered.
const size_t kMaxTrackerFileBytes = 64u << 20;

// ---- byte sources --------------------------------------------------------

class MemoryFile : public KitFile
{
public:
    // Holds only the pointer, so the block must outlive this object and any decoder that owns it.
    MemoryFile(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}
    Result Read(void* buffer, size_t size, size_t* got) override
    {
        // The count is clipped to what is left: with 100 bytes, position 90 and a request for 64,
        // 10 bytes are copied and kErrFileEOF is returned. At the end n is 0 and the copy is
        // skipped.
        const size_t n = m_Position < m_Size ? std::min(size, size_t(m_Size - m_Position)) : 0;
        if (n)
            std::memcpy(buffer, m_Data + m_Position, n);
        m_Position += n;
        *got = n;
        return n < size ? kErrFileEOF : kOK;
    }
    Result Seek(uint64_t position) override
    {
        // Seeking exactly to the size is allowed; the next read then yields 0 bytes. A refused
        // seek leaves the position as it was.
        if (position > m_Size)
            return kErrFileCouldNotSeek;
        m_Position = position;
        return kOK;
    }
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Size; }

private:
    const uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Position = 0;
};

// A window of m_Length bytes starting at m_Offset in an open FILE. Positions seen from outside are
// relative to that window, so a sound packed inside a larger file looks like a file of its own.
// The object owns the FILE and closes it.
class DiskFile : public KitFile
{
public:
    DiskFile(FILE* file, uint64_t offset, uint64_t length) : m_File(file), m_Offset(offset), m_Length(length) {}
    ~DiskFile() override { std::fclose(m_File); }
    Result Read(void* buffer, size_t size, size_t* got) override
    {
        const size_t n = m_Position < m_Length ? size_t(std::min<uint64_t>(size, m_Length - m_Position)) : 0;
        size_t read = 0;
        // The FILE is repositioned before each read, so m_Position alone decides where bytes come
        // from. A failed fseek leaves read at 0, which reaches the caller as kErrFileEOF.
        if (n && std::fseek(m_File, long(m_Offset + m_Position), SEEK_SET) == 0)
            read = std::fread(buffer, 1, n, m_File);
        // Advances by what was really read, not by what was asked for, so Tell stays right after a
        // short read.
        m_Position += read;
        *got = read;
        return read < size ? kErrFileEOF : kOK;
    }
    Result Seek(uint64_t position) override
    {
        if (position > m_Length)
            return kErrFileCouldNotSeek;
        // Only the number changes here; the FILE itself is moved by the next Read.
        m_Position = position;
        return kOK;
    }
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Length; }

private:
    FILE* m_File;
    uint64_t m_Offset;
    uint64_t m_Length;
    uint64_t m_Position = 0;
};

// The caller's callbacks. The file's size is what open reported (an
// estimate for data still arriving); reads past it are still asked for.
class UserFile : public KitFile
{
public:
    // Takes over a handle that the open callback has already returned; the destructor gives it
    // back through the close callback, if there is one. The callback pointers are copied, so the
    // creation record may go away afterwards.
    UserFile(const CreateSoundExInfo& info, void* handle, unsigned size)
        : m_Close(info.fileUserClose), m_Read(info.fileUserRead), m_Seek(info.fileUserSeek), m_Handle(handle),
          m_UserData(info.userData), m_Size(size)
    {
    }
    ~UserFile() override
    {
        if (m_Close)
            m_Close(m_Handle, m_UserData);
    }
    Result Read(void* buffer, size_t size, size_t* got) override
    {
        unsigned read = 0;
        // The callback takes an unsigned count, so a larger size_t request is capped before the
        // cast; otherwise its high bits would be lost.
        const Result r = m_Read(m_Handle, buffer, unsigned(std::min<size_t>(size, 0x7fffffff)), &read, m_UserData);
        // The callback reports its own count. Capping it at the requested size keeps m_Position
        // and *got within the buffer the caller provided.
        read = std::min<unsigned>(read, unsigned(std::min<size_t>(size, 0x7fffffff)));
        m_Position += read;
        *got = read;
        // Set only when nothing at all arrived. If some bytes came along with kErrNotReady the
        // flag is false, so a decoder uses those bytes first. Each read sets the flag anew, so it
        // describes the latest read only.
        m_NotReady = r == kErrNotReady && read == 0;
        if (r != kOK)
            return r;
        return read < size ? kErrFileEOF : kOK;
    }
    Result Seek(uint64_t position) override
    {
        // Without a seek callback the source can only be read forward. Positions beyond 32 bits do
        // not fit the callback's unsigned parameter.
        if (!m_Seek || position > 0xffffffffu)
            return kErrFileCouldNotSeek;
        const Result r = m_Seek(m_Handle, unsigned(position), m_UserData);
        // The position follows only a successful seek, because Tell has no callback to ask and
        // rests on this count alone.
        if (r == kOK)
            m_Position = position;
        return r;
    }
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Size; }

private:
    FileCloseCallback m_Close;
    FileReadCallback m_Read;
    FileSeekCallback m_Seek;
    void* m_Handle;
    void* m_UserData;
    uint64_t m_Size;
    uint64_t m_Position = 0;
};

// Reads exactly size bytes or fails.
bool ReadAll(KitFile& file, void* buffer, size_t size)
{
    size_t got = 0;
    // The result code can be ignored because the count decides: end of file, an error and missing
    // data each leave got below size.
    file.Read(buffer, size, &got);
    return got == size;
}

// Rounds to the nearest step and clamps before the cast, since converting an out-of-range float to
// int16_t is undefined. 0.5 becomes 16384 and -1.0 becomes -32768, while 1.0 scales to 32768 and
// is held at 32767.
int16_t FloatToPCM16(float value)
{
    const float scaled = std::nearbyint(value * 32768.0f);
    return int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
}

// ---- WAV (and the other formats libsndfile reads) ---------------------------

class WavDecoder : public Decoder
{
public:
    static sf_count_t Length(void* user) { return sf_count_t(static_cast<KitFile*>(user)->Size()); }
    static sf_count_t SeekTo(sf_count_t offset, int whence, void* user)
    {
        KitFile& file = *static_cast<KitFile*>(user);
        // Turns the relative forms into an absolute position. In a 1000-byte file, offset -128
        // from SEEK_END gives 1000 - 128 = 872.
        int64_t base = whence == SEEK_CUR ? int64_t(file.Tell()) : whence == SEEK_END ? int64_t(file.Size()) : 0;
        const int64_t target = base + offset;
        if (target < 0 || file.Seek(uint64_t(target)) != kOK)
            return -1;
        return target;
    }
    static sf_count_t ReadFrom(void* buffer, sf_count_t count, void* user)
    {
        size_t got = 0;
        // A negative count is raised to 0 first, as the cast to size_t would make it huge. The
        // result code is dropped: libsndfile sees only how many bytes came.
        static_cast<KitFile*>(user)->Read(buffer, size_t(std::max<sf_count_t>(count, 0)), &got);
        return sf_count_t(got);
    }
    // Fills the write slot of the callback table; the handle is opened with SFM_READ.
    static sf_count_t WriteTo(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t TellOf(void* user) { return sf_count_t(static_cast<KitFile*>(user)->Tell()); }

    static Result Open(std::unique_ptr<KitFile> file, std::unique_ptr<Decoder>* out)
    {
        // The decoder owns the file before the library sees it. An early return therefore releases
        // both through the destructor, and the raw pointer given to the library stays valid for as
        // long as the decoder lives.
        std::unique_ptr<WavDecoder> decoder(new WavDecoder(std::move(file)));
        SF_INFO info {};
        decoder->m_Sound = sf_open_virtual(&decoder->m_IO, SFM_READ, &info, decoder->m_File.get());
        if (!decoder->m_Sound)
            return kErrFormat;
        // Later code multiplies by the channel count to size buffers and index samples, so it must
        // be positive and bounded before it is stored.
        if (info.channels <= 0 || info.channels > 8 || info.samplerate <= 0)
            return kErrFormat;
        DecodedFormat& format = decoder->m_Format;
        format.type = kTypeWAV;
        format.channels = info.channels;
        format.frequency = info.samplerate;
        format.lengthFrames = info.frames > 0 ? uint64_t(info.frames) : 0;
        // Picks the native format that ReadNative will deliver. Signed and unsigned 8-bit both
        // come out signed, double is reduced to float, and any other encoding, such as ADPCM, is
        // decoded to 16-bit.
        switch (info.format & SF_FORMAT_SUBMASK)
        {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: format.format = kFormatPCM8; break;
        case SF_FORMAT_PCM_24: format.format = kFormatPCM24; break;
        case SF_FORMAT_PCM_32: format.format = kFormatPCM32; break;
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE: format.format = kFormatPCMFloat; break;
        default: format.format = kFormatPCM16; break;
        }
        *out = std::move(decoder);
        return kOK;
    }
    ~WavDecoder() override
    {
        // The handle must go first, while m_File still exists, because the library reaches the
        // file through the callbacks. Members are destroyed only after this body has run. m_Sound
        // is null when opening failed.
        if (m_Sound)
            sf_close(m_Sound);
    }
    // Reads in the type libsndfile offers closest to the native format, then narrows where the
    // library has no matching type: 8-bit goes through 16-bit and packed 24-bit through 32-bit,
    // both by way of m_Scratch.
    Result ReadNative(void* out, uint32_t frames, uint32_t* got) override
    {
        const int channels = m_Format.channels;
        sf_count_t n = 0;
        switch (m_Format.format)
        {
        case kFormatPCM8:
        case kFormatPCM16:
        {
            int16_t* samples = static_cast<int16_t*>(out);
            if (m_Format.format == kFormatPCM8)
            {
                // out has room for one byte per sample only, so the 16-bit values need a buffer of
                // their own.
                m_Scratch.resize(size_t(frames) * channels * sizeof(int16_t));
                samples = reinterpret_cast<int16_t*>(m_Scratch.data());
            }
            n = sf_readf_short(m_Sound, samples, frames);
            // libsndfile scales 8-bit data to the full 16-bit range, so the high byte is the
            // sample. An unsigned file byte of 0 is read as -32768 and stored as -128. Only the n
            // frames really read are converted.
            if (m_Format.format == kFormatPCM8)
                for (sf_count_t i = 0; i < n * channels; ++i)
                    static_cast<int8_t*>(out)[i] = int8_t(samples[i] >> 8);
            break;
        }
        case kFormatPCM24:
        {
            m_Scratch.resize(size_t(frames) * channels * sizeof(int32_t));
            int32_t* samples = reinterpret_cast<int32_t*>(m_Scratch.data());
            n = sf_readf_int(m_Sound, samples, frames);
            uint8_t* bytes = static_cast<uint8_t*>(out);
            for (sf_count_t i = 0; i < n * channels; ++i)
            {
                // The library puts 24-bit data in the top bits of the int. 0x12345600 shifted down
                // gives 0x123456, stored as the bytes 56 34 12: low byte first, the order
                // ConvertToFloat expects.
                const uint32_t v = uint32_t(samples[i]) >> 8;
                bytes[3 * i] = uint8_t(v);
                bytes[3 * i + 1] = uint8_t(v >> 8);
                bytes[3 * i + 2] = uint8_t(v >> 16);
            }
            break;
        }
        case kFormatPCM32: n = sf_readf_int(m_Sound, static_cast<int*>(out), frames); break;
        // Only kFormatPCMFloat arrives here, since Open sets one of the five formats handled by
        // this switch.
        default: n = sf_readf_float(m_Sound, static_cast<float*>(out), frames); break;
        }
        *got = uint32_t(std::max<sf_count_t>(n, 0));
        return kOK;
    }
    Result ReadFloat(float* out, uint32_t frames, uint32_t* got) override
    {
        // libsndfile scales integer data to -1..1 itself by default, so ConvertToFloat is not
        // needed on this path.
        const sf_count_t n = sf_readf_float(m_Sound, out, frames);
        *got = uint32_t(std::max<sf_count_t>(n, 0));
        return kOK;
    }
    Result Seek(uint64_t frame) override
    {
        return sf_seek(m_Sound, sf_count_t(frame), SEEK_SET) < 0 ? kErrFileCouldNotSeek : kOK;
    }

private:
    explicit WavDecoder(std::unique_ptr<KitFile> file) : m_File(std::move(file))
    {
        // Lets the base class's SourceNotReady ask the file; the decoder keeps ownership through
        // m_File.
        m_Source = m_File.get();
        // Filled by position: length, seek, read, write, tell. The order must match the library's
        // struct, because several members have similar signatures.
        m_IO = SF_VIRTUAL_IO {Length, SeekTo, ReadFrom, WriteTo, TellOf};
    }
    std::unique_ptr<KitFile> m_File;
    SF_VIRTUAL_IO m_IO;
    SNDFILE* m_Sound = nullptr;
    std::vector<uint8_t> m_Scratch;
};

// ---- Ogg Vorbis ------------------------------------------------------------

class VorbisDecoder : public Decoder
{
public:
    // Follows fread's contract: the return value counts items of size bytes, not bytes. A zero
    // size returns early because the count is divided by it.
    static size_t ReadFrom(void* buffer, size_t size, size_t count, void* user)
    {
        size_t got = 0;
        if (size == 0)
            return 0;
        const Result r = static_cast<KitFile*>(user)->Read(buffer, size * count, &got);
        if (got == 0 && r != kOK && r != kErrFileEOF)
            errno = EAGAIN; // not there yet: vorbisfile reports a read error
        return got / size;
    }
    static int SeekTo(void* user, ogg_int64_t offset, int whence)
    {
        KitFile& file = *static_cast<KitFile*>(user);
        int64_t base = whence == SEEK_CUR ? int64_t(file.Tell()) : whence == SEEK_END ? int64_t(file.Size()) : 0;
        // With a size of 0 the end is unknown, so seeking from it must fail rather than land at
        // the start.
        if (whence == SEEK_END && file.Size() == 0)
            return -1;
        const int64_t target = base + offset;
        return target < 0 || file.Seek(uint64_t(target)) != kOK ? -1 : 0;
    }
    static long TellOf(void* user) { return long(static_cast<KitFile*>(user)->Tell()); }

    static Result Open(std::unique_ptr<KitFile> file, bool seekable, std::unique_ptr<Decoder>* out)
    {
        std::unique_ptr<VorbisDecoder> decoder(new VorbisDecoder(std::move(file)));
        // Null seek and tell callbacks make vorbisfile treat the data as a forward-only stream.
        // The close callback is null in both cases because m_File owns the source and closes it.
        ov_callbacks callbacks {ReadFrom, seekable ? SeekTo : nullptr, nullptr, seekable ? TellOf : nullptr};
        if (ov_open_callbacks(decoder->m_File.get(), &decoder->m_Vorbis, nullptr, 0, callbacks) != 0)
            return kErrFormat;
        // From here on the destructor has to call ov_clear. After a failed open it must not, as
        // m_Vorbis was never set up for use.
        decoder->m_Open = true;
        vorbis_info* info = ov_info(&decoder->m_Vorbis, -1);
        if (!info || info->channels <= 0 || info->channels > 8 || info->rate <= 0)
            return kErrFormat;
        DecodedFormat& format = decoder->m_Format;
        format.type = kTypeOggVorbis;
        format.format = kFormatPCM16;
        format.channels = info->channels;
        format.frequency = int(info->rate);
        // A total exists only for seekable data. In the other case -1 is turned into 0 below,
        // which DecodedFormat defines as unknown.
        const ogg_int64_t total = ov_seekable(&decoder->m_Vorbis) ? ov_pcm_total(&decoder->m_Vorbis, -1) : -1;
        format.lengthFrames = total > 0 ? uint64_t(total) : 0;
        *out = std::move(decoder);
        return kOK;
    }
    ~VorbisDecoder() override
    {
        if (m_Open)
            ov_clear(&m_Vorbis);
    }
    // Collects blocks until the request is filled, because ov_read_float may return fewer frames
    // than asked. It stops early at the end or on an error; the frames gathered so far are still
    // delivered with kOK.
    Result ReadFloat(float* out, uint32_t frames, uint32_t* got) override
    {
        const int channels = m_Format.channels;
        uint32_t done = 0;
        while (done < frames)
        {
            float** pcm = nullptr;
            int section = 0;
            const long n = ov_read_float(&m_Vorbis, &pcm, int(std::min<uint32_t>(frames - done, 4096)), &section);
            // A hole is a gap in the data, not the end; decoding picks up again with the next
            // call.
            if (n == OV_HOLE)
                continue;
            if (n <= 0)
                break;
            // A chained stream may change its channel count: only the first
            // section's count is kept, extra channels dropped, missing ones 0.
            const int have = ov_info(&m_Vorbis, section) ? ov_info(&m_Vorbis, section)->channels : channels;
            // pcm points to one plane per channel inside the library, valid only until its next
            // call, so the block is interleaved into out at once.
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    out[size_t(done + i) * channels + c] = c < have ? pcm[c][i] : 0.0f;
            done += uint32_t(n);
        }
        *got = done;
        return kOK;
    }
    Result ReadNative(void* out, uint32_t frames, uint32_t* got) override
    {
        // Straight from the decoder's planes to interleaved 16-bit samples.
        int16_t* samples = static_cast<int16_t*>(out);
        const int channels = m_Format.channels;
        uint32_t done = 0;
        while (done < frames)
        {
            float** pcm = nullptr;
            int section = 0;
            const long n = ov_read_float(&m_Vorbis, &pcm, int(std::min<uint32_t>(frames - done, 4096)), &section);
            if (n == OV_HOLE)
                continue;
            if (n <= 0)
                break;
            const int have = ov_info(&m_Vorbis, section) ? ov_info(&m_Vorbis, section)->channels : channels;
            for (int c = 0; c < channels; ++c)
            {
                // Each channel is written in its own pass with a stride of channels. In stereo,
                // after 1024 finished frames, channel 1 starts at index 1024 * 2 + 1 = 2049 and
                // continues at 2051.
                int16_t* o = samples + size_t(done) * channels + c;
                if (c >= have)
                    for (long i = 0; i < n; ++i)
                        o[size_t(i) * channels] = 0;
                else
                    for (long i = 0; i < n; ++i)
                        o[size_t(i) * channels] = FloatToPCM16(pcm[c][i]);
            }
            done += uint32_t(n);
        }
        *got = done;
        return kOK;
    }
    Result Seek(uint64_t frame) override
    {
        // Fails when the decoder was opened without seek callbacks, as vorbisfile refuses to seek
        // in such a stream.
        return ov_pcm_seek(&m_Vorbis, ogg_int64_t(frame)) == 0 ? kOK : kErrFileCouldNotSeek;
    }

private:
    explicit VorbisDecoder(std::unique_ptr<KitFile> file) : m_File(std::move(file)) { m_Source = m_File.get(); }
    std::unique_ptr<KitFile> m_File;
    OggVorbis_File m_Vorbis {};
    bool m_Open = false;
    std::vector<float> m_Floats;
};

// ---- MPEG audio ------------------------------------------------------------

class MpegDecoder : public Decoder
{
public:
    // Returns 0 for the end of the file but -1 when nothing came for another reason, so that
    // mpg123 does not take data still on its way for the end of the stream.
    static mpg123_ssize_t ReadFrom(void* user, void* buffer, size_t size)
    {
        size_t got = 0;
        const Result r = static_cast<KitFile*>(user)->Read(buffer, size, &got);
        if (got == 0 && r != kOK && r != kErrFileEOF)
            return -1;
        return mpg123_ssize_t(got);
    }
    static off_t SeekTo(void* user, off_t offset, int whence)
    {
        KitFile& file = *static_cast<KitFile*>(user);
        int64_t base = whence == SEEK_CUR ? int64_t(file.Tell()) : whence == SEEK_END ? int64_t(file.Size()) : 0;
        const int64_t target = base + offset;
        if (target < 0 || file.Seek(uint64_t(target)) != kOK)
            return -1;
        return off_t(target);
    }

    // A sample reads 16-bit samples straight from the library, a stream
    // floats.
    static Result Open(std::unique_ptr<KitFile> file, bool seekable, bool floats, std::unique_ptr<Decoder>* out)
    {
        std::unique_ptr<MpegDecoder> decoder(new MpegDecoder(std::move(file)));
        decoder->m_Floats16 = !floats;
        const int encoding16 = floats ? MPG123_ENC_FLOAT_32 : MPG123_ENC_SIGNED_16;
        int error = 0;
        decoder->m_Handle = mpg123_new(nullptr, &error);
        mpg123_handle* mh = decoder->m_Handle;
        if (!mh)
            return kErrMemory;
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Clears the accepted output formats, then allows each rate the library knows with one
        // encoding only. The library can then never deliver samples of a size other than the one
        // ReadBytes counts with.
        mpg123_format_none(mh);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, encoding16);
        if (mpg123_replace_reader_handle(mh, ReadFrom, seekable ? SeekTo : nullptr, nullptr) != MPG123_OK ||
            mpg123_open_handle(mh, decoder->m_File.get()) != MPG123_OK)
            return kErrFormat;
        long rate = 0;
        int channels = 0, encoding = 0;
        // Makes the library parse up to the first audio frame, which is where rate and channel
        // count become known. Data without a usable frame is rejected here.
        if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0)
            return kErrFormat;
        // The format is fixed from here on (a later change would be
        // reported as a new format and is not followed).
        mpg123_format_none(mh);
        mpg123_format(mh, rate, channels, encoding16);
        DecodedFormat& format = decoder->m_Format;
        format.type = kTypeMPEG;
        // Reported as 16-bit even when the library outputs floats; ReadNative converts in that
        // case.
        format.format = kFormatPCM16;
        format.channels = channels;
        format.frequency = int(rate);
        // Asked only of seekable data. A negative result, including the MPG123_ERR used otherwise,
        // becomes 0 for unknown.
        const off_t length = seekable ? mpg123_length(mh) : off_t(MPG123_ERR);
        format.lengthFrames = length > 0 ? uint64_t(length) : 0;
        *out = std::move(decoder);
        return kOK;
    }
    ~MpegDecoder() override
    {
        // The handle is null if mpg123_new failed. Closing comes before deleting, and both before
        // m_File is destroyed.
        if (m_Handle)
        {
            mpg123_close(m_Handle);
            mpg123_delete(m_Handle);
        }
    }
    Result ReadFloat(float* out, uint32_t frames, uint32_t* got) override
    {
        // The library produces 16-bit samples in this mode, so they are read into m_Samples and
        // scaled to floats. Only the *got frames that arrived are converted.
        if (m_Floats16)
        {
            m_Samples.resize(size_t(frames) * m_Format.channels);
            ReadBytes(m_Samples.data(), frames, sizeof(int16_t), got);
            ConvertToFloat(kFormatPCM16, m_Samples.data(), out, size_t(*got) * m_Format.channels);
            return kOK;
        }
        return ReadBytes(out, frames, sizeof(float), got);
    }
    Result ReadNative(void* out, uint32_t frames, uint32_t* got) override
    {
        if (m_Floats16)
            return ReadBytes(out, frames, sizeof(int16_t), got);
        // The opposite case: the library delivers floats, which are rounded to 16-bit one by one.
        m_FloatBuffer.resize(size_t(frames) * m_Format.channels);
        ReadBytes(m_FloatBuffer.data(), frames, sizeof(float), got);
        int16_t* samples = static_cast<int16_t*>(out);
        for (size_t i = 0; i < size_t(*got) * m_Format.channels; ++i)
            samples[i] = FloatToPCM16(m_FloatBuffer[i]);
        return kOK;
    }
    Result Seek(uint64_t frame) override
    {
        return mpg123_seek(m_Handle, off_t(frame), SEEK_SET) < 0 ? kErrFileCouldNotSeek : kOK;
    }

private:
    explicit MpegDecoder(std::unique_ptr<KitFile> file) : m_File(std::move(file)) { m_Source = m_File.get(); }
    // Shared read loop for both sample sizes. mpg123 counts in bytes, so the request is converted
    // to bytes and the result back to frames: 4096 bytes of stereo floats, at 8 bytes a frame, are
    // 512 frames.
    Result ReadBytes(void* out, uint32_t frames, size_t sampleBytes, uint32_t* got)
    {
        const size_t frameBytes = sampleBytes * size_t(m_Format.channels);
        size_t done = 0;
        const size_t want = size_t(frames) * frameBytes;
        while (done < want)
        {
            size_t n = 0;
            const int r = mpg123_read(m_Handle, static_cast<unsigned char*>(out) + done, want - done, &n);
            // Counted before the result is examined, because the call may deliver its last bytes
            // together with a code other than MPG123_OK.
            done += n;
            // Only an announcement that a format is now in effect; no data is lost, so reading
            // goes on.
            if (r == MPG123_NEW_FORMAT)
                continue;
            if (r != MPG123_OK || n == 0)
                break;
        }
        *got = uint32_t(done / frameBytes);
        return kOK;
    }
    std::unique_ptr<KitFile> m_File;
    mpg123_handle* m_Handle = nullptr;
    bool m_Floats16 = false;
    std::vector<int16_t> m_Samples;
    std::vector<float> m_FloatBuffer;
};

// ---- tracker modules --------------------------------------------------------

class TrackerDecoder : public Decoder
{
public:
    static Result Open(std::unique_ptr<KitFile> file, int suggestedType, int rate, bool measure,
                       std::unique_ptr<Decoder>* out)
    {
        const uint64_t size = file->Size();
        // The whole module is loaded at once, so its size must be known: 0 is rejected along with
        // sizes above the limit.
        if (size == 0 || size > kMaxTrackerFileBytes)
            return kErrFormat;
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        if (file->Seek(0) != kOK || !ReadAll(*file, bytes.data(), bytes.size()))
            return kErrFileBad;
        int error = 0;
        // libopenmpt keeps what it needs from the buffer, so bytes and the file can both be
        // released when this function returns.
        openmpt_module* module =
            openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                               openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr);
        if (!module)
            return kErrFormat;
        std::unique_ptr<TrackerDecoder> decoder(new TrackerDecoder(module));
        DecodedFormat& format = decoder->m_Format;
        format.type = TypeOf(module, suggestedType);
        format.format = kFormatPCM16;
        // Both read methods call the library's interleaved stereo renderers, so the count is 2
        // whatever the module contains.
        format.channels = 2;
        format.frequency = rate;
        const double seconds = measure ? openmpt_module_get_duration_seconds(module) : 0.0;
        // 90.5 seconds at 48000 give 4344000 frames. A duration of an hour or more, or one not
        // measured, is reported as 0 for unknown.
        format.lengthFrames = seconds > 0 && seconds < 3600.0 ? uint64_t(seconds * rate) : 0;
        *out = std::move(decoder);
        return kOK;
    }
    ~TrackerDecoder() override { openmpt_module_destroy(m_Module); }
    Result ReadFloat(float* out, uint32_t frames, uint32_t* got) override
    {
        *got = uint32_t(openmpt_module_read_interleaved_float_stereo(m_Module, m_Format.frequency, frames, out));
        return kOK;
    }
    Result ReadNative(void* out, uint32_t frames, uint32_t* got) override
    {
        *got = uint32_t(
            openmpt_module_read_interleaved_stereo(m_Module, m_Format.frequency, frames, static_cast<int16_t*>(out)));
        return kOK;
    }
    Result Seek(uint64_t frame) override
    {
        // The library is positioned by time: frame 96000 at a rate of 48000 is 2.0 seconds.
        openmpt_module_set_position_seconds(m_Module, double(frame) / m_Format.frequency);
        return kOK;
    }

private:
    explicit TrackerDecoder(openmpt_module* module) : m_Module(module) {}
    // Refines the type with what the library recognised. ProbeType answers kTypeMOD for any module
    // found by the header probe, so an S3M file arrives as MOD and becomes kTypeS3M here. An
    // unlisted name keeps the suggestion, and a suggestion that is no tracker type ends as
    // kTypeMOD.
    static int TypeOf(openmpt_module* module, int suggested)
    {
        const char* text = openmpt_module_get_metadata(module, "type");
        int type = suggested;
        if (text)
        {
            const std::string name = text;
            type = name == "it" ? kTypeIT : name == "xm" ? kTypeXM : name == "s3m" ? kTypeS3M : name == "mod" ? kTypeMOD
                                                                                                             : suggested;
            // The string belongs to the caller and must be released with the library's own
            // function; name already holds a copy.
            openmpt_free_string(text);
        }
        return type == kTypeIT || type == kTypeXM || type == kTypeS3M || type == kTypeMOD ? type : kTypeMOD;
    }
    openmpt_module* m_Module;
    std::vector<float> m_Floats;
};

// ---- raw PCM ----------------------------------------------------------------

class RawDecoder : public Decoder
{
public:
    // Raw data has no header, so the creation record is the only source of the format. Its fields
    // are checked first because m_FrameBytes is computed from them and later used as a divisor.
    static Result Open(std::unique_ptr<KitFile> file, const CreateSoundExInfo* info, std::unique_ptr<Decoder>* out)
    {
        if (!info || info->numChannels <= 0 || info->numChannels > 8 || info->defaultFrequency <= 0 ||
            info->format < kFormatPCM8 || info->format > kFormatPCMFloat)
            return kErrFormat;
        std::unique_ptr<RawDecoder> decoder(new RawDecoder(std::move(file)));
        DecodedFormat& format = decoder->m_Format;
        format.type = kTypeRaw;
        format.format = info->format;
        format.channels = info->numChannels;
        format.frequency = info->defaultFrequency;
        decoder->m_FrameBytes = size_t(FormatBytes(info->format)) * info->numChannels;
        // Rounded down to whole frames: 1001 bytes of 16-bit stereo, at 4 bytes a frame, are 250
        // frames.
        format.lengthFrames = decoder->m_File->Size() / decoder->m_FrameBytes;
        *out = std::move(decoder);
        return kOK;
    }
    Result ReadNative(void* out, uint32_t frames, uint32_t* got) override
    {
        size_t bytes = 0;
        const Result r = m_File->Read(out, size_t(frames) * m_FrameBytes, &bytes);
        // A partial frame at the end is dropped.
        *got = uint32_t(bytes / m_FrameBytes);
        // Steps back over the incomplete frame so that the next read starts on a frame boundary.
        // If 10 bytes arrive for 4-byte frames, 2 frames are returned and the position moves back
        // by 2. Without this, later samples would be split across the wrong bytes.
        if (bytes % m_FrameBytes)
            m_File->Seek(m_File->Tell() - bytes % m_FrameBytes);
        // A short read at the end is normal and shown by *got alone. Other results, kErrNotReady
        // among them, are passed on.
        return r == kErrFileEOF ? kOK : r;
    }
    Result ReadFloat(float* out, uint32_t frames, uint32_t* got) override
    {
        m_Bytes.resize(size_t(frames) * m_FrameBytes);
        const Result r = ReadNative(m_Bytes.data(), frames, got);
        // Converts only what was read; on failure with no data *got is 0 and out stays untouched.
        ConvertToFloat(m_Format.format, m_Bytes.data(), out, size_t(*got) * m_Format.channels);
        return r;
    }
    Result Seek(uint64_t frame) override { return m_File->Seek(frame * m_FrameBytes); }

private:
    explicit RawDecoder(std::unique_ptr<KitFile> file) : m_File(std::move(file)) { m_Source = m_File.get(); }
    std::unique_ptr<KitFile> m_File;
    size_t m_FrameBytes = 1;
    std::vector<uint8_t> m_Bytes;
};

bool IsTrackerType(int type)
{
    return type == kTypeIT || type == kTypeMOD || type == kTypeS3M || type == kTypeXM;
}

// The type a file's first bytes announce, kTypeUnknown when none.
int ProbeType(KitFile& file)
{
    uint8_t head[64] = {};
    size_t got = 0;
    file.Seek(0);
    file.Read(head, sizeof(head), &got);
    // The decoders start reading at the current position, so the probe has to leave the file at
    // its beginning, here and after the second read.
    file.Seek(0);
    // RIFF is a general container; bytes 8 to 11 must say WAVE, which is why 12 bytes are needed.
    if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return kTypeWAV;
    if (got >= 4 && std::memcmp(head, "OggS", 4) == 0)
        return kTypeOggVorbis;
    if (got >= 3 && std::memcmp(head, "ID3", 3) == 0)
        return kTypeMPEG;
    if (got >= 17 && std::memcmp(head, "Extended Module: ", 17) == 0)
        return kTypeXM;
    if (got >= 4 && std::memcmp(head, "IMPM", 4) == 0)
        return kTypeIT;
    // Tracker formats whose signature lies further in (MOD at 1080, S3M at
    // 44): libopenmpt's probe reads the header.
    std::vector<uint8_t> probe(std::min<uint64_t>(file.Size() ? file.Size() : 2048,
                                                  openmpt_probe_file_header_get_recommended_size()));
    size_t probed = 0;
    file.Read(probe.data(), probe.size(), &probed);
    file.Seek(0);
    // Any module format the library accepts is reported as kTypeMOD; the exact type is settled in
    // TrackerDecoder::TypeOf.
    if (probed > 0 && openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_MODULES, probe.data(), probed,
                                                file.Size(), openmpt_log_func_silent, nullptr,
                                                openmpt_error_func_ignore, nullptr, nullptr,
                                                nullptr) == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS)
        return kTypeMOD;
    // An MPEG frame starts with 11 set bits. FF FB matches, since FB & E0 is E0; FF D8 does not,
    // since D8 & E0 is C0. Two bytes match easily by chance, so this test comes after the module
    // probe.
    if (got >= 2 && head[0] == 0xff && (head[1] & 0xe0) == 0xe0)
        return kTypeMPEG;
    if (got >= 4 && (std::memcmp(head, "FORM", 4) == 0 || std::memcmp(head, "fLaC", 4) == 0))
        return kTypeWAV; // read through libsndfile as well
    return kTypeUnknown;
}
} // namespace

std::unique_ptr<KitFile> MakeMemoryFile(const void* data, size_t size)
{
    return std::unique_ptr<KitFile>(new MemoryFile(data, size));
}

Result OpenDiskFile(const char* path, uint64_t offset, uint64_t length, std::unique_ptr<KitFile>* out)
{
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return kErrFileNotFound;
    uint64_t size = 0;
    // The size is found by seeking to the end. If that fails it stays 0, and any offset above 0 is
    // then refused.
    if (std::fseek(file, 0, SEEK_END) == 0)
    {
        const long end = std::ftell(file);
        size = end > 0 ? uint64_t(end) : 0;
    }
    if (offset > size)
    {
        // No DiskFile owns the handle yet, so it has to be closed by hand on this path.
        std::fclose(file);
        return kErrFileBad;
    }
    const uint64_t available = size - offset;
    // The window is clipped to the real file: with 1000 bytes and offset 900, a length of 500 or
    // of 0 both give 100. An offset equal to the size gives an empty file.
    out->reset(new DiskFile(file, offset, length == 0 ? available : std::min(length, available)));
    return kOK;
}

Result OpenUserFile(const char* name, const CreateSoundExInfo& info, std::unique_ptr<KitFile>* out)
{
    // Open and read are required; seek and close may be missing, and UserFile copes without them.
    if (!info.fileUserOpen || !info.fileUserRead)
        return kErrInvalidParam;
    unsigned size = 0;
    void* handle = nullptr;
    void* userData = info.userData;
    // userData is passed by address, so the open callback may replace it. The replacement is put
    // into the copied record below, and the read, seek and close callbacks receive it.
    const Result r = info.fileUserOpen(name, 0, &size, &handle, &userData);
    // No UserFile exists at this point, so the close callback is not called for an open that
    // failed.
    if (r != kOK)
        return r;
    CreateSoundExInfo copy = info;
    copy.userData = userData;
    out->reset(new UserFile(copy, handle, size));
    return kOK;
}

Result OpenDecoder(std::unique_ptr<KitFile> file, int suggestedType, unsigned mode, const CreateSoundExInfo* info,
                   int trackerRate, std::unique_ptr<Decoder>* decoder)
{
    // Comes before any probing, because raw samples could happen to begin with the bytes of a
    // known signature.
    if ((mode & kModeOpenRaw) || suggestedType == kTypeRaw)
        return RawDecoder::Open(std::move(file), info, decoder);
    // Data still arriving (a size of 0 or an estimate) is read front to
    // back: no probing, no seeking to the end.
    const bool seekable = file->Size() != 0 && !(info && info->fileUserOpen && !info->fileUserSeek);
    // A sample is decoded once, front to back, and measured as it goes: its
    // decoder need not seek or work out the length first (a scan of the
    // whole file for MPEG audio and tracker modules, of its end for Vorbis).
    const bool stream = (mode & kModeCreateStream) != 0;
    int type = suggestedType;
    // A suggested type is used as given; the signature is read only when there is none. Data that
    // cannot be probed therefore needs a suggestion, or it ends in kErrFormat.
    if (type == kTypeUnknown && seekable)
        type = ProbeType(*file);
    if (type == kTypeUnknown)
        return kErrFormat;
    if (type == kTypeWAV)
        return WavDecoder::Open(std::move(file), decoder);
    if (type == kTypeOggVorbis)
        return VorbisDecoder::Open(std::move(file), seekable && stream, decoder);
    // A stream asks for floats and a sample for 16-bit, matching the read method each mainly uses,
    // so the usual path needs no conversion.
    if (type == kTypeMPEG)
        return MpegDecoder::Open(std::move(file), seekable && stream, stream, decoder);
    if (IsTrackerType(type))
        return TrackerDecoder::Open(std::move(file), type, trackerRate, stream, decoder);
    return kErrFormat;
}

// Bytes of one sample in one channel; multiply by the channel count for a frame. Unknown formats
// give 0, so a caller that divides by the result must rule them out first.
int FormatBytes(int format)
{
    switch (format)
    {
    case kFormatPCM8: return 1;
    case kFormatPCM16: return 2;
    case kFormatPCM24: return 3;
    case kFormatPCM32:
    case kFormatPCMFloat: return 4;
    default: return 0;
    }
}

int FormatBits(int format)
{
    return FormatBytes(format) * 8;
}

// Divides by the magnitude of the most negative value, so the range is -1 up to just below 1: in
// 8-bit, -128 gives -1.0 and 127 gives 0.9921875. samples counts single values, that is frames
// times channels.
void ConvertToFloat(int format, const void* in, float* out, size_t samples)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(in);
    switch (format)
    {
    case kFormatPCM8:
        for (size_t i = 0; i < samples; ++i)
            out[i] = float(int8_t(bytes[i])) * (1.0f / 128.0f);
        break;
    case kFormatPCM16:
        for (size_t i = 0; i < samples; ++i)
        {
            int16_t v;
            // Copied bytewise because the input is an untyped buffer that need not be aligned for
            // int16_t.
            std::memcpy(&v, bytes + 2 * i, 2);
            out[i] = float(v) * (1.0f / 32768.0f);
        }
        break;
    case kFormatPCM24:
        for (size_t i = 0; i < samples; ++i)
        {
            // The three bytes are placed in the top of the word so that the shift back down
            // extends the sign. FF FF FF becomes 0xFFFFFF00, which is -256, and after the shift
            // -1.
            const int32_t v = int32_t(uint32_t(bytes[3 * i]) << 8 | uint32_t(bytes[3 * i + 1]) << 16 |
                                      uint32_t(bytes[3 * i + 2]) << 24) >> 8;
            out[i] = float(v) * (1.0f / 8388608.0f);
        }
        break;
    case kFormatPCM32:
        for (size_t i = 0; i < samples; ++i)
        {
            int32_t v;
            std::memcpy(&v, bytes + 4 * i, 4);
            // Scaled in double, which holds each 32-bit value exactly; rounding happens once, in
            // the cast to float.
            out[i] = float(double(v) * (1.0 / 2147483648.0));
        }
        break;
    case kFormatPCMFloat: std::memcpy(out, in, samples * sizeof(float)); break;
    // An unknown format yields silence rather than leaving the output unset.
    default: std::memset(out, 0, samples * sizeof(float)); break;
    }
}
} // namespace AudioKit
