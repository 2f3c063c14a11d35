// The scanner: token streams of the language's edge cases (keywords by state,
// longest match, values, forms), line counting, comments and directives.

#include <climits>
#include <string>
#include <vector>

#include "Runtime/Shaders/Language/ShaderScanner.h"
#include "Runtime/Shaders/Language/Tests/ShaderLanguageTestSupport.h"

namespace
{
class ShaderScannerTest : public ShaderLanguageTest
{
};

// With a named type a list can be written as Tokens({...}) inside an assertion; the parentheses
// keep the macro from splitting it at the commas.
typedef std::vector<std::string> Tokens;

struct ScanCase
{
    const char* what;
    // A std::string, not a pointer, because some rows hold a NUL byte and are built with an
    // explicit length. That length counts the NUL: "Pass", NUL and "SubShader" make 14.
    std::string text;
    Tokens tokens;
};
} // namespace

// What a word means depends on the state the scanner is in, so most rows check a way into a state,
// the words it knows and the way out. One is BLENDFACTOR 1 in general but COMBINER_ONE inside a
// texture stage, and Pass turns into STENCIL_PASS inside a stencil block until the closing brace.
// Each row is a scan of its own, so no state carries over from the row before.
TEST_F(ShaderScannerTest, TokenStreams)
{
    // Some results worth tracing. A minus joins a number just when the number follows at once:
    // "-.5" is one token, "- 1" is two. There is no exponent, so "1e5" is the number 1 and the
    // identifier e5. Mask letters add up: a gives 1, RGB gives 14 and bgra00 gives 15, the zeros
    // adding nothing. In colour-material mode unknown text is skipped without a token until
    // Emission or AmbientAndDiffuse is met.
    const ScanCase cases[] = {
        {"keywords ignore case; a longer word is an identifier", "subshader SubShader SUBSHADER SubShaders",
         {"SUBSHADER", "SUBSHADER", "SUBSHADER", "ID SubShaders"}},
        {"longest match: OFFSET is not OFF and SET", "Offset Off OFFSET on TRUE false",
         {"OFFSET", "OFF", "OFFSET", "ON", "ON", "OFF"}},
        {"a compare function returns to the general state", "ZTest LEqual SetTexture",
         {"ZTEST", "CMPFUNC 4", "SETTEXTURE"}},
        {"a bracket name keeps the compare-function state, which has no program set",
         "ZTest [_ZTest] SetTexture", {"ZTEST", "BRACKETNAME _ZTest", "ID SetTexture"}},
        {"every compare function", "ZTest Never ZTest Less ZTest Equal ZTest LEqual ZTest Greater ZTest NotEqual "
                                   "ZTest GEqual AlphaTest Always",
         {"ZTEST", "CMPFUNC 1", "ZTEST", "CMPFUNC 2", "ZTEST", "CMPFUNC 3", "ZTEST", "CMPFUNC 4", "ZTEST", "CMPFUNC 5",
          "ZTEST", "CMPFUNC 6", "ZTEST", "CMPFUNC 7", "ALPHATEST", "CMPFUNC 8"}},
        {"compare names outside the compare state are identifiers", "LEqual", {"ID LEqual"}},
        {"Texture Alpha with exactly one space is one source",
         "SetTexture [_A] { Combine Texture Alpha * Primary }",
         {"SETTEXTURE", "BRACKETNAME _A", "'{'", "COMBINE", "COMBINERSOURCE 5", "'*'", "COMBINERSOURCE 3", "'}'"}},
        {"Texture and Alpha two spaces apart are two words", "SetTexture [_A] { Combine Texture  Alpha }",
         {"SETTEXTURE", "BRACKETNAME _A", "'{'", "COMBINE", "COMBINERSOURCE 1", "ID Alpha", "'}'"}},
        {"combiner sources and words of the texture stage",
         "SetTexture [_A] { ConstantColor (1,0,0,1) Combine Previous Alpha - Constant, One - Primary Alpha Double "
         "Quad Lerp Dot3 Dot3RGBA Matrix LightmapMode }",
         {"SETTEXTURE", "BRACKETNAME _A", "'{'", "CONSTANTCOLOR", "'('", "NUMBER 1", "','", "NUMBER 0", "','",
          "NUMBER 0", "','", "NUMBER 1", "')'", "COMBINE", "COMBINERSOURCE 4", "'-'", "COMBINERSOURCE 2", "','",
          "COMBINER_ONE", "'-'", "COMBINERSOURCE 7", "DOUBLE", "QUAD", "LERP", "DOT3", "DOT3RGBA", "MATRIX",
          "LIGHTMAPMODE", "'}'"}},
        {"after the stage's closing brace One is a blend factor again", "SetTexture [_A] { One } One ConstantColor",
         {"SETTEXTURE", "BRACKETNAME _A", "'{'", "COMBINER_ONE", "'}'", "BLENDFACTOR 1", "BLENDFACTOR 1"}},
        {"the texture stage has no general set", "SetTexture [_A] Pass }",
         {"SETTEXTURE", "BRACKETNAME _A", "ID Pass", "'}'"}},
        {"texgen modes return to the texture stage", "Cube TexGen CubeReflect TexGen SphereMap Combine }",
         {"TEXDIM 4", "TEXGEN", "TEXGENMODE 4", "TEXGEN", "TEXGENMODE 1", "COMBINE", "'}'"}},
        {"texture dimensions", "2D 3D Cube Rect Any } 2d", {"TEXDIM 2", "TEXDIM 3", "TEXDIM 4", "TEXDIM 2", "TEXDIM 5",
                                                            "'}'", "TEXDIM 2"}},
        {"colour mask letters in any order and case", "ColorMask RGB ColorMask 0 ColorMask a ColorMask bgra00",
         {"COLORMASK", "COLORMASKBITS 14", "COLORMASK", "COLORMASKBITS 0", "COLORMASK", "COLORMASKBITS 1",
          "COLORMASK", "COLORMASKBITS 15"}},
        {"a bracket name keeps the colour-mask state", "ColorMask [_Mask] RGB",
         {"COLORMASK", "BRACKETNAME _Mask", "COLORMASKBITS 14"}},
        {"the stencil block's words; Pass there is STENCIL_PASS",
         "Stencil { Ref 2 ReadMask 1 WriteMask 3 Comp Always Pass Replace Fail Zero ZFail IncrWrap CompFront Less "
         "PassFront Keep FailFront IncrSat ZFailFront DecrSat CompBack Greater PassBack Invert FailBack DecrWrap "
         "ZFailBack Keep } Pass",
         {"STENCIL",      "'{'",          "REF",         "NUMBER 2",    "READMASK",    "NUMBER 1",
          "WRITEMASK",    "NUMBER 3",     "COMP",        "CMPFUNC 8",   "STENCIL_PASS", "STENCILOP 2",
          "FAIL",         "STENCILOP 1",  "ZFAIL",       "STENCILOP 6", "COMPFRONT",   "CMPFUNC 2",
          "PASSFRONT",    "STENCILOP 0",  "FAILFRONT",   "STENCILOP 3", "ZFAILFRONT",  "STENCILOP 4",
          "COMPBACK",     "CMPFUNC 5",    "PASSBACK",    "STENCILOP 5", "FAILBACK",    "STENCILOP 7",
          "ZFAILBACK",    "STENCILOP 0",  "'}'",         "PASS"}},
        {"the fog block's words; Off there is a fog mode",
         "Fog { Mode Off Mode Linear Mode Exp Mode Exp2 Mode Global Color (1,1,1,1) Density 0.5 Range 1, 2 } Off",
         {"FOG", "'{'", "MODE", "FOGMODE 0", "MODE", "FOGMODE 1", "MODE", "FOGMODE 2", "MODE", "FOGMODE 3", "MODE",
          "FOGMODE -1", "COLOR", "'('", "NUMBER 1", "','", "NUMBER 1", "','", "NUMBER 1", "','", "NUMBER 1", "')'",
          "DENSITY", "NUMBER 0.5", "RANGE", "NUMBER 1", "','", "NUMBER 2", "'}'", "OFF"}},
        {"channel names; Color there is the colour channel",
         "Bind \"vertex\", Vertex Bind \"color\", Color Bind \"n\", normal Bind \"t\", texcoord Bind \"t\", TexCoord0 "
         "Bind \"t\", texcoord7 Bind \"a\", ATTR0 Bind \"a\", attr9 Bind \"a\", attr10 Bind \"a\", attr15 Color",
         {"BIND", "STRING vertex", "','", "CHANNEL 1",  "BIND", "STRING color", "','", "CHANNEL 2",  "BIND",
          "STRING n",      "','", "CHANNEL 3",  "BIND", "STRING t",     "','", "CHANNEL 4",  "BIND", "STRING t",
          "','",           "CHANNEL 5",  "BIND", "STRING t",     "','", "CHANNEL 12", "BIND", "STRING a",
          "','",           "CHANNEL 13", "BIND", "STRING a",     "','", "CHANNEL 22", "BIND", "STRING a",
          "','",           "CHANNEL 23", "BIND", "STRING a",     "','", "CHANNEL 28", "COLOR"}},
        {"colour-material mode skips everything but its two words",
         "ColorMaterial junk ( 1 \n\r\n Emission ColorMaterial AmbientAndDiffuse Emission",
         {"COLORMATERIAL", "COLORMATERIALMODE 1", "COLORMATERIAL", "COLORMATERIALMODE 2", "EMISSION"}},
        {"blend factors and operations",
         "Blend SrcAlpha OneMinusSrcAlpha Blend Zero DstColor SrcColor OneMinusDstColor OneMinusSrcColor DstAlpha "
         "OneMinusDstAlpha SrcAlphaSaturate ConstantColor OneMinusConstantColor ConstantAlpha OneMinusConstantAlpha",
         {"BLEND", "BLENDFACTOR 5", "BLENDFACTOR 10", "BLEND", "BLENDFACTOR 0", "BLENDFACTOR 2", "BLENDFACTOR 3",
          "BLENDFACTOR 4", "BLENDFACTOR 6", "BLENDFACTOR 7", "BLENDFACTOR 8", "BLENDFACTOR 9", "BLENDFACTOR 1",
          "BLENDFACTOR 0", "BLENDFACTOR 1", "BLENDFACTOR 0"}},
        {"blend operations",
         "BlendOp Add Sub RevSub Min Max LogicalClear LogicalSet LogicalCopy LogicalCopyInverted LogicalNoop "
         "LogicalInvert LogicalAnd LogicalNand LogicalOr LogicalNor LogicalXor LogicalEquiv LogicalAndReverse "
         "LogicalAndInverted LogicalOrReverse LogicalOrInverted",
         {"BLENDOP", "BLENDOPVALUE 0", "BLENDOPVALUE 1", "BLENDOPVALUE 2", "BLENDOPVALUE 3", "BLENDOPVALUE 4",
          "BLENDOPVALUE 5", "BLENDOPVALUE 6", "BLENDOPVALUE 7", "BLENDOPVALUE 8", "BLENDOPVALUE 9",
          "BLENDOPVALUE 10", "BLENDOPVALUE 11", "BLENDOPVALUE 12", "BLENDOPVALUE 13", "BLENDOPVALUE 14",
          "BLENDOPVALUE 15", "BLENDOPVALUE 16", "BLENDOPVALUE 17", "BLENDOPVALUE 18", "BLENDOPVALUE 19",
          "BLENDOPVALUE 20"}},
        {"cull modes and the general words", "Cull Front Cull Back Lighting SeparateSpecular Material Ambient Diffuse "
                                            "Specular Emission Shininess AlphaToMask ZWrite GpuProgramID Name LOD",
         {"CULL", "CULLMODE 1", "CULL", "CULLMODE 2", "LIGHTING", "SEPARATESPECULAR", "MATERIAL", "AMBIENT",
          "DIFFUSE", "SPECULAR", "EMISSION", "SHININESS", "ALPHATOMASK", "ZWRITE", "GPUPROGRAMID", "NAME", "LOD"}},
        {"structure words", "Shader Properties Range Category SubShader Pass GrabPass UsePass Tags BindChannels "
                            "Fallback Dependency CustomEditor Program SubProgram",
         {"SHADER", "PROPERTIES", "RANGE", "CATEGORY", "SUBSHADER", "PASS", "GRABPASS", "USEPASS", "TAGS",
          "BINDCHANNELS", "FALLBACK", "DEPENDENCY", "CUSTOMEDITOR", "PROGRAM", "SUBPROGRAM"}},
        {"the program set", "Float Int Vector Matrix Keywords ConstBuffer BindCB SetBuffer VectorInt ScalarInt "
                            "VectorBool ScalarBool",
         {"FLOAT", "FLOAT", "VECTOR", "MATRIX", "KEYWORDS", "CONSTBUFFER", "BINDCB", "SETBUFFER", "VECTORINT",
          "SCALARINT", "VECTORBOOL", "SCALARBOOL"}},
        {"numbers", "-.5 - 1 1e5 +1 3. 0.25 -7",
         {"NUMBER -0.5", "'-'", "NUMBER 1", "NUMBER 1", "ID e5", "'+'", "NUMBER 1", "NUMBER 3", "NUMBER 0.25",
          "NUMBER -7"}},
        {"bracket names", "[_Color] [ _Color] [A (1, 2)] [#x.y]",
         {"BRACKETNAME _Color", "'['", "ID _Color", "']'", "BRACKETNAME A (1, 2)", "BRACKETNAME #x.y"}},
        {"strings have no escapes; an unclosed quote is a character", "\"a\\\" b\"", {"STRING a\\", "ID b", "'\"'"}},
        {"identifiers take # and _", "_a#1 #b #linex #warningx", {"ID _a#1", "ID #b", "ID #linex", "ID #warningx"}},
        {"comments", "a // b\nc /* d /* e */ f */ g / h", {"ID a", "ID c", "ID g", "'/'", "ID h"}},
        {"a vertical tab and a form feed are characters", "a\vb\f", {"ID a", "char 11", "ID b", "char 12"}},
        {"a NUL byte ends the input", std::string("Pass\0SubShader", 14), {"PASS"}},
        {"a NUL byte inside a string leaves the quote alone", std::string("\"ab\0c\"", 6), {"'\"'", "ID ab"}},
        {"beginnings of longer forms fall back to their first token",
         "-.x [_Open SetTexture [_A] { Texture Alph Primary alpha }",
         {"'-'", "'.'", "ID x", "'['", "ID _Open", "SETTEXTURE", "BRACKETNAME _A", "'{'", "COMBINERSOURCE 1",
          "ID Alph", "COMBINERSOURCE 7", "'}'"}},
        {"colour-material mode skips beginnings of its words",
         "ColorMaterial Emissio AmbientAndDiffus x Emission", {"COLORMATERIAL", "COLORMATERIALMODE 1"}},
    };
    // The text in what names the failing row. This overload keeps the error list to itself, so the
    // rows compare tokens and nothing else.
    for (const ScanCase& c : cases)
        EXPECT_EQ(c.tokens, ScanToStrings(c.text)) << c.what;
}

