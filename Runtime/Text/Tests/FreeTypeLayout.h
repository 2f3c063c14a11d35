#pragma once

// The built-in font's text laid out by the test itself from FreeType's own
// metrics of the same file (DejaVu Sans at the built-in size of 16 pixels,
// unhinted as rendering mode 0 asks): the pen advances by the rounded
// advances, each glyph sits at its bearings below the ascent, and each
// glyph's coverage is FreeType's rendering. Shared by the frame tests of
// text and GUI.

#include <cmath>
#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace freetypelayout
{
const int kFontSize = 16;
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One glyph as FreeType renders it, placed in the layout's pixels (x right,
// y down from the line's top).
struct PlacedGlyph
{
    float x = 0, y = 0;
    int width = 0, rows = 0;
    std::vector<uint8_t> coverage;
    // The bitmap's value at texel (i, j), 0 outside it (the texture around a
    // glyph is cleared, and packed glyphs are kept a texel apart).
    float At(int i, int j) const
    {
        return i < 0 || j < 0 || i >= width || j >= rows ? 0.0f : float(coverage[size_t(j * width + i)]);
    }
    // Bilinear coverage at layout point (lx, ly), 0 outside the quad.
    float Sample(float lx, float ly) const
    {
        const float u = lx - x, v = ly - y;
        if (u < 0 || v < 0 || u >= float(width) || v >= float(rows))
            return 0.0f;
        const float s = u - 0.5f, t = v - 0.5f;
        const int i = int(std::floor(s)), j = int(std::floor(t));
        const float fs = s - float(i), ft = t - float(j);
        return (At(i, j) * (1 - fs) + At(i + 1, j) * fs) * (1 - ft) +
               (At(i, j + 1) * (1 - fs) + At(i + 1, j + 1) * fs) * ft;
    }
};

struct Layout
{
    std::vector<PlacedGlyph> glyphs;
    float width = 0;  // the pen's advance over the text
    float height = 0; // one line
    float ascent = 0;
};

// The layout of the text at the built-in size from FreeType's own metrics.
inline bool LayOut(const char* text, Layout& out)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    bool ok = FT_New_Face(library, kFontFile, 0, &face) == 0 && FT_Set_Char_Size(face, 0, kFontSize * 64, 72, 72) == 0;
    const float ascent = ok ? float(face->size->metrics.ascender) / 64.0f : 0.0f;
    out.ascent = ascent;
    out.height = ok ? float(face->size->metrics.height) / 64.0f : 0.0f;
    float pen = 0;
    for (const char* c = text; ok && *c; ++c)
    {
        ok = FT_Load_Glyph(face, FT_Get_Char_Index(face, FT_ULong(*c)), FT_LOAD_NO_HINTING) == 0 &&
             FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
        if (!ok)
            break;
        const FT_GlyphSlot slot = face->glyph;
        PlacedGlyph glyph;
        glyph.x = pen + float(slot->bitmap_left);
        glyph.y = ascent - float(slot->bitmap_top);
        glyph.width = int(slot->bitmap.width);
        glyph.rows = int(slot->bitmap.rows);
        for (int j = 0; j < glyph.rows; ++j)
            for (int i = 0; i < glyph.width; ++i)
                glyph.coverage.push_back(slot->bitmap.buffer[j * slot->bitmap.pitch + i]);
        out.glyphs.push_back(glyph);
        pen += std::floor(float(slot->advance.x) / 64.0f + 0.5f);
    }
    out.width = pen;
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

} // namespace freetypelayout
