// Video and movie textures: the buffer and device-texture geometry, the YUV
// conversion against the integer formulas worked by hand, movies made by the
// movie writer played on an injected clock (states, the wall clock's step
// limit, comments, a second stream, damaged and short data), a movie from a
// web request, and a movie's sound through an audio source.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/MovieTexture.h"
#include "Runtime/Audio/Tests/AudioSceneSupport.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Audio/Tests/VideoTextureDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Serialize/Bundles/WebRequest.h"
#include "Tools/MovieWriter/MovieWriter.h"

namespace
{
using namespace audiotest;
using moviewriter::MoviePlan;

// The conversion of one pixel, written out from the integer formulas.
struct RGB
{
    int r, g, b;
};
int Clamp255(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}
RGB ConvertByHand(int y, int u, int v)
{
    const int luma = (298 * (y - 16)) >> 8;
    const int red = (409 * (v - 128) + 128) >> 8;
    const int green = ((100 * (u - 128) + 128) >> 8) + ((208 * (v - 128) + 128) >> 8);
    const int blue = (516 * (u - 128) + 128) >> 8;
    return {Clamp255(luma + red), Clamp255(luma - green), Clamp255(luma + blue)};
}

class MovieClock : public TimeInterface
{
public:
    double GetActiveTime() override { return game; }
    double GetRealtimeSinceStartup() override { return real; }
    int GetCaptureFrameRate() override { return capture; }
    float GetInverseDeltaTime() override { return 0.0f; }
    double game = 0.0;
    double real = 0.0;
    int capture = 0;
};

// A download the test feeds by hand.
class FedRequest : public WWW
{
public:
    FedRequest() : WWW(false, 0, 0) {}
    const uint8_t* GetData() override { return bytes.data(); }
    const uint8_t* GetPartialData() const override { return bytes.data(); }
    uint32_t GetSize() override { return uint32_t(bytes.size()); }
    uint32_t GetPartialSize() const override { return uint32_t(bytes.size()); }
    float GetETA() const override { return done ? 0.0f : 100.0f; }
    void LockPartialData() override { ++locks; }
    void UnlockPartialData() override { --locks; }
    void Cancel() override {}
    float GetProgress() const override { return done ? 1.0f : 0.5f; }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetUrl() const override { return "http://127.0.0.1/movie.ogv"; }
    void BlockUntilDone() override {}
    int GetType() const override { return 0; }
    bool IsRequestDone() const override { return done; }

    std::vector<uint8_t> bytes;
    bool done = false;
    int locks = 0;
};

std::vector<std::array<uint8_t, 3>> NumberedColours(int count)
{
    // Flat colours far apart in every channel, inside the studio range.
    std::vector<std::array<uint8_t, 3>> colours;
    for (int n = 0; n < count; ++n)
        colours.push_back({uint8_t(40 + 7 * n), uint8_t(90 + 3 * n), uint8_t(170 - 3 * n)});
    return colours;
}

class MovieTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        device = videotest::InstallRecordingVideoDevice(0);
        SetTimeInterface(&clock);
    }
    void TearDown() override
    {
        Object::DestroyAllObjectsForTests();
        SetTimeInterface(nullptr);
        AudioTest::TearDown();
    }

    MovieTexture& NewMovie()
    {
        return *static_cast<MovieTexture*>(
            Object::Produce(ClassID::MovieTexture, 0, kMemBaseObject, kCreateObjectDefault));
    }
    MovieTexture& LoadedMovie(const std::vector<uint8_t>& bytes)
    {
        MovieTexture& movie = NewMovie();
        movie.SetMovieData(bytes.data(), bytes.size());
        movie.AwakeAfterLoad(AwakeFromLoadMode::kDefault);
        return movie;
    }
    // The colour at picture (x, y) (y = 0 the picture's top row).
    static RGB PictureAt(const BaseVideoTexture& texture, int x, int y)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(
            texture.GetImageBuffer() + size_t(texture.GetVideoHeight() - 1 - y) * texture.GetBufferWidth() + x);
        EXPECT_EQ(p[0], 0xFF);
        return {p[1], p[2], p[3]};
    }
    // Runs the frame's video update at real time t.
    void UpdateAt(double t)
    {
        clock.real = t;
        BaseVideoTexture::UpdateVideoTextures();
    }

    MovieClock clock;
    videotest::RecordingVideoDevice* device = nullptr;
};

