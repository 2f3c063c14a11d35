/*
 * Patches ARB program text by searching and inserting strings, without parsing it. Each patch
 * makes its tests first and returns false before touching the text. A text that already mentions
 * fog is left alone, so a second run normally adds nothing.
 */
#include "Runtime/GfxDevice/OpenGL/ArbFogPatching.h"

namespace
{
bool IsArbLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

void ReplaceInLine(std::string& line, const std::string& needle, const std::string& replacement)
{
    // The search goes on behind the inserted text, so a replacement is never scanned again.
    for (size_t pos = line.find(needle); pos != std::string::npos; pos = line.find(needle, pos + replacement.size()))
        line.replace(pos, needle.size(), replacement);
}
} // namespace

bool PatchArbFragmentFog(std::string& text, int fogMode)
{
    static const char* const kOptions[] = {nullptr, "OPTION ARB_fog_linear;\n", "OPTION ARB_fog_exp;\n",
                                           "OPTION ARB_fog_exp2;\n"};
    if (fogMode < 1 || fogMode > 3 || text.find("OPTION ARB_fog_") != std::string::npos)
        return false;
    size_t pos = text.find("!!ARBfp1.0");
    if (pos == std::string::npos)
        return false;
    // Ten is the length of the header just found; the two loops then skip the rest of its line and
    // any blank lines.
    pos += 10;
    while (pos < text.size() && !IsArbLineEnd(text[pos]))
        ++pos;
    while (pos < text.size() && IsArbLineEnd(text[pos]))
        ++pos;
    if (pos >= text.size())
        return false;
    text.insert(pos, kOptions[fogMode]);
    return true;
}

bool PatchArbVertexFog(std::string& text)
{
    if (text.find("result.fogcoord") != std::string::npos)
        return false;
    // A write of z alone already names the fog value, so it is looked for first.
    bool depthOnly = true;
    size_t hit = text.find("result.position.z");
    if (hit == std::string::npos)
    {
        depthOnly = false;
        hit = text.find("result.position");
        if (hit == std::string::npos)
            return false;
    }
    size_t begin = hit;
    while (begin > 0 && !IsArbLineEnd(text[begin - 1]))
        --begin;
    // A hit on the first line is taken from the text's second byte.
    if (begin == 0)
        begin = 1;
    size_t end = hit;
    while (end < text.size() && !IsArbLineEnd(text[end]))
        ++end;
    std::string line = begin < end ? text.substr(begin, end - begin) : std::string();
    if (depthOnly)
        ReplaceInLine(line, "result.position.z", "result.fogcoord");
    else
    {
        // The line is a copy, so the position write stays. "MOV result.position, R0;" loses its
        // semicolon and becomes "MOV result.fogcoord, R0.z;", which feeds depth alone to the fog.
        ReplaceInLine(line, "result.position", "result.fogcoord");
        if (!line.empty())
            line.pop_back();
        line += ".z;";
    }
    line += '\n';
    if (end >= text.size())
    {
        // The last line has no line end: give it one before the new line.
        text += '\n';
        text += line;
        return true;
    }
    // Right after the line end of the matched line (a CR LF pair counts as one).
    size_t after = end + 1;
    if (text[end] == '\r' && after < text.size() && text[after] == '\n')
        ++after;
    text.insert(after, line);
    return true;
}
