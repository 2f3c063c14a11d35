// The imposter strips and view rules and the tree renderer's per-tree
// rules, against values worked out from their formulas.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Terrain/TreeImposters.h"
#include "Runtime/Terrain/TreeRenderer.h"

namespace
{
const float kDegree = 3.14159265f / 180.0f;

TEST(TreeImpostersTest, TwoPrototypesShareA512WideTextureInProportionalStrips)
{
    int width = 0;
    std::vector<Rectf> strips;
    // (128 + 1) + (256 + 1) = 386: nearer 512 than 256 (130 against 126).
    TreeImposters::LayoutStrips({0.5f, 2.0f}, width, strips);
    ASSERT_EQ(width, 512);
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_FLOAT_EQ(strips[0].x, 1.0f / 512.0f);
    EXPECT_FLOAT_EQ(strips[0].width, 128.0f / 386.0f - 2.0f / 512.0f);
    EXPECT_FLOAT_EQ(strips[1].x, 128.0f / 386.0f + 1.0f / 512.0f);
    EXPECT_FLOAT_EQ(strips[1].width, 256.0f / 386.0f - 2.0f / 512.0f);
    EXPECT_EQ(strips[1].y, 0.0f);
    EXPECT_EQ(strips[1].height, 1.0f);
    // Many prototypes stop at 2048.
    TreeImposters::LayoutStrips(std::vector<float>(20, 1.0f), width, strips);
    EXPECT_EQ(width, 2048);
}

TEST(TreeImpostersTest, PitchBlendsAndSmallTurnsKeepTheStrips)
{
    float offset = 0.0f, blend = 0.0f;
    TreeImposters::BillboardParams(30.0f * kDegree, offset, blend);
    EXPECT_FLOAT_EQ(blend, 0.1f);
    EXPECT_NEAR(offset, 1.0f - std::cos(30.0f * kDegree), 1e-6f);
    TreeImposters::BillboardParams(65.0f * kDegree, offset, blend);
    EXPECT_NEAR(blend, 0.5f, 1e-5f);
    // 350 degrees is -10: offset 1 - cos(10 degrees), blend at its floor.
    TreeImposters::BillboardParams(350.0f * kDegree, offset, blend);
    EXPECT_NEAR(offset, 1.0f - std::cos(10.0f * kDegree), 1e-5f);
    EXPECT_FLOAT_EQ(blend, 0.1f);

    const float inf = INFINITY;
    EXPECT_TRUE(TreeImposters::NeedsRerender(inf, inf, 0.3f, 0.2f));
    EXPECT_FALSE(TreeImposters::NeedsRerender(0.3f, 0.2f, 0.3f + 0.05f * kDegree, 0.2f));
    EXPECT_TRUE(TreeImposters::NeedsRerender(0.3f, 0.2f, 0.3f, 0.2f + 0.2f * kDegree));
    // Across the wrap: 359.99 and 0.01 degrees are 0.02 apart.
    EXPECT_FALSE(TreeImposters::NeedsRerender(359.99f * kDegree, 0.0f, 0.01f * kDegree, 0.0f));
}

TEST(TreeRenderingTest, MeshesFadeIntoBillboardsAcrossTheBand)
{
    // B 50, C 5: a full mesh nearer than 50, squash 0.04 at 55.
    EXPECT_EQ(TreeRendering::Fade(50, 5, 40.0f * 40.0f), 1.0f);
    EXPECT_EQ(TreeRendering::Fade(50, 5, 50.0f * 50.0f), 1.0f);
    const float half = TreeRendering::Fade(50, 5, 52.5f * 52.5f);
    EXPECT_NEAR(half, 0.5f, 1e-5f);
    EXPECT_NEAR(TreeRendering::Squash(half), 0.5f + 0.5f * 0.04f, 1e-5f);
    EXPECT_EQ(TreeRendering::Fade(50, 5, 55.0f * 55.0f), 0.0f);
    EXPECT_FLOAT_EQ(TreeRendering::Squash(0.0f), 0.04f);
    EXPECT_EQ(TreeRendering::Squash(1.0f), 1.0f);
    // No band: always full.
    EXPECT_EQ(TreeRendering::Fade(50, 0, 80.0f * 80.0f), 1.0f);

    EXPECT_TRUE(TreeRendering::LeafTakesTree(999));
    EXPECT_FALSE(TreeRendering::LeafTakesTree(1000));
}

TEST(TreeRenderingTest, NoWindGivesTheIdentityBend)
{
    const Matrix4x4f still = TreeRendering::TreeBend(Vector4f(0, 0, 0, 0), 1.0f, 1.0f, Vector3f(3, 0, 7), 2.5f);
    EXPECT_TRUE(still.IsIdentity());
    // Wind along +x leans about -z: the top moves towards +x.
    const Matrix4x4f leaning = TreeRendering::TreeBend(Vector4f(1, 0, 0, 0), 1.0f, 1.0f, Vector3f(0, 0, 0), 0.0f);
    const float a = 7.0f * kDegree; // bend 1 x 7 degrees x |wind| 1
    EXPECT_NEAR(leaning.Get(0, 1), std::sin(a), 1e-5f);
    EXPECT_NEAR(leaning.Get(1, 1), std::cos(a), 1e-5f);
}

TEST(TreeRenderingTest, TheCameraZoneAroundACell)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_EQ(TreeRendering::CameraZone(box, Vector3f(0, 5, 0)), 4);
    EXPECT_EQ(TreeRendering::CameraZone(box, Vector3f(-2, 0, 2)), 0);
    EXPECT_EQ(TreeRendering::CameraZone(box, Vector3f(2, 0, -2)), 8);
    EXPECT_EQ(TreeRendering::CameraZone(box, Vector3f(-1, 0, 0)), 3); // on the min edge: outside
}
} // namespace
