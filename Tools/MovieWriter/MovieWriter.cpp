/*
 * Builds Ogg movies in memory and can find the page boundaries of a finished file. WriteMovie
 * gives each stream its own track object, which owns an encoder and an Ogg stream under its own
 * serial number. Headers has to run before Encode on a track, because the codecs put their header
 * packets ahead of any media. The tracks add their encoded pages, stamped with times, to one
 * shared list, which WriteMovie sorts by time and appends after the header pages. WriteMovieFile
 * stores that result, and PageEnds parses such bytes back into offsets.
 */
#include "Tools/MovieWriter/MovieWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

namespace moviewriter
{
namespace
{
struct TimedPage
{
    // Seconds, taken from the page's granule position, which Ogg defines by the last packet that
    // finishes on the page. Sorting therefore goes by when a page's media ends, not when it
    // starts.
    double time;
    int order;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> PageBytes(const ogg_page& page)
{
    // An ogg_page only points into the stream's own storage, which later calls on that stream
    // reuse, so header and body are copied out at once.
    std::vector<uint8_t> bytes(page.header, page.header + page.header_len);
    bytes.insert(bytes.end(), page.body, page.body + page.body_len);
    return bytes;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// One Theora stream being written: its encoder and the pages it made.
class TheoraTrack
{
public:
    TheoraTrack(const MoviePlan& plan, int serial, int frames, std::array<uint8_t, 3> tint, bool useSpecColours)
        : m_Plan(plan), m_Frames(frames), m_Tint(tint), m_UseSpecColours(useSpecColours)
    {
        ogg_stream_init(&m_Stream, serial);
        th_info_init(&m_Info);
        // Theora codes whole 16x16 blocks, so the coded frame is rounded up while the picture size
        // keeps the plan's values: a width of 50 gives a frame width of 64, and 64 stays 64.
        m_Info.frame_width = unsigned((plan.width + 15) & ~15);
        m_Info.frame_height = unsigned((plan.height + 15) & ~15);
        m_Info.pic_width = unsigned(plan.width);
        m_Info.pic_height = unsigned(plan.height);
        m_Info.pic_x = 0;
        m_Info.pic_y = 0;
        m_Info.fps_numerator = unsigned(plan.fps);
        m_Info.fps_denominator = 1;
        m_Info.aspect_numerator = 1;
        m_Info.aspect_denominator = 1;
        m_Info.colorspace = TH_CS_UNSPECIFIED;
        m_Info.pixel_fmt = TH_PF_420;
        // A zero bitrate makes the encoder work to the quality value, which Theora takes from 0 to
        // 63.
        m_Info.target_bitrate = 0;
        m_Info.quality = plan.quality;
        // The low 6 bits of a granule position count the frames since the last key frame.
        m_Info.keyframe_granule_shift = 6;
        // The encoder is null when libtheora rejects the settings. Valid reports that, and callers
        // check it before Headers or Encode.
        m_Encoder = th_encode_alloc(&m_Info);
    }
    ~TheoraTrack()
    {
        if (m_Encoder)
            th_encode_free(m_Encoder);
        th_info_clear(&m_Info);
        ogg_stream_clear(&m_Stream);
    }
    bool Valid() const { return m_Encoder != nullptr; }

    // The identification header's page, then the other two headers' pages.
    void Headers(const std::vector<std::string>& comments, bool damageComment, std::vector<uint8_t>& first,
                 std::vector<uint8_t>& rest)
    {
        th_comment comment;
        th_comment_init(&comment);
        for (const std::string& entry : comments)
            th_comment_add(&comment, const_cast<char*>(entry.c_str()));
        ogg_packet packet;
        int index = 0;
        // Each call yields one header packet until none remain. libtheora expects this to be
        // finished before the first picture goes in.
        while (th_encode_flushheader(m_Encoder, &comment, &packet) > 0)
        {
            // The packet's bytes belong to the encoder, so any change is made on a copy. The copy
            // may die at the end of the pass because ogg_stream_packetin takes its own.
            std::vector<uint8_t> copy(packet.packet, packet.packet + packet.bytes);
            // Headers come out as identification, comment, setup, so index 1 is the comment
            // header. Only its leading type byte changes, and the page checksum still matches
            // because libogg computes it later, when the page is made.
            if (index == 1 && damageComment && !copy.empty())
                copy[0] = 0x85; // not a header type this codec knows
            packet.packet = copy.data();
            ogg_stream_packetin(&m_Stream, &packet);
            // Flushing here ends the page after the identification header, which Ogg wants alone
            // on the stream's first page.
            if (index == 0)
                Flush(first);
            ++index;
        }
        Flush(rest);
        th_comment_clear(&comment);
    }

    void Encode(std::vector<TimedPage>& pages, int order)
    {
        const int fw = int(m_Info.frame_width), fh = int(m_Info.frame_height);
        // 4:2:0 chroma has half the width and height of luma: a 64x48 frame needs 3072 Y bytes and
        // 768 each for U and V. The buffers live across frames, so a fillFrame that paints only
        // part of a plane leaves the previous frame's bytes in the rest.
        std::vector<uint8_t> y(size_t(fw) * fh), u(size_t(fw / 2) * (fh / 2)), v(u.size());
        for (int frame = 0; frame < m_Frames; ++frame)
        {
            // The callback gets the rounded-up frame size, not the plan's width and height.
            if (m_UseSpecColours && m_Plan.fillFrame)
                m_Plan.fillFrame(frame, y.data(), u.data(), v.data(), fw, fh);
            else
            {
                std::array<uint8_t, 3> colour = m_Tint;
                if (m_UseSpecColours && !m_Plan.frameColors.empty())
                    colour = m_Plan.frameColors[size_t(frame) % m_Plan.frameColors.size()];
                std::fill(y.begin(), y.end(), colour[0]);
                std::fill(u.begin(), u.end(), colour[1]);
                std::fill(v.begin(), v.end(), colour[2]);
            }
            th_ycbcr_buffer planes;
            planes[0] = {fw, fh, fw, y.data()};
            planes[1] = {fw / 2, fh / 2, fw / 2, u.data()};
            planes[2] = {fw / 2, fh / 2, fw / 2, v.data()};
            th_encode_ycbcr_in(m_Encoder, planes);
            ogg_packet packet;
            // Set on the final frame so that the encoder marks its last packet as the end of the
            // stream.
            const int last = frame + 1 == m_Frames ? 1 : 0;
            while (th_encode_packetout(m_Encoder, last, &packet) > 0)
                ogg_stream_packetin(&m_Stream, &packet);
            ogg_page page;
            // ogg_stream_pageout releases a page only when enough data has gathered, so packets
            // can stay behind after this loop. The flush after the last frame forces them out.
            while (ogg_stream_pageout(&m_Stream, &page) > 0)
                pages.push_back({th_granule_time(m_Encoder, ogg_page_granulepos(&page)), order, PageBytes(page)});
        }
        ogg_page page;
        while (ogg_stream_flush(&m_Stream, &page) > 0)
            pages.push_back({th_granule_time(m_Encoder, ogg_page_granulepos(&page)), order, PageBytes(page)});
    }

private:
    void Flush(std::vector<uint8_t>& out)
    {
        ogg_page page;
        while (ogg_stream_flush(&m_Stream, &page) > 0)
            Append(out, PageBytes(page));
    }

    // Held by reference, so the plan must outlive the track.
    const MoviePlan& m_Plan;
    int m_Frames;
    std::array<uint8_t, 3> m_Tint;
    bool m_UseSpecColours;
    ogg_stream_state m_Stream;
    th_info m_Info;
    th_enc_ctx* m_Encoder = nullptr;
};

// One Vorbis stream holding a sine tone. The analysis state exists only if the encoder accepted
// the plan's rate and channel count, so Headers and Encode may run only when Valid is true, and
// the destructor clears that state under the same condition.
class VorbisTrack
{
public:
    VorbisTrack(const MoviePlan& plan, int serial) : m_Plan(plan)
    {
        ogg_stream_init(&m_Stream, serial);
        vorbis_info_init(&m_Info);
        m_Valid = vorbis_encode_init_vbr(&m_Info, plan.audioChannels, plan.audioRate, 0.5f) == 0;
        vorbis_comment_init(&m_Comment);
        for (const std::string& entry : plan.vorbisComments)
            vorbis_comment_add(&m_Comment, entry.c_str());
        if (m_Valid)
        {
            vorbis_analysis_init(&m_DSP, &m_Info);
            vorbis_block_init(&m_DSP, &m_Block);
        }
    }
    ~VorbisTrack()
    {
        if (m_Valid)
        {
            vorbis_block_clear(&m_Block);
            vorbis_dsp_clear(&m_DSP);
        }
        vorbis_comment_clear(&m_Comment);
        vorbis_info_clear(&m_Info);
        ogg_stream_clear(&m_Stream);
    }
    bool Valid() const { return m_Valid; }

    void Headers(std::vector<uint8_t>& first, std::vector<uint8_t>& rest)
    {
        ogg_packet id, comment, code;
        vorbis_analysis_headerout(&m_DSP, &m_Comment, &id, &comment, &code);
        // The identification header gets a page to itself. Flushing again after the other two
        // makes the audio packets start on a fresh page.
        ogg_stream_packetin(&m_Stream, &id);
        Flush(first);
        ogg_stream_packetin(&m_Stream, &comment);
        ogg_stream_packetin(&m_Stream, &code);
        Flush(rest);
    }

    void Encode(double seconds, std::vector<TimedPage>& pages, int order)
    {
        // Counted in samples per channel: 0.1 seconds at 44100 is 4410 samples, written as four
        // chunks of 1024 and one of 314.
        const long total = long(std::llround(seconds * m_Plan.audioRate));
        const int chunk = 1024;
        long written = 0;
        while (written < total)
        {
            const int count = int(std::min<long>(chunk, total - written));
            float** buffer = vorbis_analysis_buffer(&m_DSP, count);
            for (int i = 0; i < count; ++i)
            {
                // Time comes from the absolute sample index, so the wave runs on without a jump
                // between chunks.
                const double t = double(written + i) / m_Plan.audioRate;
                const float sample = float(m_Plan.toneAmplitude * std::sin(2.0 * M_PI * m_Plan.toneHz * t));
                for (int c = 0; c < m_Plan.audioChannels; ++c)
                    buffer[c][i] = sample;
            }
            vorbis_analysis_wrote(&m_DSP, count);
            written += count;
            Drain(pages, order);
        }
        // A count of zero tells libvorbis that the input has ended. It then releases the samples
        // it held back for overlapping blocks, which the next Drain collects.
        vorbis_analysis_wrote(&m_DSP, 0);
        Drain(pages, order);
        ogg_page page;
        while (ogg_stream_flush(&m_Stream, &page) > 0)
            pages.push_back({double(ogg_page_granulepos(&page)) / m_Plan.audioRate, order, PageBytes(page)});
    }

private:
    // Moves every block that is ready through analysis and bitrate management into the Ogg stream,
    // then collects the full pages. Vorbis granule positions count samples, so dividing by the
    // rate gives seconds: 44100 at a rate of 44100 is 1.0.
    void Drain(std::vector<TimedPage>& pages, int order)
    {
        while (vorbis_analysis_blockout(&m_DSP, &m_Block) == 1)
        {
            vorbis_analysis(&m_Block, nullptr);
            vorbis_bitrate_addblock(&m_Block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&m_DSP, &packet))
                ogg_stream_packetin(&m_Stream, &packet);
        }
        ogg_page page;
        while (ogg_stream_pageout(&m_Stream, &page) > 0)
            pages.push_back({double(ogg_page_granulepos(&page)) / m_Plan.audioRate, order, PageBytes(page)});
    }
    void Flush(std::vector<uint8_t>& out)
    {
        ogg_page page;
        while (ogg_stream_flush(&m_Stream, &page) > 0)
            Append(out, PageBytes(page));
    }

    const MoviePlan& m_Plan;
    bool m_Valid = false;
    ogg_stream_state m_Stream;
    vorbis_info m_Info;
    vorbis_comment m_Comment;
    vorbis_dsp_state m_DSP;
    vorbis_block m_Block;
};

// The first page of a stream of a codec no reader here knows.
std::vector<uint8_t> UnknownStreamPage(int serial)
{
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    static const char kMagic[] = "kavio-unknown-codec";
    ogg_packet packet = {};
    packet.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(kMagic));
    // The size includes the terminating zero, so the packet is 20 bytes long.
    packet.bytes = long(sizeof(kMagic));
    packet.b_o_s = 1;
    ogg_stream_packetin(&stream, &packet);
    std::vector<uint8_t> bytes;
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) > 0)
        Append(bytes, PageBytes(page));
    ogg_stream_clear(&stream);
    return bytes;
}
} // namespace

