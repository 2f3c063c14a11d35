// The humanoid clip curve names at the positions the layout gives, and the
// hash lookup over all of them.

#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/MuscleCurves.h"

// Pins selected positions of the curve name table, mostly where one group of names ends and the
// next begins, then sends every index through name, CRC32 and lookup and expects the same index
// back. Two names sharing a hash would fail that round trip.
TEST(MuscleCurves, NamesAtTheirPositions)
{
    const std::pair<int, const char*> expected[] = {
        {0, "MotionT.x"},
        {6, "MotionQ.w"},
        {7, "RootT.x"},
        {13, "RootQ.w"},
        {14, "LeftFootT.x"},
        {17, "LeftFootQ.x"},
        {41, "RightHandQ.w"},
        {42, "Spine Front-Back"},
        {93, "Right Hand In-Out"},
        {94, "LeftHand.Thumb.1 Stretched"},
        {95, "LeftHand.Thumb.Spread"},
        {113, "LeftHand.Little.3 Stretched"},
        {114, "RightHand.Thumb.1 Stretched"},
        {133, "RightHand.Little.3 Stretched"},
    };
    for (const auto& [index, name] : expected)
        EXPECT_EQ(std::string(name), GetMuscleCurveName(index)) << index;
    // The last valid position is 133, so these are the nearest indices on either side of the
    // range.
    EXPECT_EQ(std::string(), GetMuscleCurveName(134));
    EXPECT_EQ(std::string(), GetMuscleCurveName(-1));
}

TEST(MuscleCurves, EveryHashFindsItsPosition)
{
    for (int i = 0; i < kMuscleCurveCount; ++i)
        EXPECT_EQ(i, FindMuscleCurveIndex(CRC32OfString(GetMuscleCurveName(i)))) << GetMuscleCurveName(i);
    // A name outside the table must give -1, since 0 is a real position.
    EXPECT_EQ(-1, FindMuscleCurveIndex(CRC32OfString("m_LocalPosition.x")));
}
