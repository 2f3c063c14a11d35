/*
 * Checks strip expansion and strip building against small index lists worked out by hand, then
 * against each other on a grid. ToList expands a strip into a triangle list and Build makes a
 * strip from one, so a list can go through both and be compared with its start. The builder may
 * reorder triangles and rotate their corners, so the grid goes through SortedTriangles, while the
 * small cases pin the exact order.
 */
#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Meshes/TriangleStrips.h"

namespace
{
std::vector<uint32_t> ToList(const std::vector<uint32_t>& strip)
{
    std::vector<uint32_t> list;
    AppendStripAsTriangleList(strip.data(), strip.size(), list);
    return list;
}

std::vector<uint32_t> Build(const std::vector<uint32_t>& triangles)
{
    dynamic_array<uint32_t> strip;
    EXPECT_TRUE(BuildTriangleStrips(triangles.data(), triangles.size(), strip));
    return std::vector<uint32_t>(strip.begin(), strip.end());
}

// A triangle as its rotation starting at its smallest index, so triangles
// compare regardless of where their winding starts.
std::array<uint32_t, 3> Canonical(const uint32_t* t)
{
    int first = 0;
    for (int k = 1; k < 3; ++k)
        if (t[k] < t[first])
            first = k;
    // Rotation keeps the winding, so a flipped triangle still differs: (2, 0, 1) becomes (0, 1,
    // 2), but (2, 1, 0) becomes (0, 2, 1).
    return {t[first], t[(first + 1) % 3], t[(first + 2) % 3]};
}

std::vector<std::array<uint32_t, 3>> SortedTriangles(const std::vector<uint32_t>& list)
{
    std::vector<std::array<uint32_t, 3>> out;
    for (size_t i = 0; i + 3 <= list.size(); i += 3)
        out.push_back(Canonical(&list[i]));
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

TEST(TriangleStripConversion, StripsExpandWithAlternatingWindingAndSkipDegenerates)
{
    const uint16_t strip[4] = {0, 1, 2, 3};
    EXPECT_EQ(CountTrianglesInStrip(strip, 4), 2);
    uint16_t out[6];
    EXPECT_EQ(ConvertStripToTriangleList(strip, 4, out), out + 6);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 6), (std::vector<uint16_t> {0, 1, 2, 2, 1, 3}));

    // The windows (1, 2, 2) and (2, 2, 3) are dropped but still count for parity, so (2, 3, 4) at
    // odd position 3 comes out as 3, 2, 4.
    const uint32_t degenerate[6] = {0, 1, 2, 2, 3, 4};
    EXPECT_EQ(CountTrianglesInStrip(degenerate, 6), 2);
    EXPECT_EQ(ToList(std::vector<uint32_t>(degenerate, degenerate + 6)), (std::vector<uint32_t> {0, 1, 2, 3, 2, 4}));

    const uint32_t two[2] = {0, 1};
    EXPECT_EQ(CountTrianglesInStrip(two, 2), 0);
    EXPECT_EQ(CountTrianglesInStrip(two, 0), 0);
}

TEST(TriangleStripBuilder, SmallCasesGiveTheDocumentedStrips)
{
    EXPECT_EQ(Build({0, 1, 2}), (std::vector<uint32_t> {2, 0, 1}));
    const std::vector<uint32_t> pair = Build({0, 1, 2, 2, 1, 3});
    EXPECT_EQ(pair, (std::vector<uint32_t> {3, 2, 1, 0}));
    EXPECT_EQ(ToList(pair), (std::vector<uint32_t> {3, 2, 1, 1, 2, 0}));

    const std::vector<uint32_t> joined = Build({0, 1, 2, 3, 4, 5});
    // The join repeats 1 and 5, which makes five indices; one more 5 pads to six, so that 5, 3, 4
    // starts on an even position and keeps its winding.
    EXPECT_EQ(joined, (std::vector<uint32_t> {2, 0, 1, 1, 5, 5, 5, 3, 4}));
    EXPECT_EQ(ToList(joined), (std::vector<uint32_t> {2, 0, 1, 5, 3, 4}));

    // 7 indices: the seventh is ignored.
    EXPECT_EQ(Build({0, 1, 2, 2, 1, 3, 9}), (std::vector<uint32_t> {3, 2, 1, 0}));
}

TEST(TriangleStripBuilder, RefusesNoIndicesAndEdgesOfThreeTriangles)
{
    dynamic_array<uint32_t> strip;
    // A leftover element shows that a refused build also empties the output.
    strip.push_back(7);
    EXPECT_FALSE(BuildTriangleStrips(nullptr, 0, strip));
    EXPECT_TRUE(strip.empty());
    const uint32_t fan[9] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    EXPECT_FALSE(BuildTriangleStrips(fan, 9, strip));
    EXPECT_TRUE(strip.empty());
}

TEST(TriangleStripBuilder, AStripifiedGridConvertsBackToItsTriangles)
{
    // A 9 x 7 grid of quads, two triangles each, both with one winding.
    const uint32_t columns = 9, rows = 7;
    std::vector<uint32_t> triangles;
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < columns; ++x)
        {
            // The shared edge runs c to b in one triangle and b to c in the other, which lets a
            // strip cross it.
            const uint32_t a = y * (columns + 1) + x, b = a + 1, c = a + columns + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    const std::vector<uint32_t> strip = Build(triangles);
    EXPECT_LT(strip.size(), triangles.size());
    EXPECT_EQ(SortedTriangles(ToList(strip)), SortedTriangles(triangles));
}
