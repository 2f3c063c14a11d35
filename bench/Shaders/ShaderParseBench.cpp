// Parse rate of the shader language: ParseShaderText over a multi-megabyte
// shader text (many sub-shaders and passes with fixed-function state, texture
// stages, and programs whose sub-programs embed long program strings for
// several platforms), against a plain tokenizer loop over the same bytes that
// only splits words, numbers, strings and punctuation. Both report bytes per
// second; the goal is a parse rate of at least a third of the tokenizer's.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"
#include "Runtime/Shaders/ParseShaderText.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace
{
// The benchmark library may call a benchmark function several times to settle its iteration count;
// the static flag limits the set-up to the first call.
void StartProcess()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    RecordMainThreadID();
    InitializeMemory();
}

// A program string of about `bytes` bytes: assembly-like lines.
std::string ProgramText(int seed, size_t bytes)
{
    std::string text;
    char line[96];
    // The size is tested before a round is added, so the text ends at or just past `bytes`, after
    // a whole line, and a `bytes` of 0 gives an empty string.
    for (int i = 0; text.size() < bytes; ++i)
    {
        // The moduli hold register numbers to one digit and constants to two, so a round is at
        // most 44 characters and fits the buffer. Seed 2 with i = 5 gives "mad r5.xyz, c7, v1.x,
        // r6" and "dp4 o5.x, c11, r5".
        std::snprintf(line, sizeof(line), "mad r%d.xyz, c%d, v%d.x, r%d\ndp4 o%d.x, c%d, r%d\n", i % 8, (seed + i) % 96,
                      i % 4, (i + 1) % 8, i % 8, (seed * 3 + i) % 96, i % 8);
        text += line;
    }
    return text;
}

std::string SubProgram(const char* platform, int seed, size_t programBytes)
{
    std::string text = std::string("SubProgram \"") + platform + "\" {\n";
    text += "Keywords { \"DIRECTIONAL\" \"SHADOWS_SCREEN\" \"LIGHTMAP_OFF\" }\n";
    text += "Bind \"vertex\" Vertex\nBind \"normal\" Normal\nBind \"texcoord\" TexCoord0\n";
    text += "Matrix 0 [glstate_matrix_mvp]\nMatrix 4 [_Object2World]\nVector 8 [_WorldSpaceLightPos0]\n";
    text += "Vector 9 [_MainTex_ST]\nFloat 10 [_Shininess]\n";
    // ProgramText writes no quote characters, so the two added here are the string's only
    // delimiters.
    text += "\"" + ProgramText(seed, programBytes) + "\"\n}\n";
    return text;
}

std::string Pass(int index)
{
    std::string text = "Pass {\n";
    text += "Name \"PASS" + std::to_string(index) + "\"\n";
    text += "Tags { \"LightMode\" = \"ForwardBase\" }\n";
    text += "ZWrite On ZTest LEqual Cull Back\nBlend SrcAlpha OneMinusSrcAlpha\nColorMask RGB\n";
    text += "Fog { Mode Off }\nMaterial { Diffuse [_Color] Ambient [_Color] Shininess [_Shininess] }\n";
    text += "Lighting On SeparateSpecular On\n";
    text += "Program \"vp\" {\n";
    // The five program strings come to at least 3 * 3000 + 2 * 2000 = 13000 bytes, most of the
    // pass's text.
    text += SubProgram("opengl ", index, 3000);
    text += SubProgram("d3d9 ", index + 1, 3000);
    text += SubProgram("gles ", index + 2, 3000);
    text += "}\nProgram \"fp\" {\n";
    text += SubProgram("opengl ", index + 3, 2000);
    text += SubProgram("d3d9 ", index + 4, 2000);
    text += "}\n";
    text += "SetTexture [_MainTex] { ConstantColor [_Color] Combine texture * primary DOUBLE, texture * constant }\n";
    text += "}\n";
    return text;
}

// Built on the first call and unchanged afterwards, so both benchmarks read the same bytes and the
// returned reference stays valid.
const std::string& ShaderText()
{
    static std::string s_Text;
    if (!s_Text.empty())
        return s_Text;
    s_Text = "Shader \"Bench/Large\" {\nProperties {\n";
    s_Text += "_Color (\"Main Color\", Color) = (1, 1, 1, 1)\n_Shininess (\"Shininess\", Range (0.01, 1)) = 0.078\n";
    s_Text += "_MainTex (\"Base (RGB)\", 2D) = \"white\" {}\n}\n";
    // The shift binds tighter than the comparison, so the limit is 4 MiB. It is tested only
    // between whole sub-shaders, which keeps the braces balanced and lets the loop overshoot by
    // less than one sub-shader.
    for (int subShader = 0; s_Text.size() < 4u << 20; ++subShader)
    {
        s_Text += "SubShader {\nTags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque\" }\nLOD " +
                  std::to_string(100 + subShader) + "\n";
        for (int pass = 0; pass < 4; ++pass)
            s_Text += Pass(subShader * 4 + pass);
        s_Text += "}\n";
    }
    s_Text += "Fallback \"Diffuse\"\n}\n";
    return s_Text;
}

void BM_ParseShaderText(benchmark::State& state)
{
    StartProcess();
    const std::string& text = ShaderText();
    for (auto _ : state)
    {
        // Errors and tree are new in each iteration, so nothing carries over from the previous
        // parse. The tree is freed at the end of the loop body, so that cost is part of the
        // measured time.
        ShaderErrors errors;
        std::unique_ptr<ShaderParseResult> tree = ParseShaderText(text, kGfxRendererOpenGL, errors);
        if (!tree || !errors.IsEmpty())
        {
            // A parse that stops early could pass for a fast one, so a failure is reported instead
            // of timed. SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("the benchmark text did not parse");
            break;
        }
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseShaderText)->Unit(benchmark::kMillisecond);

bool IsWordStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#';
}
bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Words, numbers, strings (their text copied out, as a scanner hands them
// over) and single punctuation characters; blanks and line breaks skipped.
void BM_PlainTokenizer(benchmark::State& state)
{
    const std::string& text = ShaderText();
    // Declared outside the loop so that its buffer is reused: once it has grown to the longest
    // string, later copies need no allocation.
    std::string token;
    for (auto _ : state)
    {
        size_t tokens = 0;
        size_t textBytes = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end)
        {
            unsigned char c = static_cast<unsigned char>(*p);
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            {
                ++p;
                continue;
            }
            const char* start = p;
            if (IsWordStart(c))
            {
                while (p < end && (IsWordStart(static_cast<unsigned char>(*p)) || IsDigit(static_cast<unsigned char>(*p))))
                    ++p;
                token.assign(start, p);
            }
            else if (IsDigit(c) || ((c == '-' || c == '.') && p + 1 < end && IsDigit(static_cast<unsigned char>(p[1]))))
            {
                // The first character is taken without a test because it may be a minus sign,
                // which the loop below would not accept. A minus or point with no digit after it
                // counts as punctuation instead.
                ++p;
                while (p < end && (IsDigit(static_cast<unsigned char>(*p)) || *p == '.'))
                    ++p;
            }
            else if (c == '"')
            {
                ++p;
                while (p < end && *p != '"')
                    ++p;
                // start + 1 leaves out the opening quote. p is now on the closing quote, or at the
                // end of the text if there is none, so the step past it is guarded.
                token.assign(start + 1, p);
                if (p < end)
                    ++p;
            }
            else
                ++p;
            ++tokens;
            textBytes += token.size();
        }
        benchmark::DoNotOptimize(tokens);
        benchmark::DoNotOptimize(textBytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_PlainTokenizer)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
