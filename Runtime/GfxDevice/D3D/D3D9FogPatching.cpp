/*
 * Adds fog to shader model 3 assembly by editing its text, and computes the constants the added
 * code reads. The vertex patch copies the position's z into o9 and the pixel patch reads it as
 * v9.x; the dcl_fog line that both insert is what connects the two. The pixel patch then blends
 * the shader's colour with the fog colour, using a colour and a parameter register for which
 * FindFogRegister looks for free space. Text of other shader models passes through unchanged and
 * counts as success.
 */
#include "Runtime/GfxDevice/D3D/D3D9FogPatching.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The decimal number at position i, or -1 when none is there; numbers too
// large to be a register stay large rather than wrapping.
int ReadNumber(const std::string& text, size_t i)
{
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return -1;
    long value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
    {
        // Digits past this bound are skipped, so the result is at most 999999 and fits an int.
        if (value < 100000)
            value = value * 10 + (text[i] - '0');
        ++i;
    }
    return int(value);
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}
} // namespace

// Skips the usage word after "dcl_" and reads the register behind it: "dcl_texcoord1 o3.xy" gives
// 3 for 'o'. Returns -1 when no such register is declared, which keeps that case apart from
// register 0.
int FindMaxDeclaredRegister(const std::string& text, char letter)
{
    int best = -1;
    for (size_t at = text.find("dcl_"); at != std::string::npos; at = text.find("dcl_", at + 4))
    {
        size_t i = at + 4;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i < text.size() && text[i] == letter)
        {
            const int n = ReadNumber(text, i + 1);
            if (n > best)
                best = n;
        }
    }
    return best;
}

// Matches float constants only; "defi i0" and "defb b0" do not contain the searched text.
int FindMaxDefinedConstant(const std::string& text)
{
    int best = -1;
    for (size_t at = text.find("def c"); at != std::string::npos; at = text.find("def c", at + 5))
    {
        const int n = ReadNumber(text, at + 5);
        if (n > best)
            best = n;
    }
    return best;
}

// Index 6 is just past a version token such as "vs_3_0". The declaration goes below that line and
// any blank lines after it, ahead of the first instruction. The text is untouched when false is
// returned.
bool InsertFogDeclaration(std::string& text, const char* registerName)
{
    if (text.size() <= 6)
        return false;
    size_t i = 6;
    while (i < text.size() && !IsLineEnd(text[i]))
        ++i;
    if (i >= text.size())
        return false;
    while (i < text.size() && IsLineEnd(text[i]))
        ++i;
    text.insert(i, std::string("dcl_fog ") + registerName + "\n");
    return true;
}

// Repeats the instruction that writes the position, with o9 as its target, since output registers
// cannot be read back. On false the text may already hold the new declaration, so the caller must
// not use it.
bool PatchVertexShaderFog(std::string& text)
{
    if (!StartsWith(text, "vs_3_0"))
        return true;
    if (FindMaxDeclaredRegister(text, 'o') >= 9)
        return false;
    char name[16];
    std::snprintf(name, sizeof(name), "o%d", 9);
    if (!InsertFogDeclaration(text, name))
        return false;
    bool wholePosition = false;
    // A separate write of z is preferred: "dp4 o0.z, r0, c2" is repeated as "dp4 o9, r0, c2".
    // Otherwise the first whole write is taken, and "mov o0, r1" becomes "mov o9, r1.z". The comma
    // in the search keeps the position's dcl line from matching.
    size_t at = text.find("o0.z,");
    if (at == std::string::npos)
    {
        at = text.find("o0,");
        wholePosition = true;
    }
    if (at == std::string::npos)
        return false;
    size_t begin = at;
    while (begin > 0 && !IsLineEnd(text[begin - 1]))
        --begin;
    size_t end = at;
    while (end < text.size() && !IsLineEnd(text[end]))
        ++end;
    std::string line = text.substr(begin, end - begin);
    if (wholePosition)
    {
        ReplaceAll(line, "o0", name);
        line += ".z";
    }
    else
        ReplaceAll(line, "o0.z", name);
    line += "\n";
    // After the line end that closes the matched line (a text without one
    // gets it first).
    if (end >= text.size())
    {
        text += "\n";
        text += line;
    }
    else
    {
        // Steps over both characters of a "\r\n" pair so that the new line does not split it.
        size_t after = end + 1;
        if (text[end] == '\r' && after < text.size() && text[after] == '\n')
            ++after;
        text.insert(after, line);
    }
    return true;
}

