/*
 * Finds the Theora and Vorbis streams in Ogg data, parses their headers, then turns pages into
 * packets and packets into pictures and PCM. A load has to leave a stream active before Update
 * does anything; Update then calls DecodeStep, which pulls bytes through m_Sync into the two
 * stream states as the decoders run dry. m_VideoFrameReady and m_AudioBufferReady hold finished
 * output from one step to the next until the clock or the clip accepts it. There is no seeking:
 * Rewind tears the decoders down with Cleanup and parses the bytes again from the start.
 */
#include "Runtime/Audio/MoviePlayback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/MovieTexture.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Serialize/Bundles/WebRequest.h"

using namespace AudioKit;

namespace
{
double RealTime()
{
    return GetTimeInterface().GetRealtimeSinceStartup();
}

double GameTime()
{
    return GetTimeInterface().GetActiveTime();
}

// A float sample as 16 bits: scaled, rounded half up by adding 0.5 and
// flooring, then clamped.
int16_t ToPCM16(float sample)
{
    float v = float(sample * 32767.0f);
    v = float(v + 0.5f);
    // The cast truncates toward zero, so a negative value is first lowered by almost one. A sample
    // of -1.0 gives -32766.5 after the rounding step, then -32767.5, and ends as -32767; a sample
    // of 2.0 gives 65534.5 and is clamped to 32767.
    const int value = v >= 0.0f ? int(v) : int(v - 0.99999994f);
    return int16_t(std::min(32767, std::max(-32768, value)));
}
} // namespace

MoviePlayback::MoviePlayback()
{
    ogg_sync_init(&m_Sync);
    std::memset(&m_Page, 0, sizeof(m_Page));
    th_info_init(&m_TheoraInfo);
    th_comment_init(&m_TheoraComment);
    vorbis_info_init(&m_VorbisInfo);
    vorbis_comment_init(&m_VorbisComment);
    m_AudioBuffer = static_cast<int16_t*>(KAVIO_MALLOC(kMemAudioData, kAudioBufferBytes));
    std::memset(m_AudioBuffer, 0, kAudioBufferBytes);
}

MoviePlayback::~MoviePlayback()
{
    // Cleanup leaves the info and comment records initialised but empty, so clearing them once
    // more below is valid whether or not a movie was ever loaded.
    Cleanup();
    th_info_clear(&m_TheoraInfo);
    th_comment_clear(&m_TheoraComment);
    vorbis_info_clear(&m_VorbisInfo);
    vorbis_comment_clear(&m_VorbisComment);
    // The clip may have been given another movie source since; only a link that still points here
    // is cut, so the clip is not left with a dangling pointer.
    if (m_AudioClip && m_AudioClip->GetMovieSource() == this)
        m_AudioClip->SetMovieSource(nullptr);
    KAVIO_FREE(kMemAudioData, m_AudioBuffer);
    ogg_sync_clear(&m_Sync);
    if (m_WebRequest)
        m_WebRequest->Release();
}

// Frees whatever the last load got as far as creating. The Found flags say that a stream state
// exists, m_VorbisActive that the DSP state and block exist too, so a load that failed halfway is
// undone correctly. The block goes before the DSP state, and the info records go last because the
// DSP state refers to them. A second call finds the flags false and the pointers null and does
// nothing. m_Data and m_DataSize stay, since Rewind loads from them again.
void MoviePlayback::Cleanup()
{
    if (m_Opened)
    {
        if (m_VorbisActive)
        {
            vorbis_block_clear(&m_VorbisBlock);
            vorbis_dsp_clear(&m_VorbisDSP);
        }
        if (m_VorbisFound)
            ogg_stream_clear(&m_VorbisStream);
        if (m_TheoraDecoder)
            th_decode_free(m_TheoraDecoder);
        m_TheoraDecoder = nullptr;
        if (m_TheoraFound)
            ogg_stream_clear(&m_TheoraStream);
        // The info and comment records start over empty for the next load.
        vorbis_comment_clear(&m_VorbisComment);
        vorbis_info_clear(&m_VorbisInfo);
        th_comment_clear(&m_TheoraComment);
        th_info_clear(&m_TheoraInfo);
        vorbis_info_init(&m_VorbisInfo);
        vorbis_comment_init(&m_VorbisComment);
        th_info_init(&m_TheoraInfo);
        th_comment_init(&m_TheoraComment);
    }
    if (m_TheoraSetup)
        th_setup_free(m_TheoraSetup);
    m_TheoraSetup = nullptr;
    m_Opened = false;
    m_VorbisActive = m_VorbisFound = m_TheoraActive = m_TheoraFound = false;
}

