// The fog patching of program texts: every inserted text typed here as it
// is specified, both GLSL flavours and the ARB options; the error-line
// parser; and the patched programs compiled and linked on Mesa.

#include "Runtime/GfxDevice/OpenGL/ArbFogPatching.h"
#include "Runtime/GfxDevice/OpenGL/GLSLPatching.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"

namespace
{
// A combined desktop text: both stages under their #ifdef lines.
std::string DesktopText(const char* versionLine)
{
    // The version line stands once, ahead of both stage blocks, where StagedDesktopText repeats it
    // inside each. An empty string gives a text with no version at all.
    return std::string(versionLine) +
           "#ifdef VERTEX\n"
           "void main() {\n"
           "  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
           "  gl_FrontColor = gl_Color;\n"
           "}\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "void main() {\n"
           "  gl_FragColor = gl_Color;\n"
           "  gl_FragColor.a = 1.0;\n"
           "}\n"
           "#endif\n";
}

// Both stages and both flavours get these same two uniforms, right after the version line and
// before the fog varying.
const char* const kDesktopUniforms = "uniform vec4 _kavio_FogColor; uniform vec4 _kavio_FogParams;\n";

// The fog statements expected after the write of output. The modes differ only in how they get the
// factor _patchFog; the closing mix is shared. The output's name is a parameter because fog can
// land on gl_FragData[0] as well as on gl_FragColor.
std::string DesktopFogCode(int mode, const std::string& output)
{
    std::string prefix;
    // The factor is the share of the surface colour that stays, clamped to 0..1. With a distance
    // of 4 and a parameter of 0.5 the product is 2: mode 3 squares it and gives exp2(-4) = 0.0625,
    // mode 2 gives exp2(-2) = 0.25. Mode 1 is a straight line: z = -0.1 and w = 1 give 0.6 at
    // distance 4.
    if (mode == 3)
        prefix = "  float _patchFog = _kavio_FogParams.x * _kavio_FogVar;\n  _patchFog = _patchFog * _patchFog;\n  "
                 "_patchFog = clamp (exp2(-_patchFog), 0.0, 1.0);\n  ";
    else if (mode == 2)
        prefix = "  float _patchFog = _kavio_FogParams.y * _kavio_FogVar;\n  _patchFog = clamp (exp2(-_patchFog), 0.0, "
                 "1.0);\n  ";
    else if (mode == 1)
        prefix = "  float _patchFog = clamp (_kavio_FogParams.z * _kavio_FogVar + _kavio_FogParams.w, 0.0, 1.0);\n  ";
    else
        return "";
    // A factor of 1 keeps the output's rgb, 0 replaces it with the fog colour, and 0.25 leaves a
    // quarter of it. Alpha is not touched.
    return prefix + output + ".rgb = mix (_kavio_FogColor.rgb, " + output + ".rgb, _patchFog);\n";
}

// The desktop text as the patch must leave it (the version line is inside
// each stage's block in these texts, so it is found from the stage).
std::string PatchedDesktopText(int mode, bool modern)
{
    // The newer flavour spells the varying as out in the vertex stage and in in the fragment
    // stage; the older one uses varying in both. The name and type must agree between the stages
    // or the program does not link.
    const std::string vertexVarying = modern ? "out float _kavio_FogVar;\n" : "varying float _kavio_FogVar;\n";
    const std::string fragmentVarying = modern ? "in float _kavio_FogVar;\n" : "varying float _kavio_FogVar;\n";
    // The compatibility profile is needed because the bodies use gl_Vertex, gl_Color and
    // gl_ModelViewProjectionMatrix, which the core profile of 1.50 lacks.
    const std::string version = modern ? "#version 150 compatibility\n" : "#version 120\n";
    // The depth is stored straight after the gl_Position statement, and the fog follows the first
    // write of gl_FragColor, so the later alpha write stays behind it. In mode 0 the fog code is
    // empty, but the declarations and the vertex assignment are still expected.
    return "#ifdef VERTEX\n" + version + kDesktopUniforms + vertexVarying +
           "void main() {\n"
           "  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
           "_kavio_FogVar = gl_Position.z;\n"
           "  gl_FrontColor = gl_Color;\n"
           "}\n"
           "#endif\n"
           "#ifdef FRAGMENT\n" +
           version + kDesktopUniforms + fragmentVarying +
           "void main() {\n"
           "  gl_FragColor = gl_Color;\n" +
           DesktopFogCode(mode, "gl_FragColor") +
           "  gl_FragColor.a = 1.0;\n"
           "}\n"
           "#endif\n";
}

// Each stage holds its own version line, as the engine's combined texts do.
std::string StagedDesktopText(bool modern)
{
    // These version lines must match those of PatchedDesktopText character for character, since
    // the two texts are compared whole.
    const std::string version = modern ? "#version 150 compatibility\n" : "#version 120\n";
    return "#ifdef VERTEX\n" + version +
           "void main() {\n"
           "  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
           "  gl_FrontColor = gl_Color;\n"
           "}\n"
           "#endif\n"
           "#ifdef FRAGMENT\n" +
           version +
           "void main() {\n"
           "  gl_FragColor = gl_Color;\n"
           "  gl_FragColor.a = 1.0;\n"
           "}\n"
           "#endif\n";
}

// Indexed by mode, then by form: 0 for a scalar factor, 1 for per-vertex colour. The factor is
// worked out per vertex here, where the desktop code works it out per fragment. In the second form
// the factor's alpha is set to 1, so the premultiplied fog colour gets alpha 0. Mode 0 has no
// text, and its null must be tested before it is joined to a string.
const char* const kESVertexFog[4][2] = {
    {nullptr, nullptr},
    {"  _kavio_FogVar = clamp (_kavio_FogParams.z * gl_Position.z + _kavio_FogParams.w, 0.0, 1.0);\n",
     "  _kavio_FogVar = vec4(clamp (_kavio_FogParams.z * gl_Position.z + _kavio_FogParams.w, 0.0, 1.0)); "
     "_kavio_FogVar.a = 1.0;\n  _kavio_FogColorPreMul = _kavio_FogColor * (vec4(1.0)-_kavio_FogVar);\n"},
    {"  float _patchFog = _kavio_FogParams.y * gl_Position.z;\n  _kavio_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n",
     "  float _patchFog = _kavio_FogParams.y * gl_Position.z;\n  _kavio_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, "
     "1.0)); _kavio_FogVar.a = 1.0;\n  _kavio_FogColorPreMul = _kavio_FogColor * (vec4(1.0)-_kavio_FogVar);\n"},
    {"  float _patchFog = _kavio_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n  _kavio_FogVar "
     "= clamp (exp2(-_patchFog), 0.0, 1.0);\n",
     "  float _patchFog = _kavio_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n  _kavio_FogVar "
     "= vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _kavio_FogVar.a = 1.0;\n  _kavio_FogColorPreMul = _kavio_FogColor "
     "* (vec4(1.0)-_kavio_FogVar);\n"}};

// The declarations by form (per-vertex colour or not) and version.
struct ESDeclarations
{
    // The fog parameters are declared here in both forms, because the factor is computed in the
    // vertex stage.
    const char* vertex;
    // Declares the fog colour only in the scalar form, where the fragment stage does the mixing;
    // with per-vertex colour that uniform moves to the vertex stage.
    const char* fragment;
};
ESDeclarations ESDeclarationsOf(bool perVertexColor, bool modern)
{
    // This form passes two varyings, the factor and the premultiplied fog colour. Each declaration
    // names its precision, since a GLSL ES fragment stage has no default one for floats.
    if (perVertexColor)
        return modern ? ESDeclarations{"uniform highp vec4 _kavio_FogParams;\nuniform lowp vec4 _kavio_FogColor;\nout "
                                       "lowp vec4 _kavio_FogColorPreMul;\nout lowp vec4 _kavio_FogVar;\n",
                                       "in lowp vec4 _kavio_FogColorPreMul;\nin lowp vec4 _kavio_FogVar;\n"}
                      : ESDeclarations{"uniform highp vec4 _kavio_FogParams;\nuniform lowp vec4 "
                                       "_kavio_FogColor;\nvarying lowp vec4 _kavio_FogColorPreMul;\nvarying lowp vec4 "
                                       "_kavio_FogVar;\n",
                                       "varying lowp vec4 _kavio_FogColorPreMul;\nvarying lowp vec4 _kavio_FogVar;\n"};
    return modern ? ESDeclarations{"uniform highp vec4 _kavio_FogParams;\nout lowp float _kavio_FogVar;\n",
                                   "uniform lowp vec4 _kavio_FogColor;\nin lowp float _kavio_FogVar;\n"}
                  : ESDeclarations{"uniform highp vec4 _kavio_FogParams;\nvarying lowp float _kavio_FogVar;\n",
                                   "uniform lowp vec4 _kavio_FogColor;\nvarying lowp float _kavio_FogVar;\n"};
}

// The last statement of a patched fragment main, which moves the temporary into the real output.
// It starts with a line end because the text before it may stop in the middle of a line.
std::string ESOutputLine(const std::string& output, bool perVertexColor)
{
    // With per-vertex colour one multiply and add does the work: a factor of 0.25 gives 0.25 *
    // colour + 0.75 * fog in rgb, while alpha is multiplied by 1 and gains 0. The scalar form
    // mixes rgb alone and so keeps alpha too.
    return perVertexColor ? "\n  " + output + " = _patchFragColor * _kavio_FogVar + _kavio_FogColorPreMul;\n"
                          : "\n  _patchFragColor.rgb = mix (_kavio_FogColor.rgb, _patchFragColor.rgb, _kavio_FogVar); " +
                                output + " = _patchFragColor;\n";
}
} // namespace

TEST(GLSLPatching, TextHelpersFindVersionsDeclarationsStatementsAndLines)
{
    // Blanks around the # and words after the number are accepted. A comment, another directive, a
    // missing number or an empty text gives 0, so 0 means that no version was found at that place.
    EXPECT_EQ(FindGLSLVersion("  #  version 150 core\n", 0), 150);
    EXPECT_EQ(FindGLSLVersion("// comment\n#version 150\n", 0), 0);
    EXPECT_EQ(FindGLSLVersion("#define X\n#version 150\n", 0), 0);
    EXPECT_EQ(FindGLSLVersion("#version\n", 0), 0);
    EXPECT_EQ(FindGLSLVersion("", 0), 0);

    // The insert point lies past the leading blank and # lines. Here 13 characters of version
    // line, 1 empty line and 14 of the indented #define make 28, the start of "void". A version
    // line without a line end gives the end of the text.
    EXPECT_EQ(FindDeclarationInsertPoint("#version 120\n\n  #define A 1\nvoid main", 0), 28u);
    EXPECT_EQ(FindDeclarationInsertPoint("#version 120", 0), 12u);
    EXPECT_EQ(FindDeclarationInsertPoint("  \n", 0), 3u);

    // The position is both input and result, so it is set back before each call. From 0 it passes
    // "a = b;" (6), the \r\n (8) and the empty line (9) to reach "c". Nothing but line ends after
    // the statement, or no semicolon, is a failure.
    size_t pos = 0;
    EXPECT_TRUE(SkipPastStatement("a = b;\r\n\nc;", pos));
    EXPECT_EQ(pos, 9u);
    pos = 0;
    EXPECT_FALSE(SkipPastStatement("a = b;\n\n", pos));
    pos = 0;
    EXPECT_FALSE(SkipPastStatement("a = b", pos));

    // The result skips the line ends after the found line, empty lines included: 2 + 13 + 2 + 1 =
    // 18. A line with nothing after it counts as not found.
    EXPECT_EQ(FindLineAfter("x\n#ifdef VERTEX\r\n\nvoid", "#ifdef VERTEX"), 18u);
    EXPECT_EQ(FindLineAfter("#ifdef VERTEX", "#ifdef VERTEX"), std::string::npos);
    EXPECT_EQ(FindLineAfter("nothing", "#ifdef VERTEX"), std::string::npos);

    // The search starts at offset 2, so the X at 1 stays. The inserted "XX" is not searched again,
    // or a replacement holding its own pattern would never end. An empty pattern changes nothing.
    std::string text = "aXbXc";
    ReplaceAll(text, "X", "XX", 2);
    EXPECT_EQ(text, "aXbXXc");
    ReplaceAll(text, "", "Y", 0);
    EXPECT_EQ(text, "aXbXXc");

    // Fog may need two varyings, as the per-vertex colour form does. Two declared plus two fit a
    // limit of 4 but not 3. Attributes take no room, so the last text fits a limit of 2.
    EXPECT_TRUE(HasRoomForFogVaryings("varying vec2 a; varying vec4 b;", 4));
    EXPECT_FALSE(HasRoomForFogVaryings("varying vec2 a; varying vec4 b;", 3));
    EXPECT_TRUE(HasRoomForFogVaryings("attribute vec4 p;", 2));
}

TEST(GLSLPatching, DesktopTextsGetTheDeclarationsOfTheirVersionAndTheFogOfTheMode)
{
    for (bool modern : {false, true})
        for (int mode = 0; mode <= 3; ++mode)
        {
            // The patch edits the text in place, so each round starts from a fresh one.
            std::string text = StagedDesktopText(modern);
            // Mode 0 succeeds here as well, unlike in PatchArbFragmentFog, which refuses it.
            ASSERT_TRUE(PatchFogGLSL(text, mode)) << mode;
            EXPECT_EQ(text, PatchedDesktopText(mode, modern)) << "mode " << mode << " modern " << modern;
        }
}

TEST(GLSLPatching, DesktopEdgeCases)
{
    // Code before the version line: version 0, varyings.
    std::string text = DesktopText("");
    ASSERT_TRUE(PatchFogGLSL(text, 1));
    EXPECT_NE(text.find("varying float _kavio_FogVar;\n"), std::string::npos);
    EXPECT_EQ(text.find("out float"), std::string::npos);

    // The position written last with nothing after it but line ends.
    std::string last = "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0);\n\n";
    // The fog assignment needs a following statement to go in front of, the same condition
    // SkipPastStatement sets.
    EXPECT_FALSE(PatchFogGLSLVertex(last));

    // Both outputs written: fog follows the first statement writing
    // gl_FragData[0].
    std::string both = "#ifdef FRAGMENT\nvoid main() {\n  gl_FragColor = vec4(1.0);\n  gl_FragData[0] = vec4(0.5);\n"
                       "  x = 1;\n}\n";
    // gl_FragColor is written first in this text, yet the fog goes to gl_FragData[0]. The expected
    // piece includes the statements on both sides, so it fixes the position as well as the words.
    ASSERT_TRUE(PatchFogGLSLFragment(both, 2));
    EXPECT_NE(both.find("  gl_FragData[0] = vec4(0.5);\n" + DesktopFogCode(2, "gl_FragData[0]") + "  x = 1;\n"),
              std::string::npos)
        << both;

    // No stage lines, no outputs.
    std::string none = "void main() {}";
    // Without an "#ifdef VERTEX" line there is no block to patch.
    EXPECT_FALSE(PatchFogGLSLVertex(none));
    std::string noOutput = "#ifdef FRAGMENT\nvoid main() { discard; }\n";
    // The stage line is there, but a main that only discards writes no output for the fog to
    // follow.
    EXPECT_FALSE(PatchFogGLSLFragment(noOutput, 1));
}

TEST(GLSLPatching, OpenGLESTextsGetTheDeclarationsOfTheirFormAndVersion)
{
    for (bool modern : {false, true})
        for (bool perVertexColor : {false, true})
            for (int mode = 0; mode <= 3; ++mode)
            {
                const std::string version = modern ? "#version 300 es\n" : "#version 100\n";
                // The "c = q" line gives the patch a statement after the position write. The names
                // need no declarations, since these texts are compared and not compiled.
                const std::string vertexBody = "void main() {\n  gl_Position = p;\n  c = q;\n}\n";
                // GLSL ES 3.00 has no gl_FragColor, so its texts write an output of their own.
                const std::string output = modern ? "_glesFragColor" : "gl_FragColor";
                std::string vertex = version + vertexBody;
                std::string fragment = version + "void main() {\n  " + output + " = c;\n}\n";
                // One call patches both stages, so that their varyings agree.
                ASSERT_TRUE(PatchFogGLSLES(vertex, fragment, mode, perVertexColor));
                const ESDeclarations declarations = ESDeclarationsOf(perVertexColor, modern);
                const char* fog = kESVertexFog[mode][perVertexColor ? 1 : 0];
                // Only the vertex text depends on the mode; the expected fragment text is the same
                // for all four.
                EXPECT_EQ(vertex, version + declarations.vertex + "void main() {\n  gl_Position = p;\n" +
                                      (fog ? fog : "") + "  c = q;\n}\n")
                    << mode << perVertexColor << modern;
                // The write of the output is turned into a write of a temporary declared at the
                // top of main. The empty line after that declaration is the line end that already
                // followed the brace.
                EXPECT_EQ(fragment, version + declarations.fragment +
                                        "void main() {\nlowp vec4 _patchFragColor;\n\n  _patchFragColor = c;\n" +
                                        ESOutputLine(output, perVertexColor) + "}\n")
                    << mode << perVertexColor << modern;
            }
}

TEST(GLSLPatching, TheOpenGLESOutputLineGoesBeforeTheClosingBraceOfATextEndingInSemicolonBrace)
{
    // Mended: one byte earlier would split "c;" from its brace and leave
    // "c" + the line + ";}".
    std::string fragment = "void main() { gl_FragColor = c;}";
    // There is no line end before the closing brace here, which is why the output line has to
    // bring its own.
    ASSERT_TRUE(PatchFragmentOutputGLSLES(fragment, false));
    EXPECT_EQ(fragment, "void main() {\nlowp vec4 _patchFragColor;\n _patchFragColor = c;" +
                            ESOutputLine("gl_FragColor", false) + "}");
    // Every use of the output after the brace reads the temporary too.
    std::string reads = "void main() {\n  gl_FragColor = c;\n  gl_FragColor.a = gl_FragColor.r;\n}";
    // The read must be renamed along with the writes: the real output is not assigned until the
    // last line, so gl_FragColor.r would be read before it had a value.
    ASSERT_TRUE(PatchFragmentOutputGLSLES(reads, true));
    EXPECT_NE(reads.find("  _patchFragColor.a = _patchFragColor.r;\n"), std::string::npos);
    // No output, no main, no brace after main: failures.
    std::string noOutput = "void main() {}";
    EXPECT_FALSE(PatchFragmentOutputGLSLES(noOutput, false));
    std::string noMain = "gl_FragColor = c;";
    EXPECT_FALSE(PatchFragmentOutputGLSLES(noMain, false));
}

TEST(GLSLPatching, ErrorReportsTakeTheLineBetweenTheFirstParentheses)
{
    std::string message;
    // Starts at -1, so that a line of 0 below proves the call wrote it.
    int line = -1;
    ASSERT_TRUE(MakeGLSLErrorReport("0:(3): error: x", 0, &message, &line));
    EXPECT_EQ(message, "GLSL Error in Vertex Shader: 0:(3): error: x");
    EXPECT_EQ(line, 3);
    ASSERT_TRUE(MakeGLSLErrorReport("0:(3): error: x", 1, &message, &line));
    EXPECT_EQ(message, "GLSL Error in Fragment Shader: 0:(3): error: x");
    EXPECT_EQ(line, 3);
    // Stage 2 is the link step. It belongs to no single source line, so the line is 0 although the
    // log holds "(3)".
    ASSERT_TRUE(MakeGLSLErrorReport("0:(3): error: x", 2, &message, &line));
    EXPECT_EQ(message, "GLSL Error while linking: 0:(3): error: x");
    EXPECT_EQ(line, 0);
    // The number inside the parentheses wins over the 12 before them.
    ASSERT_TRUE(MakeGLSLErrorReport("0:12(7): error", 0, &message, &line));
    EXPECT_EQ(line, 7);
    // A closing parenthesis ahead of the opening one does not count, and "(4" is never closed, so
    // the line is 0. The report itself still succeeds.
    ASSERT_TRUE(MakeGLSLErrorReport("a) b (4", 1, &message, &line));
    EXPECT_EQ(line, 0);
    ASSERT_TRUE(MakeGLSLErrorReport("no line", 1, &message, &line));
    EXPECT_EQ(line, 0);
    // Stages outside 0 to 2 are refused.
    EXPECT_FALSE(MakeGLSLErrorReport("x", 3, &message, &line));
    EXPECT_FALSE(MakeGLSLErrorReport("x", -1, &message, &line));
}

TEST(GLSLPatching, ArrayUniformsBySizeOrTrailingIndexZero)
{
    bool zero = false;
    // A size of 1 still means an array when the name ends in "[0]", and the flag tells the caller
    // that the name carries the index.
    EXPECT_TRUE(IsGLSLArrayUniform("a[0]", 4, 1, &zero));
    EXPECT_TRUE(zero);
    // At least one character must stand before the index. The flag was true from the call above,
    // so this also shows that it is cleared on failure.
    EXPECT_FALSE(IsGLSLArrayUniform("[0]", 3, 1, &zero));
    EXPECT_FALSE(zero);
    // A size above 1 is enough by itself, without an index in the name.
    EXPECT_TRUE(IsGLSLArrayUniform("lights", 6, 4, &zero));
    EXPECT_FALSE(zero);
    // The flag is optional and may be null.
    EXPECT_FALSE(IsGLSLArrayUniform("color", 5, 1, nullptr));
}

TEST(ArbFogPatching, FragmentProgramsGetTheOptionOfTheModeAfterTheirHeader)
{
    // The header ends in \r\n, so the option must go after both characters and not between them.
    const std::string program = "!!ARBfp1.0\r\nMOV result.color, fragment.color;\nEND\n";
    // Indexed by mode, in the order the GLSL patches use: linear, exp, exp2. Entry 0 is not read,
    // as the loop starts at 1.
    const char* const options[] = {nullptr, "OPTION ARB_fog_linear;\n", "OPTION ARB_fog_exp;\n",
                                   "OPTION ARB_fog_exp2;\n"};
    for (int mode = 1; mode <= 3; ++mode)
    {
        std::string text = program;
        ASSERT_TRUE(PatchArbFragmentFog(text, mode));
        EXPECT_EQ(text, std::string("!!ARBfp1.0\r\n") + options[mode] + "MOV result.color, fragment.color;\nEND\n");
    }
    // A program that already asks for a fog option is refused, even when the mode wants another
    // one.
    std::string asked = "!!ARBfp1.0\nOPTION ARB_fog_exp;\nEND\n";
    EXPECT_FALSE(PatchArbFragmentFog(asked, 1));
    // A header with nothing after it is refused, and so below is a vertex program's header.
    std::string headerOnly = "!!ARBfp1.0\n";
    EXPECT_FALSE(PatchArbFragmentFog(headerOnly, 1));
    std::string vertex = "!!ARBvp1.0\nEND\n";
    EXPECT_FALSE(PatchArbFragmentFog(vertex, 1));
    std::string plain = program;
    // Mode 0 has no option to add: the call reports false and leaves the text as it was.
    EXPECT_FALSE(PatchArbFragmentFog(plain, 0));
    EXPECT_EQ(plain, program);
}

TEST(ArbFogPatching, VertexProgramsWriteTheFogCoordinateFromThePositionDepth)
{
    // When the whole position is written by one instruction, that line is copied with
    // result.fogcoord as its target and ".z" added to its source.
    std::string whole = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
    ASSERT_TRUE(PatchArbVertexFog(whole));
    EXPECT_EQ(whole, "!!ARBvp1.0\nMOV result.position, vertex.position;\nMOV result.fogcoord, vertex.position.z;\n"
                     "END\n");
    // When the components are written one by one, the line for z is the one copied. Its DP4
    // already yields the depth, so no suffix is added.
    std::string depth = "!!ARBvp1.0\nDP4 result.position.x, m[0], p;\nDP4 result.position.z, m[2], p;\nEND\n";
    ASSERT_TRUE(PatchArbVertexFog(depth));
    EXPECT_EQ(depth, "!!ARBvp1.0\nDP4 result.position.x, m[0], p;\nDP4 result.position.z, m[2], p;\n"
                     "DP4 result.fogcoord, m[2], p;\nEND\n");
    // A program that writes the fog coordinate itself is refused, as is one below that never
    // writes a position.
    std::string already = "!!ARBvp1.0\nMOV result.fogcoord, 0;\nEND\n";
    EXPECT_FALSE(PatchArbVertexFog(already));
    std::string none = "!!ARBvp1.0\nEND\n";
    EXPECT_FALSE(PatchArbVertexFog(none));
    // A hit on the first line is copied from the text's second byte.
    std::string first = "MOV result.position, p;\nEND\n";
    ASSERT_TRUE(PatchArbVertexFog(first));
    EXPECT_EQ(first, "MOV result.position, p;\nOV result.fogcoord, p.z;\nEND\n");
}

// Compiled and linked on the driver.
namespace
{
// Gives patched texts to the driver, which shows what comparing strings cannot: that the inserted
// declarations and statements are legal and agree between the stages.
class GLPatchedProgramTest : public GLDeviceTest
{
protected:
    // Compiles the stages (each with its define after the text's first
    // line when it starts with a version line) and links them; the logs on
    // failure.
    bool Link(const std::string& vertex, const std::string& fragment, std::string& log)
    {
        const GLuint program = gGL.CreateProgram();
        for (const auto& [type, text] : {std::pair<GLenum, std::string>{GL_VERTEX_SHADER, vertex},
                                         std::pair<GLenum, std::string>{GL_FRAGMENT_SHADER, fragment}})
        {
            const GLuint shader = gGL.CreateShader(type);
            // The null length array passed below makes GL read the source up to its terminating
            // zero.
            const char* source = text.c_str();
            gGL.ShaderSource(shader, 1, &source, nullptr);
            gGL.CompileShader(shader);
            GLint ok = 0;
            gGL.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            if (!ok)
            {
                char buffer[2048] = {};
                gGL.GetShaderInfoLog(shader, sizeof(buffer), nullptr, buffer);
                // The patched text goes into the log with the driver's message, so that its line
                // numbers can be looked up.
                log = text + "\n" + buffer;
                return false;
            }
            gGL.AttachShader(program, shader);
            // An attached shader is only marked here; it goes when the program holding it is
            // deleted.
            gGL.DeleteShader(shader);
        }
        gGL.LinkProgram(program);
        GLint linked = 0;
        // The status has to be fetched before the program is deleted; the result below comes from
        // this copy.
        gGL.GetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
        {
            char buffer[2048] = {};
            gGL.GetProgramInfoLog(program, sizeof(buffer), nullptr, buffer);
            log = buffer;
        }
        gGL.DeleteProgram(program);
        return linked != 0;
    }
    static std::string Stage(const std::string& combined, const char* define)
    {
        return std::string("#define ") + define + "\n" + combined;
    }
};
} // namespace

TEST_F(GLPatchedProgramTest, PatchedDesktopProgramsLinkOnMesa)
{
    for (bool modern : {false, true})
        for (int mode = 0; mode <= 3; ++mode)
        {
            std::string text = StagedDesktopText(modern);
            ASSERT_TRUE(PatchFogGLSL(text, mode));
            // The stage's version line must come first in its compiled text:
            // each stage is cut out of the combined text.
            const size_t vertexStart = text.find("#ifdef VERTEX\n") + 14;
            // Searching from the start of the stage finds its own #endif. The fragment search
            // likewise starts past the vertex block. The 14 and 16 are the lengths of the two
            // #ifdef lines with their line ends.
            const size_t vertexEnd = text.find("#endif\n", vertexStart);
            const size_t fragmentStart = text.find("#ifdef FRAGMENT\n") + 16;
            const size_t fragmentEnd = text.find("#endif\n", fragmentStart);
            std::string log;
            EXPECT_TRUE(Link(text.substr(vertexStart, vertexEnd - vertexStart),
                             text.substr(fragmentStart, fragmentEnd - fragmentStart), log))
                << "mode " << mode << " modern " << modern << "\n"
                << log;
        }
}

TEST_F(GLPatchedProgramTest, PatchedOpenGLESProgramsLinkOnMesa)
{
    for (bool modern : {false, true})
        for (bool perVertexColor : {false, true})
            for (int mode = 0; mode <= 3; ++mode)
            {
                std::string vertex, fragment;
                if (modern)
                {
                    // Unlike the texts of the comparison test, these declare what they use, since
                    // the driver compiles them. The patch puts its own declarations between the
                    // version line and these.
                    vertex = "#version 300 es\nin vec4 p;\nout lowp vec4 c;\nvoid main() {\n  gl_Position = p;\n"
                             "  c = p;\n}\n";
                    // The declaration of _glesFragColor stands before main and must keep its name:
                    // only uses after main's brace become the temporary, and the added last line
                    // writes to the declared output.
                    fragment = "#version 300 es\nin lowp vec4 c;\nout lowp vec4 _glesFragColor;\nvoid main() {\n"
                               "  _glesFragColor = c;\n}\n";
                }
                else
                {
                    vertex = "#version 100\nattribute vec4 p;\nvarying lowp vec4 c;\nvoid main() {\n"
                             "  gl_Position = p;\n  c = p;\n}\n";
                    fragment = "#version 100\nvarying lowp vec4 c;\nvoid main() {\n  gl_FragColor = c;\n}\n";
                }
                ASSERT_TRUE(PatchFogGLSLES(vertex, fragment, mode, perVertexColor));
                std::string log;
                EXPECT_TRUE(Link(vertex, fragment, log))
                    << "mode " << mode << " per-vertex " << perVertexColor << " modern " << modern << "\n"
                    << log;
            }
}

TEST_F(GLPatchedProgramTest, PatchedArbProgramsLoadOnMesa)
{
    // Loads a program and returns the driver's error position, which is -1 when the text was
    // accepted. The variable starts at 0, so a query that wrote nothing would not pass for
    // success.
    auto load = [](GLenum target, const std::string& text) {
        GLuint name = 0;
        gGL.GenProgramsARB(1, &name);
        gGL.BindProgramARB(target, name);
        gGL.ProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()), text.data());
        GLint errorPosition = 0;
        gGL.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
        gGL.DeleteProgramsARB(1, &name);
        return errorPosition;
    };
    for (int mode = 1; mode <= 3; ++mode)
    {
        std::string fragment = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";
        ASSERT_TRUE(PatchArbFragmentFog(fragment, mode));
        EXPECT_EQ(load(GL_FRAGMENT_PROGRAM_ARB, fragment), -1) << fragment;
    }
    // The position is written by component, so the patch copies the m[2] line. The text after it
    // covers the other way, a whole position written by one MOV.
    std::string vertex = "!!ARBvp1.0\nPARAM m[4] = { state.matrix.mvp };\nDP4 result.position.x, m[0], "
                         "vertex.position;\nDP4 result.position.y, m[1], vertex.position;\nDP4 result.position.z, "
                         "m[2], vertex.position;\nDP4 result.position.w, m[3], vertex.position;\nEND\n";
    ASSERT_TRUE(PatchArbVertexFog(vertex));
    EXPECT_EQ(load(GL_VERTEX_PROGRAM_ARB, vertex), -1) << vertex;
    std::string whole = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
    ASSERT_TRUE(PatchArbVertexFog(whole));
    EXPECT_EQ(load(GL_VERTEX_PROGRAM_ARB, whole), -1) << whole;
    gGL.Disable(GL_VERTEX_PROGRAM_ARB);
}
