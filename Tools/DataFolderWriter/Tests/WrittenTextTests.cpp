// Text and screen GUI of a game description: the textmesh, guitext and
// guitexture statements' fields arrive in the loaded components, a text
// mesh's renderer draws with the built-in font's material, and statements
// that cannot be used are refused at their line.

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/IMGUI/IMGUIClasses.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"

namespace
{
class WrittenTextTest : public WrittenFolderTest
{
protected:
    WrittenTextTest() : WrittenFolderTest("writtentext") {}
    // Writes the text as a folder and starts loading it. The registered classes cover what the
    // scene holds, and they have to be in place before StartLoading; a failed write returns before
    // that.
    void WriteAndStartLoading(const std::string& text)
    {
        ASSERT_NO_FATAL_FAILURE(Write(text));
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                LoadingClassStartup::RegisterClassOwners();
                RegisterTextureClasses();
                RegisterMeshClass();
                RegisterCameraClass();
                RegisterRendererClasses();
                RegisterShaderClasses();
                RegisterTextClasses();
                RegisterIMGUIClasses();
            }
        } startup;
        RunClassStartup(startup);
        StartLoading();
    }
};

TEST_F(WrittenTextTest, TextAndGUIElementsArriveWithTheirFields)
{
    // A raw string, so the quotation marks around "Hi there" reach the reader as they are. They
    // keep the two words together as one text. Most fields get values that differ from their
    // neighbours, so a mix-up of two fields would show.
    WriteAndStartLoading(R"(
scene mainData shared sharedassets0.assets
asset Texture2D Panel size 4 4 ramp
object Sign
  component MeshRenderer
  textmesh "Hi there" anchor 4 alignment 1 charactersize 2 fontsize 20 fontstyle 1 color 10 20 30 40 richtext 0
object Score position 0.5 0.9 0
  guitext Score anchor 1 alignment 2 offset 3 -4 color 1 2 3 4 pixelcorrect 0
object Back
  guitexture Panel color 0.25 0.5 0.75 1 inset 1 2 3 4 border 5 6 7 8
)");
    const std::vector<TextMesh*> texts = Loaded<TextMesh>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->GetText(), "Hi there");
    EXPECT_EQ(texts[0]->GetAnchor(), 4);
    EXPECT_EQ(texts[0]->GetAlignment(), 1);
    EXPECT_EQ(texts[0]->GetCharacterSize(), 2.0f);
    EXPECT_EQ(texts[0]->GetFontSize(), 20);
    EXPECT_EQ(texts[0]->GetFontStyle(), 1);
    EXPECT_TRUE(texts[0]->GetColor() == ColorRGBA32(10, 20, 30, 40));
    EXPECT_FALSE(texts[0]->GetRichText());
    // Its renderer names the built-in font's material.
    std::ifstream in(m_Folder + "/mainData", std::ios::binary);
    // The extra brackets around the first iterator matter: without them C++ would take this line
    // for the declaration of a function.
    std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SerializedFile file;
    // The file is opened over the bytes in memory, which are declared before it and so outlive it.
    ASSERT_TRUE(file.OpenFromContiguousMemory(bytes.data(), bytes.size(), 0, 0));
    bool namesBuiltin = false;
    // The list is searched from end to end because the position of a reference in it is not part
    // of what is tested; one match is enough.
    for (size_t i = 0; i < file.GetExternalReferenceCount(); ++i)
        namesBuiltin = namesBuiltin || file.GetExternalReference(i).pathName == "Library/kavio default resources";
    EXPECT_TRUE(namesBuiltin);

    const std::vector<GUIText*> labels = Loaded<GUIText>();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->GetText(), "Score");
    EXPECT_EQ(labels[0]->GetAnchor(), 1);
    EXPECT_EQ(labels[0]->GetAlignment(), 2);
    // The second number is negative, so this also shows that a minus sign is read as part of the
    // value and not as another option.
    EXPECT_EQ(labels[0]->GetPixelOffset(), Vector2f(3, -4));
    EXPECT_TRUE(labels[0]->GetColor() == ColorRGBA32(1, 2, 3, 4));
    EXPECT_FALSE(labels[0]->GetPixelCorrect());

    const std::vector<GUITexture*> panels = Loaded<GUITexture>();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0]->GetColor(), ColorRGBA(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(panels[0]->GetPixelInset(), Rectf(1, 2, 3, 4));
    // The four border numbers are stored with the left one first and the bottom one last, so 5 and
    // 8 check both ends of the order.
    EXPECT_EQ(panels[0]->GetLeftBorder(), 5);
    EXPECT_EQ(panels[0]->GetBottomBorder(), 8);
    // The component holds its texture under a base type. The cast gives null for any other kind of
    // texture, which the next line catches before the pixels are read.
    Texture2D* ramp = dynamic_cast<Texture2D*>(panels[0]->GetTexture());
    ASSERT_NE(ramp, nullptr);
    // A ramp texture writes each pixel's own position into its colour: the pixel at x 3, y 2 has
    // red 3 and green 2, out of 255.
    EXPECT_EQ(ramp->GetPixel(0, 3, 2).r, 3.0f / 255.0f);
    EXPECT_EQ(ramp->GetPixel(0, 3, 2).g, 2.0f / 255.0f);
}

// A plain test without the folder fixture, since each text is refused while it is read and nothing
// gets written.
TEST(WrittenTextDescription, StatementsThatCannotBeUsedNameTheirLine)
{
    const struct
    {
        // Each text has one bad statement on its last line, and the error is compared whole. An
        // anchor out of range and an offset with one number instead of two are answered with the
        // full form of the statement. The texture name of a guitexture is looked up during
        // reading, so it is refused here with a line number.
        const char* text;
        const char* error;
    } cases[] = {
        {"scene mainData\ntextmesh Hi\n", "line 2: 'textmesh' belongs to a game object"},
        {"scene mainData\nobject A\n  textmesh Hi anchor 9\n",
         "line 3: a text mesh is 'textmesh TEXT [anchor N] [alignment N] [charactersize X] [fontsize N] [fontstyle N] "
         "[color R G B A] [richtext 0|1]'"},
        {"scene mainData\nobject A\n  guitext Hi offset 1\n",
         "line 3: a GUI text is 'guitext TEXT [anchor N] [alignment N] [offset X Y] [fontsize N] [fontstyle N] [color "
         "R G B A] [pixelcorrect 0|1]'"},
        {"scene mainData\nobject A\n  guitexture Nothing\n",
         "line 3: the GUI texture's texture 'Nothing' is no Texture2D asset of the scene"},
    };
    for (const auto& c : cases)
    {
        // Made anew for each case, so nothing read from one text can reach the next.
        DataFolderDescription description;
        std::string error;
        EXPECT_FALSE(ReadGameDescription(c.text, "/tmp", description, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}
} // namespace