int MoviePlayback::BufferData()
{
    char* buffer = ogg_sync_buffer(&m_Sync, kReadChunk);
    // The last piece is short and after it the count is 0: with 10000 bytes and the position at
    // 8192 this gives 1808, then 0. The outer max also covers a size that is below the read
    // position.
    const int count = std::max(0, std::min<int>(kReadChunk, m_DataSize - m_ReadPosition));
    if (count > 0)
        std::memcpy(buffer, m_Data + m_ReadPosition, size_t(count));
    ogg_sync_wrote(&m_Sync, count);
    m_ReadPosition += count;
    return count;
}

bool MoviePlayback::QueueBufferedPages()
{
    bool queued = false;
    while (ogg_sync_pageout(&m_Sync, &m_Page) > 0)
    {
        QueuePage();
        m_EndOfData = false;
        queued = true;
    }
    return queued;
}

// The current page to the streams found (each takes only its own serial).
void MoviePlayback::QueuePage()
{
    if (m_TheoraFound)
        ogg_stream_pagein(&m_TheoraStream, &m_Page);
    if (m_VorbisFound)
        ogg_stream_pagein(&m_VorbisStream, &m_Page);
}

bool MoviePlayback::FindStreams()
{
    // An Ogg file puts the first pages of all its streams before any other page. So each such page
    // is tried as Theora, then as Vorbis, and the first page of another kind ends the search; that
    // page already belongs to a stream and must be queued, or its packets would be lost.
    m_ReadPosition = 0;
    for (;;)
    {
        if (BufferData() == 0)
            return false;
        while (ogg_sync_pageout(&m_Sync, &m_Page) > 0)
        {
            if (!ogg_page_bos(&m_Page))
            {
                QueuePage();
                return true;
            }
            ogg_stream_state test;
            if (ogg_stream_init(&test, ogg_page_serialno(&m_Page)) != 0)
                return false;
            ogg_packet packet;
            if (ogg_stream_pagein(&test, &m_Page) != 0 || ogg_stream_packetout(&test, &packet) != 1)
            {
                ogg_stream_clear(&test);
                return false;
            }
            if (!m_TheoraFound && th_decode_headerin(&m_TheoraInfo, &m_TheoraComment, &m_TheoraSetup, &packet) >= 0)
            {
                // The struct copy hands the stream's allocations over to the member, so test must
                // not be cleared on this path. Cleanup frees them through the Found flag.
                m_TheoraStream = test;
                m_TheoraFound = true;
            }
            else if (!m_VorbisFound && vorbis_synthesis_headerin(&m_VorbisInfo, &m_VorbisComment, &packet) >= 0)
            {
                m_VorbisStream = test;
                m_VorbisFound = true;
            }
            else
                ogg_stream_clear(&test);
        }
    }
}

const char* MoviePlayback::QueryVorbisComment(const vorbis_comment& comment, const char* tag, int index)
{
    if (!tag)
        return nullptr;
    std::string prefix = std::string(tag) + "=";
    int found = 0;
    for (int i = 0; i < comment.comments; ++i)
    {
        const char* entry = comment.user_comments[i];
        const int length = comment.comment_lengths ? comment.comment_lengths[i] : int(std::strlen(entry));
        if (!entry || length < int(prefix.size()) || std::memcmp(entry, prefix.data(), prefix.size()) != 0)
            continue;
        if (found++ == index)
            return entry + prefix.size();
    }
    return nullptr;
}

