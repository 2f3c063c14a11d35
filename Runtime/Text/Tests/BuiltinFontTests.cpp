// The built-in font "Arial.ttf" as the built-in resources writer makes it:
// loaded from the written file, a dynamic font over DejaVu Sans that fills
// its own texture and draws every TextMesh without a font.

#include <cstdlib>
#include <filesystem>

#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/Tests/TextTestFixture.h"
#include "Tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"

using texttest::TextTest;

TEST_F(TextTest, BuiltinArialIsADynamicDejaVuThatDrawsTextMeshesWithoutAFont)
{
    const std::string folder = std::string(std::getenv("HOME")) + "/builtin";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WriteBuiltinResourceFiles(folder));
    CreatePersistentObjectManager();
    GetPersistentObjectManager()->SetBaseFolder(folder);
    GetPersistentObjectManager()->SetPathRemap("library/kavio default resources",
                                               folder + "/Resources/kavio default resources");
    GetBuiltinResourceRegistry().InitializeResources();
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
    SetBuiltinResourcesInterface(nullptr);
}