TEST_F(ShaderScannerTest, LineBreaksAndStringsCountLines)
{
    struct Case
    {
        std::string text; // the last token's line is checked
        int line;
    };
    const Case cases[] = {
        {"a\r\nb", 2},  {"a\n\rb", 2},      {"a\rb", 2},       {"a\nb", 2},          {"a\n\r\nb", 3},
        {"a\r\r\nb", 3}, {"\"x\ny\nz\" b", 3}, {"\"x\ry\" b", 1}, {"a // x\r\nb", 2},    {"a /* x\n y */ b", 2},
    };
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        std::vector<ScannedToken> tokens = ScanText(c.text, errors);
        // Stops the test before back() is called, which is undefined on an empty vector.
        ASSERT_FALSE(tokens.empty()) << c.text;
        EXPECT_EQ(c.line, tokens.back().line) << c.text;
        EXPECT_TRUE(errors.IsEmpty()) << c.text;
    }
}

TEST_F(ShaderScannerTest, LongStringsCountEveryLineFeed)
{
    // Program texts run for kilobytes: line feeds at every offset of the
    // blocks the count reads at once, and bytes with the high bit set.
    std::string body;
    int feeds = 0;
    for (int i = 0; i < 5000; ++i)
    {
        // 7919 leaves 2 when divided by 13, so the first test is true exactly when i is a multiple
        // of 13. As 13 and 64 share no factor, those multiples reach all 64 offsets of a 64-byte
        // block within 832 bytes. The second test adds the last byte of each block. That makes 385
        // and 78 feeds with 6 in common, 457 in all.
        bool feed = (i * 7919) % 13 == 0 || i % 64 == 63;
        // Other bytes run from 0x80 to 0xFF, so none of them can be a quote or a NUL and end the
        // string early.
        body.push_back(feed ? '\n' : char(0x80 | (i & 0x7F)));
        feeds += feed;
    }
    ShaderErrors errors;
    std::vector<ScannedToken> tokens = ScanText("\"" + body + "\" Pass", errors);
    ASSERT_EQ(2u, tokens.size());
    EXPECT_EQ("STRING " + body, tokens[0].value);
    EXPECT_EQ(1 + feeds, tokens[1].line);
}

