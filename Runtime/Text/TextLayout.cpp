/*
 * Turns a string into positioned glyph quads, per-material index lists, cursors and line records.
 * Prepare has to run first: it settles the base size, parses and corrects the format changes, has
 * the font load its characters and fixes m_Count, which bounds the later writes to the vertex
 * buffer. Generate then walks the text with m_Pen, writing each glyph where the pen stands and
 * moving it afterwards if its line is aligned or its word wraps. EndLine does the aligning,
 * records the line and reports whether another fits. GetBounds reads the widest line and the pen
 * that the walk left behind.
 */
#include "Runtime/Text/TextLayout.h"

// Notes on the walk.
//
// One pass over the characters with a pen. Spaces add their width to the
// pen at once but to the line's width only when a glyph follows on the same
// line, so trailing spaces count neither for alignment nor for the bounds.
// A word is a run of glyphs after a space, a tab or the line's start; when a
// glyph passes the wrap width the line breaks at the word's start (or, for a
// word that began the line, before the glyph), and the word's quads and
// cursor positions move to the next line.
//
// Ending a line aligns its quads and cursors, moves the pen down (the first
// line of a dynamic font by the extra ascent of its size, other lines by
// their height) and checks that a further line fits the extents height.
// Each line is at least the default line height high, so that empty lines
// keep their place.
//
// A generation cut short by the extents height leaves the remaining
// characters degenerate at the pen, so that no vertex is left unwritten.
//
// Every quotient of stored numbers (tab size, font size, image height) is
// guarded: a zero gives no tab advance, no scaling, no image width.

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Text/Font.h"

namespace
{
float RoundHalfUp(float value)
{
    // Halves go up for negative values as well: 2.5 gives 3 and -2.5 gives -2.
    return std::floor(value + 0.5f);
}

int ClampedInt(double value)
{
    // NaN is the one value unequal to itself. It has to be caught first, because both range tests
    // below are false for it and the cast to int would be undefined.
    if (!(value == value))
        return 0;
    // Values outside the int range saturate instead of reaching the cast, so a huge size times a
    // huge scale stays defined.
    return value >= 2147483647.0 ? 2147483647 : value <= -2147483648.0 ? int(-2147483647 - 1) : int(value);
}
} // namespace

TextLayout::TextLayout(const TextLayoutInput& input) : m_Input(input)
{
    for (dynamic_array<uint16_t>& indices : m_Indices)
        indices.set_memory_label(kMemDynamicArray);
}

float TextLayout::Round(float value) const
{
    // Without pixelCorrect the value passes through unchanged, so line heights and alignment
    // shifts may be fractional.
    return m_Input.pixelCorrect ? RoundHalfUp(value) : value;
}

ColorRGBA32 TextLayout::DeviceColor(ColorRGBA32 color) const
{
    // Both the caller's request and the device's need are required for the swap. The conversion
    // happens as a vertex is written, so the colours in the format stack stay in their ordinary
    // order.
    if (m_Input.deviceColorOrder && GetGraphicsCaps().needsToSwizzleVertexColors)
        std::swap(color.r, color.b);
    return color;
}

