// Bilinear scaling: the source becomes rows of 8-bit (or float) R, G, B, A,
// which are resampled along each axis on its own: with the triangle filter
// along an axis that keeps or grows its size (linear interpolation between
// pixel centres) and with the box filter along one that shrinks (the average
// of the source area an output pixel covers), edges clamped, no alpha
// weighting, no colour-space conversion; the result is packed into the
// destination format.
//
// Cost: each source row is resampled across once, into a ring that holds the
// few rows the current output row needs, and each output row is made from
// those; both passes take a handful of taps a pixel, so the whole resize
// costs in proportion to the source and destination pixels. The 8-bit path
// works in fixed point: weights of 14 bits summing to exactly 1, the rows
// between the passes with 7 fractional bits, the result rounded to the
// nearest byte.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "PlatformLayers/ImageBlitter/ImageBlitterInternal.h"

// The per-pixel kernels carry no coverage counters in the fuzzing builds: a
// comparison traced per pixel value made a picture of a few megapixels take
// seconds there, and their branches depend on sizes alone, which the weight
// tables' code (instrumented) already covers.
#if defined(__clang__)
#define KAVIO_PIXEL_KERNEL __attribute__((no_sanitize("coverage")))
#else
#define KAVIO_PIXEL_KERNEL
#endif

namespace ImageBlitter
{
namespace Internal
{
namespace
{
// The taps of every output index along one axis: output i reads `count[i]`
// source indices from `first[i]` with the weights from `weights[offset[i]]`.
template <typename Weight>
struct AxisTaps
{
    std::vector<int> first, count, offset;
    std::vector<Weight> weights;
    int widest = 0;
};

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

// Real-valued weights of output i, from source index `start` on.
void AxisWeights(int i, int sourceSize, int destinationSize, int& start, std::vector<double>& weights)
{
    weights.clear();
    const double scale = double(sourceSize) / double(destinationSize);
    if (destinationSize >= sourceSize)
    {
        // Linear between the two source centres around the output centre.
        const double s = (double(i) + 0.5) * scale - 0.5;
        const double floorS = std::floor(s);
        const double f = s - floorS;
        const int j0 = std::clamp(int(floorS), 0, sourceSize - 1);
        const int j1 = std::clamp(int(floorS) + 1, 0, sourceSize - 1);
        start = j0;
        if (j1 == j0 || f == 0.0)
            weights.push_back(1.0);
        else
        {
            weights.push_back(1.0 - f);
            weights.push_back(f);
        }
        return;
    }
    // The covered source interval [a, b), each source pixel weighted by its
    // share of it.
    const double a = double(i) * scale, b = double(i + 1) * scale;
    const int j0 = std::clamp(int(std::floor(a)), 0, sourceSize - 1);
    const int j1 = std::clamp(int(std::ceil(b)) - 1, j0, sourceSize - 1);
    start = j0;
    for (int j = j0; j <= j1; ++j)
        weights.push_back(std::max(0.0, std::min(b, double(j + 1)) - std::max(a, double(j))) / (b - a));
}

void MakeTaps(int sourceSize, int destinationSize, AxisTaps<int32_t>& taps)
{
    std::vector<double> real;
    for (int i = 0; i < destinationSize; ++i)
    {
        int start = 0;
        AxisWeights(i, sourceSize, destinationSize, start, real);
        taps.first.push_back(start);
        taps.count.push_back(int(real.size()));
        taps.offset.push_back(int(taps.weights.size()));
        // Rounded, then the sum made exactly one on the largest weight.
        int32_t sum = 0;
        size_t largest = 0;
        for (size_t k = 0; k < real.size(); ++k)
        {
            const int32_t w = int32_t(std::lround(real[k] * kWeightOne));
            taps.weights.push_back(w);
            sum += w;
            if (real[k] > real[largest])
                largest = k;
        }
        taps.weights[taps.offset.back() + largest] += kWeightOne - sum;
        taps.widest = std::max(taps.widest, int(real.size()));
    }
}

void MakeTaps(int sourceSize, int destinationSize, AxisTaps<float>& taps)
{
    std::vector<double> real;
    for (int i = 0; i < destinationSize; ++i)
    {
        int start = 0;
        AxisWeights(i, sourceSize, destinationSize, start, real);
        taps.first.push_back(start);
        taps.count.push_back(int(real.size()));
        taps.offset.push_back(int(taps.weights.size()));
        for (double w : real)
            taps.weights.push_back(float(w));
        taps.widest = std::max(taps.widest, int(real.size()));
    }
}

// The 8-bit samples: bytes in, rows between the passes with 7 fractional
// bits, bytes out.
struct ByteSamples
{
    typedef uint8_t Sample;
    typedef uint16_t Middle;
    typedef int32_t Weight;
    static constexpr int kMiddleShift = kWeightBits - 7;
    static constexpr int kOutShift = kWeightBits + 7;

