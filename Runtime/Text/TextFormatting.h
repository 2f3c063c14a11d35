#pragma once

// Rich-text tags: the parser that turns "<b>", "<i>", "<color=...>",
// "<size=...>", "<material=...>" and "<quad ...>" into format changes, the
// colour values, and the format stack that the dynamic font texture and the
// layout walk with.
//
// Tag names match with ASCII case folding. A text whose tags do not nest
// (a closing tag that is not the innermost open one, a tag never closed)
// has no format changes at all: it is laid out as plain text, tags included.
//
// Plain functions on the caller's data; any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"

// Flags of a format change.
enum TextFormatFlags : int
{
    kFormatBold = 1,
    kFormatItalic = 2,
    kFormatColor = 4,
    kFormatSize = 8,
    kFormatMaterial = 16,
    kFormatImage = 32,
    kFormatPop = 0x8000
};

// One tag (44 bytes).
struct TextFormatChange
{
    int startPosition = 0; // index of '<'
    int length = 0;        // characters from '<' to '>' inclusive
    int reserved = 0;      // stays 0
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int size = 0;
    int material = 0;
    float imageX = 0, imageY = 0, imageWidth = 1, imageHeight = 1;
    int flags = 0;
};
static_assert(sizeof(TextFormatChange) == 44, "a format change is 44 bytes");

// One entry of the format stack.
struct TextFormat
{
    int style = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int size = 0;
    int material = 0;
    float imageX = 0, imageY = 0, imageWidth = 1, imageHeight = 1;
};

// The stack of formats a walk over the text keeps: a change without
// kFormatPop pushes a copy of the top changed by the change, one with it pops
// (the first entry is never popped: only validated changes reach it).
class TextFormatStack
{
public:
    explicit TextFormatStack(const TextFormat& base) { m_Stack.push_back(base); }
    void Apply(const TextFormatChange& change);
    const TextFormat& Top() const { return m_Stack.back(); }
    size_t Depth() const { return m_Stack.size(); }

private:
    std::vector<TextFormat> m_Stack;
};

// Parses the tags of `text` (count 16-bit characters); `scale` multiplies
// size values (floor(value x scale + 0.5)). False, with `changes` empty, when
// the tags do not nest; true otherwise (also for a text without tags).
bool ParseFormatTags(const uint16_t* text, int count, float scale, std::vector<TextFormatChange>& changes);

// A colour name of the table (case-insensitive) or '#' with 3, 4, 6 or 8
// hexadecimal digits; anything else gives white.
ColorRGBA32 ParseColorValue(const std::string& value);
