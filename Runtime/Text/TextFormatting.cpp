#include "Runtime/Text/TextFormatting.h"

// Notes on the tag grammar.
//
// At a '<' that is not the text's last character the tag names are tried in
// table order; a name matches when the text continues with its letters
// (ASCII case folding) followed by '>', by '=' (opening tags only: a value up
// to the next '>' or the end of the text) or, for "quad", by a space (an
// attribute list up to '>'). The attribute names "x", "y", "width" and
// "height" are names of the table too: used as tags they make closing
// changes of flag 0, which never nest, so a text using them has no tags.
//
// Values keep one byte per character (the low byte of each 16-bit unit).
// Sizes and material indices are the value's leading decimal digits,
// saturated to the int range, so that a long run of digits cannot overflow.

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
struct TagName
{
    const char* name;
    int flags;
};
// Table order is matching order.
const TagName kTagNames[] = {
    {"b", kFormatBold},      {"i", kFormatItalic},      {"color", kFormatColor}, {"size", kFormatSize},
    {"material", kFormatMaterial}, {"quad", kFormatImage}, {"x", 0},           {"y", 0},
    {"width", 0},            {"height", 0},
};
constexpr int kQuadTag = 5;
constexpr int kFirstAttributeTag = 6;

struct NamedColor
{
    const char* name;
    uint8_t r, g, b;
};
const NamedColor kNamedColors[] = {
    {"red", 255, 0, 0},         {"cyan", 0, 255, 255},     {"blue", 0, 0, 255},       {"darkblue", 0, 0, 160},
    {"lightblue", 173, 216, 230}, {"purple", 128, 0, 128}, {"yellow", 255, 255, 0},   {"lime", 0, 255, 0},
    {"fuchsia", 255, 0, 255},   {"white", 255, 255, 255}, {"silver", 192, 192, 192}, {"grey", 128, 128, 128},
    {"black", 0, 0, 0},         {"orange", 255, 165, 0},   {"brown", 165, 42, 42},    {"maroon", 128, 0, 0},
    {"green", 0, 128, 0},       {"olive", 128, 128, 0},    {"navy", 0, 0, 128},       {"teal", 0, 128, 128},
    {"aqua", 0, 255, 255},      {"magenta", 255, 0, 255},
};

int FoldASCII(int c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// The text at `position` continues with `name` (case folded).
bool MatchesAt(const uint16_t* text, int count, int position, const char* name)
{
    const int length = int(std::strlen(name));
    if (position + length > count)
        return false;
    for (int i = 0; i < length; ++i)
        if (FoldASCII(text[position + i]) != name[i])
            return false;
    return true;
}

// Characters [begin, end) as bytes, unquoted when longer than 2 and enclosed
// in matching quotes.
std::string ValueBytes(const uint16_t* text, int begin, int end)
{
    std::string value;
    value.reserve(size_t(std::max(end - begin, 0)));
    for (int i = begin; i < end; ++i)
        value.push_back(char(uint8_t(text[i])));
    if (value.size() > 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\''))
        value = value.substr(1, value.size() - 2);
    return value;
}

int LeadingDigits(const std::string& value)
{
    int64_t number = 0;
    for (char c : value)
    {
        if (c < '0' || c > '9')
            break;
        number = std::min<int64_t>(number * 10 + (c - '0'), INT_MAX);
    }
    return int(number);
}

int ScaledSize(int value, float scale)
{
    const double scaled = std::floor(double(value) * double(scale) + 0.5);
    if (scaled != scaled)
        return 0;
    if (scaled < double(INT_MIN))
        return INT_MIN;
    return scaled > double(INT_MAX) ? INT_MAX : int(scaled);
}

float ParseFloatValue(const std::string& value)
{
    float result = 0;
    if (std::sscanf(value.c_str(), "%f", &result) != 1)
        return 0;
    return result;
}

// Reads the attribute list of a quad tag from `position` (after the space)
// to its '>' or the text's end; answers the end of the tag (past '>').
int ReadQuadAttributes(const uint16_t* text, int count, int position, float scale, TextFormatChange& change)
{
    static const char* const kAttributes[] = {"color", "size", "material", "x", "y", "width", "height"};
    while (position < count && text[position] != '>')
    {
        bool matched = false;
        for (int a = 0; a < 7 && !matched; ++a)
        {
            const int length = int(std::strlen(kAttributes[a]));
            if (!MatchesAt(text, count, position, kAttributes[a]) || position + length >= count ||
                text[position + length] != '=')
                continue;
            matched = true;
            const int begin = position + length + 1;
            int end = begin;
            while (end < count && text[end] != ' ' && text[end] != '>')
                ++end;
            const std::string value = ValueBytes(text, begin, end);
            switch (a)
            {
            case 0:
                change.color = ParseColorValue(value);
                change.flags |= kFormatColor;
                break;
            case 1:
                change.size = ScaledSize(LeadingDigits(value), scale);
                change.flags |= kFormatSize;
                break;
            case 2:
                change.material = LeadingDigits(value);
                change.flags |= kFormatMaterial;
                break;
            case 3:
                change.imageX = ParseFloatValue(value);
                break;
            case 4:
                change.imageY = ParseFloatValue(value);
                break;
            case 5:
                change.imageWidth = ParseFloatValue(value);
                break;
            default:
                change.imageHeight = ParseFloatValue(value);
                break;
            }
            position = end;
        }
        if (!matched)
            ++position;
    }
    return position < count ? position + 1 : count;
}