    KAVIO_PIXEL_KERNEL static void Across(const uint8_t* row, const AxisTaps<int32_t>& taps, int width, uint16_t* out)
    {
        constexpr int32_t kRound = 1 << (kMiddleShift - 1);
        const int* first = taps.first.data();
        const int* count = taps.count.data();
        const int* offset = taps.offset.data();
        const int32_t* weights = taps.weights.data();
        for (int x = 0; x < width; ++x, out += 4)
        {
            const uint8_t* in = row + size_t(first[x]) * 4;
            const int32_t* w = weights + offset[x];
            const int n = count[x];
            if (n == 1)
            {
                // A weight of exactly one.
                for (int c = 0; c < 4; ++c)
                    out[c] = uint16_t(in[c] << 7);
                continue;
            }
            int32_t s0 = kRound, s1 = kRound, s2 = kRound, s3 = kRound;
            for (int k = 0; k < n; ++k, in += 4)
            {
                const int32_t wk = w[k];
                s0 += wk * in[0];
                s1 += wk * in[1];
                s2 += wk * in[2];
                s3 += wk * in[3];
            }
            out[0] = uint16_t(s0 >> kMiddleShift);
            out[1] = uint16_t(s1 >> kMiddleShift);
            out[2] = uint16_t(s2 >> kMiddleShift);
            out[3] = uint16_t(s3 >> kMiddleShift);
        }
    }

    // g++ at -O2 only vectorises loops its cheapest cost model accepts, which
    // leaves the two-row blend scalar (about twice the time of the whole
    // resize); clang vectorises it as it stands.
#if defined(__GNUC__) && !defined(__clang__)
    __attribute__((optimize("vect-cost-model=dynamic")))
#endif
    KAVIO_PIXEL_KERNEL static void Down(const uint16_t* const* rows, const int32_t* w, int n, int width, uint8_t* out)
    {
        const int values = width * 4;
        if (n == 1)
        {
            for (int v = 0; v < values; ++v)
                out[v] = uint8_t((int32_t(rows[0][v]) + (1 << 6)) >> 7);
            return;
        }
        if (n == 2)
        {
            // The common case (scaling up): in blocks of a fixed length the
            // compiler turns into vector code, then the rest.
            const int32_t w0 = w[0], w1 = w[1];
            // The rows and the output never overlap.
            const uint16_t* __restrict r0 = rows[0];
            const uint16_t* __restrict r1 = rows[1];
            uint8_t* __restrict o = out;
            constexpr int kBlock = 16;
            int v = 0;
            for (; v + kBlock <= values; v += kBlock)
                for (int j = 0; j < kBlock; ++j)
                    o[v + j] = uint8_t(
                        (w0 * int32_t(r0[v + j]) + w1 * int32_t(r1[v + j]) + (1 << (kOutShift - 1))) >> kOutShift);
            for (; v < values; ++v)
                o[v] = uint8_t((w0 * int32_t(r0[v]) + w1 * int32_t(r1[v]) + (1 << (kOutShift - 1))) >> kOutShift);
            return;
        }
        for (int v = 0; v < values; ++v)
        {
            int32_t sum = 1 << (kOutShift - 1);
            for (int k = 0; k < n; ++k)
                sum += w[k] * int32_t(rows[k][v]);
            out[v] = uint8_t(std::min<int32_t>(sum >> kOutShift, 255));
        }
    }