bool MoviePlayback::LoadMoveData(const uint8_t* data, int size)
{
    Cleanup();
    if (!data)
    {
        ErrorString("LoadMoveData got NULL!");
        return false;
    }
    m_Data = data;
    m_DataSize = std::max(0, size);
    // Set before the search so that Cleanup, on a failure from here on, frees the streams already
    // found.
    m_Opened = true;
    // Drops bytes and pages left from an earlier load, which would otherwise be read as the start
    // of this one.
    ogg_sync_reset(&m_Sync);
    if (!FindStreams())
    {
        Cleanup();
        return false;
    }
    // FindStreams has already consumed the first header of each stream it found, so two of the
    // three remain to be read.
    int theoraHeaders = m_TheoraFound ? 1 : 0;
    int vorbisHeaders = m_VorbisFound ? 1 : 0;
    ogg_packet packet;
    while ((m_TheoraFound && theoraHeaders < 3) || (m_VorbisFound && vorbisHeaders < 3))
    {
        while (m_TheoraFound && theoraHeaders < 3)
        {
            const int result = ogg_stream_packetout(&m_TheoraStream, &packet);
            if (result == 0)
                break;
            // A data packet before the third header is as wrong as a broken
            // header.
            if (result < 0 || th_decode_headerin(&m_TheoraInfo, &m_TheoraComment, &m_TheoraSetup, &packet) <= 0)
            {
                PrintToLog("Error parsing Theora stream headers; corrupt stream?\n");
                Cleanup();
                return false;
            }
            ++theoraHeaders;
        }
        while (m_VorbisFound && vorbisHeaders < 3)
        {
            const int result = ogg_stream_packetout(&m_VorbisStream, &packet);
            if (result == 0)
                break;
            if (result < 0 || vorbis_synthesis_headerin(&m_VorbisInfo, &m_VorbisComment, &packet) != 0)
            {
                PrintToLog("Error parsing Vorbis stream headers; corrupt stream?\n");
                Cleanup();
                return false;
            }
            ++vorbisHeaders;
        }
        if ((m_TheoraFound && theoraHeaders < 3) || (m_VorbisFound && vorbisHeaders < 3))
        {
            // Pages already in the demultiplexer are used up before more bytes are read. One page
            // at a time goes to the streams, and the loops above then try again for packets;
            // reading ends soon after the last header, and the remaining data is left to
            // DecodeStep.
            if (ogg_sync_pageout(&m_Sync, &m_Page) > 0)
                QueuePage();
            else if (BufferData() == 0)
            {
                std::fputs("End of file while searching for codec headers.\n", stderr);
                Cleanup();
                return false;
            }
        }
    }
    if (m_TheoraFound)
    {
        // The decoder can be null when the headers describe something the library refuses. The
        // movie then counts as having no picture, while its sound can still play.
        m_TheoraDecoder = th_decode_alloc(&m_TheoraInfo, m_TheoraSetup);
        if (const char* value = th_comment_query(&m_TheoraComment, const_cast<char*>("DURATION"), 0))
            std::sscanf(value, "%f", &m_Duration);
        m_TheoraActive = m_TheoraDecoder != nullptr;
    }
    else
    {
        th_info_clear(&m_TheoraInfo);
        th_comment_clear(&m_TheoraComment);
        th_info_init(&m_TheoraInfo);
        th_comment_init(&m_TheoraComment);
    }
    if (m_VorbisFound)
    {
        vorbis_synthesis_init(&m_VorbisDSP, &m_VorbisInfo);
        vorbis_block_init(&m_VorbisDSP, &m_VorbisBlock);
        // Read after the Theora tag, so when both streams carry a DURATION the Vorbis one wins.
        // Text that does not begin with a number leaves m_Duration as it was.
        if (const char* value = QueryVorbisComment(m_VorbisComment, "DURATION", 0))
            std::sscanf(value, "%f", &m_Duration);
        m_VorbisActive = true;
    }
    else
    {
        vorbis_info_clear(&m_VorbisInfo);
        vorbis_comment_clear(&m_VorbisComment);
        vorbis_info_init(&m_VorbisInfo);
        vorbis_comment_init(&m_VorbisComment);
    }

    // m_TimeOffset is not reset here. With m_LastTime at 0, the first wall clock reading that lies
    // outside the 0.1 s window moves the offset to fit, so the movie still starts near zero.
    m_VideoFrameTime = 0.0;
    m_LastTime = 0.0;
    m_Started = false;
    m_VideoFrameReady = false;
    m_LastAudioFillTime = 0.0;
    m_AudioBufferReady = false;
    m_AudioBufferFill = 0;
    m_AudioGranulePosition = -1;
    m_EndOfData = false;

    // With a channel already attached, as when a playing movie loops, the clip is set up and is
    // left alone. Otherwise the clip's answer becomes the result, so false does not prove that the
    // headers failed: the streams can be active all the same, and IsActive is the test for that.
    if (m_AudioClip && !m_AudioChannel)
    {
        m_AudioClip->Set3D(false);
        m_AudioClip->SetMovieSource(this);
        return m_AudioClip->ReadyToPlay();
    }
    return true;
}

