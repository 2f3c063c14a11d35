// Preset text: the writer's exact text typed by hand, read back into another
// material, a wrong first line, and the inputs the reader refuses.

#include <gtest/gtest.h>

#include "Runtime/Textures/Procedural/Tests/ProceduralTestSupport.h"

namespace
{
// Checks preset text in both directions: GetPresetText against a literal, and ApplyPresetText on
// text from the writer or typed by hand. A read is judged by the input values it leaves and, in
// two of the tests, by whether the system is then processing the material, since a successful read
// requests a rebuild. Ignored lines show as FillMaterial's defaults staying in place, so changing
// those defaults changes what is expected here.
class ProceduralPresetTest : public ProceduralTest
{
};

TEST_F(ProceduralPresetTest, TheWriterTextAsDesigned)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive());
    material->m_Inputs.resize(3); // color, $randomseed, $outputsize
    // Type 4 is written as an integer cut towards zero, so -3.7 gives "-3" where rounding down or
    // to nearest would give "-4".
    material->m_Inputs[1].value.scalar[0] = -3.7f;
    material->m_Inputs.push_back(SubstanceInput());
    material->m_Inputs.back().name = "picture";
    material->m_Inputs.back().internalType = 5;
    // The identifier is printed as a signed number, so all bits set comes out as uid "-1".
    material->m_Inputs.back().internalIdentifier = 0xFFFFFFFFu;
    EXPECT_EQ(material->GetPresetText(),
              "<sbspresets formatversion=\"1.0\" count=\"1\">\n"
              " <sbspreset pkgurl=\"\" description=\"\" label=\"\">\n"
              "  <presetinput identifier=\"color\" uid=\"10\" type=\"3\" value=\"0.250000,0.500000,0.750000,1.000000\"/>\n"
              "  <presetinput identifier=\"$randomseed\" uid=\"11\" type=\"4\" value=\"-3\"/>\n"
              "  <presetinput identifier=\"$outputsize\" uid=\"12\" type=\"8\" value=\"2,2\"/>\n"
              "  <presetinput identifier=\"picture\" uid=\"-1\" type=\"5\" value=\"\"/>\n"
              " </sbspreset>\n"
              "</sbspresets>\n");
}

TEST_F(ProceduralPresetTest, ReadingTheWritersTextBackSetsEveryNonImageInput)
{
    SubstanceArchive* archive = MakeArchive();
    TestProceduralMaterial* source = MakeMaterial(archive);
    // The text keeps six decimals, so 0.3333333 comes back as 0.333333; that loss of about 3e-7
    // lies within the 5e-7 allowed below.
    const float color[4] = {0.125f, 0.3333333f, 1.0f, 0.5f};
    source->SetProceduralVector("color", color);
    source->SetProceduralFloat("$randomseed", 42);
    source->SetProceduralFloat("$time", 1.5f);
    // 9 lies in count's range of 0 to 10, and the 3 below is one of mode's two enum values, so
    // neither goes outside what FillMaterial declares.
    source->SetProceduralFloat("count", 9);
    source->SetProceduralFloat("mode", 3);
    TestProceduralMaterial* target = MakeMaterial(archive);
    EXPECT_TRUE(target->ApplyPresetText(source->GetPresetText()));
    for (const char* name : {"color", "$randomseed", "$time", "count", "mode"})
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(target->FindInput(name)->value.scalar[c], source->FindInput(name)->value.scalar[c], 5e-7f)
                << name << c;
    // The rebuild it requested put the unlinked material into packing.
    EXPECT_TRUE(System().IsProcessing(target));
}

TEST_F(ProceduralPresetTest, AFirstLineWithoutTheVersionChangesNothing)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive());
    // The $time line has the right identifier and type, so the refusal comes from the first line
    // alone.
    const std::string text = "<sbspresets formatversion=\"2.0\">\n"
                             "  <presetinput identifier=\"$time\" uid=\"13\" type=\"0\" value=\"5\"/>\n";
    EXPECT_FALSE(material->ApplyPresetText(text));
    EXPECT_EQ(material->FindInput("$time")->value.scalar[0], 0.0f);
    EXPECT_FALSE(System().IsProcessing(material));
}

TEST_F(ProceduralPresetTest, OutputSizeAndMismatchedLinesAreIgnoredAndTheSeedApplied)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive());
    const std::string text =
        "<sbspresets formatversion=\"1.0\" count=\"1\">\n"
        "  <presetinput identifier=\"$outputsize\" uid=\"12\" type=\"8\" value=\"9,9\"/>\n"
        "  <presetinput identifier=\"$randomseed\" uid=\"11\" type=\"4\" value=\"77\"/>\n"
        "  <presetinput identifier=\"color\" uid=\"10\" type=\"3\" value=\"1,1,1\"/>\n"    // three of four
        "  <presetinput identifier=\"count\" uid=\"14\" type=\"0\" value=\"3\"/>\n"         // wrong type
        "  <presetinput identifier=\"picture\" uid=\"15\" type=\"5\" value=\"\"/>\n"        // image
        " </sbspreset>\n"
        "  <presetinput identifier=\"$time\" uid=\"13\" type=\"0\" value=\"4\"/>\n";        // after the end
    // Ignored lines do not make the read fail, and the seed between them is still applied.
    EXPECT_TRUE(material->ApplyPresetText(text));
    EXPECT_EQ(material->FindInput("$outputsize")->value.scalar[0], 2.0f);
    EXPECT_EQ(material->FindInput("$randomseed")->value.scalar[0], 77.0f);
    // A list that is too short leaves the input as it was: color.0 stays 0.25 and does not become
    // 1.
    EXPECT_EQ(material->FindInput("color")->value.scalar[0], 0.25f);
    EXPECT_EQ(material->FindInput("count")->value.scalar[0], 0.0f);
    EXPECT_EQ(material->FindInput("$time")->value.scalar[0], 0.0f);
}
} // namespace