    static void Unpack(const RowCodec& codec, const uint8_t* src, int count, uint8_t* out)
    {
        codec.UnpackBytes(src, count, out);
    }
    static void Pack(const RowCodec& codec, const uint8_t* in, int count, uint8_t* dst)
    {
        codec.PackBytes(in, count, dst);
    }
};

struct FloatSamples
{
    typedef float Sample;
    typedef float Middle;
    typedef float Weight;

    KAVIO_PIXEL_KERNEL static void Across(const float* row, const AxisTaps<float>& taps, int width, float* out)
    {
        for (int x = 0; x < width; ++x)
        {
            const float* in = row + size_t(taps.first[size_t(x)]) * 4;
            const float* w = taps.weights.data() + taps.offset[size_t(x)];
            const int n = taps.count[size_t(x)];
            float sum[4] = {0, 0, 0, 0};
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < 4; ++c)
                    sum[c] += w[k] * in[k * 4 + c];
            for (int c = 0; c < 4; ++c)
                out[x * 4 + c] = sum[c];
        }
    }

    KAVIO_PIXEL_KERNEL static void Down(const float* const* rows, const float* w, int n, int width, float* out)
    {
        const int values = width * 4;
        for (int v = 0; v < values; ++v)
        {
            float sum = 0;
            for (int k = 0; k < n; ++k)
                sum += w[k] * rows[k][v];
            out[v] = sum;
        }
    }

    static void Unpack(const RowCodec& codec, const uint8_t* src, int count, float* out)
    {
        codec.UnpackFloats(src, count, out);
    }
    static void Pack(const RowCodec& codec, const float* in, int count, uint8_t* dst)
    {
        codec.PackFloats(in, count, dst);
    }
};

template <typename S>
void Scale(const Surface& source, const Surface& destination)
{
    typedef typename S::Sample Sample;
    typedef typename S::Middle Middle;
    RowCodec from(source.format);
    RowCodec to(destination.format);
    if constexpr (sizeof(Sample) != 1)
    {
        from.PrepareFloats();
        to.PrepareFloats();
    }
    AxisTaps<typename S::Weight> across, down;
    MakeTaps(source.width, destination.width, across);
    MakeTaps(source.height, destination.height, down);

    // The ring of source rows resampled across: row r in slot r % size.
    const int ringSize = down.widest + 1;
    const size_t middleValues = size_t(destination.width) * 4;
    std::vector<Middle> ring(middleValues * size_t(ringSize));
    std::vector<int> ringRow(size_t(ringSize), -1);
    std::vector<Sample> sourceRow(size_t(source.width) * 4);
    std::vector<Sample> outRow(middleValues);
    std::vector<const Middle*> rows(size_t(down.widest));

    for (int y = 0; y < destination.height; ++y)
    {
        const int first = down.first[size_t(y)], n = down.count[size_t(y)];
        for (int k = 0; k < n; ++k)
        {
            const int r = first + k;
            Middle* slot = ring.data() + size_t(r % ringSize) * middleValues;
            if (ringRow[size_t(r % ringSize)] != r)
            {
                S::Unpack(from, PixelAddress(source, 0, r), source.width, sourceRow.data());
                S::Across(sourceRow.data(), across, destination.width, slot);
                ringRow[size_t(r % ringSize)] = r;
            }
            rows[size_t(k)] = slot;
        }
        S::Down(rows.data(), down.weights.data() + down.offset[size_t(y)], n, destination.width, outRow.data());
        S::Pack(to, outRow.data(), destination.width, PixelAddress(destination, 0, y));
    }
}
} // namespace

void ScaleBilinear(const Surface& source, const Surface& destination)
{
    if (NeedsFloatRow(source.format) || NeedsFloatRow(destination.format))
        Scale<FloatSamples>(source, destination);
    else
        Scale<ByteSamples>(source, destination);
}
} // namespace Internal
} // namespace ImageBlitter