TEST_F(ShaderScannerTest, BlockCommentsNestAndSkipTheCharacterAfterSomeMarks)
{
    struct Case
    {
        const char* what;
        std::string text;
        int line;
    };
    const Case cases[] = {
        {"a nested pair is one comment up to the second close", "/* a /* b */ c */ x", 1},
        {"a carriage return counts, the line feed after it is not examined", "/*\r\n*/ x", 2},
        {"two carriage returns count twice", "/*\r\r*/ x", 3},
        {"the character after a lone '/' is not examined", "/* /\n */ x", 1},
        {"the character after an inner close is not examined", "/* /* */\n */ x", 1},
        {"stars before the close", "/* a ***/ x", 1},
        {"a close after stars followed by a line feed", "/* **\n*/ x", 2},
    };
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        std::vector<ScannedToken> tokens = ScanText(c.text, errors);
        // One token means that the comment ended at the right close. Without nesting the first row
        // would end at the inner close and also yield c and the characters after it.
        ASSERT_EQ(1u, tokens.size()) << c.what;
        EXPECT_EQ("ID x", tokens[0].value) << c.what;
        EXPECT_EQ(c.line, tokens[0].line) << c.what;
        EXPECT_TRUE(errors.IsEmpty()) << c.what;
    }
    // "*" "/" "*" after an inner level reopens it: the comment needs two
    // more closes.
    ShaderErrors errors;
    // The depth runs 1, 2, 1, then back to 2 where the slash of the close meets the next star,
    // then 1 and 0 at the last two closes. Counting that slash just once would end the comment one
    // close early and leave tokens before x.
    EXPECT_EQ(Tokens({"ID x"}), ScanToStrings("/* /* */* */ */ x", errors));
}

