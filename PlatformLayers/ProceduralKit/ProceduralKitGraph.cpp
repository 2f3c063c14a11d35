/*
 * Reads the text of a procedural graph, writes it back in linked form and computes the pixels of
 * its outputs. ParsePackage and ParseLinked share ParseGraph, which turns lines into inputs and
 * outputs and each channel formula into a sum of terms; they differ in the header line, in how a
 * formula names an input and in two extra output fields. WriteLinked produces the text that
 * ParseLinked reads, so the two must change together. ComputeOutput evaluates the terms per pixel
 * and level, then copies or block-compresses the result into sizes given by LevelByteSize. Parsing
 * reports bad text by returning false, and the identifier maps are built only once it succeeds.
 */
#include "PlatformLayers/ProceduralKit/ProceduralKitGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace ProceduralKit
{
namespace
{
// Takes the index entry only if it still points at an item with this identifier, and otherwise
// scans the list. ParseGraph depends on the scan, because it looks up identifiers before
// Graph::Index has run. The result points into the vector, so adding items can invalidate it.
template <class Item>
const Item* FindByIdentifier(const std::vector<Item>& items, const std::unordered_map<uint32_t, size_t>& index,
                             uint32_t identifier)
{
    auto found = index.find(identifier);
    if (found != index.end() && found->second < items.size() && items[found->second].identifier == identifier)
        return &items[found->second];
    for (const Item& item : items)
        if (item.identifier == identifier)
            return &item;
    return nullptr;
}
} // namespace

// Run this after adding, removing or renumbering items. Lookups still work with a stale index, but
// fall back to a linear scan. With duplicate identifiers the last one would win here, while the
// scan finds the first; ParseGraph refuses duplicates.
void Graph::Index()
{
    inputIndex.clear();
    outputIndex.clear();
    for (size_t i = 0; i < inputs.size(); ++i)
        inputIndex[inputs[i].identifier] = i;
    for (size_t i = 0; i < outputs.size(); ++i)
        outputIndex[outputs[i].identifier] = i;
}

const GraphInput* Graph::FindInput(uint32_t identifier) const
{
    return FindByIdentifier(inputs, inputIndex, identifier);
}

// Casting const away is valid because this overload runs on a non-const Graph.
GraphInput* Graph::FindInput(uint32_t identifier)
{
    return const_cast<GraphInput*>(static_cast<const Graph*>(this)->FindInput(identifier));
}

// Names are not checked for uniqueness, so the first input with the name wins.
const GraphInput* Graph::FindInputByName(const std::string& name) const
{
    for (const GraphInput& input : inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

const GraphOutput* Graph::FindOutput(uint32_t identifier) const
{
    return FindByIdentifier(outputs, outputIndex, identifier);
}

namespace
{
// Carriage returns are dropped wherever they stand, so text with CRLF line ends parses the same.
// Empty lines are kept, and a last line without a line feed still counts.
std::vector<std::string> SplitLines(const char* data, size_t size)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == '\n')
        {
            lines.push_back(line);
            line.clear();
        }
        else if (data[i] != '\r')
            line.push_back(data[i]);
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Runs of spaces and tabs yield no empty words, so callers may read the first character of a word
// without a length check.
std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Accepts digits only, with no sign. Ten characters are enough for 4294967295 and keep the sum
// well inside 64 bits; a larger ten-digit number such as 9999999999 fails the range check. Leading
// zeros are allowed, which the padded size in the linked header needs. The value is left alone on
// failure.
bool ParseUnsigned(const std::string& word, uint32_t& value)
{
    if (word.empty() || word.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : word)
    {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > 0xFFFFFFFFull)
        return false;
    value = uint32_t(v);
    return true;
}

// The whole word must be a number, so "1.5x" fails, and so does "1e99", which overflows to
// infinity. Unlike ParseUnsigned, this may write the value even when it returns false.
bool ParseFloat(const std::string& word, float& value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    return end == word.c_str() + word.size() && std::isfinite(value);
}

// Resolves a name in a formula to an input identifier.
typedef std::function<bool(const std::string& name, uint32_t& identifier)> NameResolver;

// One factor: a number, x, y, an input component or an image channel.
bool ParseFactor(const std::string& text, const NameResolver& resolve, Term& term, bool& isNumber, float& number)
{
    isNumber = false;
    if (text.empty())
        return false;
    // Only a leading digit or point makes a number, so words such as "inf" that strtof would
    // accept remain input names.
    if ((text[0] >= '0' && text[0] <= '9') || text[0] == '.')
    {
        isNumber = true;
        return ParseFloat(text, number);
    }
    // These two words are the pixel coordinates even when an input has the same name. In a package
    // such an input can still be reached with a component, as "x.0".
    if (text == "x" || text == "y")
    {
        term.kind = text == "x" ? Term::kX : Term::kY;
        return true;
    }
    std::string name = text;
    int component = 0;
    bool image = false;
    if (text.compare(0, 6, "image(") == 0)
    {
        size_t close = text.find(')');
        // Exactly a point and one character must follow the bracket. In "image(a).2" the bracket
        // is at 7 and the length is 10, which is 7 + 3, so the name is "a" and the component 2.
        if (close == std::string::npos || close + 2 >= text.size() + 1 || text.size() != close + 3 || text[close + 1] != '.')
            return false;
        name = text.substr(6, close - 6);
        component = text[close + 2] - '0';
        image = true;
    }
    else
    {
        // Only a point followed by one final digit is a component: "size.1" is component 1 of
        // "size", while "a.b" stays a whole name with component 0.
        size_t dot = text.rfind('.');
        if (dot != std::string::npos && dot + 2 == text.size() && text[dot + 1] >= '0' && text[dot + 1] <= '9')
        {
            component = text[dot + 1] - '0';
            name = text.substr(0, dot);
        }
    }
    // Catches digits 4 to 9, as in "size.7", and also an image channel that is not a digit, since
    // the subtraction of '0' above was unchecked.
    if (component < 0 || component > 3)
        return false;
    uint32_t identifier = 0;
    if (!resolve(name, identifier))
        return false;
    term.kind = image ? Term::kImage : Term::kInputValue;
    term.input = identifier;
    term.component = component;
    return true;
}

// Splits the text into signed terms and each term into factors joined by '*'. Numbers multiply
// into the coefficient and at most one factor may be something else, so "2*a*0.5" is one term with
// coefficient 1. On failure the terms read so far stay in the formula, so the caller must discard
// it.
bool ParseFormula(const std::string& textIn, const NameResolver& resolve, Formula& formula)
{
    std::string text;
    for (char c : textIn)
        if (c != ' ' && c != '\t')
            text.push_back(c);
    if (text.empty())
        return false;
    size_t i = 0;
    float sign = 1.0f;
    if (text[0] == '-')
    {
        sign = -1.0f;
        i = 1;
    }
    while (true)
    {
        // A term runs to the next + or -, except the sign of a number's
        // exponent (a factor that starts with a digit or '.' and ends in e).
        size_t end = i;
        size_t factorStart = i;
        while (end < text.size())
        {
            char c = text[end];
            if (c == '*')
                factorStart = end + 1;
            else if ((c == '+' || c == '-') && end > i)
            {
                // In "1e-3*a-b" the '-' at position 2 follows the 'e' of a factor starting with a
                // digit and stays in the term. The '-' at 6 follows the factor "a", so it ends the
                // term. Looking at the factor's start keeps a name ending in 'e' from swallowing
                // the next sign.
                char first = text[factorStart];
                bool number = (first >= '0' && first <= '9') || first == '.';
                if (!(number && end > factorStart && (text[end - 1] == 'e' || text[end - 1] == 'E')))
                    break;
            }
            ++end;
        }
        std::string termText = text.substr(i, end - i);
        Term term;
        term.coefficient = sign;
        bool haveAtom = false;
        size_t f = 0;
        while (true)
        {
            size_t star = termText.find('*', f);
            std::string factor = termText.substr(f, star == std::string::npos ? std::string::npos : star - f);
            Term atom;
            bool isNumber = false;
            float number = 0;
            if (!ParseFactor(factor, resolve, atom, isNumber, number))
                return false;
            if (isNumber)
                term.coefficient *= number;
            else
            {
                // A term has room for one kind, input and component, so products such as "x*y" are
                // refused.
                if (haveAtom)
                    return false;
                haveAtom = true;
                term.kind = atom.kind;
                term.input = atom.input;
                term.component = atom.component;
            }
            if (star == std::string::npos)
                break;
            f = star + 1;
        }
        formula.terms.push_back(term);
        if (end >= text.size())
            return true;
        sign = text[end] == '-' ? -1.0f : 1.0f;
        i = end + 1;
        // A sign with nothing after it, as in "a+", is an error.
        if (i >= text.size())
            return false;
    }
}

// Needs exactly four formulas: the first three must end at a bar and the fourth must not, so a
// missing or an extra channel fails. After the fourth, start wraps around but is not read again.
bool ParseChannels(const std::string& rest, const NameResolver& resolve, GraphOutput& output)
{
    size_t start = 0;
    for (int c = 0; c < 4; ++c)
    {
        size_t bar = rest.find('|', start);
        if ((bar == std::string::npos) != (c == 3))
            return false;
        if (!ParseFormula(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start), resolve,
                          output.channels[c]))
            return false;
        start = bar + 1;
    }
    return true;
}

// The text after the first n words of a line.
std::string RestAfterWords(const std::string& line, int n)
{
    size_t i = 0;
    for (int w = 0; w < n; ++w)
    {
        while (i < line.size() && line[i] == ' ')
            ++i;
        while (i < line.size() && line[i] != ' ')
            ++i;
    }
    return i < line.size() ? line.substr(i) : std::string();
}

// Inputs and outputs share one identifier space, so an output may not reuse an input's number.
bool IdentifierUsed(const Graph& graph, uint32_t identifier)
{
    return graph.FindInput(identifier) || graph.FindOutput(identifier);
}

bool ParseGraph(const std::vector<std::string>& lines, bool linked, Graph& graph)
{
    // Inputs first, so formulas may name any input of the graph.
    for (size_t l = 1; l < lines.size(); ++l)
    {
        std::vector<std::string> words = SplitWords(lines[l]);
        if (words.empty() || words[0][0] == '#' || words[0] != "input")
            continue;
        GraphInput input;
        // One to four values may be left out or given after the name, and a left-out value keeps
        // its default. A bar in the name is refused because ParseChannels cuts formulas at bars.
        if (words.size() < 4 || words.size() > 8 || !ParseUnsigned(words[1], input.identifier) ||
            !ParseUnsigned(words[2], input.type) || words[3].find('|') != std::string::npos)
            return false;
        input.name = words[3];
        for (size_t v = 4; v < words.size(); ++v)
            if (!ParseFloat(words[v], input.value[v - 4]))
                return false;
        if (IdentifierUsed(graph, input.identifier))
            return false;
        graph.inputs.push_back(input);
    }
    NameResolver resolve = [&](const std::string& name, uint32_t& identifier) {
        // Linked formulas name inputs by number: "@12" gives identifier 12. Package formulas use
        // the input's name instead.
        if (linked)
        {
            if (name.size() < 2 || name[0] != '@')
                return false;
            return ParseUnsigned(name.substr(1), identifier);
        }
        const GraphInput* input = graph.FindInputByName(name);
        if (!input)
            return false;
        identifier = input->identifier;
        return true;
    };
    for (size_t l = 1; l < lines.size(); ++l)
    {
        std::vector<std::string> words = SplitWords(lines[l]);
        if (words.empty() || words[0][0] == '#' || words[0] == "input")
            continue;
        if (words[0] != "output")
            return false;
        GraphOutput output;
        int fixedWords = linked ? 6 : 4;
        // The extra word is the start of the first formula. The limit of 12 on the logarithms
        // keeps each side at 4096 pixels or less.
        if (int(words.size()) < fixedWords + 1 || !ParseUnsigned(words[1], output.identifier) ||
            !ParseUnsigned(words[2], output.log2Width) || !ParseUnsigned(words[3], output.log2Height) ||
            output.log2Width > 12 || output.log2Height > 12)
            return false;
        if (linked)
        {
            uint32_t mips = 0;
            if (!ParseUnsigned(words[4], output.formatCode) || !ParseUnsigned(words[5], mips) || mips > 32)
                return false;
            output.mipSetting = int(mips);
        }
        // Formulas may contain spaces, so they are cut from the raw line and not rebuilt from the
        // words.
        if (!ParseChannels(RestAfterWords(lines[l], fixedWords), resolve, output))
            return false;
        if (IdentifierUsed(graph, output.identifier))
            return false;
        graph.outputs.push_back(output);
    }
    return true;
}

// Writes a formula in the form ParseFormula reads. Nine significant digits restore a float
// exactly. A formula must have at least one term, since an empty one would be refused when read
// back.
void AppendFormula(std::string& text, const Formula& formula)
{
    char buffer[64];
    for (size_t t = 0; t < formula.terms.size(); ++t)
    {
        const Term& term = formula.terms[t];
        std::snprintf(buffer, sizeof buffer, "%s%.9g", t == 0 ? "" : "+", double(term.coefficient));
        // "+-0.5" is written as "-0.5": the sign is the term's.
        std::string number = buffer;
        // ParseFormula takes a single sign between terms and would read "-0.5" after a '+' as a
        // name, so the plus has to go.
        if (number.size() > 1 && number[0] == '+' && number[1] == '-')
            number.erase(0, 1);
        text += number;
        switch (term.kind)
        {
        case Term::kConstant:
            break;
        case Term::kX:
            text += "*x";
            break;
        case Term::kY:
            text += "*y";
            break;
        case Term::kInputValue:
            std::snprintf(buffer, sizeof buffer, "*@%u.%d", term.input, term.component);
            text += buffer;
            break;
        case Term::kImage:
            std::snprintf(buffer, sizeof buffer, "*image(@%u).%d", term.input, term.component);
            text += buffer;
            break;
        }
    }
}
} // namespace

// The graph is reset first, and after a failure it may hold part of the text without an index, so
// use it only when this returns true.
bool ParsePackage(const char* data, size_t size, Graph& graph)
{
    graph = Graph();
    if (!data)
        return false;
    std::vector<std::string> lines = SplitLines(data, size);
    if (lines.empty() || lines[0] != "procedural-package 1" || !ParseGraph(lines, false, graph))
        return false;
    graph.Index();
    return true;
}

// Returns the size of the whole linked text as its header declares it, header included, or 0 when
// the header does not match. The digits start right after the mark and are always ten, so
// "0000000131" means 131 bytes.
size_t LinkedTextSize(const char* data)
{
    static const char kMark[] = "procedural-linked 1 ";
    if (!data || std::strncmp(data, kMark, sizeof kMark - 1) != 0)
        return 0;
    uint32_t size = 0;
    if (!ParseUnsigned(std::string(data + sizeof kMark - 1, 10), size))
        return 0;
    return size;
}

// A size of 0 means the caller does not know it, and the declared size is used; any other size
// must match the declared one exactly.
bool ParseLinked(const char* data, size_t size, Graph& graph)
{
    graph = Graph();
    size_t declared = LinkedTextSize(data);
    if (declared == 0 || (size != 0 && size != declared))
        return false;
    std::vector<std::string> lines = SplitLines(data, declared);
    if (lines.empty() || !ParseGraph(lines, true, graph))
        return false;
    graph.Index();
    return true;
}

// Field order and count must match what ParseGraph expects with linked set. Names are written as
// one word, and a mip setting must lie in 0 to 32 to be read back.
std::string WriteLinked(const Graph& graph)
{
    std::string body;
    char buffer[128];
    for (const GraphInput& input : graph.inputs)
    {
        std::snprintf(buffer, sizeof buffer, "input %u %u ", input.identifier, input.type);
        body += buffer;
        body += input.name;
        for (float v : input.value)
        {
            std::snprintf(buffer, sizeof buffer, " %.9g", double(v));
            body += buffer;
        }
        body += "\n";
    }
    for (const GraphOutput& output : graph.outputs)
    {
        std::snprintf(buffer, sizeof buffer, "output %u %u %u %u %d ", output.identifier, output.log2Width,
                      output.log2Height, output.formatCode, output.mipSetting);
        body += buffer;
        for (int c = 0; c < 4; ++c)
        {
            if (c)
                body += " | ";
            AppendFormula(body, output.channels[c]);
        }
        body += "\n";
    }
    // The first line is "procedural-linked 1 " and 10 digits and a line feed.
    size_t total = 20 + 10 + 1 + body.size();
    // The size is padded to a fixed ten digits so the header is 31 bytes whatever the number. A
    // body of 100 bytes gives "0000000131".
    std::snprintf(buffer, sizeof buffer, "procedural-linked 1 %010zu\n", total);
    return buffer + body;
}

// Counts the levels until the longer side reaches 1: 256 x 64 gives 9. A positive setting can only
// shorten the chain, so 3 gives 3 but 20 still gives 9; zero or less means the full chain.
uint32_t LevelCount(const GraphOutput& output, uint32_t width, uint32_t height)
{
    uint32_t full = 1;
    for (uint32_t side = std::max(width, height); side > 1; side >>= 1)
        ++full;
    if (output.mipSetting <= 0)
        return full;
    return std::min(uint32_t(output.mipSetting), full);
}

// Block formats round each side up to whole 4 x 4 blocks: 6 x 6 takes 4 blocks, 32 bytes as DXT1
// or 64 as DXT5, and a 1 x 1 level still takes one block. Every other format code gets 4 bytes per
// pixel, which the plain copy in ComputeOutput relies on.
size_t LevelByteSize(uint32_t formatCode, uint32_t width, uint32_t height)
{
    size_t blocks = size_t((width + 3) / 4) * ((height + 3) / 4);
    if (formatCode == kFormatDXT1)
        return blocks * 8;
    if (formatCode == kFormatDXT5)
        return blocks * 16;
    return size_t(width) * height * 4;
}

namespace
{
// Adding 127 before dividing rounds to the nearest step: 128 becomes 4095 / 255 = 16 in five bits.
uint16_t To565(const uint8_t* c)
{
    return uint16_t(((c[0] * 31 + 127) / 255) << 11 | ((c[1] * 63 + 127) / 255) << 5 | ((c[2] * 31 + 127) / 255));
}

// Repeats the top bits in the low ones so the full range is reached: 31 becomes 248 | 7 = 255, and
// 16 becomes 128 | 4 = 132.
void From565(uint16_t v, int out[3])
{
    int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    out[0] = (r << 3) | (r >> 2);
    out[1] = (g << 2) | (g >> 4);
    out[2] = (b << 3) | (b >> 2);
}

// A 4 x 4 block of RGBA bytes, edge pixels repeated past the level's end.
void GatherBlock(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t bx, uint32_t by, uint8_t block[16][4])
{
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
        {
            // With a width of 6, block 1 reads columns 4, 5, 5, 5. Levels smaller than 4 pixels
            // need this too.
            uint32_t px = std::min(bx * 4 + x, width - 1), py = std::min(by * 4 + y, height - 1);
            std::memcpy(block[y * 4 + x], rgba + (size_t(py) * width + px) * 4, 4);
        }
}

// Uses the smallest and largest value of each channel as end colours and gives each pixel the
// nearest of four palette entries. In DXT1 the first colour must be the greater for the
// four-colour mode that this palette assumes. When both pack to the same value, the indices stay 0
// and every pixel takes the first colour.
void EncodeColorBlock(const uint8_t block[16][4], uint8_t* out, bool allowThreeColor)
{
    uint8_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int p = 0; p < 16; ++p)
        for (int c = 0; c < 3; ++c)
        {
            lo[c] = std::min(lo[c], block[p][c]);
            hi[c] = std::max(hi[c], block[p][c]);
        }
    uint16_t c0 = To565(hi), c1 = To565(lo);
    uint32_t indices = 0;
    if (c0 < c1)
        std::swap(c0, c1);
    if (c0 != c1)
    {
        int e0[3], e1[3], palette[4][3];
        // Distances are measured against the expanded 565 colours, which are what a decoder sees,
        // and not against the exact extremes.
        From565(c0, e0);
        From565(c1, e1);
        for (int c = 0; c < 3; ++c)
        {
            palette[0][c] = e0[c];
            palette[1][c] = e1[c];
            // Entry order is fixed by the block format: both ends first, then the steps one and
            // two thirds of the way. Ends of 255 and 0 give 170 and 85.
            palette[2][c] = (2 * e0[c] + e1[c]) / 3;
            palette[3][c] = (e0[c] + 2 * e1[c]) / 3;
        }
        for (int p = 0; p < 16; ++p)
        {
            int best = 0, bestDistance = 1 << 30;
            for (int i = 0; i < 4; ++i)
            {
                int d = 0;
                for (int c = 0; c < 3; ++c)
                    d += (block[p][c] - palette[i][c]) * (block[p][c] - palette[i][c]);
                if (d < bestDistance)
                {
                    bestDistance = d;
                    best = i;
                }
            }
            // Two bits per pixel, with pixel 0 in the lowest bits.
            indices |= uint32_t(best) << (2 * p);
        }
    }
    (void)allowThreeColor;
    // Written byte by byte, so the block is little-endian whatever the host's byte order.
    out[0] = uint8_t(c0);
    out[1] = uint8_t(c0 >> 8);
    out[2] = uint8_t(c1);
    out[3] = uint8_t(c1 >> 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(indices >> (8 * i));
}

// Same scheme as the colour block with eight alpha values. Storing the larger end first selects
// the format's eight-value mode; when both ends are equal, index 0 gives that value for all
// pixels.
void EncodeAlphaBlock(const uint8_t block[16][4], uint8_t* out)
{
    int lo = 255, hi = 0;
    for (int p = 0; p < 16; ++p)
    {
        lo = std::min<int>(lo, block[p][3]);
        hi = std::max<int>(hi, block[p][3]);
    }
    uint64_t indices = 0;
    if (hi != lo)
    {
        int palette[8] = {hi, lo};
        // Six steps between the ends, falling from entry 2 to entry 7: ends of 210 and 0 give 180,
        // 150, 120, 90, 60, 30.
        for (int i = 1; i < 7; ++i)
            palette[i + 1] = ((7 - i) * hi + i * lo) / 7;
        for (int p = 0; p < 16; ++p)
        {
            int best = 0, bestDistance = 1 << 30;
            for (int i = 0; i < 8; ++i)
            {
                int d = std::abs(block[p][3] - palette[i]);
                if (d < bestDistance)
                {
                    bestDistance = d;
                    best = i;
                }
            }
            // Three bits per pixel make 48 bits, which is why six index bytes follow the two ends.
            indices |= uint64_t(best) << (3 * p);
        }
    }
    out[0] = uint8_t(hi);
    out[1] = uint8_t(lo);
    for (int i = 0; i < 6; ++i)
        out[2 + i] = uint8_t(indices >> (8 * i));
}

// Writes blocks row by row, 8 bytes each, or 16 with the alpha half first as DXT5 requires. The
// block count rounds up as in LevelByteSize, which sizes the buffer behind out.
void EncodeBlocks(const uint8_t* rgba, uint32_t width, uint32_t height, bool withAlpha, uint8_t* out)
{
    for (uint32_t by = 0; by < (height + 3) / 4; ++by)
        for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx)
        {
            uint8_t block[16][4];
            GatherBlock(rgba, width, height, bx, by, block);
            if (withAlpha)
            {
                EncodeAlphaBlock(block, out);
                out += 8;
            }
            EncodeColorBlock(block, out, !withAlpha);
            out += 8;
        }
}

uint8_t ChannelByte(float v)
{
    // The argument order matters: std::max returns its first argument when the comparison fails,
    // so a NaN becomes 0 before the conversion to a byte.
    v = std::min(1.0f, std::max(0.0f, v));
    // Rounds to nearest: 0.5 gives floor(128.0) = 128.
    return uint8_t(std::floor(v * 255.0f + 0.5f));
}
} // namespace