bool TextLayout::Prepare()
{
    Font& font = *m_Input.font;
    const uint16_t* text = m_Input.text.GetText();
    const int length = m_Input.text.GetLength();

    m_BaseSize = m_Input.fontSize;
    if (m_Input.scale != 1.0f)
    {
        // Size 0 stands for the font's own size and has to be resolved before scaling, since 0
        // times the scale would stay 0. With a font of size 16 and scale 1.5 the base becomes 24.
        // At scale 1 the 0 is kept as it is.
        if (m_BaseSize == 0)
            m_BaseSize = font.GetFontSize();
        m_BaseSize = ClampedInt(std::floor(double(m_BaseSize) * double(m_Input.scale) + 0.5));
    }
    m_FormatChanges.clear();
    if (m_Input.richText)
        ParseFormatTags(text, length, m_Input.scale, m_FormatChanges);

    int largest = m_BaseSize;
    m_SmallestSize = m_BaseSize;
    m_MaterialCount = 1;
    for (TextFormatChange& change : m_FormatChanges)
    {
        // A closing change brings no size or material of its own, so it takes no part in the
        // minimum and the count.
        if (change.flags & kFormatPop)
            continue;
        if (change.flags & kFormatSize)
        {
            const int size = change.size != 0 ? ClampedInt(double(change.size) * double(m_Input.scale)) : m_BaseSize;
            largest = std::max(largest, size);
            // The smallest size in use sets the default line height. Larger glyphs raise their own
            // line through LineHeightOf, so the default acts as a floor.
            m_SmallestSize = std::min(m_SmallestSize, size);
        }
        if (change.flags & (kFormatMaterial | kFormatImage))
        {
            if (change.material < 0 || change.material >= kMaxTextMaterials)
            {
                char message[64];
                std::snprintf(message, sizeof(message), "Only %d materials are allowed per TextMesh.", kMaxTextMaterials);
                WarningString(message);
                // The index has to fit m_Indices, which holds kMaxTextMaterials lists. An index
                // outside 0 to 7 is drawn with material 0, and the warning is the only sign of it.
                change.material = 0;
            }
            // The count is the highest index plus one, not the number of different materials: text
            // using only material 2 gives 3.
            m_MaterialCount = std::max(m_MaterialCount, change.material + 1);
        }
    }
    // The quads' closing changes carry the material they close.
    for (size_t i = 1; i < m_FormatChanges.size(); ++i)
        if ((m_FormatChanges[i].flags & kFormatImage) && (m_FormatChanges[i].flags & kFormatPop) &&
            m_FormatChanges[i].length == 0)
            m_FormatChanges[i].material = m_FormatChanges[i - 1].material;

    // This needs the parsed changes, because tags alter the size and style in which characters are
    // needed. It comes before Generate, which reads the glyph rectangles and texture coordinates
    // from the font.
    font.RequestCharacters(text, length, m_BaseSize, m_Input.fontStyle, m_FormatChanges);

    m_DefaultLineHeight = Round(font.GetLineSpacing(m_SmallestSize) * m_Input.lineSpacing);
    // One quad's worth of the buffer is held back: a capacity of 400 gives (400 - 4) / 4 = 99
    // characters. A capacity below 4 gives none.
    const int byBuffer = m_Input.vertexCapacity >= 4 ? (m_Input.vertexCapacity - 4) / 4 : 0;
    // The cap of 16382 characters keeps vertex numbers within 16 bits: the last quad ends at
    // vertex 4 * 16382 - 1 = 65527.
    m_Count = std::max(0, std::min({length, int(kMaxLaidOutCharacters), byBuffer}));
    m_Pen = Vector3f(0, 0, 0);
    (void)largest;
    // The members are filled in even when this is false. A height exactly equal to one line counts
    // as fitting.
    return m_Input.extentsHeight >= m_DefaultLineHeight;
}

void TextLayout::WriteDegenerate(int character)
{
    // Generate's closing loop also passes m_Count, the position after the last character, which
    // has a cursor but no quad.
    if (character >= m_Count)
        return;
    TextVertex* v = m_Input.vertices + 4 * size_t(character);
    for (int k = 0; k < 4; ++k)
    {
        // All four corners coincide and no indices are added, so the quad draws nothing.
        // MoveCharacters can still shift it along with its line.
        v[k].position = m_Pen;
        v[k].color = ColorRGBA32();
        v[k].uv = Vector2f(0, 0);
    }
}

void TextLayout::AddTriangles(int character, int material)
{
    dynamic_array<uint16_t>& indices = m_Indices[std::clamp(material, 0, kMaxTextMaterials - 1)];
    const uint16_t base = uint16_t(4 * character);
    // Two triangles share the corners base and base + 2. Character 2 has base 8 and gives 9, 10, 8
    // and 10, 11, 8.
    const uint16_t triangles[6] = {uint16_t(base + 1), uint16_t(base + 2), base,
                                   uint16_t(base + 2), uint16_t(base + 3), base};
    indices.insert(indices.end(), triangles, triangles + 6);
}