TEST_F(MovieTest, TheBufferAndTheDeviceTextureFollowTheDevicesNonPowerOfTwoSupport)
{
    struct Case
    {
        int npot, width, height;
        int textureWidth, textureHeight, bufferWidth, bufferHeight;
        float uvX, uvY;
    } cases[] = {
        {0, 320, 240, 512, 256, 321, 241, 0.625f, 0.9375f},
        {2, 320, 240, 320, 240, 320, 240, 1.0f, 1.0f},
        {1, 5, 3, 5, 3, 5, 3, 1.0f, 1.0f},
        {0, 16, 16, 16, 16, 16, 16, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.npot << " " << c.width << "x" << c.height);
        GetGraphicsCaps().npot = c.npot;
        device->uploads.clear();
        MovieTexture& texture = NewMovie();
        texture.InitVideoMemory(c.width, c.height);
        EXPECT_EQ(texture.GetTextureWidth(), c.textureWidth);
        EXPECT_EQ(texture.GetTextureHeight(), c.textureHeight);
        EXPECT_EQ(texture.GetBufferWidth(), c.bufferWidth);
        EXPECT_EQ(texture.GetBufferHeight(), c.bufferHeight);
        EXPECT_EQ(texture.GetUVScaleX(), c.uvX);
        EXPECT_EQ(texture.GetUVScaleY(), c.uvY);
        EXPECT_EQ(texture.GetRuntimeMemorySize(), c.textureWidth * c.textureHeight * 4);
        // Creation uploads the whole device texture once, opaque black.
        ASSERT_EQ(device->uploads.size(), 1u);
        const videotest::DeviceUpload& created = device->uploads[0];
        EXPECT_TRUE(created.full);
        EXPECT_EQ(created.width, c.textureWidth);
        EXPECT_EQ(created.height, c.textureHeight);
        EXPECT_EQ(created.format, 5);
        ASSERT_EQ(created.pixels.size(), size_t(c.textureWidth) * c.textureHeight * 4);
        EXPECT_EQ(std::vector<uint8_t>(created.pixels.begin(), created.pixels.begin() + 4),
                  (std::vector<uint8_t> {0xFF, 0, 0, 0}));
        EXPECT_EQ(device->params.back(), (std::vector<int> {1, 1, 1, 0})); // bilinear, clamp, no mips

        // Before each upload the last picture column and row are copied into
        // the padding column and row.
        uint32_t* buffer = texture.GetImageBuffer();
        const int w = texture.GetBufferWidth();
        for (int y = 0; y < c.height; ++y)
            buffer[size_t(y) * w + c.width - 1] = 0x11000000u + uint32_t(y);
        for (int x = 0; x < c.width; ++x)
            buffer[size_t(c.height - 1) * w + x] = 0x22000000u + uint32_t(x);
        ASSERT_TRUE(texture.UploadTextureData());
        const videotest::DeviceUpload* sub = device->LastSubUpload();
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->width, c.bufferWidth);
        EXPECT_EQ(sub->height, c.bufferHeight);
        EXPECT_TRUE(texture.DidUpdateThisFrame());
        if (c.bufferWidth > c.width)
            for (int y = 0; y < c.height - 1; ++y)
                EXPECT_EQ(buffer[size_t(y) * w + c.width], 0x11000000u + uint32_t(y));
        if (c.bufferHeight > c.height)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(buffer[size_t(c.height) * w + x], 0x22000000u + uint32_t(x));
        Object::Delete(&texture);
    }
}

