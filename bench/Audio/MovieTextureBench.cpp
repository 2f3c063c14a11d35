// Movie textures, side by side in one run:
// - the YUV conversion of one 1920 x 1080 picture into a video texture's
//   buffer beside libyuv's I420ToARGB over the same planes (goal: within 4x);
// - decoding and converting every frame of a 640 x 360 movie through the
//   movie playback beside decoding the same packets with libtheora alone.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include <libyuv.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/MovieTexture.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Tools/MovieWriter/MovieWriter.h"

namespace
{
// Four timed loops form two pairs, each setting an engine path beside a bare library reading the
// same generated input. That input is built once, on first use and before the timed loop, and is
// then shared read-only. The two engine benchmarks restart the class registry, create their own
// movie texture, and delete it before resetting the engine state. The two library benchmarks touch
// no engine state.
const int kWidth = 1920, kHeight = 1080;

struct Planes
{
    std::vector<uint8_t> y, u, v;
};

const Planes& Picture()
{
    static Planes s_Planes = [] {
        Planes planes;
        std::mt19937 random(3);
        planes.y.resize(size_t(kWidth) * kHeight);
        // Chroma is halved both ways: 960 x 540 is 518,400 bytes per plane, against 2,073,600 for
        // luma. The halving is exact only while both dimensions are even.
        planes.u.resize(size_t(kWidth / 2) * (kHeight / 2));
        planes.v.resize(planes.u.size());
        // All three planes draw from one generator with a fixed seed, so their order and sizes
        // decide the bytes, and each run gets the same noise.
        for (auto* plane : {&planes.y, &planes.u, &planes.v})
            for (uint8_t& b : *plane)
                b = uint8_t(random());
        return planes;
    }();
    return s_Planes;
}

// Resets before registering because the library may call a benchmark function several times while
// choosing its iteration count, and each call starts the classes again.
void StartClasses()
{
    ResetEngineStateForTests();
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            GameObjectClassStartup::RegisterClassOwners();
            RegisterAudioClasses();
        }
    } startup;
    RunClassStartup(startup);
}

MovieTexture* NewMovie()
{
    // The cast is unchecked and relies on the class ID and the C++ type naming the same class.
    return static_cast<MovieTexture*>(Object::Produce(ClassID::MovieTexture, 0, kMemBaseObject, kCreateObjectDefault));
}

void BM_YuvToRGB1080p(benchmark::State& state)
{
    StartClasses();
    MovieTexture* texture = NewMovie();
    texture->InitVideoMemory(kWidth, kHeight);
    const Planes& planes = Picture();
    YuvPicture picture;
    picture.y = planes.y.data();
    picture.u = planes.u.data();
    picture.v = planes.v.data();
    picture.width = kWidth;
    picture.height = kHeight;
    // Strides equal the plane widths because the rows are packed without padding.
    picture.lumaStride = kWidth;
    picture.chromaStride = kWidth / 2;
    for (auto _ : state)
    {
        texture->YuvToRGB(picture);
        benchmark::DoNotOptimize(texture->GetImageBuffer()[0]);
    }
    // Items are pixels, 2,073,600 per iteration, so both conversions report comparable rates.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    Object::Delete(texture);
    ResetEngineStateForTests();
}
BENCHMARK(BM_YuvToRGB1080p)->Unit(benchmark::kMillisecond);

void BM_LibyuvI420ToARGB1080p(benchmark::State& state)
{
    const Planes& planes = Picture();
    // Four bytes per pixel, allocated outside the loop so that allocation is not timed.
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        libyuv::I420ToARGB(planes.y.data(), kWidth, planes.u.data(), kWidth / 2, planes.v.data(), kWidth / 2,
                           out.data(), kWidth * 4, kWidth, kHeight);
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_LibyuvI420ToARGB1080p)->Unit(benchmark::kMillisecond);

const int kMovieFrames = 50;

const std::vector<uint8_t>& Movie()
{
    static std::vector<uint8_t> s_Movie = [] {
        moviewriter::MoviePlan plan;
        plan.width = 640;
        plan.height = 360;
        plan.frameCount = kMovieFrames;
        plan.quality = 48;
        plan.fillFrame = [](int frame, uint8_t* y, uint8_t* u, uint8_t* v, int fw, int fh) {
            // Luma stays within 16 to 235, and the pattern shifts by three columns a frame so that
            // successive pictures differ. For frame 1, column 10, row 4: 13 ^ 8 is 5, giving 21.
            // The chroma below stays within 64 to 191.
            for (int r = 0; r < fh; ++r)
                for (int c = 0; c < fw; ++c)
                    y[r * fw + c] = uint8_t(16 + ((c + frame * 3) ^ (r * 2)) % 220);
            for (int r = 0; r < fh / 2; ++r)
                for (int c = 0; c < fw / 2; ++c)
                {
                    u[r * (fw / 2) + c] = uint8_t(64 + (c + frame) % 128);
                    v[r * (fw / 2) + c] = uint8_t(64 + (r + frame) % 128);
                }
        };
        return moviewriter::WriteMovie(plan);
    }();
    return s_Movie;
}