void TextLayout::WriteGlyph(int character, const Rectf& vert, const Rectf& uv, bool flipped, ColorRGBA32 color,
                            int material)
{
    const float x = m_Pen.x, y = m_Pen.y, z = m_Pen.z;
    TextVertex* v = m_Input.vertices + 4 * size_t(character);
    // The font's y is subtracted because the pen's y grows downward. With the pen at y 20, vert.y
    // -15 and height 13, corners 0 and 1 land at 35 and corners 2 and 3 at 22.
    v[0].position = Vector3f(x + vert.x, y - vert.y, z);
    v[1].position = Vector3f(x + vert.x + vert.width, y - vert.y, z);
    v[2].position = Vector3f(x + vert.x + vert.width, y - vert.y - vert.height, z);
    v[3].position = Vector3f(x + vert.x, y - vert.y - vert.height, z);
    const Vector2f a(uv.x, uv.y + uv.height), b(uv.x + uv.width, uv.y + uv.height), c(uv.x + uv.width, uv.y),
        d(uv.x, uv.y);
    // For a flipped glyph corners 0 and 2 trade coordinates while 1 and 3 keep theirs. This
    // mirrors the image across the diagonal from 1 to 3, so the texture's u runs along the quad's
    // height.
    v[0].uv = flipped ? c : a;
    v[1].uv = b;
    v[2].uv = flipped ? a : c;
    v[3].uv = d;
    const ColorRGBA32 deviceColor = DeviceColor(color);
    for (int k = 0; k < 4; ++k)
        v[k].color = deviceColor;
    AddTriangles(character, material);
}

void TextLayout::MoveCharacters(int first, int end, float dx, float dy)
{
    if (dx == 0 && dy == 0)
        return;
    // The range is half open, and its end may be m_Count + 1 so that the cursor after the last
    // character moves too. Vertices are read back and adjusted in place, so the quads in the range
    // must have been written before.
    for (int t = first; t < end; ++t)
    {
        if (t < m_Count)
        {
            TextVertex* v = m_Input.vertices + 4 * size_t(t);
            for (int k = 0; k < 4; ++k)
            {
                v[k].position.x += dx;
                v[k].position.y += dy;
            }
        }
        if (t <= m_Count)
            m_Cursors[t] += Vector2f(dx, dy);
    }
}

float TextLayout::LineHeightOf(int first, int end) const
{
    // Only glyphs store a height; spaces, tabs, newlines, tags and images leave theirs at 0. A
    // line without glyphs, or an empty range, therefore gets the default height.
    float height = m_DefaultLineHeight;
    for (int t = first; t < end && t < m_Count; ++t)
        height = std::max(height, m_CharacterHeights[t]);
    return height;
}

bool TextLayout::EndLine(int first, int end, float width, float height)
{
    const Font& font = *m_Input.font;
    float shift = 0;
    if (m_Input.alignment == 1)
        shift = Round(width * 0.5f);
    else if (m_Input.alignment == 2)
        shift = width;

    float lineDown = 0, penDown = 0;
    if (m_Lines.empty() && font.IsDynamic())
    {
        const float fontSize = float(font.GetFontSize());
        // The offset is the ascent gained by the size that matches the line's height. With ascent
        // 15, font size 16 and a height that answers size 32, it is 15 * (32 / 16 - 1) = 15.
        const float offset =
            fontSize != 0 ? RoundHalfUp(font.GetAscent() * (font.GetSizeForLineHeight(height) / fontSize - 1.0f)) : 0.0f;
        lineDown = offset;
        penDown = offset + m_DefaultLineHeight;
        // Kept so that the height check below and GetBounds can take this extra drop out of the
        // pen's y again.
        m_FirstLineOffset = offset;
    }
    else
    {
        // A taller line is pushed down by what it exceeds the default, which makes room above it.
        // With default 20 and height 30 its quads move down 10 and the pen moves down 30.
        lineDown = height > m_DefaultLineHeight ? height - m_DefaultLineHeight : 0.0f;
        penDown = height;
    }
    MoveCharacters(first, end, -shift, lineDown);
    m_Lines.push_back(TextLine {first, height});
    m_Widest = std::max(m_Widest, width);
    m_Pen.y += penDown;
    m_Pen.x = 0;
    // The test is about the next line; the one just ended is already recorded. With default 20,
    // extents height 50 and no first-line offset, the pen at 20 passes (40) and at 40 fails (60).
    return !(m_Pen.y + m_DefaultLineHeight - m_FirstLineOffset > m_Input.extentsHeight);
}