bool MoviePlayback::LoadMovieFromWWW(WWW* request)
{
    if (request != m_WebRequest)
    {
        // The new reference is taken before the old one is dropped. The request is kept even when
        // too few bytes have arrived, and in that case the decoder state is not touched.
        if (request)
            request->AddRef();
        if (m_WebRequest)
            m_WebRequest->Release();
        m_WebRequest = request;
    }
    if (!request)
        return false;
    // The lock spans the whole load because LoadMoveData reads straight from the request's bytes.
    request->LockPartialData();
    const uint32_t size = request->GetPartialSize();
    if (size < kWebMinimumBytes)
    {
        request->UnlockPartialData();
        return false;
    }
    const bool result = LoadMoveData(request->GetPartialData(), int(size));
    request->UnlockPartialData();
    return result;
}

int MoviePlayback::GetMovieWidth() const
{
    return m_TheoraActive ? int(m_TheoraInfo.pic_width) : 0;
}

int MoviePlayback::GetMovieHeight() const
{
    return m_TheoraActive ? int(m_TheoraInfo.pic_height) : 0;
}

int MoviePlayback::GetMovieAudioRate() const
{
    return m_VorbisActive ? int(m_VorbisInfo.rate) : 0;
}

int MoviePlayback::GetMovieAudioChannels() const
{
    return m_VorbisActive ? m_VorbisInfo.channels : 0;
}

int MoviePlayback::GetMovieBitrate() const
{
    int bitrate = 0;
    if (m_TheoraActive)
        bitrate += m_TheoraInfo.target_bitrate ? int(m_TheoraInfo.target_bitrate) : 500000;
    if (m_VorbisActive)
    {
        if (m_VorbisInfo.bitrate_nominal > 0)
            bitrate += int(m_VorbisInfo.bitrate_nominal);
        else if (m_VorbisInfo.bitrate_upper > 0)
            bitrate += int(m_VorbisInfo.bitrate_upper);
    }
    return bitrate;
}

// Every call also writes m_LastTime, on which the next wall clock reading builds. When the sound
// stops and the clock changes from audio to wall time, the movie therefore goes on from the last
// audio time instead of jumping.
double MoviePlayback::GetMovieTime(bool useAudioClock)
{
    if (m_VorbisActive && useAudioClock)
    {
        const double rate = double(m_VorbisInfo.rate);
        const double now = RealTime();
        // The end of the sound last put in the buffer, plus the time since then, less the playing
        // time of 65536 bytes of 16-bit PCM. For stereo at 44100 Hz that is 65536 / 176400, about
        // 0.37 s: with the position at 88200 and the last fill 0.1 s ago the result is 2.0 + 0.1 -
        // 0.37, about 1.73 s. A position of -1 counts as 0.
        m_LastTime = (now - m_LastAudioFillTime) + std::max(double(m_AudioGranulePosition) / rate, 0.0) -
                     65536.0 / (double(m_VorbisInfo.channels) * 2.0 * rate);
        return m_LastTime;
    }
    const double clock = GetTimeInterface().GetCaptureFrameRate() > 0 ? GameTime() : RealTime();
    const double t = clock - m_TimeOffset;
    // With a last time of 5.0, a reading of 7.0 raises the offset by 1.9 and returns 5.1; a
    // reading of 4.0 lowers it by 1.1 and also returns 5.1. Later readings continue from there
    // because the offset has absorbed the jump.
    if (t > m_LastTime + 0.1 || t < m_LastTime)
    {
        // A stall (or a clock that went back) moves the movie on by 0.1 s.
        m_TimeOffset += t - m_LastTime - 0.1;
        m_LastTime = m_LastTime + 0.1;
    }
    else
        m_LastTime = t;
    return m_LastTime;
}