bool PatchPixelShaderFog(std::string& text, FogMode mode, int colorRegister, int paramRegister)
{
    if (!StartsWith(text, "ps_3_0"))
        return true;
    // The fog registers must lie inside the 224 pixel constant registers of
    // the model.
    if (colorRegister < 0 || paramRegister < 0 || colorRegister > 255 || paramRegister > 255)
        return false;
    if (FindMaxDeclaredRegister(text, 'v') > 8)
        return false;
    char name[16];
    std::snprintf(name, sizeof(name), "v%d.x", 9);
    if (!InsertFogDeclaration(text, name))
        return false;
    // oC0 is write-only, while the blend has to read the colour, so the shader's writes go to r30
    // and the last line added moves the result to oC0. r31 holds the fog factor; the shader body
    // must leave both registers free.
    ReplaceAll(text, "oC0", "r30");
    if (text.empty() || !IsLineEnd(text.back()))
        text += "\n";
    char line[96];
    // The snprintf in the argument has filled line by the time the body runs; a failed format
    // appends nothing.
    auto add = [&](int n) {
        if (n > 0)
            text += line;
    };
    const int p = paramRegister, c = colorRegister;
    switch (mode)
    {
    case FogMode::kFogExp2:
        add(std::snprintf(line, sizeof(line), "mul r%d.x, c%d.x, v%d.x\n", 31, p, 9));
        add(std::snprintf(line, sizeof(line), "mul r%d.x, r%d.x, r%d.x\n", 31, 31, 31));
        add(std::snprintf(line, sizeof(line), "exp_sat r%d.x, -r%d.x\n", 31, 31));
        break;
    case FogMode::kFogExp:
        add(std::snprintf(line, sizeof(line), "mul r%d.x, c%d.y, v%d.x\n", 31, p, 9));
        add(std::snprintf(line, sizeof(line), "exp_sat r%d.x, -r%d.x\n", 31, 31));
        break;
    case FogMode::kFogLinear:
        add(std::snprintf(line, sizeof(line), "mad_sat r%d.x, c%d.z, v%d.x, c%d.w\n", 31, p, 9, p));
        break;
    default: break;
    }
    // A factor of 1 keeps the shader's colour and 0 gives the fog colour. The rgb mask leaves
    // alpha as the shader wrote it. With other modes the colour reaches oC0 unchanged.
    if (mode == FogMode::kFogLinear || mode == FogMode::kFogExp || mode == FogMode::kFogExp2)
        add(std::snprintf(line, sizeof(line), "lrp r%d.rgb, r%d.x, r%d, c%d\n", 30, 31, 30, c));
    add(std::snprintf(line, sizeof(line), "mov oC0, r%d\n", 30));
    return true;
}

// The layout of outParams must match the components PatchPixelShaderFog reads: x for exp2, y for
// exp, z and w for linear.
void ComputeFogConstants(const GfxFogParams& fog, FogMode mode, float outColor[4], float outParams[4])
{
    outColor[0] = fog.color.r;
    outColor[1] = fog.color.g;
    outColor[2] = fog.color.b;
    outColor[3] = fog.color.a;
    float s = 0, t = 0;
    if (mode == FogMode::kFogLinear)
    {
        // The factor is z x s + t, or (end - z) / (end - start). Start 10 and end 60 give s =
        // -0.02 and t = 1.2, so a depth of 35 yields 0.5. A range of almost no length sets both to
        // 0, which means full fog.
        const float d = fog.end - fog.start;
        const float k = std::fabs(d) > 0.0001f ? 1.0f / d : 0.0f;
        s = -k;
        t = k * fog.end;
    }
    // The exp instruction raises 2 to a power, and 2^(-1.442695 x) is e^(-x). The exp2 factor is
    // squared in the shader, so it takes the square root, 1.2011224.
    outParams[0] = fog.density * 1.2011224f;
    outParams[1] = fog.density * 1.442695f;
    outParams[2] = s;
    outParams[3] = t;
}

// Returns the first of two adjacent registers above everything in use, or -1 if they do not fit.
// Constants set by def count as used because they override values set from outside: parameters up
// to c7 and a "def c10" give 11.
int FindFogRegister(int highestParameterRegister, const std::string& text)
{
    int highest = FindMaxDefinedConstant(text);
    if (highestParameterRegister > highest)
        highest = highestParameterRegister;
    const int color = highest + 1;
    return color + 1 <= 255 ? color : -1;
}
