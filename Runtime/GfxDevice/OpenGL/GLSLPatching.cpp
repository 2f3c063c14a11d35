/*
 * Adds fog to existing GLSL programs by cutting and inserting text, and turns compile logs into
 * reports. Each patch has the same shape: find the spot after the leading preprocessor lines,
 * insert declarations, then find the statement or brace where fog code belongs and insert that
 * too. The desktop entry point runs the vertex step and then the fragment step on one shared
 * string, while the OpenGL ES one takes two strings. Nothing is kept between calls. Each insertion
 * shifts the offsets behind it, so positions are looked up again, or taken before an insertion
 * that cannot move them.
 */
#include "Runtime/GfxDevice/OpenGL/GLSLPatching.h"

// Notes. Every position is a byte offset into the text; "whitespace" is the
// bytes 9 to 13 and 32, "line ends" the bytes 10 and 13. The desktop flavour
// forwards clip-space depth from the vertex stage and computes the factor per
// pixel; the OpenGL ES flavour computes the factor per vertex (and, when the
// vertex stage has room for two more varyings, the premultiplied fog colour
// too) and applies it once at the end of main through a temporary.
//
// The OpenGL ES output line goes right before the last '}' of the fragment
// text. (Inserting it one byte earlier, ahead of the byte before the brace,
// splits the last statement of a text that ends in ";}".)

#include <cstring>

namespace
{
bool IsWhitespace(char c)
{
    return (c >= 9 && c <= 13) || c == 32;
}

bool IsLineEnd(char c)
{
    return c == 10 || c == 13;
}

// Returns the text's length when only whitespace is left, so callers compare the result with
// size() before they index the text.
size_t SkipWhitespace(const std::string& text, size_t pos)
{
    while (pos < text.size() && IsWhitespace(text[pos]))
        ++pos;
    return pos;
}

const char* const kDesktopUniforms = "uniform vec4 _kavio_FogColor; uniform vec4 _kavio_FogParams;\n";

// The returned code leaves the factor in _patchFog, where 1 means no fog and 0 means fog only. It
// ends in an indent because PatchFogGLSLFragment appends the mixing statement directly to it. Null
// means the mode has no arithmetic.
const char* FragmentFogPrefix(int fogMode)
{
    switch (fogMode)
    {
    case 3:
        // The product is squared before the exponential: a parameter of 0.5 at depth 2 gives 1,
        // squared 1, and exp2(-1) is a factor of 0.5. At depth 4 it gives 2, squared 4, and
        // 0.0625.
        return "  float _patchFog = _kavio_FogParams.x * _kavio_FogVar;\n  _patchFog = _patchFog * _patchFog;\n  "
               "_patchFog = clamp (exp2(-_patchFog), 0.0, 1.0);\n  ";
    case 2:
        return "  float _patchFog = _kavio_FogParams.y * _kavio_FogVar;\n  _patchFog = clamp (exp2(-_patchFog), 0.0, "
               "1.0);\n  ";
    // Scale and offset come ready made in z and w: with z = -0.1 and w = 1, depth 4 gives 0.6, and
    // depth 10 or more clamps to 0.
    case 1: return "  float _patchFog = clamp (_kavio_FogParams.z * _kavio_FogVar + _kavio_FogParams.w, 0.0, 1.0);\n  ";
    default: return nullptr;
    }
}

// Unlike the desktop snippets, these read gl_Position.z directly, so they are valid only after the
// statement that writes the position.
const char* VertexFogES(int fogMode, bool perVertexColor)
{
    if (perVertexColor)
    {
        switch (fogMode)
        {
        case 3:
            // The factor is spread over a vec4 and its alpha is then set to 1. The premultiplied
            // colour's alpha thus becomes 0, and the fragment stage's multiply and add leaves the
            // shader's own alpha unchanged.
            return "  float _patchFog = _kavio_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n  "
                   "_kavio_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _kavio_FogVar.a = 1.0;\n  "
                   "_kavio_FogColorPreMul = _kavio_FogColor * (vec4(1.0)-_kavio_FogVar);\n";
        case 2:
            return "  float _patchFog = _kavio_FogParams.y * gl_Position.z;\n  _kavio_FogVar = vec4(clamp "
                   "(exp2(-_patchFog), 0.0, 1.0)); _kavio_FogVar.a = 1.0;\n  _kavio_FogColorPreMul = _kavio_FogColor "
                   "* (vec4(1.0)-_kavio_FogVar);\n";
        case 1:
            return "  _kavio_FogVar = vec4(clamp (_kavio_FogParams.z * gl_Position.z + _kavio_FogParams.w, 0.0, "
                   "1.0)); _kavio_FogVar.a = 1.0;\n  _kavio_FogColorPreMul = _kavio_FogColor * "
                   "(vec4(1.0)-_kavio_FogVar);\n";
        default: return nullptr;
        }
    }
    switch (fogMode)
    {
    case 3:
        return "  float _patchFog = _kavio_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n  "
               "_kavio_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n";
    case 2:
        return "  float _patchFog = _kavio_FogParams.y * gl_Position.z;\n  _kavio_FogVar = clamp (exp2(-_patchFog), "
               "0.0, 1.0);\n";
    case 1: return "  _kavio_FogVar = clamp (_kavio_FogParams.z * gl_Position.z + _kavio_FogParams.w, 0.0, 1.0);\n";
    default: return nullptr;
    }
}
} // namespace