TEST_F(MovieTest, APictureTooLargeForThirtyTwoBitsGetsNoBufferAndNoDeviceTexture)
{
    GetGraphicsCaps().npot = 2;
    MovieTexture& texture = NewMovie();
    texture.InitVideoMemory(70000, 70000);
    EXPECT_EQ(LoggedCount("integer overflow in multiplication"), 1);
    EXPECT_EQ(texture.GetImageBuffer(), nullptr);
    EXPECT_TRUE(device->uploads.empty());
}

// Random planes with offsets and strides wider than the picture, converted
// into buffers of odd and even sizes, with and without padding.
TEST_F(MovieTest, TheConversionMatchesTheIntegerFormulasAndStaysInsideOddBuffers)
{
    struct Case
    {
        int npot, width, height, offsetX, offsetY;
    } cases[] = {{0, 6, 4, 2, 2}, {2, 5, 3, 0, 0}, {2, 7, 5, 4, 2}, {0, 5, 3, 1, 1}};
    std::mt19937 random(7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.npot << " " << c.width << "x" << c.height);
        GetGraphicsCaps().npot = c.npot;
        MovieTexture& texture = NewMovie();
        texture.InitVideoMemory(c.width, c.height);
        const int lumaStride = c.offsetX + c.width + 3, chromaStride = lumaStride / 2 + 1;
        const int lumaRows = c.offsetY + c.height + 1, chromaRows = lumaRows / 2 + 1;
        std::vector<uint8_t> y(size_t(lumaStride) * lumaRows), u(size_t(chromaStride) * chromaRows), v(u.size());
        for (uint8_t* plane : {y.data(), u.data(), v.data()})
            for (size_t i = 0, n = plane == y.data() ? y.size() : u.size(); i < n; ++i)
                plane[i] = uint8_t(random());
        YuvPicture picture;
        picture.y = y.data();
        picture.u = u.data();
        picture.v = v.data();
        picture.width = c.width;
        picture.height = c.height;
        picture.lumaStride = lumaStride;
        picture.chromaStride = chromaStride;
        picture.offsetX = c.offsetX;
        picture.offsetY = c.offsetY;
        texture.YuvToRGB(picture);
        for (int row = 0; row < c.height; ++row)
            for (int column = 0; column < c.width; ++column)
            {
                const int Y = y[size_t(c.offsetY + row) * lumaStride + c.offsetX + column];
                const size_t chroma = size_t(c.offsetY / 2 + row / 2) * chromaStride + c.offsetX / 2 + column / 2;
                const RGB want = ConvertByHand(Y, u[chroma], v[chroma]);
                const RGB got = PictureAt(texture, column, row);
                ASSERT_EQ(got.r, want.r) << column << "," << row;
                ASSERT_EQ(got.g, want.g) << column << "," << row;
                ASSERT_EQ(got.b, want.b) << column << "," << row;
            }
        Object::Delete(&texture);
    }
}

