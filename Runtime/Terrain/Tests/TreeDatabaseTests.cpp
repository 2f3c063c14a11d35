// The tree database's instances: validation with its messages, trees added
// on the ground, removal by radius and prototype, and a prototype's size
// from its mesh bounds.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Terrain/Tests/TerrainTestFixture.h"

namespace
{
using terraintest::TerrainTest;

// Coordinates are fractions of the terrain's size, and index selects the prototype.
TreeInstance Tree(float x, float y, float z, int index)
{
    TreeInstance tree;
    tree.position = Vector3f(x, y, z);
    tree.index = index;
    return tree;
}

class TreeDatabaseTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        m_Data = &NewTerrainData(33);
        Heightmap& heightmap = m_Data->GetHeightmap();
        heightmap.SetSize(Vector3f(32, 16, 32));
        // Heights x / 32: the normalised ground height at u is u.
        std::vector<float> heights(33 * 33);
        // Sample 24 of a row has height 24 / 32 = 0.75, the same in every row, so a tree's
        // expected ground height equals its x.
        for (int z = 0; z < 33; ++z)
            for (int x = 0; x < 33; ++x)
                heights[size_t(z * 33 + x)] = float(x) / 32.0f;
        heightmap.SetHeights(0, 0, 33, 33, heights.data(), false);
        m_Trees = &m_Data->GetTreeDatabase();
        // Indices 0 and 1 become valid, and everything else is out of range. The entries stay
        // blank, as these tests need only their number.
        m_Trees->GetTreePrototypes().resize(2);
    }
    void TearDown() override
    {
        Object::Delete(m_Data);
        TerrainTest::TearDown();
    }
    TerrainData* m_Data = nullptr;
    // Points into m_Data and is valid only as long as that object lives.
    TreeDatabase* m_Trees = nullptr;
};

TEST_F(TreeDatabaseTest, InstancesOfNoPrototypeAreRemovedWithOneErrorPerIndex)
{
    // Index 5 occurs twice but may be reported only once. The one valid tree lies outside the
    // terrain at (1.2, -0.1) in x and y, and is clamped to (1, 0) rather than removed.
    m_Trees->GetInstances() = {Tree(0.1f, 0, 0.1f, 5), Tree(1.2f, -0.1f, 0.5f, 1), Tree(0.2f, 0, 0.2f, 7),
                               Tree(0.3f, 0, 0.3f, 5)};
    m_Trees->UpdateTreeInstances();
    ASSERT_EQ(m_Trees->GetInstances().size(), 1u);
    EXPECT_EQ(m_Trees->GetInstances()[0].position, Vector3f(1.0f, 0.0f, 0.5f));
    EXPECT_EQ(m_Log.Count("Tree removed: invalid prototype index 5"), 1u);
    EXPECT_EQ(m_Log.Count("Tree removed: invalid prototype index 7"), 1u);
    const std::vector<std::string> errors = m_Log.Messages();
    // Both searches are known to succeed from the counts above, so comparing the iterators
    // compares the order in which the errors were logged.
    const auto five = std::find(errors.begin(), errors.end(), "Tree removed: invalid prototype index 5");
    const auto seven = std::find(errors.begin(), errors.end(), "Tree removed: invalid prototype index 7");
    EXPECT_LT(five, seven);
}

TEST_F(TreeDatabaseTest, AddedTreesStandOnTheGroundAndBadIndicesAreRefused)
{
    // Index -1 is refused here, although RemoveTrees takes the same value to mean every prototype.
    EXPECT_FALSE(m_Trees->AddTree(Tree(0.5f, 0.9f, 0.5f, -1)));
    EXPECT_EQ(m_Log.Count("Cannot add tree instance: invalid prototype index -1"), 1u);
    EXPECT_TRUE(m_Trees->GetInstances().empty());
    ASSERT_TRUE(m_Trees->AddTree(Tree(0.75f, 0.9f, 0.25f, 1)));
    ASSERT_EQ(m_Trees->GetInstances().size(), 1u);
    // The height of 0.9 passed in is replaced by the ground height at x = 0.75.
    EXPECT_NEAR(m_Trees->GetInstances()[0].position.y, 0.75f, 1e-4f);
}

TEST_F(TreeDatabaseTest, TreesWithinTheRadiusGoThoseOnTheRadiusIncluded)
{
    m_Trees->GetInstances() = {Tree(0.5f, 0, 0.5f, 0), Tree(0.75f, 0, 0.5f, 1), Tree(0.9f, 0, 0.9f, 1),
                               Tree(0.5f, 0, 0.25f, 1)};
    // The nearest tree, at (0.5, 0.25), is about 0.43 away, so nothing goes.
    EXPECT_EQ(m_Trees->RemoveTrees(Vector2f(0.1f, 0.1f), 0.05f, -1), 0);
    EXPECT_EQ(m_Trees->GetInstances().size(), 4u);
    // These coordinates are exact in binary, so both distances equal 0.25 without rounding. The
    // tree at the centre stays because it is of prototype 0, and the one at (0.9, 0.9) because it
    // is about 0.57 away.
    EXPECT_EQ(m_Trees->RemoveTrees(Vector2f(0.5f, 0.5f), 0.25f, 1), 2); // (0.75, 0.5) and (0.5, 0.25) on it
    ASSERT_EQ(m_Trees->GetInstances().size(), 2u);
    EXPECT_EQ(m_Trees->GetInstances()[0].index, 0);
    EXPECT_EQ(m_Trees->RemoveTrees(Vector2f(0.5f, 0.5f), 1.0f, -1), 2);
    EXPECT_TRUE(m_Trees->GetInstances().empty());
}

// Needs no fixture, as the dimensions follow from the box alone.
TEST(TreeDimensionsTest, MeshBoundsGiveHeightTopWidthAndRatio)
{
    TreeDatabase::Dimensions d;
    // Bounds from (-2, 0, -1) to (3, 10, 1).
    d.SetBounds(AABB(Vector3f(0.5f, 5.0f, 0.0f), Vector3f(2.5f, 5.0f, 1.0f)));
    EXPECT_FLOAT_EQ(d.treeHeight, 10.0f);
    EXPECT_FLOAT_EQ(d.treeTop, 10.0f);
    EXPECT_FLOAT_EQ(d.treeWidth, 5.7f);
    // Width over height: 5.7 / 10.
    EXPECT_FLOAT_EQ(d.widthToHeightRatio, 0.57f);
}
} // namespace