std::vector<uint8_t> WriteMovie(const MoviePlan& plan)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> firstPages, headerPages;
    std::vector<TimedPage> pages;
    if (plan.unknownFirstStream)
        Append(firstPages, UnknownStreamPage(0x7e57));
    // All three tracks are constructed whatever the plan asks for; the flags below decide which of
    // them write. A wanted track whose encoder refused the settings is left out without an error.
    TheoraTrack video(plan, 0x1001, plan.frameCount, {128, 128, 128}, true);
    // Runs for half the frames but at least one: 25 frames give 12.
    TheoraTrack second(plan, 0x1002, std::max(1, plan.frameCount / 2), {200, 60, 200}, false);
    VorbisTrack sound(plan, 0x2001);
    // Ogg requires the first pages of all streams to come before any other page, hence the two
    // separate buffers.
    if (plan.video && video.Valid())
        video.Headers(plan.theoraComments, plan.damageTheoraComment, firstPages, headerPages);
    if (plan.secondTheoraStream && second.Valid())
        second.Headers({}, false, firstPages, headerPages);
    if (plan.audio && sound.Valid())
        sound.Headers(firstPages, headerPages);
    if (plan.video && video.Valid())
        video.Encode(pages, 0);
    if (plan.secondTheoraStream && second.Valid())
        second.Encode(pages, 1);
    // Zero seconds is a valid length; only a negative value falls back to the video's, such as 25
    // frames at 25 fps for 1.0 second.
    if (plan.audio && sound.Valid())
        sound.Encode(plan.audioSeconds >= 0.0 ? plan.audioSeconds : double(plan.frameCount) / plan.fps, pages, 2);
    // Stability matters for equal times: pages of one stream keep their sequence, and between
    // streams the order of the Encode calls above decides.
    std::stable_sort(pages.begin(), pages.end(),
                     [](const TimedPage& a, const TimedPage& b) { return a.time < b.time; });
    Append(out, firstPages);
    Append(out, headerPages);
    for (const TimedPage& page : pages)
        Append(out, page.bytes);
    return out;
}

bool WriteMovieFile(const MoviePlan& plan, const std::string& path)
{
    const std::vector<uint8_t> bytes = WriteMovie(plan);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // too, since buffered data may fail to reach the disk only then.
    return std::fclose(file) == 0 && ok;
}

std::vector<size_t> PageEnds(const std::vector<uint8_t>& file)
{
    std::vector<size_t> ends;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, long(file.size()));
    ogg_page page;
    size_t position = 0;
    // Stops when no whole page is left or when libogg has to skip bytes to find one. The offsets
    // are running sums, so pages of 58 and 100 bytes give 58 and 158.
    while (ogg_sync_pageout(&sync, &page) > 0)
    {
        position += size_t(page.header_len + page.body_len);
        ends.push_back(position);
    }
    ogg_sync_clear(&sync);
    return ends;
}
} // namespace moviewriter