bool MoviePlayback::AudioRunning()
{
    if (!m_AudioClip || !m_AudioChannel)
        return false;
    bool playing = false;
    return m_AudioChannel.isPlaying(&playing) == kOK && playing;
}

void MoviePlayback::ConvertPicture()
{
    if (!m_Texture || !m_Texture->GetImageBuffer() || !m_TheoraDecoder)
        return;
    th_ycbcr_buffer planes;
    if (th_decode_ycbcr_out(m_TheoraDecoder, planes) != 0)
        return;
    // The picture must lie inside the decoded planes and match the buffer it
    // goes to; a stream that says otherwise would have the conversion read
    // and write outside them.
    const th_info& info = m_TheoraInfo;
    const int64_t right = int64_t(info.pic_x) + info.pic_width;
    const int64_t bottom = int64_t(info.pic_y) + info.pic_height;
    const bool layout420 = info.pixel_fmt == TH_PF_420;
    // The chroma planes have half the size in both directions, rounded up: a right edge of 641
    // needs 321 chroma columns. The edges are 64-bit sums, so an offset near the 32-bit limit
    // cannot wrap round and pass the test.
    const bool inside = right <= planes[0].width && bottom <= planes[0].height && planes[0].stride >= planes[0].width &&
                        (right + 1) / 2 <= planes[1].width && (bottom + 1) / 2 <= planes[1].height &&
                        planes[1].width == planes[2].width && planes[1].height == planes[2].height &&
                        planes[1].stride >= planes[1].width && planes[2].stride == planes[1].stride;
    if (!layout420 || !inside || int(info.pic_width) != m_Texture->GetVideoWidth() ||
        int(info.pic_height) != m_Texture->GetVideoHeight())
        return;
    YuvPicture picture;
    // The planes belong to the decoder and are good only until it takes its next packet, so the
    // conversion has to happen here and the pointers must not be kept.
    picture.y = planes[0].data;
    picture.u = planes[1].data;
    picture.v = planes[2].data;
    picture.width = int(info.pic_width);
    picture.height = int(info.pic_height);
    picture.lumaStride = planes[0].stride;
    picture.chromaStride = planes[1].stride;
    picture.offsetX = int(info.pic_x);
    picture.offsetY = int(info.pic_y);
    picture.chromaStep = 1;
    m_Texture->YuvToRGB(picture);
}