// The texts end at different points of the comment loop: after an inner close, right after the
// opening, after a star, after a slash and after a carriage return. Each must give a single error,
// and the Pass read before the comment must still arrive.
TEST_F(ShaderScannerTest, UnclosedCommentReportsAndEndsTheInput)
{
    const std::string texts[] = {"Pass /* a\n /* b */", "Pass /*", "Pass /* *", "Pass /* /", "Pass /*\r"};
    for (const std::string& text : texts)
    {
        ShaderErrors errors;
        EXPECT_EQ(Tokens({"PASS"}), ScanToStrings(text, errors)) << text;
        ASSERT_EQ(1u, errors.GetErrors().size()) << text;
        // The size check above is fatal, so there is a first entry to refer to.
        const ShaderError& error = *errors.GetErrors().begin();
        EXPECT_EQ("Parse error: Block comment not closed (EOF in comment)", error.message);
        EXPECT_FALSE(error.warning);
    }
    ShaderErrors errors;
    ScanText("a\n/* \n\n", errors);
    EXPECT_EQ("Parse error: Block comment not closed (EOF in comment) @4\n", DumpErrors(errors));
}

TEST_F(ShaderScannerTest, LineDirectiveSetsTheLineNumber)
{
    struct Case
    {
        const char* what;
        std::string text;
        Tokens tokens;
        int line;
    };
    const Case cases[] = {
        {"the next line is 40", "a\n#line 40\nb", {"ID a", "ID b"}, 40},
        {"any case, blanks between digits", "#LINE\t1 2\nb", {"ID b"}, 12},
        {"no digits: line 0", "#line\nb", {"ID b"}, 0},
        {"the character ending the number is swallowed", "#line 7 xb", {"ID b"}, 7},
    };
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        std::vector<ScannedToken> tokens = ScanText(c.text, errors);
        std::vector<std::string> values;
        // Values are taken from the tokens already scanned, so that text and line are checked on
        // one and the same scan.
        for (const ScannedToken& token : tokens)
            values.push_back(token.value);
        EXPECT_EQ(c.tokens, values) << c.what;
        EXPECT_EQ(c.line, tokens.back().line) << c.what;
    }
}

