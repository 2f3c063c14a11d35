// The built-in font "Arial.ttf" as the built-in resources writer makes it:
// loaded from the written file, a dynamic font over DejaVu Sans that fills
// its own texture and draws every TextMesh without a font, whose material
// samples that texture.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/Tests/FreeTypeLayout.h"
#include "Runtime/Text/Tests/TextTestFixture.h"
#include "Tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"

// With the shader objects: the font's material loads with it.
class BuiltinFontTest : public texttest::TextTest
{
protected:
    void SetUp() override
    {
        s_ExtraClasses = RegisterShaderClasses;
        TextTest::SetUp();
        s_ExtraClasses = nullptr;
    }
    // The writer's built-in resource files under HOME, read through the
    // persistent manager and registered.
    void StartBuiltinResources()
    {
    const std::string folder = std::string(std::getenv("HOME")) + "/builtin";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WriteBuiltinResourceFiles(folder));
    CreatePersistentObjectManager();
    GetPersistentObjectManager()->SetBaseFolder(folder);
    GetPersistentObjectManager()->SetPathRemap("library/kavio default resources",
                                               folder + "/Resources/kavio default resources");
    GetBuiltinResourceRegistry().InitializeResources();
    }
};

TEST_F(BuiltinFontTest, BuiltinArialIsADynamicDejaVuThatDrawsTextMeshesWithoutAFont)
{
    ASSERT_NO_FATAL_FAILURE(StartBuiltinResources());
    SetBuiltinResourcesInterface(&GetBuiltinResourceRegistry());

    Font* font = GetBuiltinFont();
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "Arial.ttf");
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(font->GetFontSize(), 16);
    EXPECT_EQ(font->GetFontNames(), (std::vector<std::string> {"DejaVu Sans", "Arial"}));
    EXPECT_GT(font->GetAscent(), 10.0f);
    ASSERT_NE(font->GetTexture().Resolve(), nullptr);
    const std::u16string hello = u"Hello";
    EXPECT_TRUE(font->RequestCharacters(reinterpret_cast<const UInt16*>(hello.data()), 5, 0, 0, {}));
    EXPECT_EQ(font->GetCharacterRects().size(), 4u); // H e l o

    // A font that draws nothing of its own ends at the built-in one.
    Font* nobody = NewFont();
    nobody->SetConvertCase(kDynamicFont);
    nobody->SetFontNames({"Nobody"});
    RenderedGlyph glyph;
    EXPECT_TRUE(nobody->RenderGlyph('A', 16, 0, glyph));
    EXPECT_NE(glyph.buffer, nullptr);

    TextMesh* text = static_cast<TextMesh*>(Object::Produce(ClassID::TextMesh, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(text->GetFont(), font);
    text->SetText("Hello");
    EXPECT_EQ(text->GetMesh()->GetVertexCount(), 20u);

    // Upper left at character size 1: the mesh spans, in world units of
    // the pixel scale 0.1, the pen's advance over the text (FreeType's
    // unhinted advances at the built-in size, each rounded) to the right of
    // the origin and one line (FreeType's line height) below it.
    freetypelayout::Layout layout;
    ASSERT_TRUE(freetypelayout::LayOut("Hello", layout));
    const float advance = layout.width, lineHeight = layout.height;
    const AABB& bounds = text->GetMesh()->GetBounds();
    EXPECT_NEAR(bounds.GetMin().x, 0.0f, 1e-5f);
    EXPECT_NEAR(bounds.GetMax().x, 0.1f * advance, 1e-5f);
    EXPECT_NEAR(bounds.GetMin().y, -0.1f * lineHeight, 1e-5f);
    EXPECT_NEAR(bounds.GetMax().y, 0.0f, 1e-5f);

    // The font's material draws from the font's texture with the project's
    // text shader.
    Material* material = dynamic_cast<Material*>(font->GetDefaultMaterial().Resolve());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetTexture(ShaderPropertyName("_MainTex")), font->GetTexture().Resolve());
    SetBuiltinResourcesInterface(nullptr);
}

// The built-in skin's images come with texels of the writer's own.
TEST_F(BuiltinFontTest, BuiltinSkinImagesAreTexturesOfTheWriter)
{
    ASSERT_NO_FATAL_FAILURE(StartBuiltinResources());
    Object* found = GetBuiltinResourceRegistry().Find(int(ClassID::Texture2D), "GameSkin/button hover.png");
    Texture2D* hover = dynamic_cast<Texture2D*>(found);
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(hover->GetDataWidth(), 16);
    EXPECT_EQ(hover->GetDataHeight(), 16);
    EXPECT_NEAR(hover->GetPixel(0, 8, 8).r, 0.8f, 0.003f); // a lighter fill for hover
    EXPECT_NEAR(hover->GetPixel(0, 0, 8).r, 0.4f, 0.003f); // inside a darker frame
    EXPECT_EQ(hover->GetPixel(0, 8, 8).a, 1.0f);
}
