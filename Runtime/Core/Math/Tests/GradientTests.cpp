// Gradients: the documented values, key setting and sorting, the optimized
// ramp, the stored layout and damaged stored counts.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <limits>

#include "Runtime/Core/Math/Gradient.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace gradient_tests
{

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

Gradient BlackToWhite()
{
    Gradient g;
    const Gradient::ColorKey keys[] = {{ColorRGBA(0, 0, 0, 1), 0}, {ColorRGBA(1, 1, 1, 1), 1}};
    g.SetColorKeys(keys, 2);
    return g;
}
} // namespace

TEST(Gradient, StoredLayoutIs68Bytes)
{
    EXPECT_EQ(sizeof(Gradient), 68u);
    EXPECT_EQ(offsetof(Gradient, key), 0u);
    EXPECT_EQ(offsetof(Gradient, ctime), 32u);
    EXPECT_EQ(offsetof(Gradient, atime), 48u);
    EXPECT_EQ(offsetof(Gradient, m_NumColorKeys), 64u);
    EXPECT_EQ(offsetof(Gradient, m_NumAlphaKeys), 65u);
    const PackedColorRGBA c(1, 2, 3, 4);
    EXPECT_EQ(c.GetUInt32(), 0x04030201u); // r in the lowest byte on this machine
}

TEST(Gradient, TimeConversion)
{
    EXPECT_EQ(NormalizedTimeToUInt16(0), 0);
    EXPECT_EQ(NormalizedTimeToUInt16(1), 65535);
    EXPECT_EQ(NormalizedTimeToUInt16(0.5f), 32768);
    EXPECT_EQ(NormalizedTimeToUInt16(-3), 0);
    EXPECT_EQ(NormalizedTimeToUInt16(7), 65535);
    EXPECT_EQ(NormalizedTimeToUInt16(kNaN), 0);
    EXPECT_EQ(NormalizedTimeToUInt16(kInf), 65535);
}

TEST(Gradient, DefaultIsOpaqueWhiteEverywhere)
{
    const Gradient g;
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f, kNaN, -kInf})
        EXPECT_EQ(g.Evaluate(t).GetUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.ctime[1], 65535);
}

TEST(Gradient, BlendsColourAndAlpha)
{
    Gradient g = BlackToWhite();
    EXPECT_EQ(g.Evaluate(0.5f), PackedColorRGBA(127, 127, 127, 255));
    EXPECT_EQ(g.Evaluate(-1), PackedColorRGBA(0, 0, 0, 255));
    EXPECT_EQ(g.Evaluate(3), PackedColorRGBA(255, 255, 255, 255));

    const Gradient::AlphaKey alpha[] = {{1, 0}, {0, 1}};
    g.SetAlphaKeys(alpha, 2);
    EXPECT_EQ(g.Evaluate(0.5f).a, 127); // 255 + ((0 - 255) * 128 >> 8), wrapped
    EXPECT_EQ(g.Evaluate(0.5f).r, 127); // colours untouched by the alpha keys
    EXPECT_EQ(g.Evaluate(1).a, 0);

    // Colour keys narrower than the range: clamped to the first and last key.
    Gradient n;
    const Gradient::ColorKey keys[] = {{ColorRGBA(1, 0, 0), 0.25f}, {ColorRGBA(0, 0, 1), 0.75f}};
    n.SetColorKeys(keys, 2);
    EXPECT_EQ(n.Evaluate(0.1f), PackedColorRGBA(255, 0, 0, 255));
    EXPECT_EQ(n.Evaluate(0.9f), PackedColorRGBA(0, 0, 255, 255));
}

TEST(Gradient, SettersClampSortAndComplete)
{
    Gradient g;
    const Gradient::ColorKey red[] = {{ColorRGBA(1, 0, 0, 0.2f), 0.3f}};
    g.SetColorKeys(red, 1);
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.ctime[0], 0);
    EXPECT_EQ(g.ctime[1], 65535);
    EXPECT_EQ(g.key[1].r, 255);
    EXPECT_EQ(g.key[1].g, 0);
    EXPECT_EQ(g.key[0].a, 255); // the colour key's alpha is ignored

    // Out of order: sorted; equal times keep their order. Channels clamp,
    // NaN counts as 0.
    const Gradient::ColorKey keys[] = {{ColorRGBA(0.2f, 0, 0), 0.9f}, {ColorRGBA(2, -1, kNaN), 0.1f},
                                       {ColorRGBA(0, 0.4f, 0), 0.5f}, {ColorRGBA(0, 0, 0.6f), 0.5f}};
    g.SetColorKeys(keys, 4);
    EXPECT_EQ(g.ctime[0], NormalizedTimeToUInt16(0.1f));
    EXPECT_EQ(g.key[0], PackedColorRGBA(255, 0, 0, 255));
    EXPECT_EQ(g.key[1].g, 102); // 0.4 * 255 + 0.5
    EXPECT_EQ(g.key[2].b, 153); // 0.6 * 255 + 0.5, after the equal-time key
    EXPECT_EQ(g.key[3].r, 51);
    EXPECT_EQ(g.ctime[3], NormalizedTimeToUInt16(0.9f));

    // More than 8 keys are cut to 8.
    Gradient::AlphaKey many[12];
    for (int i = 0; i < 12; ++i)
        many[i] = {i / 11.0f, i / 11.0f};
    g.SetAlphaKeys(many, 12);
    EXPECT_EQ(g.GetNumAlphaKeys(), 8);
    EXPECT_EQ(g.atime[7], NormalizedTimeToUInt16(7 / 11.0f));

    // Count 0 keeps key0's previous colour.
    Gradient z = BlackToWhite();
    z.SetColorKeys(nullptr, 0);
    EXPECT_EQ(z.key[1].r, 0);
    EXPECT_EQ(z.GetNumColorKeys(), 2);
}