TEST_F(ShaderScannerTest, LineDirectiveOf255DigitsSaturates)
{
    // 255 digits would overflow an int; the line number holds at INT_MAX.
    ShaderErrors errors;
    std::vector<ScannedToken> tokens = ScanText("#line " + std::string(255, '9') + "\nb", errors);
    // The whole run of digits belongs to the directive, so b is the one token left.
    ASSERT_EQ(1u, tokens.size());
    EXPECT_EQ(INT_MAX, tokens[0].line);
    // Just past the int range.
    tokens = ScanText("#line 2147483648\nb", errors);
    // One more than INT_MAX is held at INT_MAX. Together with the two values below it this pins
    // the limit from both sides.
    EXPECT_EQ(INT_MAX, tokens[0].line);
    tokens = ScanText("#line 2147483647\nb", errors);
    EXPECT_EQ(INT_MAX, tokens[0].line);
    tokens = ScanText("#line 2147483646\nb", errors);
    // The last value under the limit comes through unchanged, so the number is not capped too
    // early.
    EXPECT_EQ(INT_MAX - 1, tokens[0].line);
    EXPECT_TRUE(errors.IsEmpty());
}

// Line breaks after a directive that set the last line number keep it there,
// whichever way they are counted (breaks between tokens, feeds inside a
// string, breaks in a block comment); nothing overflows (the sanitizer build
// would stop on it).
TEST_F(ShaderScannerTest, LinesAfterTheLastLineNumberStayAtIt)
{
    ShaderErrors errors;
    // The directive puts a on the line before the last. The "\n\r" after it is one break and
    // brings b to INT_MAX; the carriage return, the two feeds in the string and the breaks in and
    // around the comment then have to leave the number alone.
    std::vector<ScannedToken> tokens =
        ScanText("#line 2147483646\na\n\rb\r\"x\ny\nz\"\n/* \r\r\n */\nc", errors);
    ASSERT_EQ(4u, tokens.size());
    EXPECT_EQ(INT_MAX - 1, tokens[0].line);
    // Starts at 1 because the first token comes before any counted break.
    for (size_t i = 1; i < tokens.size(); ++i)
        EXPECT_EQ(INT_MAX, tokens[i].line) << tokens[i].value;
    EXPECT_TRUE(errors.IsEmpty());
}