bool MoviePlayback::DecodeStep()
{
    if (!m_Data && !IsActive())
        return false;
    // Asked once, so that every decision in this step agrees even if the channel stops meanwhile.
    // While no source plays the clip, no sound is decoded and its packets wait in the Vorbis
    // stream.
    const bool audioRunning = AudioRunning();
    bool produced = false;
    ogg_packet packet;
    for (;;)
    {
        // Audio: fill the 16384-byte buffer.
        while (m_VorbisActive && audioRunning && !m_AudioBufferReady)
        {
            float** pcm = nullptr;
            const int available = vorbis_synthesis_pcmout(&m_VorbisDSP, &pcm);
            if (available > 0)
            {
                const int channels = m_VorbisInfo.channels;
                // Counted in frames, one sample for each channel. In stereo an empty buffer has
                // room for 4096 frames, and one filled to 12288 bytes for 1024.
                const int room = ((kAudioBufferBytes - m_AudioBufferFill) / 2) / channels;
                const int frames = std::min(available, room);
                int16_t* out = m_AudioBuffer + m_AudioBufferFill / 2;
                for (int frame = 0; frame < frames; ++frame)
                    for (int channel = 0; channel < channels; ++channel)
                        *out++ = ToPCM16(pcm[channel][frame]);
                // Only the frames taken are marked as read; the decoder offers the rest again on
                // the next pass.
                vorbis_synthesis_read(&m_VorbisDSP, frames);
                m_AudioBufferFill += frames * channels * 2;
                if (m_AudioBufferFill == kAudioBufferBytes)
                    m_AudioBufferReady = true;
                // The decoder's position belongs to the end of all it has decoded, so the part not
                // taken is subtracted: 10000 with 1024 available and 400 taken gives 9376. While
                // the decoder has no position, the frames are just added up.
                if (m_VorbisDSP.granulepos >= 0)
                    m_AudioGranulePosition = m_VorbisDSP.granulepos - available + frames;
                else
                    m_AudioGranulePosition += frames;
                m_LastAudioFillTime = RealTime();
            }
            else
            {
                if (ogg_stream_packetout(&m_VorbisStream, &packet) <= 0)
                    break;
                if (vorbis_synthesis(&m_VorbisBlock, &packet) == 0)
                    vorbis_synthesis_blockin(&m_VorbisDSP, &m_VorbisBlock);
            }
        }

        // Video: decode up to the next frame that is not late.
        while (m_TheoraActive && !m_VideoFrameReady)
        {
            if (ogg_stream_packetout(&m_TheoraStream, &packet) <= 0)
                break;
            ogg_int64_t granule = 0;
            // Late packets are decoded too, because later pictures are built from earlier ones;
            // they are just not marked ready. At movie time 2.00 a picture for 1.90 is passed over
            // and one for 2.03 is kept.
            const int result = th_decode_packetin(m_TheoraDecoder, &packet, &granule);
            m_VideoFrameTime = th_granule_time(m_TheoraDecoder, granule);
            if ((result == 0 || result == TH_DUPFRAME) && GetMovieTime(audioRunning) <= m_VideoFrameTime)
                m_VideoFrameReady = true;
        }

        // Input. Pages still buffered in the demultiplexer go first: a movie
        // read whole by the header search (or by an earlier piece) has its
        // pages there, not in the bytes still to read. Input counts as
        // exhausted only when neither is left; without that a short movie
        // would end before its first frame.
        const bool needVideo = !m_VideoFrameReady && m_TheoraActive;
        const bool audioWaits = m_VorbisActive && audioRunning && !m_AudioBufferReady;
        const bool nothingPending = !m_VideoFrameReady && !(m_AudioBufferReady && audioRunning);
        bool exhausted = false;
        if (nothingPending || needVideo || audioWaits)
        {
            if (!QueueBufferedPages())
            {
                if (m_ReadPosition >= m_DataSize)
                    exhausted = true;
                else if (needVideo || audioWaits)
                {
                    BufferData();
                    QueueBufferedPages();
                }
            }
        }
        // Output still waiting holds back the end, so a last picture is shown first. For a web
        // request this can also mean that the bytes received so far are used up; Update tells the
        // two apart.
        if (exhausted && nothingPending)
        {
            m_EndOfData = true;
            return false;
        }

        if (m_Started)
        {
            // When the clip does not accept the data, the buffer stays full and is offered again
            // on a later pass. Decoding of sound rests until then, so nothing is overwritten.
            if (audioRunning && m_AudioBufferReady && m_AudioClip &&
                m_AudioClip->AppendStreamData(reinterpret_cast<const UInt8*>(m_AudioBuffer), kAudioBufferBytes))
            {
                m_AudioBufferFill = 0;
                m_AudioBufferReady = false;
            }
            // Movie time had not passed this picture when it was chosen; it is held here until
            // that time arrives, over several calls if need be.
            if (m_VideoFrameReady && GetMovieTime(audioRunning) >= m_VideoFrameTime)
            {
                ConvertPicture();
                produced = true;
                m_VideoFrameReady = false;
            }
            // Once the input is used up the sound cannot fill its buffer any
            // further: waiting for it would never end.
            if ((m_AudioBufferReady || !m_VorbisActive || !audioRunning || exhausted) &&
                (m_VideoFrameReady || !m_TheoraActive))
                return produced;
        }
        // Output begins only when each stream in use has something ready, so picture and sound
        // start together. If all bytes have been read, playback starts with what there is, since
        // waiting could not bring more.
        if ((!m_TheoraActive || m_VideoFrameReady) && (!m_VorbisActive || !audioRunning || m_AudioBufferReady))
            m_Started = true;
        if (m_ReadPosition >= m_DataSize)
            m_Started = true;
        // Returns after one picture, so the caller can upload it before the next one overwrites
        // the image buffer.
        if (produced)
            return true;
    }
}

