#pragma once

// TextLayout: one generation of positioned glyph quads from a string. It
// parses the rich-text tags, asks the font for every character
// (Font::RequestCharacters), walks the characters with a pen, places each
// glyph from the font's character entries, breaks lines at newlines, tabs and
// the wrap width, aligns each finished line, and writes the vertices, one
// index list per material, the cursor position of every character and the
// list of lines.
//
// Coordinates grow downward: the pen's y is the top of the current line;
// glyph rectangles (y up) are negated when placed. Character i owns vertices
// 4i to 4i+3; a character that draws nothing (space, tab, newline, tag) gets a
// degenerate quad at the pen. At most 16,382 characters are laid out, and at
// most (n - 4) / 4 for a vertex buffer of n.
//
// Use: fill the input, Prepare, Generate, then read the results. The vertex
// buffer is the caller's and must hold VertexCapacity vertices. Main thread
// (the font's texture is filled on the way).

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Text/UTF16String.h"

class Font;

// The 24-byte vertex of a text mesh: position, colour, uv.
struct TextVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(TextVertex) == 24, "a text vertex is 24 bytes");

enum
{
    kMaxTextMaterials = 8,
    kMaxLaidOutCharacters = 16382
};

struct TextLine
{
    int firstCharacter;
    float height;
};

struct TextLayoutInput
{
    UTF16String text;
    Font* font = nullptr; // required
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int fontSize = 0; // 0: the font's own
    int fontStyle = 0;
    float extentsWidth = 0;   // above 0: the wrap width
    float extentsHeight = 0;  // limits the lines
    bool richText = false;
    float lineSpacing = 1;
    int alignment = 0; // 0 left, 1 centre, 2 right
    int tabSize = 4;
    bool pixelCorrect = false;
    float scale = 1;
    bool deviceColorOrder = false;
    TextVertex* vertices = nullptr;
    int vertexCapacity = 0;
};

class TextLayout
{
public:
    // The input (and its text) must outlive the layout.
    explicit TextLayout(const TextLayoutInput& input);

    // Tags, sizes, materials, the font's characters, the default line
    // height; true when one default line fits the extents height.
    bool Prepare();
    // True when the text was laid out to its end.
    bool Generate();
    // The laid-out text's rectangle (x by alignment, y 0).
    Rectf GetBounds() const;

    int GetCharacterCount() const { return m_Count; }
    int GetVertexCount() const { return 4 * m_Count; }
    int GetMaterialCount() const { return m_MaterialCount; }
    const dynamic_array<uint16_t>& GetIndices(int material) const { return m_Indices[material]; }
    dynamic_array<uint16_t>& GetIndicesForWriting(int material) { return m_Indices[material]; }
    // One per character position plus one after the last.
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_Cursors; }
    const dynamic_array<float>& GetAdvances() const { return m_Advances; }
    const std::vector<TextLine>& GetLines() const { return m_Lines; }
    float GetDefaultLineHeight() const { return m_DefaultLineHeight; }
    const std::vector<TextFormatChange>& GetFormatChanges() const { return m_FormatChanges; }

private:
    float Round(float value) const;
    ColorRGBA32 DeviceColor(ColorRGBA32 color) const;
    void WriteDegenerate(int character);
    void WriteGlyph(int character, const Rectf& vert, const Rectf& uv, bool flipped, ColorRGBA32 color, int material);
    void AddTriangles(int character, int material);
    void MoveCharacters(int first, int end, float dx, float dy);
    float LineHeightOf(int first, int end) const;
    // Aligns and records the line [first, end) and moves the pen to the next
    // one; false when the next line would not fit the extents height.
    bool EndLine(int first, int end, float width, float height);

    const TextLayoutInput& m_Input;
    std::vector<TextFormatChange> m_FormatChanges;
    int m_BaseSize = 0;
    int m_SmallestSize = 0;
    int m_MaterialCount = 1;
    int m_Count = 0;
    float m_DefaultLineHeight = 0;

    Vector3f m_Pen;
    float m_Widest = 0;
    float m_FirstLineOffset = 0;
    dynamic_array<uint16_t> m_Indices[kMaxTextMaterials];
    dynamic_array<Vector2f> m_Cursors;
    dynamic_array<float> m_Advances;
    dynamic_array<float> m_CharacterHeights;
    std::vector<TextLine> m_Lines;
};