// Both times return one field that the benchmark sets by hand, so playback advances by steps
// rather than by real time.
class StepClock : public TimeInterface
{
public:
    double GetActiveTime() override { return now; }
    double GetRealtimeSinceStartup() override { return now; }
    double now = 0.0;
};

void BM_MoviePlayback640x360(benchmark::State& state)
{
    StartClasses();
    StepClock clock;
    SetTimeInterface(&clock);
    MovieTexture* movie = NewMovie();
    movie->SetMovieData(Movie().data(), Movie().size());
    movie->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    int shown = 0;
    for (auto _ : state)
    {
        // The clock goes back to zero before Play, so every iteration steps through the same
        // times.
        clock.now = 0.0;
        movie->Stop();
        movie->Play();
        // One update per frame's time: each decodes and converts one picture.
        for (int frame = 0; frame <= kMovieFrames + 1 && movie->IsMoviePlaying(); ++frame)
        {
            // Times run from 0.04 to at most 2.08 seconds. The two steps beyond the 50 frames
            // leave room for the movie to end, which stops the loop early.
            clock.now = (frame + 1) / 25.0;
            if (movie->GetPlayback().Update())
                ++shown;
        }
    }
    // Averaged over iterations: 500 pictures shown in 10 iterations reads as 50. A value below the
    // frame count means that some updates yielded no picture.
    state.counters["pictures"] = benchmark::Counter(double(shown), benchmark::Counter::kAvgIterations);
    Object::Delete(movie);
    // The clock is a local variable, so it must be uninstalled before this function returns.
    SetTimeInterface(nullptr);
    ResetEngineStateForTests();
}
BENCHMARK(BM_MoviePlayback640x360)->Unit(benchmark::kMillisecond);

// Demuxing, header parsing and decoder setup are repeated, and timed, in each iteration; no colour
// conversion is done.
void BM_BareTheoraDecode640x360(benchmark::State& state)
{
    const std::vector<uint8_t>& file = Movie();
    for (auto _ : state)
    {
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        // The whole file goes in at once, so the page loop never has to stop for more input.
        std::memcpy(ogg_sync_buffer(&sync, long(file.size())), file.data(), file.size());
        ogg_sync_wrote(&sync, long(file.size()));
        th_info info;
        th_comment comment;
        th_setup_info* setup = nullptr;
        th_info_init(&info);
        th_comment_init(&comment);
        ogg_stream_state stream;
        bool haveStream = false;
        th_dec_ctx* decoder = nullptr;
        ogg_page page;
        ogg_packet packet;
        int pictures = 0;
        while (ogg_sync_pageout(&sync, &page) > 0)
        {
            if (!haveStream)
            {
                // The serial number is known only once a page has been read. Pages carrying
                // another number are refused by ogg_stream_pagein, so one logical stream is
                // decoded.
                ogg_stream_init(&stream, ogg_page_serialno(&page));
                haveStream = true;
            }
            ogg_stream_pagein(&stream, &page);
            while (ogg_stream_packetout(&stream, &packet) > 0)
            {
                if (!decoder)
                {
                    // A positive result means a header packet was consumed. Zero marks the first
                    // video packet, which must fall through and be decoded below, or the first
                    // picture would be lost.
                    if (th_decode_headerin(&info, &comment, &setup, &packet) > 0)
                        continue;
                    decoder = th_decode_alloc(&info, setup);
                }
                ogg_int64_t granule = 0;
                // Zero means a new picture. A repeated frame returns TH_DUPFRAME and is not
                // counted.
                if (th_decode_packetin(decoder, &packet, &granule) == 0)
                {
                    th_ycbcr_buffer out;
                    // This fills in pointers to the decoder's own planes and copies no pixels.
                    th_decode_ycbcr_out(decoder, out);
                    benchmark::DoNotOptimize(out[0].data);
                    ++pictures;
                }
            }
        }
        benchmark::DoNotOptimize(pictures);
        th_decode_free(decoder);
        th_setup_free(setup);
        th_info_clear(&info);
        th_comment_clear(&comment);
        // The stream state is uninitialised until a first page arrives, so clearing it depends on
        // the flag.
        if (haveStream)
            ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
    }
}
BENCHMARK(BM_BareTheoraDecode640x360)->Unit(benchmark::kMillisecond);
} // namespace

// Stays outside the unnamed namespace because it defines main.
BENCHMARK_MAIN();