TEST_F(ShaderScannerTest, MessageDirectivesBecomeErrorEntries)
{
    ShaderErrors errors;
    // Two blanks before the text; the line break after a directive is not
    // counted, so Pass is still on line 2.
    EXPECT_EQ(Tokens({"ID a", "PASS", "SUBSHADER"}),
              ScanToStrings("a\n#warning  careful here \nPass\n#ERROR broken\nSubShader", errors));
    // Errors sort before warnings.
    EXPECT_EQ("broken @3\n"
              "warning: careful here  @2\n",
              DumpErrors(errors));
    // Set by the #ERROR entry; a warning alone would leave it false.
    EXPECT_TRUE(errors.HasErrors());
}

// A message directive needs some text and then a line feed. The rows lack one or the other: no
// text at all, blanks followed by a break, text that runs to the end of the input, and a break
// right after the word. The scan then stops for good, so a Pass on the following line is never
// delivered.
TEST_F(ShaderScannerTest, UnterminatedMessageDirectivesEndTheInput)
{
    struct Case
    {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"a #warning", "Parse error: #warning not terminated @1\n"},
        {"a #warning   \nPass", "Parse error: #warning not terminated @1\n"},
        {"a #error text", "Parse error: #error not terminated @1\n"},
        {"a #error\r\nPass", "Parse error: #error not terminated @1\n"},
    };
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        EXPECT_EQ(Tokens({"ID a"}), ScanToStrings(c.text, errors)) << c.text;
        // No "warning:" mark is expected even for #warning, since a directive that is not
        // terminated is reported as an error.
        EXPECT_EQ(c.message, DumpErrors(errors)) << c.text;
    }
}