// The first decoded picture of a movie, decoded a second time here by
// libtheora itself, against the formulas.
TEST_F(MovieTest, APlayedMoviesPictureIsItsDecodedPlanesConvertedByHand)
{
    MoviePlan plan;
    plan.width = 32;
    plan.height = 16;
    plan.frameCount = 3;
    plan.fillFrame = [](int frame, uint8_t* y, uint8_t* u, uint8_t* v, int fw, int fh) {
        for (int r = 0; r < fh; ++r)
            for (int c = 0; c < fw; ++c)
                y[r * fw + c] = uint8_t(16 + (c * 7 + r * 5 + frame * 11) % 220);
        for (int r = 0; r < fh / 2; ++r)
            for (int c = 0; c < fw / 2; ++c)
            {
                u[r * (fw / 2) + c] = uint8_t(60 + c * 8);
                v[r * (fw / 2) + c] = uint8_t(200 - r * 9);
            }
    };
    const std::vector<uint8_t> file = moviewriter::WriteMovie(plan);

    // libtheora's own first picture.
    std::vector<uint8_t> planes[3];
    int strides[3] = {};
    {
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        std::memcpy(ogg_sync_buffer(&sync, long(file.size())), file.data(), file.size());
        ogg_sync_wrote(&sync, long(file.size()));
        th_info info;
        th_comment comment;
        th_setup_info* setup = nullptr;
        th_info_init(&info);
        th_comment_init(&comment);
        ogg_stream_state stream;
        ogg_page page;
        ogg_packet packet;
        bool haveStream = false, done = false;
        th_dec_ctx* decoder = nullptr;
        while (!done && ogg_sync_pageout(&sync, &page) > 0)
        {
            if (!haveStream)
            {
                ogg_stream_init(&stream, ogg_page_serialno(&page));
                haveStream = true;
            }
            ogg_stream_pagein(&stream, &page);
            while (!done && ogg_stream_packetout(&stream, &packet) > 0)
            {
                if (!decoder)
                {
                    if (th_decode_headerin(&info, &comment, &setup, &packet) > 0)
                        continue;
                    decoder = th_decode_alloc(&info, setup);
                }
                ASSERT_EQ(th_decode_packetin(decoder, &packet, nullptr), 0);
                th_ycbcr_buffer out;
                ASSERT_EQ(th_decode_ycbcr_out(decoder, out), 0);
                for (int p = 0; p < 3; ++p)
                {
                    strides[p] = out[p].stride;
                    planes[p].assign(out[p].data, out[p].data + size_t(out[p].stride) * out[p].height);
                }
                done = true;
            }
        }
        ASSERT_TRUE(done);
        th_decode_free(decoder);
        th_setup_free(setup);
        th_info_clear(&info);
        th_comment_clear(&comment);
        ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
    }

    MovieTexture& movie = LoadedMovie(file);
    ASSERT_EQ(movie.GetVideoWidth(), 32);
    ASSERT_EQ(movie.GetVideoHeight(), 16);
    movie.Play();
    UpdateAt(0.0);  // decodes the first frame (due at 0.04 s)
    EXPECT_FALSE(movie.DidUpdateThisFrame());
    UpdateAt(0.05); // shows it
    ASSERT_TRUE(movie.DidUpdateThisFrame());
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 32; ++column)
        {
            const int Y = planes[0][size_t(row) * strides[0] + column];
            const int U = planes[1][size_t(row / 2) * strides[1] + column / 2];
            const int V = planes[2][size_t(row / 2) * strides[2] + column / 2];
            const RGB want = ConvertByHand(Y, U, V);
            const RGB got = PictureAt(movie, column, row);
            ASSERT_EQ(got.r, want.r) << column << "," << row;
            ASSERT_EQ(got.g, want.g) << column << "," << row;
            ASSERT_EQ(got.b, want.b) << column << "," << row;
        }
    // The upload carries the buffer as converted.
    const videotest::DeviceUpload* sub = device->LastSubUpload();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(0, std::memcmp(sub->pixels.data(), movie.GetImageBuffer(), sub->pixels.size()));
}

TEST_F(MovieTest, WithoutItsSoundAMovieKeepsRealTimeAndAStallMovesItOnByATenth)
{
    MoviePlan plan;
    plan.frameCount = 50;
    MovieTexture& movie = LoadedMovie(moviewriter::WriteMovie(plan));
    MoviePlayback& playback = movie.GetPlayback();
    movie.Play();
    for (int step = 1; step <= 20; ++step)
    {
        clock.real = step * 0.05;
        EXPECT_NEAR(playback.GetMovieTime(false), step * 0.05, 1e-9);
    }
    clock.real += 2.0; // the game stalls
    EXPECT_NEAR(playback.GetMovieTime(false), 1.1, 1e-9);
    clock.real += 0.05;
    EXPECT_NEAR(playback.GetMovieTime(false), 1.15, 1e-9);
    // A clock that goes back moves the movie on by 0.1 s too.
    clock.real -= 1.0;
    EXPECT_NEAR(playback.GetMovieTime(false), 1.25, 1e-9);

    // Under a capture frame rate the game time is the clock.
    clock.capture = 25;
    clock.game = 0.0;
    clock.real = 500.0;
    movie.Stop(); // the rewind takes the game time as the new start
    clock.game = 0.04;
    EXPECT_NEAR(playback.GetMovieTime(false), 0.04, 1e-9);
    clock.game = 0.08;
    EXPECT_NEAR(playback.GetMovieTime(false), 0.08, 1e-9);
}

