// Fonts and text against FreeType in the same run, on DejaVu Sans at 16
// pixels: a cached request of 1,000 characters already in the dynamic font
// texture against rendering the same glyphs with FreeType directly, and the
// layout of a 10,000-character text against a plain loop summing FreeType's
// advances of the same characters.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Read both by the engine's font and by DirectFace, so the two sides of each comparison work on
// the same outlines.
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kSize = 16;

struct TextStartup : LoadingClassStartup
{
    void RegisterClassOwners() override
    {
        LoadingClassStartup::RegisterClassOwners();
        RegisterTextureClasses();
        RegisterTextClasses();
    }
};

// Printable ASCII repeated: words of letters, digits and signs.
std::vector<uint16_t> SampleText(size_t count)
{
    // In every seven characters six come from codes 33 to 126 and the last is a space. The text
    // starts with 33, 70, 107, 50. As 37 and 94 share no factor, the step reaches all 94 codes,
    // and the whole pattern repeats after 658 characters.
    std::vector<uint16_t> text;
    for (size_t i = 0; text.size() < count; ++i)
        text.push_back(i % 7 == 6 ? ' ' : uint16_t(33 + (i * 37) % 94));
    return text;
}

// One font serves every benchmark here, so glyphs requested by one call are still in its texture
// for the next.
Font* TheFont()
{
    static Font* s_Font = nullptr;
    if (s_Font)
        return s_Font;
    static TextStartup s_Startup;
    RunClassStartup(s_Startup);
    // Written by hand, since no graphics device is created here to fill it in, and before the font
    // and its texture exist.
    GetGraphicsCaps().maxTextureSize = 4096;
    Font* font = static_cast<Font*>(Object::Produce(ClassID::Font, 0, kMemFont, kCreateObjectDefault));
    std::ifstream file(kFontPath, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The font gets its own copy of the file; the local buffer is gone when this function returns.
    font->GetFontData().assign(bytes.data(), bytes.data() + bytes.size());
    font->SetConvertCase(kDynamicFont);
    font->SetFontNames({"DejaVu Sans"});
    font->SetFontSize(kSize);
    font->SetRawLineSpacing(float(kSize));
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    font->SetTexture(PPtr<Texture>(texture));
    // Comes after the data, size and texture are set, as it would for a font whose fields were
    // just read from disk.
    font->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    s_Font = font;
    return font;
}

// Owns a FreeType library and one face. Each benchmark makes its own outside the timed loop, so
// opening the file is not measured.
struct DirectFace
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    DirectFace()
    {
        FT_Init_FreeType(&library);
        FT_New_Face(library, kFontPath, 0, &face);
        // Sizes are in 1/64 point: 16 * 64 = 1024. At 72 dpi a point is a pixel, so this is 16
        // pixels; the width of 0 means the same as the height.
        FT_Set_Char_Size(face, 0, kSize * 64, 72, 72);
    }
    ~DirectFace()
    {
        // The face goes first, because closing the library also destroys the faces still open in
        // it.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

void BM_RequestCharactersCached(benchmark::State& state)
{
    Font* font = TheFont();
    const std::vector<uint16_t> text = SampleText(1000);
    // Puts the glyphs into the texture before timing, so that the loop meets only cached
    // characters.
    font->RequestCharacters(text.data(), int(text.size()), 0, 0, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(font->RequestCharacters(text.data(), int(text.size()), 0, 0, {}));
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_RequestCharactersCached);

void BM_FreeTypeRenderSameGlyphs(benchmark::State& state)
{
    DirectFace direct;
    const std::vector<uint16_t> text = SampleText(1000);
    for (auto _ : state)
        for (uint16_t c : text)
        {
            // Each load overwrites the face's single glyph slot, so nothing is cached and a
            // repeated character is rendered again.
            FT_Load_Char(direct.face, c, FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
            benchmark::DoNotOptimize(direct.face->glyph->bitmap.buffer);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_FreeTypeRenderSameGlyphs);

void BM_Layout10000Characters(benchmark::State& state)
{
    Font* font = TheFont();
    const std::vector<uint16_t> text = SampleText(10000);
    // Glyphs are made here, outside the loop, so the layout is not charged for rendering them.
    font->RequestCharacters(text.data(), int(text.size()), 0, 0, {});
    // Four vertices per character and one spare quad: 40,004 for 10,000 characters. The input
    // keeps a raw pointer to them, so the vector must not be resized afterwards.
    std::vector<TextVertex> vertices(text.size() * 4 + 4);
    TextLayoutInput input;
    input.text = UTF16String::Borrow(text.data(), int(text.size()));
    input.font = font;
    input.extentsHeight = 1e30f;
    input.vertices = vertices.data();
    input.vertexCapacity = int(vertices.size());
    for (auto _ : state)
    {
        // A new layout for each iteration, so Prepare and Generate are both measured from the
        // start.
        TextLayout layout(input);
        layout.Prepare();
        benchmark::DoNotOptimize(layout.Generate());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_Layout10000Characters);

void BM_FreeTypeAdvanceSum10000Characters(benchmark::State& state)
{
    DirectFace direct;
    const std::vector<uint16_t> text = SampleText(10000);
    for (auto _ : state)
    {
        // Advances are 16.16 pixels, 65536 to the pixel. At 10 pixels each, 10,000 characters add
        // up to about 6.5 billion, which needs the 64-bit long that FT_Fixed is on 64-bit Linux.
        FT_Fixed sum = 0;
        for (uint16_t c : text)
        {
            FT_Fixed advance = 0;
            FT_Get_Advance(direct.face, FT_Get_Char_Index(direct.face, c), FT_LOAD_NO_HINTING, &advance);
            sum += advance;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_FreeTypeAdvanceSum10000Characters);
} // namespace
BENCHMARK_MAIN();
