/*
 * Checks tick reading and conversion, then the decoding of processor features from hand-made CPUID
 * readings, so the decoder's results do not depend on the machine running the tests. Only the last
 * test looks at the record of the real processor, and it asserts just what holds on any machine.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Threads/ProcessorFeatures.h"
#include "Runtime/Core/Threads/Ticks.h"

TEST(Ticks, SinceNowIsAlmostZeroAndMonotonic)
{
    Ticks a = GetTicks();
    Ticks b = GetTicks();
    // Two reads may fall on the same tick, so equality has to pass.
    EXPECT_GE(b, a);
    EXPECT_LT(TicksToNanoseconds(GetTicksSince(GetTicks())), 1000000000ull);
}

TEST(Ticks, ConversionToNanoseconds)
{
    struct Case
    {
        // Each row expects ticks x 10^9 / frequency rounded down: 1 tick at 3 Hz gives 333333333.
        // A frequency of 0 gives 0 instead of dividing.
        uint64_t ticks, frequency, nanoseconds;
    } cases[] = {
        {0, 3579545, 0},
        {3579545, 3579545, 1000000000ull},
        {1, 3, 333333333ull},
        {1000, 1000000000ull, 1000},
        // 2^40 ticks of a 10 MHz counter: the product with 10^9 needs more
        // than 64 bits, the result (about 30 hours) does not.
        {1ull << 40, 10000000ull, 109951162777600ull},
        {12345, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TicksToNanoseconds(c.ticks, c.frequency), c.nanoseconds) << c.ticks << " / " << c.frequency;
    EXPECT_EQ(TicksToNanoseconds(5000), 5000u); // the counter runs in nanoseconds here
}

namespace
{
const uint32_t kEDXSSE = 1u << 25, kEDXSSE2 = 1u << 26;
const uint32_t kECXSSE3 = 1u << 0, kECXSSSE3 = 1u << 9, kECXFMA = 1u << 12, kECXSSE41 = 1u << 19,
               kECXSSE42 = 1u << 20, kECXOSXSAVE = 1u << 27, kECXAVX = 1u << 28, kECXF16C = 1u << 29;
const uint32_t kEBXAVX2 = 1u << 5, kEBXAVX512F = 1u << 16;
const uint32_t kAllECX = kECXSSE3 | kECXSSSE3 | kECXFMA | kECXSSE41 | kECXSSE42 | kECXOSXSAVE | kECXAVX | kECXF16C;
} // namespace

// AVX needs its own bit, OSXSAVE and a system that saves the vector state: 0x3 lacks bit 2, which
// 0x6 and 0x7 have, so that row expects no AVX although the processor bits are set. AVX2 and
// AVX-512F also need highest leaf 7 or more, so the leaf 6 row keeps only AVX.
TEST(ProcessorFeatures, DecodesEveryBitAndHonoursTheSystemsVectorState)
{
    struct Case
    {
        const char* what;
        CPUIDReadings readings;
        bool avx, avx2, avx512f;
    } cases[] = {
        {"everything", {13, kAllECX, kEDXSSE | kEDXSSE2, kEBXAVX2 | kEBXAVX512F, 0xE7}, true, true, true},
        {"system does not save AVX state", {13, kAllECX, kEDXSSE | kEDXSSE2, kEBXAVX2 | kEBXAVX512F, 0x3}, false, false, false},
        {"no OSXSAVE", {13, kAllECX & ~kECXOSXSAVE, kEDXSSE, kEBXAVX2, 0x7}, false, false, false},
        {"highest leaf 6", {6, kAllECX, kEDXSSE, kEBXAVX2 | kEBXAVX512F, 0x7}, true, false, false},
        {"AVX2 only", {7, kAllECX, kEDXSSE, kEBXAVX2, 0x6}, true, true, false},
    };
    for (const Case& c : cases)
    {
        ProcessorFeatures f = {};
        DecodeProcessorFeatures(c.readings, f);
        EXPECT_TRUE(f.filled) << c.what;
        EXPECT_EQ(f.avx, c.avx) << c.what;
        EXPECT_EQ(f.avx2, c.avx2) << c.what;
        EXPECT_EQ(f.avx512f, c.avx512f) << c.what;
        // These flags are expected in every row, even where AVX is refused.
        EXPECT_TRUE(f.sse && f.sse3 && f.ssse3 && f.fma && f.sse41 && f.sse42 && f.f16c) << c.what;
        // Only the first two rows set the SSE2 bit, so the expected value is taken from the row's
        // own readings.
        EXPECT_EQ(f.sse2, (c.readings.leaf1EDX & kEDXSSE2) != 0) << c.what;
    }

    // Highest leaf 0: leaf 1 is not consulted, the record keeps what it held.
    ProcessorFeatures kept = {};
    kept.sse = kept.sse2 = true;
    DecodeProcessorFeatures(CPUIDReadings{0, 0, 0, 0, 0}, kept);
    EXPECT_TRUE(kept.filled);
    EXPECT_TRUE(kept.sse && kept.sse2);
    EXPECT_FALSE(kept.avx);
}

TEST(ProcessorFeatures, FilledAtStartUp)
{
    const ProcessorFeatures& f = GetProcessorFeatures();
    EXPECT_TRUE(f.filled);
#if defined(__x86_64__)
    EXPECT_TRUE(f.sse && f.sse2); // every x86_64 processor has them
#endif
    // An implication: AVX2 may be reported only together with AVX.
    EXPECT_TRUE(!f.avx2 || f.avx);
}