TEST_F(MovieTest, NumberedFramesShowOnTheirTimesAndANonLoopingMovieEndsAndRestarts)
{
    MoviePlan plan;
    plan.width = 16;
    plan.height = 16;
    plan.frameCount = 10;
    plan.frameColors = NumberedColours(10);
    MovieTexture& movie = LoadedMovie(moviewriter::WriteMovie(plan));
    movie.Play();
    EXPECT_TRUE(movie.IsMoviePlaying());
    // Updates every 0.02 s: each frame k is decoded ahead and shown at its
    // time (k + 1) / 25.
    int shown = -1;
    for (int step = 0; step < 60 && movie.IsMoviePlaying(); ++step)
    {
        UpdateAt(step * 0.02 + 0.001);
        if (!movie.DidUpdateThisFrame())
            continue;
        const double t = step * 0.02 + 0.001;
        const int due = int(t * 25.0) - 1; // the last frame whose time passed
        ++shown;
        EXPECT_EQ(shown, due) << t;
        const RGB want = ConvertByHand(plan.frameColors[size_t(shown)][0], plan.frameColors[size_t(shown)][1],
                                       plan.frameColors[size_t(shown)][2]);
        const RGB got = PictureAt(movie, 8, 8);
        EXPECT_NEAR(got.r, want.r, 1);
        EXPECT_NEAR(got.g, want.g, 1);
        EXPECT_NEAR(got.b, want.b, 1);
    }
    EXPECT_EQ(shown, 9);
    EXPECT_FALSE(movie.IsMoviePlaying());
    EXPECT_TRUE(movie.GetPlayback().IsEndOfData());

    // Play at the end ends again at once.
    movie.Play();
    UpdateAt(5.0);
    EXPECT_FALSE(movie.IsMoviePlaying());
    EXPECT_FALSE(movie.DidUpdateThisFrame());

    // Stop rewinds: Play starts from the first frame. (The rewind's new
    // start is the game time, which in a plain game keeps up with real time.)
    clock.real = 10.0;
    clock.game = 10.0;
    movie.Stop();
    movie.Play();
    UpdateAt(10.001);
    UpdateAt(10.05);
    ASSERT_TRUE(movie.DidUpdateThisFrame());
    const RGB first = ConvertByHand(plan.frameColors[0][0], plan.frameColors[0][1], plan.frameColors[0][2]);
    EXPECT_NEAR(PictureAt(movie, 8, 8).r, first.r, 1);
}

TEST_F(MovieTest, DurationComesFromTheVorbisCommentBeforeTheTheoraOne)
{
    struct Case
    {
        std::vector<std::string> theora, vorbis;
        float duration;
    } cases[] = {
        {{"DURATION=3.5"}, {"DURATION=12.5"}, 12.5f},
        {{"DURATION=3.5"}, {}, 3.5f},
        {{}, {"duration=12.5"}, -1.0f},
        {{}, {"TITLE=x", "DURATION=2", "DURATION=9"}, 2.0f},
        {{}, {}, -1.0f},
    };
    for (const Case& c : cases)
    {
        MoviePlan plan;
        plan.frameCount = 2;
        plan.audio = true;
        plan.audioSeconds = 0.2;
        plan.theoraComments = c.theora;
        plan.vorbisComments = c.vorbis;
        MovieTexture& movie = LoadedMovie(moviewriter::WriteMovie(plan));
        EXPECT_TRUE(movie.GetPlayback().IsTheoraActive());
        EXPECT_TRUE(movie.GetPlayback().IsVorbisActive());
        EXPECT_EQ(movie.GetPlayback().GetDurationSeconds(), c.duration);
        Object::Delete(&movie);
    }
}