// Parsing stops at the first byte that is not a digit, so "#version 300 es" gives 300.
int FindGLSLVersion(const std::string& text, size_t start)
{
    size_t pos = SkipWhitespace(text, start);
    if (pos >= text.size() || text[pos] != '#')
        return 0;
    pos = SkipWhitespace(text, pos + 1);
    // SkipWhitespace never moves past the end here, and compare accepts a position equal to the
    // length, so a text that ends after '#' simply fails to match.
    if (text.compare(pos, 7, "version") != 0)
        return 0;
    pos = SkipWhitespace(text, pos + 7);
    int version = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
    {
        version = version * 10 + (text[pos] - '0');
        // Checked after each digit, so the value stays at or below 1000009 and the multiplication
        // cannot overflow an int.
        if (version > 100000)
            break; // no real version is this long
        ++pos;
    }
    return version;
}

// Declarations must follow the #version line, so the scan passes whole lines that begin with '#'.
// For "#version 120\nvoid main" the result is 13, the offset of "void".
size_t FindDeclarationInsertPoint(const std::string& text, size_t start)
{
    size_t pos = start;
    for (;;)
    {
        pos = SkipWhitespace(text, pos);
        if (pos >= text.size())
            return text.size();
        // A comment also stops the scan here, since only whitespace and lines starting with '#'
        // are passed.
        if (text[pos] != '#')
            return pos;
        while (pos < text.size() && !IsLineEnd(text[pos]))
            ++pos;
        if (pos >= text.size())
            return text.size();
    }
}

// With "a;\nb" and pos 0, pos becomes 3. If there is no ';', pos keeps its value; if only line
// ends follow, pos has already moved to the end when false is returned.
bool SkipPastStatement(const std::string& text, size_t& pos)
{
    size_t at = text.find(';', pos);
    if (at == std::string::npos)
        return false;
    ++at;
    while (at < text.size() && IsLineEnd(text[at]))
        ++at;
    pos = at;
    return at < text.size();
}

size_t FindLineAfter(const std::string& text, const char* needle)
{
    size_t pos = text.find(needle);
    if (pos == std::string::npos)
        return std::string::npos;
    while (pos < text.size() && !IsLineEnd(text[pos]))
        ++pos;
    if (pos >= text.size())
        return std::string::npos;
    // Consumes the whole run of line ends, which covers a CR LF pair and any empty lines. The
    // result can equal the text's length when nothing follows them.
    while (pos < text.size() && IsLineEnd(text[pos]))
        ++pos;
    return pos;
}

void ReplaceAll(std::string& text, const std::string& needle, const std::string& replacement, size_t start)
{
    if (needle.empty())
        return;
    size_t pos = start;
    while ((pos = text.find(needle, pos)) != std::string::npos)
    {
        text.replace(pos, needle.size(), replacement);
        // Continues behind the inserted text, so a replacement that contains the needle is not
        // matched again and the loop ends.
        pos += replacement.size();
    }
}

// Counts occurrences of the word, not parsed declarations. With two in the text, a maximum of 4
// leaves room and a maximum of 3 does not.
bool HasRoomForFogVaryings(const std::string& vertexText, int maxVaryings)
{
    int count = 0;
    size_t pos = 0;
    while ((pos = vertexText.find("varying ", pos)) != std::string::npos)
    {
        ++count;
        pos += 7;
    }
    return maxVaryings >= count + 2;
}

bool PatchFogGLSL(std::string& text, int fogMode)
{
    // The fragment step searches for its own marker from the start, so the text the vertex step
    // inserted does no harm to its offsets. If the vertex step fails, the fragment step does not
    // run.
    return PatchFogGLSLVertex(text) && PatchFogGLSLFragment(text, fogMode);
}