// Tries the tag names at the '<' of `start`; the change and the tag's end, or
// false when nothing matched.
bool ReadTag(const uint16_t* text, int count, int start, float scale, TextFormatChange& change, int& tagEnd)
{
    int position = start + 1;
    const bool closing = text[position] == '/';
    if (closing)
        ++position;
    for (int t = 0; t < int(sizeof(kTagNames) / sizeof(kTagNames[0])); ++t)
    {
        const TagName& tag = kTagNames[t];
        if (!MatchesAt(text, count, position, tag.name))
            continue;
        const int after = position + int(std::strlen(tag.name));
        if (after >= count)
            continue;
        const uint16_t next = text[after];
        change = TextFormatChange();
        change.startPosition = start;
        change.flags = tag.flags;
        if (next == '>')
            tagEnd = after + 1;
        else if (next == '=' && !closing)
        {
            int end = after + 1;
            while (end < count && text[end] != '>')
                ++end;
            const std::string value = ValueBytes(text, after + 1, end);
            if (tag.flags == kFormatColor)
                change.color = ParseColorValue(value);
            else if (tag.flags == kFormatSize)
                change.size = ScaledSize(LeadingDigits(value), scale);
            else if (tag.flags == kFormatMaterial)
                change.material = LeadingDigits(value);
            tagEnd = end < count ? end + 1 : count;
        }
        else if (next == ' ' && t == kQuadTag && !closing)
            tagEnd = ReadQuadAttributes(text, count, after + 1, scale, change);
        else
            continue;
        if (closing || t >= kFirstAttributeTag)
            change.flags |= kFormatPop;
        change.length = tagEnd - start;
        return true;
    }
    return false;
}

bool ChangesNest(const std::vector<TextFormatChange>& changes)
{
    std::vector<int> open;
    for (const TextFormatChange& change : changes)
    {
        if (!(change.flags & kFormatPop))
        {
            open.push_back(change.flags);
            continue;
        }
        if (open.empty() || open.back() != (change.flags & ~kFormatPop))
            return false;
        open.pop_back();
    }
    return open.empty();
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

void TextFormatStack::Apply(const TextFormatChange& change)
{
    if (change.flags & kFormatPop)
    {
        if (m_Stack.size() > 1)
            m_Stack.pop_back();
        return;
    }
    TextFormat format = m_Stack.back();
    if (change.flags & kFormatBold)
        format.style |= 1;
    if (change.flags & kFormatItalic)
        format.style |= 2;
    if (change.flags & kFormatColor)
        format.color = change.color;
    if (change.flags & kFormatSize)
        format.size = change.size;
    if (change.flags & kFormatMaterial)
        format.material = change.material;
    if (change.flags & kFormatImage)
    {
        format.imageX = change.imageX;
        format.imageY = change.imageY;
        format.imageWidth = change.imageWidth;
        format.imageHeight = change.imageHeight;
    }
    m_Stack.push_back(format);
}

bool ParseFormatTags(const uint16_t* text, int count, float scale, std::vector<TextFormatChange>& changes)
{
    changes.clear();
    for (int i = 0; i < count;)
    {
        TextFormatChange change;
        int tagEnd = 0;
        if (text[i] != '<' || i + 1 >= count || !ReadTag(text, count, i, scale, change, tagEnd))
        {
            ++i;
            continue;
        }
        changes.push_back(change);
        if ((change.flags & kFormatImage) && !(change.flags & kFormatPop))
        {
            // A quad closes itself.
            TextFormatChange close = change;
            close.length = 0;
            close.flags |= kFormatPop;
            changes.push_back(close);
        }
        i = tagEnd;
    }
    if (!ChangesNest(changes))
    {
        changes.clear();
        return false;
    }
    return true;
}

ColorRGBA32 ParseColorValue(const std::string& value)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    if (!value.empty() && value[0] == '#')
    {
        const size_t digits = value.size() - 1;
        if (digits != 3 && digits != 4 && digits != 6 && digits != 8)
            return white;
        int nibbles[8];
        for (size_t i = 0; i < digits; ++i)
            if ((nibbles[i] = HexDigit(value[i + 1])) < 0)
                return white;
        uint8_t bytes[4] = {255, 255, 255, 255};
        const bool doubled = digits <= 4;
        const size_t channels = doubled ? digits : digits / 2;
        for (size_t c = 0; c < channels; ++c)
            bytes[c] = doubled ? uint8_t(nibbles[c] * 17) : uint8_t(nibbles[2 * c] * 16 + nibbles[2 * c + 1]);
        return ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
    for (const NamedColor& named : kNamedColors)
    {
        if (std::strlen(named.name) != value.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < value.size() && same; ++i)
            same = FoldASCII(uint8_t(value[i])) == named.name[i];
        if (same)
            return ColorRGBA32(named.r, named.g, named.b, 255);
    }
    return white;
}