TEST_F(MovieTest, ASecondTheoraStreamAndAnUnknownFirstStreamAreIgnored)
{
    MoviePlan plan;
    plan.width = 16;
    plan.height = 16;
    plan.frameCount = 4;
    plan.frameColors = {{60, 100, 160}};
    plan.secondTheoraStream = true;
    plan.unknownFirstStream = true;
    MovieTexture& movie = LoadedMovie(moviewriter::WriteMovie(plan));
    ASSERT_TRUE(movie.GetPlayback().IsTheoraActive());
    movie.Play();
    UpdateAt(0.001);
    UpdateAt(0.05);
    ASSERT_TRUE(movie.DidUpdateThisFrame());
    const RGB want = ConvertByHand(60, 100, 160);
    EXPECT_NEAR(PictureAt(movie, 3, 3).r, want.r, 1);
    EXPECT_NEAR(PictureAt(movie, 3, 3).b, want.b, 1);
}

TEST_F(MovieTest, BadDataIsRefusedWithItsMessage)
{
    MoviePlayback playback;
    EXPECT_FALSE(playback.LoadMoveData(nullptr, 0));
    EXPECT_EQ(LoggedCount("LoadMoveData got NULL!"), 1);

    MoviePlan plan;
    plan.frameCount = 2;
    plan.damageTheoraComment = true;
    const std::vector<uint8_t> damaged = moviewriter::WriteMovie(plan);
    // The player log is standard output until the player's settings say
    // otherwise.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(playback.LoadMoveData(damaged.data(), int(damaged.size())));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error parsing Theora stream headers; corrupt stream?\n");
    EXPECT_FALSE(playback.IsActive());

    // Cut inside the header pages: the first two pages (the two streams'
    // first headers) are whole, the third is cut short.
    plan.damageTheoraComment = false;
    plan.audio = true;
    const std::vector<uint8_t> whole = moviewriter::WriteMovie(plan);
    const std::vector<size_t> ends = moviewriter::PageEnds(whole);
    ASSERT_GE(ends.size(), 4u);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(ends[3] - 10));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(playback.LoadMoveData(cut.data(), int(cut.size())));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "End of file while searching for codec headers.\n");
    EXPECT_FALSE(playback.IsActive());

    // Bytes that are no Ogg at all: no stream, no decoder, no error.
    const std::vector<uint8_t> noise(5000, 0x5a);
    EXPECT_FALSE(playback.LoadMoveData(noise.data(), int(noise.size())));
    EXPECT_FALSE(playback.IsActive());
}

TEST_F(MovieTest, AWebMovieLoadsFromSixteenKilobytesAndLoopsOnlyOnceDownloaded)
{
    MoviePlan plan;
    plan.width = 64;
    plan.height = 64;
    plan.frameCount = 12;
    plan.frameColors = NumberedColours(12);
    plan.fillFrame = [](int frame, uint8_t* y, uint8_t* u, uint8_t* v, int fw, int fh) {
        // Noise makes the frames large enough for a download to matter.
        std::mt19937 random(uint32_t(frame + 1));
        for (int i = 0; i < fw * fh; ++i)
            y[i] = uint8_t(16 + random() % 200);
        std::memset(u, 100, size_t(fw / 2) * (fh / 2));
        std::memset(v, 150, size_t(fw / 2) * (fh / 2));
    };
    const std::vector<uint8_t> file = moviewriter::WriteMovie(plan);
    ASSERT_GT(file.size(), 40000u);

    FedRequest* request = new FedRequest();
    request->bytes.assign(file.begin(), file.begin() + 16000);
    MovieTexture& movie = *static_cast<MovieTexture*>(CreateMovieTextureFromWWW(request));
    EXPECT_NE(movie.GetMovieAudioClip().Resolve(), nullptr);
    EXPECT_FALSE(movie.ReadyToPlay()); // under 16384 bytes: not yet
    EXPECT_FALSE(movie.GetPlayback().IsActive());

    request->bytes.assign(file.begin(), file.begin() + 30000);
    movie.GetPlayback().SetLoop(true);
    movie.Play();
    ASSERT_TRUE(movie.GetPlayback().IsActive());
    EXPECT_EQ(request->locks, 0);
    // Played past what has arrived: the movie waits at the end of the bytes
    // so far, playing, without rewinding.
    double t = 0.001;
    for (int step = 0; step < 40; ++step, t += 0.02)
        UpdateAt(t);
    EXPECT_TRUE(movie.IsMoviePlaying());
    EXPECT_TRUE(movie.GetPlayback().IsEndOfData());
    const double waitedAt = movie.GetPlayback().GetMovieTime(false);
    EXPECT_GT(waitedAt, 0.1);

    // The rest arrives and the download completes: the movie plays on to its
    // end, then rewinds and keeps playing.
    request->bytes = file;
    request->done = true;
    bool rewound = false;
    for (int step = 0; step < 200 && !rewound; ++step, t += 0.02)
    {
        UpdateAt(t);
        rewound = movie.GetPlayback().GetMovieTime(false) < waitedAt;
    }
    EXPECT_TRUE(rewound);
    EXPECT_TRUE(movie.IsMoviePlaying());
    EXPECT_EQ(request->locks, 0);
    request->Release();
}