bool PatchFogGLSLVertex(std::string& text)
{
    const size_t stage = FindLineAfter(text, "#ifdef VERTEX");
    if (stage == std::string::npos)
        return false;
    const int version = FindGLSLVersion(text, stage);
    const size_t insert = FindDeclarationInsertPoint(text, stage);
    // From version 150 on the varying is written as out here and in in the fragment stage. Both
    // stages use the same test, each on its own version line.
    text.insert(insert, std::string(kDesktopUniforms) +
                            (version > 149 ? "out float _kavio_FogVar;\n" : "varying float _kavio_FogVar;\n"));
    // The inserted declarations do not mention gl_Position, so the first hit is the shader's own
    // use of it.
    size_t pos = text.find("gl_Position", insert);
    if (pos == std::string::npos || !SkipPastStatement(text, pos))
        return false;
    text.insert(pos, "_kavio_FogVar = gl_Position.z;\n");
    return true;
}

bool PatchFogGLSLFragment(std::string& text, int fogMode)
{
    const size_t stage = FindLineAfter(text, "#ifdef FRAGMENT");
    if (stage == std::string::npos)
        return false;
    const int version = FindGLSLVersion(text, stage);
    const size_t insert = FindDeclarationInsertPoint(text, stage);
    text.insert(insert, std::string(kDesktopUniforms) +
                            (version > 149 ? "in float _kavio_FogVar;\n" : "varying float _kavio_FogVar;\n"));
    const char* output = "gl_FragData[0]";
    // Searching from the insertion point keeps text ahead of the fragment stage out of the match.
    // gl_FragColor is tried only when gl_FragData[0] does not occur at all.
    size_t pos = text.find(output, insert);
    if (pos == std::string::npos)
    {
        output = "gl_FragColor";
        pos = text.find(output, insert);
    }
    if (pos == std::string::npos || !SkipPastStatement(text, pos))
        return false;
    const char* prefix = FragmentFogPrefix(fogMode);
    // A mode without arithmetic still counts as success; the declarations inserted above stay in
    // the text.
    if (!prefix)
        return true;
    const std::string o = output;
    // Only rgb is mixed, so alpha keeps the shader's value.
    text.insert(pos, prefix + o + ".rgb = mix (_kavio_FogColor.rgb, " + o + ".rgb, _patchFog);\n");
    return true;
}

bool PatchFogGLSLES(std::string& vertexText, std::string& fragmentText, int fogMode, bool perVertexColor)
{
    const int vertexVersion = FindGLSLVersion(vertexText, 0);
    const int fragmentVersion = FindGLSLVersion(fragmentText, 0);
    // Both positions are taken before either insertion, and each insertion touches only its own
    // string, so neither offset goes stale.
    const size_t vertexInsert = FindDeclarationInsertPoint(vertexText, 0);
    const size_t fragmentInsert = FindDeclarationInsertPoint(fragmentText, 0);
    // One flag serves both texts, so a varying written as out on one side is always read as in on
    // the other.
    const bool modern = (perVertexColor ? vertexVersion : fragmentVersion) >= 150;
    const char* vertexDeclarations;
    const char* fragmentDeclarations;
    if (perVertexColor)
    {
        vertexDeclarations = modern ? "uniform highp vec4 _kavio_FogParams;\nuniform lowp vec4 _kavio_FogColor;\nout "
                                      "lowp vec4 _kavio_FogColorPreMul;\nout lowp vec4 _kavio_FogVar;\n"
                                    : "uniform highp vec4 _kavio_FogParams;\nuniform lowp vec4 "
                                      "_kavio_FogColor;\nvarying lowp vec4 _kavio_FogColorPreMul;\nvarying lowp vec4 "
                                      "_kavio_FogVar;\n";
        // No fog colour uniform is needed here, because the vertex stage has already multiplied
        // the colour by its share.
        fragmentDeclarations = modern ? "in lowp vec4 _kavio_FogColorPreMul;\nin lowp vec4 _kavio_FogVar;\n"
                                      : "varying lowp vec4 _kavio_FogColorPreMul;\nvarying lowp vec4 _kavio_FogVar;\n";
    }
    else
    {
        vertexDeclarations = modern ? "uniform highp vec4 _kavio_FogParams;\nout lowp float _kavio_FogVar;\n"
                                    : "uniform highp vec4 _kavio_FogParams;\nvarying lowp float _kavio_FogVar;\n";
        fragmentDeclarations = modern ? "uniform lowp vec4 _kavio_FogColor;\nin lowp float _kavio_FogVar;\n"
                                      : "uniform lowp vec4 _kavio_FogColor;\nvarying lowp float _kavio_FogVar;\n";
    }
    vertexText.insert(vertexInsert, vertexDeclarations);
    fragmentText.insert(fragmentInsert, fragmentDeclarations);
    if (!PatchFogGLSLESVertex(vertexText, fogMode, perVertexColor))
        return false;
    return PatchFragmentOutputGLSLES(fragmentText, perVertexColor);
}

