// Lays arbitrary text out with rich-text tags. Input: one byte of options
// (bit 0 rich text, bits 1-2 alignment, bit 3 pixel correct, bits 4-7 the
// wrap width in steps of 8 pixels, 0 for none), one byte of tab size, then
// the text as 16-bit characters (least significant byte first). The font is
// static, with every printable character and some sizes of their own, so
// that every path of the walk runs without a rasteriser. Whatever comes in:
// the tags parse into changes inside the text, every index names a vertex of
// the laid-out characters, and every cursor position is a number.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Textures/Texture.h"
#include "fuzz/FuzzSupport.h"

namespace
{
struct TextStartup : LoadingClassStartup
{
    void RegisterClassOwners() override
    {
        LoadingClassStartup::RegisterClassOwners();
        RegisterTextureClasses();
        RegisterTextClasses();
    }
};

Font* s_Font = nullptr;

Font* MakeFont()
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID::Font, 0, kMemFont, kCreateObjectDefault));
    font->SetFontSize(10);
    font->SetRawLineSpacing(12);
    font->SetAscent(8);
    font->GetKerningValues().push_back(KerningPair {'A', 'V', -2});
    for (int c = 32; c < 300; ++c)
    {
        CharacterInfo entry;
        entry.index = c;
        entry.vert = Rectf(float(c % 3), float(c % 5), float(c % 7), -float(c % 11));
        entry.uv = Rectf(0.25f, 0.5f, 0.125f, -0.25f);
        entry.width = float(c % 9);
        entry.flipped = c % 2 == 0;
        font->GetCharacterRects().push_back(entry);
    }
    font->CacheRects();
    return font;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    TextStartup startup;
    RunClassStartup(startup);
    s_Font = MakeFont();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t options = data[0];
    std::vector<uint16_t> text((size - 2) / 2);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = uint16_t(data[2 + 2 * i] | (data[3 + 2 * i] << 8));

    std::vector<TextFormatChange> changes;
    if (ParseFormatTags(text.data(), int(text.size()), 1.5f, changes))
        for (const TextFormatChange& change : changes)
        {
            FUZZ_CHECK(change.startPosition >= 0 && change.startPosition <= int(text.size()));
            FUZZ_CHECK(change.length >= 0 && change.startPosition + change.length <= int(text.size()));
        }
    else
        FUZZ_CHECK(changes.empty());

    std::vector<TextVertex> vertices(text.size() * 4 + 4);
    TextLayoutInput input;
    input.text = UTF16String::Borrow(text.data(), int(text.size()));
    input.font = s_Font;
    input.richText = (options & 1) != 0;
    input.alignment = (options >> 1) & 3;
    input.pixelCorrect = (options & 8) != 0;
    input.extentsWidth = float((options >> 4) * 8);
    input.extentsHeight = 1e30f;
    input.tabSize = data[1];
    input.vertices = vertices.data();
    input.vertexCapacity = int(vertices.size());
    TextLayout layout(input);
    layout.Prepare();
    layout.Generate();
    const int vertexCount = layout.GetVertexCount();
    FUZZ_CHECK(vertexCount <= int(vertices.size()));
    FUZZ_CHECK(layout.GetMaterialCount() >= 1 && layout.GetMaterialCount() <= kMaxTextMaterials);
    for (int m = 0; m < layout.GetMaterialCount(); ++m)
        for (uint16_t index : layout.GetIndices(m))
            FUZZ_CHECK(int(index) < vertexCount);
    for (const Vector2f& cursor : layout.GetCursorPositions())
        FUZZ_CHECK(!std::isnan(cursor.x) && !std::isnan(cursor.y));
    // The walk draws from the font only; nothing it made outlives the input.
    return 0;
}