bool TextLayout::Generate()
{
    Font& font = *m_Input.font;
    const uint16_t* text = m_Input.text.GetText();
    const std::vector<TextFormatChange>& changes = m_FormatChanges;

    m_Cursors.resize_initialized(size_t(m_Count) + 1, Vector2f(0, 0));
    m_Advances.resize_initialized(size_t(m_Count), 0.0f);
    m_CharacterHeights.resize_initialized(size_t(m_Count), 0.0f);
    for (dynamic_array<uint16_t>& indices : m_Indices)
        indices.clear();
    // Six indices per character suffice for a text that stays in material 0, since a character
    // gets at most one quad.
    m_Indices[0].reserve(size_t(m_Count) * 6);
    m_Lines.clear();
    m_Widest = 0;
    m_FirstLineOffset = 0;
    m_Pen = Vector3f(0, 0, 0);

    TextFormat base;
    base.style = m_Input.fontStyle;
    base.color = m_Input.color;
    base.size = m_BaseSize;
    TextFormatStack stack(base);

    const bool kerning = font.HasKerningPairs();
    const float wrap = m_Input.extentsWidth;
    const float tabSize = float(m_Input.tabSize);
    const float fontSize = float(font.GetFontSize());

    size_t nextChange = 0;
    int lineStart = 0;
    // pending holds the spaces since the last glyph or image. With glyphs 10 wide and spaces 5,
    // "ab" and two spaces put the pen at 30 while lineWidth is 20 and pending 10.
    float lineWidth = 0, pending = 0;
    bool inWord = false;
    int wordStart = 0;
    float wordStartX = 0, wordStartLineWidth = 0;
    int previous = -1;
    int stoppedAt = -1;

    // The loop includes m_Count, so that changes at the very end are applied and the last line is
    // ended.
    for (int i = 0; i <= m_Count; ++i)
    {
        // A change covers its tag's characters, and i jumps past them, which can bring the next
        // change into reach; hence the loop. A tag of length 3 at position 0 leaves quads 0 to 2
        // degenerate and continues at 3.
        while (nextChange < changes.size() && changes[nextChange].startPosition <= i)
        {
            const TextFormatChange& change = changes[nextChange++];
            stack.Apply(change);
            // The sum is made in 64 bits so that a long tag cannot overflow it, and is cut at
            // m_Count so that no write passes the buffer.
            const int end = int(std::min<int64_t>(int64_t(i) + change.length, m_Count));
            for (int t = i; t < end; ++t)
            {
                m_Cursors[t] = Vector2f(m_Pen.x, m_Pen.y);
                m_Advances[t] = 0;
                WriteDegenerate(t);
            }
            const bool image = (change.flags & kFormatImage) && !(change.flags & kFormatPop) && change.length > 0;
            i = end;
            // The image takes over the quad of its tag's last character, which was made degenerate
            // just above.
            if (image && i > 0 && i - 1 < m_Count)
            {
                const TextFormat& top = stack.Top();
                float height = font.GetAscent();
                const int size = top.size != 0 ? top.size : font.GetFontSize();
                // The height is the ascent at the current size, and the width follows the
                // proportions of the image rectangle. With ascent 15, font size 16 and size 32 the
                // height is 30; a rectangle 0.5 by 0.25 then makes the width 60.
                if (fontSize != 0)
                    height = float(size) / fontSize * font.GetAscent();
                const float width = top.imageHeight != 0 ? height * (top.imageWidth / top.imageHeight) : 0.0f;
                // One edge lies at the pen's y plus the font's ascent whatever the size, so a
                // larger image grows upward from there.
                const float x = m_Pen.x, y = m_Pen.y + font.GetAscent() - height;
                TextVertex* v = m_Input.vertices + 4 * size_t(i - 1);
                v[0].position = Vector3f(x, y + height, m_Pen.z);
                v[1].position = Vector3f(x + width, y + height, m_Pen.z);
                v[2].position = Vector3f(x + width, y, m_Pen.z);
                v[3].position = Vector3f(x, y, m_Pen.z);
                v[0].uv = Vector2f(top.imageX, top.imageY + top.imageHeight);
                v[1].uv = Vector2f(top.imageX + top.imageWidth, top.imageY + top.imageHeight);
                v[2].uv = Vector2f(top.imageX + top.imageWidth, top.imageY);
                v[3].uv = Vector2f(top.imageX, top.imageY);
                const ColorRGBA32 color = DeviceColor(top.color);
                for (int k = 0; k < 4; ++k)
                    v[k].color = color;
                AddTriangles(i - 1, top.material);
                m_Pen.x += width;
                lineWidth += pending + width;
                pending = 0;
            }
        }
        m_Cursors[i] = Vector2f(m_Pen.x, m_Pen.y);
        if (i == m_Count)
        {
            // The end is m_Count + 1 so that the final cursor is aligned with its line. The result
            // is not needed, since no text remains to be placed.
            EndLine(lineStart, m_Count + 1, lineWidth, LineHeightOf(lineStart, m_Count));
            return true;
        }

        const uint16_t character = text[i];
        const TextFormat& top = stack.Top();
        if (character == '\t')
        {
            // The stop is measured from the pen, which already includes the spaces, so they must
            // not be added a second time.
            pending = 0;
            inWord = false;
            m_Advances[i] = 0;
            // The stop is the next multiple beyond the pen, even when the pen is on one: with
            // tabSize 40 a pen at 50 goes to 80, and at 80 to 120.
            const float stop = tabSize > 0 ? tabSize * (std::floor(m_Pen.x / tabSize) + 1.0f) : m_Pen.x;
            if (wrap > 0 && stop > wrap)
            {
                // The line ends at the tab, without the adjustments and the
                // height check of a newline.
                const float height = LineHeightOf(lineStart, i);
                const float shift = m_Input.alignment == 1 ? Round(lineWidth * 0.5f) : m_Input.alignment == 2 ? lineWidth : 0.0f;
                MoveCharacters(lineStart, i, -shift, 0);
                m_Lines.push_back(TextLine {lineStart, height});
                m_Widest = std::max(m_Widest, lineWidth);
                m_Pen.y += m_DefaultLineHeight;
                m_Pen.x = 0;
                WriteDegenerate(i);
                m_Pen.x = tabSize;
                // The tab itself opens the new line, and its width counts towards that line.
                lineStart = i;
                lineWidth = tabSize;
            }
            else
            {
                m_Pen.x = stop;
                lineWidth = stop;
                WriteDegenerate(i);
            }
            continue;
        }
        if (character == '\n')
        {
            WriteDegenerate(i);
            m_Advances[i] = 0;
            // The range takes in the newline, so its cursor and degenerate quad are aligned with
            // the line it ends.
            if (!EndLine(lineStart, i + 1, lineWidth, LineHeightOf(lineStart, i)))
            {
                stoppedAt = i + 1;
                break;
            }
            lineStart = i + 1;
            lineWidth = 0;
            pending = 0;
            inWord = false;
            continue;
        }
        if (character == ' ')
        {
            // A space is never tested against the wrap width. It may run past the edge, and the
            // next glyph or tab decides whether the line breaks.
            const float advance = font.GetCharacterWidth(' ', top.size, top.style);
            WriteDegenerate(i);
            m_Advances[i] = advance;
            m_Pen.x += advance;
            pending += advance;
            inWord = false;
            continue;
        }

        Rectf vert, uv;
        bool flipped = false;
        font.GetCharacterInfo(character, top.size, top.style, vert, uv, flipped);
        float advance = font.GetCharacterWidth(character, top.size, top.style);
        if (m_Input.pixelCorrect)
        {
            advance = RoundHalfUp(advance);
            vert = Rectf(RoundHalfUp(vert.x), RoundHalfUp(vert.y), RoundHalfUp(vert.width), RoundHalfUp(vert.height));
        }
        if (kerning && previous >= 0)
        {
            float value = 0;
            if (font.GetKerning(unsigned(previous), character, value))
            {
                // Kerning is stored for the font's own size and is scaled to the current one: -2
                // at font size 16 becomes -4 at size 32.
                if (top.size != 0 && fontSize != 0)
                    value = RoundHalfUp(value * float(top.size) / fontSize);
                m_Pen.x += value;
            }
        }
        if (!inWord)
        {
            inWord = true;
            wordStart = i;
            wordStartX = m_Cursors[i].x;
            // This width leaves out the pending spaces, so a break before this word ends the line
            // without them.
            wordStartLineWidth = lineWidth;
        }
        WriteGlyph(i, vert, uv, flipped, top.color, top.material);
        m_Advances[i] = advance;
        m_CharacterHeights[i] = Round(font.GetLineSpacing(top.size) * m_Input.lineSpacing);

        // The glyph has already been written on the current line; if it does not fit, it is moved
        // rather than laid out again.
        if (wrap > 0 && m_Pen.x + advance > wrap)
        {
            const bool wordBeganLine = wordStart == lineStart;
            const int breakAt = wordBeganLine ? i : wordStart;
            // A glyph too wide for the wrap width that opens its line stays there. Breaking before
            // it would give an empty line and gain no room.
            if (breakAt > lineStart)
            {
                const float finishedWidth = wordBeganLine ? lineWidth : wordStartLineWidth;
                const float startX = wordBeganLine ? m_Cursors[i].x : wordStartX;
                const float penX = m_Pen.x, penY = m_Pen.y;
                const bool fits = EndLine(lineStart, breakAt, finishedWidth, LineHeightOf(lineStart, breakAt));
                // EndLine moved only the finished line. With wrap 50, glyphs 10 and spaces 5 wide,
                // "abc def" overflows at e: the line ends with width 30, and d and e move left by
                // 35 to x 0 and 10.
                MoveCharacters(breakAt, i + 1, -startX, m_Pen.y - penY);
                m_Pen.x = penX - startX;
                lineStart = breakAt;
                lineWidth = m_Pen.x;
                pending = 0;
                wordStart = breakAt;
                wordStartX = 0;
                wordStartLineWidth = 0;
                // The moved word stays in the buffer below the last line that fits, but no line is
                // recorded for it. The remaining characters collapse behind this glyph.
                if (!fits)
                {
                    m_Pen.x += advance;
                    stoppedAt = i + 1;
                    break;
                }
            }
        }
        m_Pen.x += advance;
        lineWidth += pending + advance;
        pending = 0;
        previous = character;
    }

    // Cut short: what was not laid out stays degenerate at the pen.
    for (int t = std::max(stoppedAt, 0); t <= m_Count; ++t)
    {
        m_Cursors[t] = Vector2f(m_Pen.x, m_Pen.y);
        WriteDegenerate(t);
    }
    return false;
}

Rectf TextLayout::GetBounds() const
{
    // The pen stands below the last ended line, so its y is the total height once the first line's
    // extra drop is removed.
    const float height = m_Pen.y - m_FirstLineOffset;
    float x = 0;
    // This mirrors the shift made in EndLine for the widest line: a width of 101 gives x -51 when
    // centred.
    if (m_Input.alignment == 1)
        x = -RoundHalfUp(m_Widest * 0.5f);
    else if (m_Input.alignment == 2)
        x = -m_Widest;
    return Rectf(x, 0, Round(m_Widest), height);
}