bool MoviePlayback::Update()
{
    if (!IsActive() || !m_Playing)
        return false;
    if (m_WebRequest)
    {
        // Pointer and size are taken afresh on each step, as more bytes may have arrived, while
        // m_ReadPosition carries on from the last step. The lock must last through DecodeStep,
        // which copies from m_Data.
        m_WebRequest->LockPartialData();
        m_Data = m_WebRequest->GetPartialData();
        m_DataSize = int(m_WebRequest->GetPartialSize());
    }
    // DecodeStep comes first in the chain so that sound and clock advance even when there is no
    // texture to write to.
    const bool result = DecodeStep() && m_Texture && m_Texture->GetImageBuffer();
    bool end = m_EndOfData;
    if (m_WebRequest)
    {
        m_WebRequest->UnlockPartialData();
        // Running out of bytes before the download is done is only a pause; the next call tries
        // again with what has arrived.
        end = end && m_WebRequest->IsDone();
    }
    if (end)
    {
        // m_Playing stays true through Rewind, so a looping movie goes on with the next Update.
        if (m_Loop)
            Rewind();
        else
        {
            m_Playing = false;
            if (m_AudioChannel)
                PauseAudioChannel();
            if (m_AudioClip)
                m_AudioClip->ClearStreamData();
        }
    }
    return result;
}

void MoviePlayback::Play()
{
    m_Playing = true;
    if (m_AudioClip && m_AudioChannel)
        m_AudioChannel.setPaused(false);
}

void MoviePlayback::PauseAudioChannel()
{
    void* userData = nullptr;
    m_AudioChannel.getUserData(&userData);
    if (AudioSourceLink* source = userData ? AudioSourceFromChannelUserData(userData) : nullptr)
    {
        // Pausing goes through the source if this is its main channel; in all other cases the
        // channel itself is paused.
        if (source->GetMainChannel() == m_AudioChannel)
        {
            source->Pause();
            return;
        }
    }
    m_AudioChannel.setPaused(true);
}

void MoviePlayback::Pause()
{
    m_Playing = false;
    if (m_AudioChannel)
        PauseAudioChannel();
}

void MoviePlayback::Stop()
{
    m_Playing = false;
    if (m_AudioClip && m_AudioChannel)
    {
        m_AudioClip->ClearStreamData();
        PauseAudioChannel();
    }
    Rewind();
}

void MoviePlayback::Rewind()
{
    Cleanup();
    ogg_sync_reset(&m_Sync);
    if (m_WebRequest)
    {
        m_WebRequest->LockPartialData();
        m_Data = m_WebRequest->GetPartialData();
        m_DataSize = int(m_WebRequest->GetPartialSize());
        // Loads directly, without the minimum size that LoadMovieFromWWW demands. If the headers
        // cannot be read the movie becomes inactive, and Update then does nothing.
        LoadMoveData(m_Data, m_DataSize);
        m_WebRequest->UnlockPartialData();
    }
    else
        LoadMoveData(m_Data, m_DataSize);
    m_TimeOffset = GameTime();
}

void MoviePlayback::SetLoop(bool loop)
{
    m_Loop = loop;
    if (!m_AudioChannel)
        return;
    unsigned mode = 0;
    m_AudioChannel.getMode(&mode);
    // Both loop bits are cleared before one is set, since they exclude each other.
    mode &= ~unsigned(kModeLoopOff | kModeLoopNormal);
    mode |= loop ? kModeLoopNormal : kModeLoopOff;
    m_AudioChannel.setMode(mode);
}

void MoviePlayback::SetAudioChannel(Channel channel)
{
    // Stored even when null: that detaches the movie from the source, and GetMovieTime falls back
    // to the wall clock because AudioRunning is then false.
    m_AudioChannel = channel;
    if (!channel)
        return;
    unsigned mode = 0;
    channel.getMode(&mode);
    mode &= ~unsigned(kModeLoopOff | kModeLoopNormal | kMode3D);
    mode |= m_Loop ? kModeLoopNormal : kModeLoopOff;
    mode |= m_AudioClip && m_AudioClip->Is3D() ? kMode3D : kMode2D;
    channel.setMode(mode);
}