// A movie with sound: an audio source plays its clip, the tone reaches the
// mix, and the pictures follow the sound's clock.
class MovieSoundTest : public AudioSceneTest
{
protected:
    void SetUp() override
    {
        AudioSceneTest::SetUp();
        device = videotest::InstallRecordingVideoDevice(0);
    }
    void TearDown() override
    {
        // Every object goes while the device is still there (the manager
        // among them).
        Object::DestroyAllObjectsForTests();
        manager = nullptr;
        AudioSceneTest::TearDown();
    }
    videotest::RecordingVideoDevice* device = nullptr;
};

TEST_F(MovieSoundTest, TheSourcePlaysTheMoviesToneAndTheMovieFollowsTheAudioClock)
{
    StartKit();
    MoviePlan plan;
    plan.width = 16;
    plan.height = 16;
    plan.frameCount = 50;
    plan.audio = true;
    plan.audioRate = kRate;
    plan.toneHz = 480.0; // a whole number of periods in every 0.1 s
    plan.toneAmplitude = 0.5;
    const std::vector<uint8_t> file = moviewriter::WriteMovie(plan);

    AudioClip& clip = MakeClip();
    MovieTexture& movie = *static_cast<MovieTexture*>(
        Object::Produce(ClassID::MovieTexture, 0, kMemBaseObject, kCreateObjectDefault));
    movie.SetMovieData(file.data(), file.size());
    movie.SetMovieAudioClip(PPtr<AudioClip>(&clip));
    movie.AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    ASSERT_TRUE(clip.IsMovieAudio());
    EXPECT_EQ(clip.GetFrequency(), kRate);
    EXPECT_EQ(clip.GetChannelCount(), 1);

    GameObject& go = NewObject("screen");
    AudioSource& source = Add<AudioSource>(go);
    source.SetAudioClip(&clip);
    source.Play(0.0);
    movie.Play();
    // Frames of 20 ms: the movie decodes ahead into the clip's stream, the
    // kit mixes what it has.
    for (int frame = 0; frame < 60; ++frame)
    {
        BaseVideoTexture::UpdateVideoTextures();
        Frame(0.02);
    }
    ASSERT_GT(CapturedFrames(), size_t(kRate));
    // The second half-second of the mix holds the tone (centred: both
    // output channels carry cos(pi/4) of a mono signal).
    const std::vector<float> mixed = Captured(size_t(kRate / 2), size_t(kRate / 2));
    EXPECT_NEAR(Amplitude(mixed, 480.0), 0.5 * kCentre, 0.05);
    // The audio clock runs: movie time advances with the sound.
    const double movieTime = movie.GetPlayback().GetMovieTime(true);
    EXPECT_GT(movieTime, 0.0);
}
} // namespace
