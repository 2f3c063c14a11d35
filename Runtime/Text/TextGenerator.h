#pragma once

// TextGenerator::Populate: the generator behind the UI's scripting class
// TextGenerator. It lays a text out (TextLayout.h) inside a rectangle of the
// given extents, with best-fit sizing for dynamic fonts, places it by anchor
// and pivot and answers y-up vertices, per-character cursors and the lines.
//
// Fit modes: 0 none, 1 the extents grow to the text, 2 shrink until it fits,
// 3 grow while it fits, 4 either way from the given size.
//
// Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Text/TextLayout.h"

class Font;

struct TextGeneratorCharacter
{
    float cursorX;
    float cursorY;
    float advance;
};
static_assert(sizeof(TextGeneratorCharacter) == 12, "a generated character is 12 bytes");

struct TextGeneratorLine
{
    int firstCharacter;
    int height;
};
static_assert(sizeof(TextGeneratorLine) == 8, "a generated line is 8 bytes");

struct TextGeneratorOutput
{
    std::vector<TextVertex> vertices;
    int vertexCount = 0;
    std::vector<TextGeneratorCharacter> characters;
    std::vector<TextGeneratorLine> lines;
    float extentsWidth = 0;
    float extentsHeight = 0;
    bool valid = false;

    // 0 while invalid.
    int GetVertexCount() const { return valid ? vertexCount : 0; }
};

struct TextGeneratorSettings
{
    Font* font = nullptr;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int fontSize = 0;
    int fontStyle = 0;
    bool richText = false;
    int fitMode = 0;
    int anchor = 0;
    Vector2f extents;
    Vector2f pivot;
    bool deviceColorOrder = false;
};

// The largest size best fit tries: no glyph larger than the largest font
// texture could be drawn anyway.
constexpr int kMaxBestFitSize = 4096;

namespace TextGenerator
{
// Fills `output`; a null font leaves it invalid.
void Populate(TextGeneratorOutput& output, const std::string& utf8Text, const TextGeneratorSettings& settings);
}