TEST(Gradient, DamagedStoredCountsNeverReachPastTheSlots)
{
    // Eight colour keys over 0..0.6 and two alpha keys; slot 8 would be the
    // first alpha time (colours) or the count bytes (alpha times) if a stored
    // count of 9 or more were trusted.
    Gradient g;
    Gradient::ColorKey c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = {ColorRGBA(i / 7.0f, 1 - i / 7.0f, 0.5f), 0.6f * i / 7.0f};
    const Gradient::AlphaKey a[] = {{0, 0.8f}, {1, 1}};
    g.SetKeys(c, 8, a, 2);
    Gradient reference = g;
    reference.m_NumAlphaKeys = 8;

    for (int bad : {9, 200, 255})
    {
        g.m_NumColorKeys = uint8_t(bad);
        g.m_NumAlphaKeys = uint8_t(bad);
        for (float t = 0; t <= 1; t += 0.05f)
            EXPECT_EQ(g.Evaluate(t), reference.Evaluate(t)) << bad << " at " << t;
        OptimizedGradient og, ogRef;
        g.InitializeOptimized(og);
        reference.InitializeOptimized(ogRef);
        EXPECT_EQ(og.count, ogRef.count);
        EXPECT_EQ(0, std::memcmp(og.times, ogRef.times, sizeof og.times));
    }

    g.ValidateAfterRead();
    EXPECT_EQ(g.GetNumColorKeys(), 8);
    EXPECT_EQ(g.GetNumAlphaKeys(), 8);

    // A read with one alpha key gets a second equal key at 65535.
    Gradient one = BlackToWhite();
    one.m_NumAlphaKeys = 1;
    one.key[0].a = 80;
    one.atime[0] = 1234;
    one.ValidateAfterRead();
    EXPECT_EQ(one.GetNumAlphaKeys(), 2);
    EXPECT_EQ(one.key[1].a, 80);
    EXPECT_EQ(one.atime[0], 0);
    EXPECT_EQ(one.atime[1], 65535);

    // Counts of zero left in the fields are not indexed at -1.
    Gradient zero;
    zero.m_NumColorKeys = 0;
    zero.m_NumAlphaKeys = 0;
    EXPECT_EQ(zero.Evaluate(0.5f).GetUInt32(), 0xFFFFFFFFu);
}

TEST(Gradient, OptimizedRampMatchesTheGradient)
{
    Gradient plain;
    OptimizedGradient og;
    plain.InitializeOptimized(og);
    EXPECT_EQ(og.count, 2); // colour and alpha keys both at 0 and 65535
    EXPECT_EQ(og.Evaluate(0.4f).GetUInt32(), 0xFFFFFFFFu);

    Gradient g;
    const Gradient::ColorKey c[] = {{ColorRGBA(1, 0, 0), 0}, {ColorRGBA(0, 1, 0), 0.3f}, {ColorRGBA(0, 0, 1), 1}};
    const Gradient::AlphaKey a[] = {{0, 0}, {1, 0.6f}, {0.2f, 1}};
    g.SetKeys(c, 3, a, 3);
    g.InitializeOptimized(og);
    ASSERT_EQ(og.count, 4); // 0, 0.3, 0.6, 1
    EXPECT_EQ(og.times[1], NormalizedTimeToUInt16(0.3f));
    EXPECT_EQ(og.rcp[1], 0x1000000u / og.times[1] + 1);
    for (float t = 0; t <= 1.0f; t += 0.01f)
    {
        // Piecewise-linear in both, but the optimized ramp blends colours
        // already blended at the merged times, so allow 2 steps per channel.
        const PackedColorRGBA x = g.Evaluate(t), y = og.Evaluate(t);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(x[ch], y[ch], 2) << "t " << t << " channel " << ch;
    }
    EXPECT_EQ(og.Evaluate(0), g.Evaluate(0));
    EXPECT_EQ(og.Evaluate(1), g.Evaluate(1));
}

} // namespace gradient_tests