// Fills data with the levels back to back, largest first. Each level is evaluated from the
// formulas at its own size and not scaled down from the one above. Take levels from LevelCount,
// which keeps the shifts in range. Afterwards rgba holds the uncompressed pixels of the last level
// only.
void ComputeOutput(const GraphOutput& output, uint32_t width, uint32_t height, uint32_t levels,
                   const InputSource& inputs, const ImageSource& images, std::vector<uint8_t>& data,
                   std::vector<uint8_t>& rgba)
{
    data.clear();
    for (uint32_t level = 0; level < levels; ++level)
    {
        // The shorter side reaches 0 first and is held at 1: 8 x 2 at level 2 is 2 x 1.
        uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
        rgba.assign(size_t(w) * h * 4, 0);
        for (uint32_t py = 0; py < h; ++py)
            for (uint32_t px = 0; px < w; ++px)
                for (int c = 0; c < 4; ++c)
                {
                    float sum = 0.0f;
                    for (const Term& term : output.channels[c].terms)
                    {
                        float factor = 1.0f;
                        switch (term.kind)
                        {
                        case Term::kConstant:
                            break;
                        case Term::kX:
                            // Samples at pixel centres, so a width of 4 gives 0.125, 0.375, 0.625
                            // and 0.875, never 0 or 1.
                            factor = (float(px) + 0.5f) / float(w);
                            break;
                        case Term::kY:
                            factor = (float(py) + 0.5f) / float(h);
                            break;
                        case Term::kInputValue:
                            // The input and image callbacks run for every matching term of every
                            // channel and pixel, so their cost dominates on large outputs.
                            factor = inputs(term.input, term.component);
                            break;
                        case Term::kImage:
                            factor = float(images(term.input, term.component, px, py, w, h)) / 255.0f;
                            break;
                        }
                        sum += term.coefficient * factor;
                    }
                    // Clamping happens only on the finished sum, so single terms may go below 0 or
                    // above 1 and cancel out.
                    rgba[(size_t(py) * w + px) * 4 + size_t(c)] = ChannelByte(sum);
                }
        // An offset is kept rather than a pointer because the resize may move the buffer.
        size_t offset = data.size();
        data.resize(offset + LevelByteSize(output.formatCode, w, h));
        if (output.formatCode == kFormatDXT1 || output.formatCode == kFormatDXT5)
            EncodeBlocks(rgba.data(), w, h, output.formatCode == kFormatDXT5, data.data() + offset);
        else
            std::memcpy(data.data() + offset, rgba.data(), rgba.size());
    }
}
} // namespace ProceduralKit
