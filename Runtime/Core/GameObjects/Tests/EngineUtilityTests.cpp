// The shared utility routines.

#include <cmath>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/EngineUtility.h"

namespace
{
// Calls the shared helpers directly, without a fixture, to check vertex welding, float conversion,
// ownership of an event's command string and tests on bounds. Empty arrays, NaN, values out of
// range and self-assignment are tried beside the ordinary inputs.
TEST(EngineUtilityTest, WeldingMergesEqualPositionsAndRewritesIndices)
{
    dynamic_array<Vector3f> positions;
    positions.push_back(Vector3f(0, 0, 0));
    positions.push_back(Vector3f(1, 0, 0));
    positions.push_back(Vector3f(0, 0, 0));
    dynamic_array<uint16_t> indices;
    for (uint16_t i : {0, 1, 2})
        indices.push_back(i);
    dynamic_array<uint16_t> remap;
    ASSERT_TRUE(WeldVertices(positions, indices, remap));
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[1], Vector3f(1, 0, 0));
    // The table maps old vertex numbers to new ones: vertex 2 equals vertex 0, so entry 2 is 0,
    // and each index is replaced by its entry.
    EXPECT_EQ(std::vector<uint16_t>(remap.begin(), remap.end()), (std::vector<uint16_t> {0, 1, 0}));
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), (std::vector<uint16_t> {0, 1, 0}));

    // All unique: nothing changes.
    dynamic_array<Vector3f> unique;
    unique.push_back(Vector3f(0, 0, 0));
    unique.push_back(Vector3f(0, 0, 1));
    EXPECT_FALSE(WeldVertices(unique, indices, remap));
    EXPECT_EQ(unique.size(), 2u);
    dynamic_array<Vector3f> none;
    EXPECT_FALSE(WeldVertices(none, indices, remap));
}

TEST(EngineUtilityTest, NumberAndColourConversions)
{
    // Half is added and the rest cut toward zero: 2.5 gives 3.0 and so 3, but -1.7 gives -1.2 and
    // so -1, not -2. Values out of range stop at the int limits.
    const std::pair<float, int> truncations[] = {{-0.6f, 0},    {-1.7f, -1},         {2.5f, 3},
                                                 {0.49f, 0},    {1e20f, INT32_MAX}, {-1e20f, INT32_MIN},
                                                 {NAN, 0}};
    for (const auto& t : truncations)
        EXPECT_EQ(TruncateFloatPlusHalf(t.first), t.second) << t.first;
    // 0.5 * 255 is 127.5, which rounds up to 128; inputs outside 0 to 1 are clamped.
    const std::pair<float, int> bytes[] = {{0.5f, 128}, {-0.1f, 0}, {1.5f, 255}, {1.0f, 255}, {0.0f, 0}, {NAN, 0}};
    for (const auto& b : bytes)
        EXPECT_EQ(NormalizedFloatToByte(b.first), b.second) << b.first;
    ColorRGBA32 packed;
    ColorRGBAfToRGBA32(ColorRGBA(1, 0, 0.5f, 2), packed);
    EXPECT_EQ(packed, ColorRGBA32(255, 0, 128, 255));
    const float a = 1, b = 1, c = 0;
    // On a tie the first pointer is returned.
    EXPECT_EQ(FloatMinPtr(&a, &b), &a);
    EXPECT_EQ(FloatMinPtr(&a, &c), &c);
    EXPECT_TRUE(ApproximatelyEqual(1.0f, 1.05f, 0.1f));
    // As floats, 1.1f - 1.0f comes out slightly above 0.1f.
    EXPECT_FALSE(ApproximatelyEqual(1.0f, 1.1f, 0.1f));
}

TEST(EngineUtilityTest, EventsOwnTheirCommandName)
{
    Event event;
    EXPECT_EQ(event.type, 11);
    EXPECT_EQ(event.commandString, nullptr);
    event.SetCommandString("Copy");
    Event copy(event);
    ASSERT_NE(copy.commandString, nullptr);
    // The copy needs its own buffer, or both events would own the same one.
    EXPECT_NE(copy.commandString, event.commandString);
    EXPECT_STREQ(copy.commandString, "Copy");
    Event other;
    other = event;
    // Self-assignment must not release the string before copying it.
    other = other;
    EXPECT_STREQ(other.commandString, "Copy");
}

TEST(EngineUtilityTest, BoundsTests)
{
    // Centre 5 and half-size 1, so the box runs from 4 to 6 in x.
    const AABB boxes[] = {AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1))};
    // Touching counts; the corners may come in either order.
    EXPECT_TRUE(BoundsOverlapAny(Vector3f(2, -1, -1), Vector3f(4, 1, 1), boxes, 1));
    EXPECT_TRUE(BoundsOverlapAny(Vector3f(4, 1, 1), Vector3f(2, -1, -1), boxes, 1));
    EXPECT_FALSE(BoundsOverlapAny(Vector3f(2, -1, -1), Vector3f(3.9f, 1, 1), boxes, 1));

    EXPECT_FALSE(MinMaxBoundsOfPointPairs(nullptr, 0).IsValid());
    const PointPairRecord records[] = {{7, Vector3f(1, 2, 3), Vector3f(-1, 0, 5)}, {0, Vector3f(0, 9, 0), Vector3f(0, 0, 0)}};
    const MinMaxBounds bounds = MinMaxBoundsOfPointPairs(records, 2);
    // Each axis is taken separately over all four points: x comes from the first record, z from
    // the second.
    EXPECT_EQ(bounds.m_Min, Vector3f(-1, 0, 0));
    EXPECT_EQ(bounds.m_Max, Vector3f(1, 9, 5));
}
} // namespace
