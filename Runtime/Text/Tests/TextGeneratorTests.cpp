// TextGenerator::Populate: placement by anchor and pivot in y-up
// coordinates, extents that grow to the text, best fit shrinking a dynamic
// font into its rectangle, and the invalid output of no font.

#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/Tests/TextTestFixture.h"

using texttest::TextTest;

TEST_F(TextTest, PopulatePlacesTheTextByAnchorAndPivotYUp)
{
    TextGeneratorSettings settings;
    settings.font = StaticFont();
    settings.extents = Vector2f(100, 50);
    settings.pivot = Vector2f(0, 1);
    TextGeneratorOutput output;
    TextGenerator::Populate(output, "bc", settings);
    ASSERT_TRUE(output.valid);
    ASSERT_EQ(output.GetVertexCount(), 8);
    EXPECT_EQ(output.vertices[0].position, Vector3f(0, 0, 0));
    EXPECT_EQ(output.vertices[2].position, Vector3f(5, -10, 0));
    ASSERT_EQ(output.characters.size(), 3u);
    EXPECT_EQ(output.characters[1].cursorX, 6.0f);
    EXPECT_EQ(output.characters[1].advance, 6.0f);
    ASSERT_EQ(output.lines.size(), 1u);
    EXPECT_EQ(output.lines[0].height, 12);
    EXPECT_EQ(output.extentsWidth, 100.0f);

    // Lower right with the pivot at the rectangle's centre: the text's
    // right edge at x 50, its bottom 12 above y -25.
    settings.anchor = 8;
    settings.pivot = Vector2f(0.5f, 0.5f);
    TextGenerator::Populate(output, "bc", settings);
    EXPECT_EQ(output.vertices[4].position.x + 6, 50.0f); // c's advance ends there
    EXPECT_EQ(output.vertices[0].position.y, -25.0f + 12);

    // Fit mode 1: the extents are the text's.
    settings.anchor = 0;
    settings.fitMode = 1;
    TextGenerator::Populate(output, "bc", settings);
    EXPECT_EQ(output.extentsWidth, 12.0f);
    EXPECT_EQ(output.extentsHeight, 12.0f);

    TextGeneratorSettings none;
    TextGeneratorOutput invalid;
    TextGenerator::Populate(invalid, "bc", none);
    EXPECT_FALSE(invalid.valid);
    EXPECT_EQ(invalid.GetVertexCount(), 0);
}

TEST_F(TextTest, BestFitShrinksADynamicFontIntoItsRectangle)
{
    TextGeneratorSettings settings;
    settings.font = NewDynamicFont(32);
    settings.extents = Vector2f(60, 20);
    settings.pivot = Vector2f(0, 1);
    settings.fitMode = 2;
    TextGeneratorOutput output;
    TextGenerator::Populate(output, "Hello", settings);
    ASSERT_TRUE(output.valid);
    ASSERT_GT(output.GetVertexCount(), 0);
    for (int v = 0; v < output.GetVertexCount(); ++v)
    {
        EXPECT_LE(output.vertices[size_t(v)].position.x, 60.0f);
        EXPECT_GE(output.vertices[size_t(v)].position.y, -20.0f);
    }
    ASSERT_EQ(output.lines.size(), 1u);
    EXPECT_LE(output.lines[0].height, 20); // shrunk from 32
}