bool PatchFogGLSLESVertex(std::string& vertexText, int fogMode, bool perVertexColor)
{
    size_t pos = vertexText.find("gl_Position");
    if (pos == std::string::npos || !SkipPastStatement(vertexText, pos))
        return false;
    // A mode without code leaves the text as it was and still succeeds.
    if (const char* code = VertexFogES(fogMode, perVertexColor))
        vertexText.insert(pos, code);
    return true;
}

// Every use of the output inside main is renamed to a local variable, and the real output is
// written once before the closing brace. Several writes, or reads back of the colour, therefore
// work on unfogged values.
bool PatchFragmentOutputGLSLES(std::string& fragmentText, bool perVertexColor)
{
    static const char* const kOutputs[] = {"gl_FragData[0]", "gl_FragColor", "_glesFragData[0]", "_glesFragColor"};
    const char* output = nullptr;
    // The order of the table decides, not the order in the text: if two names occur, the one
    // listed first is redirected.
    for (const char* candidate : kOutputs)
        if (fragmentText.find(candidate) != std::string::npos)
        {
            output = candidate;
            break;
        }
    if (!output)
        return false;
    const size_t main = fragmentText.find("main");
    const size_t brace = main == std::string::npos ? std::string::npos : fragmentText.find('{', main);
    if (brace == std::string::npos)
        return false;
    static const char kTemporary[] = "\nlowp vec4 _patchFragColor;\n";
    fragmentText.insert(brace + 1, kTemporary);
    // Starts behind main's opening brace, so a declaration of the output ahead of main keeps its
    // name.
    ReplaceAll(fragmentText, output, "_patchFragColor", brace + 1);
    // Looked up after the replacements, because they change the length of the text. A brace at or
    // before main's opening one means the body is never closed.
    const size_t last = fragmentText.rfind('}');
    if (last == std::string::npos || last <= brace)
        return false;
    const std::string o = output;
    if (perVertexColor)
        fragmentText.insert(last, "\n  " + o + " = _patchFragColor * _kavio_FogVar + _kavio_FogColorPreMul;\n");
    else
        fragmentText.insert(last, "\n  _patchFragColor.rgb = mix (_kavio_FogColor.rgb, _patchFragColor.rgb, "
                                  "_kavio_FogVar); " +
                                      o + " = _patchFragColor;\n");
    return true;
}

bool MakeGLSLErrorReport(const char* log, int kind, std::string* outMessage, int* outLine)
{
    static const char* const kPrefixes[] = {"GLSL Error in Vertex Shader: ", "GLSL Error in Fragment Shader: ",
                                            "GLSL Error while linking: "};
    // An unknown kind returns before either output is written.
    if (kind < 0 || kind > 2)
        return false;
    std::string message = std::string(kPrefixes[kind]) + (log ? log : "");
    int line = 0;
    if (kind != 2)
    {
        const size_t open = message.find('(');
        const size_t close = message.find(')');
        if (open != std::string::npos && close != std::string::npos && close > open)
            for (size_t i = open + 1; i < close && message[i] >= '0' && message[i] <= '9' && line < 100000000; ++i)
                line = line * 10 + (message[i] - '0');
    }
    *outMessage = std::move(message);
    *outLine = line;
    return true;
}

bool IsGLSLArrayUniform(const char* name, size_t nameLength, int arraySize, bool* outEndsWithIndexZero)
{
    // The length test keeps the comparison inside the name and also rejects a bare "[0]". The name
    // is measured by nameLength, so no terminating zero is needed. "lights[0]" with size 1 still
    // counts as an array.
    const bool endsWithIndexZero = nameLength >= 4 && std::memcmp(name + nameLength - 3, "[0]", 3) == 0;
    if (outEndsWithIndexZero)
        *outEndsWithIndexZero = endsWithIndexZero;
    return arraySize > 1 || endsWithIndexZero;
}
