/*
 * Lays a UTF-8 string out with a TextLayout and turns the result into vertices, character cursors
 * and lines placed around the pivot of a rectangle. Populate calls RunPass, which builds a fresh
 * input and layout from the settings, and repeats it one size up or down while a best-fit mode
 * asks for it. Pass carries the result between the two, and a later pass replaces what an earlier
 * one left. After the loop Populate derives one offset from anchor, pivot and text height, adds it
 * to the positions and flips y.
 */
#include "Runtime/Text/TextGenerator.h"

// Best fit lays the text out once per size tried; the last layout is the
// answer. Growing (mode 3) stops at kMaxBestFitSize, so that extents no text
// can fill do not grow the size without end.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "Runtime/Text/Font.h"

namespace
{
enum FitMode
{
    kFitNone = 0,
    kFitExtents = 1,
    kFitShrink = 2,
    kFitGrow = 3,
    kFitBoth = 4
};

struct Pass
{
    std::unique_ptr<TextLayoutInput> input;
    std::unique_ptr<TextLayout> layout;
    std::vector<TextVertex> vertices;
    bool fits = false;
};

void RunPass(Pass& pass, const UTF16String& text, const TextGeneratorSettings& settings, int baseSize, int size,
             Vector2f extents, bool checked)
{
    // Four vertices per character and four spare, so 5 characters give 24 and an empty text still
    // has a buffer.
    pass.vertices.assign(size_t(text.GetLength()) * 4 + 4, TextVertex());
    pass.input = std::make_unique<TextLayoutInput>();
    TextLayoutInput& input = *pass.input;
    input.text = UTF16String::Borrow(text.GetText(), text.GetLength());
    input.font = settings.font;
    input.color = settings.color;
    input.fontSize = baseSize;
    input.fontStyle = settings.fontStyle;
    input.extentsWidth = extents.x;
    input.extentsHeight = extents.y;
    input.richText = settings.richText;
    input.lineSpacing = 1;
    input.alignment = settings.anchor % 3;
    input.tabSize = 4;
    input.pixelCorrect = false;
    // The font size stays at the base while the scale carries the size being tried: base 14 at
    // size 21 gives 1.5.
    input.scale = baseSize != 0 ? float(size) / float(baseSize) : 1.0f;
    input.deviceColorOrder = settings.deviceColorOrder;
    input.vertices = pass.vertices.data();
    input.vertexCapacity = int(pass.vertices.size());
    pass.layout = std::make_unique<TextLayout>(input);
    const bool lineFits = pass.layout->Prepare();
    if (checked && !lineFits)
    {
        pass.fits = false;
        return;
    }
    pass.fits = pass.layout->Generate();
}
} // namespace

void TextGenerator::Populate(TextGeneratorOutput& output, const std::string& utf8Text,
                             const TextGeneratorSettings& settings)
{
    output = TextGeneratorOutput();
    if (!settings.font)
        return;
    Font& font = *settings.font;
    int mode = settings.fitMode;
    if (!font.IsDynamic() && mode != kFitNone && mode != kFitExtents)
        mode = kFitNone;
    Vector2f extents = settings.extents;
    if (mode == kFitExtents)
        extents = Vector2f(FLT_MAX, FLT_MAX);

    // Passes borrow these characters, so the string is declared before the pass and outlives it.
    const UTF16String text(utf8Text);
    const int baseSize = settings.fontSize != 0 ? settings.fontSize : font.GetFontSize();
    int size = baseSize;
    Pass pass;
    bool firstPass = true;
    for (;;)
    {
        const bool checked = mode == kFitShrink || mode == kFitBoth || (mode == kFitGrow && firstPass);
        RunPass(pass, text, settings, baseSize, size, extents, checked);
        const bool wasFirst = firstPass;
        firstPass = false;
        if (mode == kFitNone || mode == kFitExtents)
            break;
        if (mode == kFitBoth)
        {
            // The pass at the base size picks the direction, and the search never turns back
            // afterwards.
            mode = pass.fits ? kFitGrow : kFitShrink;
            size += pass.fits ? 1 : -1;
            firstPass = false;
        }
        else if (mode == kFitShrink)
        {
            if (pass.fits)
                break;
            --size;
        }
        else // grow
        {
            if (!pass.fits)
            {
                if (wasFirst)
                    break;
                // The size before this one did fit, so it is laid out again: if 16 fits and 17
                // does not, the answer is the layout at 16.
                --size;
                RunPass(pass, text, settings, baseSize, size, extents, false);
                break;
            }
            if (size >= kMaxBestFitSize)
                break;
            ++size;
        }
        if (size < 1)
            break;
    }

    TextLayout& layout = *pass.layout;
    int anchor = settings.anchor;
    // With less height than one line, middle and lower anchors move to the top row and keep their
    // column, so 4 becomes 1.
    if (extents.y < layout.GetDefaultLineHeight() && anchor >= 3 && anchor <= 8)
        anchor %= 3;
    const Rectf bounds = layout.GetBounds();
    Vector2f rectangle = settings.extents;
    if (settings.fitMode == kFitExtents)
        rectangle = Vector2f(std::floor(bounds.width + 0.5f), std::floor(bounds.height + 0.5f));

    const int column = anchor % 3, row = anchor / 3;
    Vector2f offset;
    offset.x = (column == 0 ? 0.0f : column == 1 ? rectangle.x / 2 : rectangle.x) - rectangle.x * settings.pivot.x;
    // Text taller than the rectangle has no free height, so it starts at the top whatever its row.
    const float freeHeight = std::max(rectangle.y - bounds.height, 0.0f);
    // Height 40, text 12, middle row and pivot 0.5 give 14 - 20 = -6, which the flip below turns
    // into a top at 6 and a bottom at -6.
    offset.y = (row == 0 ? 0.0f : row == 1 ? freeHeight / 2 : freeHeight) - (1.0f - settings.pivot.y) * rectangle.y;

    output.vertexCount = layout.GetVertexCount();
    output.vertices.assign(pass.vertices.begin(), pass.vertices.begin() + output.vertexCount);
    for (TextVertex& vertex : output.vertices)
    {
        vertex.position.x += offset.x;
        vertex.position.y = -(vertex.position.y + offset.y);
    }
    const dynamic_array<Vector2f>& cursors = layout.GetCursorPositions();
    const dynamic_array<float>& advances = layout.GetAdvances();
    output.characters.resize(cursors.size());
    // A cursor beyond the end of the advances gets an advance of 0.
    for (size_t i = 0; i < cursors.size(); ++i)
        output.characters[i] = TextGeneratorCharacter {cursors[i].x + offset.x, -(cursors[i].y + offset.y),
                                                       i < advances.size() ? advances[i] : 0.0f};
    for (const TextLine& line : layout.GetLines())
        output.lines.push_back(TextGeneratorLine {line.firstCharacter, int(line.height)});
    output.extentsWidth = rectangle.x;
    output.extentsHeight = rectangle.y;
    output.valid = true;
}
