// The grammar: the initial state, inheritance, the values the reductions
// store, program slots, the platform filter's effect, and the exact error
// entries (with their lines) of failed and completed parses.

#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"
#include "Runtime/Shaders/Language/ShaderParserState.h"
#include "Runtime/Shaders/Language/Tests/ShaderLanguageTestSupport.h"
#include "Runtime/Shaders/ParseShaderText.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// Every test parses through Parse() and then reads the returned tree and the errors member. The
// member holds the entries of the latest parse only, so a test with several parses must check the
// entries of one before it starts the next.
class ShaderGrammarTest : public ShaderLanguageTest
{
protected:
    // Besides parsing, this checks after every text, accepted or rejected, that the session has
    // ended and that no temporary string was left over. Each text in these tests is therefore also
    // a check of the clean-up of grammar actions and aborted parses, which is lost if a test calls
    // ParseShaderText directly.
    std::unique_ptr<ShaderParseResult> Parse(const std::string& text, int renderer = kGfxRendererOpenGL)
    {
        errors.Clear();
        std::unique_ptr<ShaderParseResult> tree = ParseShaderText(text, renderer, errors);
        EXPECT_EQ(0, ShaderParserState::GetLastLeftoverStringCount()) << text;
        EXPECT_FALSE(ShaderParserState::IsActive());
        return tree;
    }
    // The dump of the one pass of a text with one sub-shader of one pass.
    std::string PassDump(const std::string& passBody)
    {
        std::unique_ptr<ShaderParseResult> tree = Parse("Shader \"A\" { SubShader { Pass { " + passBody + " } } }");
        // The shape is checked before FirstPass() indexes into the tree. The words returned for a
        // wrong shape equal no expected dump, so the comparison in the caller fails and shows why.
        if (!tree || tree->subShaders.size() != 1 || tree->subShaders[0]->passes.size() != 1)
            return "no tree";
        return DumpShaderState(FirstPass(*tree).state, "");
    }
    // Looks only in the first sub-shader. Neither the index nor the cast is checked, so the caller
    // must know that the entry exists and is an ordinary pass. The reference points into the tree
    // and dies with it.
    static const ShaderParsePass& FirstPass(const ShaderParseResult& tree, size_t index = 0)
    {
        return static_cast<const ShaderParsePass&>(*tree.subShaders[0]->passes[index]);
    }

    ShaderErrors errors;
};

int ID(const char* name)
{
    return ShaderPropertyName(name).GetID();
}

// A value is either a literal or a reference to a property, and a ref of -1 marks the literal.
// Both halves are checked, since a value with the right number could still be bound to a property.
void ExpectLiteral(float value, const FloatVal& v, const char* what)
{
    EXPECT_EQ(value, v.val) << what;
    EXPECT_EQ(-1, v.ref) << what;
}
} // namespace

// Pins the state that each parse starts from. The dumps in the other tests leave out what equals
// it, so a changed default here also changes which lines those dumps contain.
TEST_F(ShaderGrammarTest, AnEmptyPassHasTheInitialState)
{
    std::unique_ptr<ShaderParseResult> tree = Parse("Shader \"A\" { SubShader { Pass { } } }");
    ASSERT_TRUE(tree);
    EXPECT_EQ("A", tree->name);
    EXPECT_EQ("A", GetLastParsedShaderName());
    EXPECT_TRUE(tree->properties.empty());
    ASSERT_EQ(1u, tree->subShaders.size());
    ASSERT_EQ(1u, tree->subShaders[0]->passes.size());
    const ShaderParsePass& pass = FirstPass(*tree);
    EXPECT_EQ(ShaderParsePassBase::kPass, pass.kind);
    const ShaderState& s = pass.state;
    EXPECT_EQ("", s.name);
    ExpectLiteral(4, s.zTest, "depth compare");
    ExpectLiteral(1, s.zWrite, "depth write");
    ExpectLiteral(0, s.alphaTestFunc, "alpha test");
    ExpectLiteral(0, s.alphaTestRef, "alpha reference");
    ExpectLiteral(0, s.shininess, "shininess");
    ExpectLiteral(2, s.cull, "cull");
    ExpectLiteral(0, s.offsetFactor, "offset factor");
    ExpectLiteral(0, s.offsetUnits, "offset units");
    EXPECT_FALSE(s.lighting);
    ExpectLiteral(0, s.alphaToMask, "alpha to mask");
    ExpectLiteral(1, s.srcBlend, "src");
    ExpectLiteral(0, s.destBlend, "dst");
    ExpectLiteral(1, s.srcBlendAlpha, "src alpha");
    ExpectLiteral(0, s.destBlendAlpha, "dst alpha");
    ExpectLiteral(0, s.blendOp, "blend op");
    ExpectLiteral(0, s.blendOpAlpha, "blend op alpha");
    ExpectLiteral(15, s.colorMask, "colour mask");
    // These five start as opaque black: 0, 0, 0 and an alpha of 1. The fog colour further down
    // differs, with all four literals 0.
    const VectorVal* blackOpaque[] = {&s.color, &s.matDiffuse, &s.matAmbient, &s.matSpecular, &s.matEmission};
    for (const VectorVal* c : blackOpaque)
    {
        EXPECT_EQ(-1, c->ref);
        for (int i = 0; i < 4; ++i)
            ExpectLiteral(i == 3 ? 1.0f : 0.0f, c->val[i], "colour");
    }
    EXPECT_FALSE(s.separateSpecular);
    const ShaderStencilOps* groups[] = {&s.stencil, &s.stencilFront, &s.stencilBack};
    for (const ShaderStencilOps* ops : groups)
    {
        ExpectLiteral(0, ops->pass, "stencil pass");
        ExpectLiteral(0, ops->fail, "stencil fail");
        ExpectLiteral(0, ops->zFail, "stencil zfail");
        ExpectLiteral(8, ops->comp, "stencil comp");
    }
    ExpectLiteral(255, s.stencilReadMask, "read mask");
    ExpectLiteral(255, s.stencilWriteMask, "write mask");
    ExpectLiteral(0, s.stencilRef, "stencil ref");
    // Fog is the one group whose initial values refer to properties. The literal stays 0 beside
    // the reference, so both are checked, here and for the fog colour.
    EXPECT_EQ(0, s.fogStart.val);
    EXPECT_EQ(ID("kavio_FogStart"), s.fogStart.ref);
    EXPECT_EQ(ID("kavio_FogEnd"), s.fogEnd.ref);
    EXPECT_EQ(ID("kavio_FogDensity"), s.fogDensity.ref);
    EXPECT_EQ(ID("kavio_FogColor"), s.fogColor.ref);
    for (int i = 0; i < 4; ++i)
        ExpectLiteral(0, s.fogColor.val[i], "fog colour");
    EXPECT_EQ(-1, s.fogMode);
    EXPECT_EQ(-1, s.gpuProgramID);
    EXPECT_EQ(0, s.colorMaterial);
    // For a target without a source the entry is -1, because 0 is a valid source. The two masks
    // must agree with the table, so both are empty here.
    for (int target = 0; target < kVertexCompCount; ++target)
        EXPECT_EQ(-1, s.channels.sources[target]);
    EXPECT_EQ(0u, s.channels.targetMask);
    EXPECT_EQ(0u, s.channels.sourceMask);
    EXPECT_TRUE(s.tags.empty());
    EXPECT_EQ(0, s.lod);
    EXPECT_TRUE(pass.stages.empty());
    // An unwritten program is a null slot, which is not the same as a slot with an empty list.
    for (const auto& slot : pass.programs)
        EXPECT_FALSE(slot);
    EXPECT_TRUE(errors.IsEmpty());
}

// In the first sub-shader the command stands before the passes, so both get a copy with cull 0. In
// the second it stands inside the first pass and goes away when that pass closes, so the next pass
// is back at 2. That 2 also shows that nothing leaks from one sub-shader into the next.
TEST_F(ShaderGrammarTest, StateIsInheritedByTheFollowingPassesOnly)
{
    std::unique_ptr<ShaderParseResult> tree =
        Parse("Shader \"A\" { SubShader { Cull Off Pass { } Pass { } } SubShader { Pass { Cull Off } Pass { } } }");
    ASSERT_TRUE(tree);
    ASSERT_EQ(2u, tree->subShaders.size());
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(0, static_cast<const ShaderParsePass&>(*tree->subShaders[0]->passes[i]).state.cull.val);
    EXPECT_EQ(0, static_cast<const ShaderParsePass&>(*tree->subShaders[1]->passes[0]).state.cull.val);
    EXPECT_EQ(2, static_cast<const ShaderParsePass&>(*tree->subShaders[1]->passes[1]).state.cull.val);
}

TEST_F(ShaderGrammarTest, InheritedQueueTagWins)
{
    std::unique_ptr<ShaderParseResult> tree = Parse("Shader \"A\" { SubShader { Tags { \"Queue\" = \"Transparent\" } "
                                                    "Pass { Tags { \"Queue\" = \"Geometry\" } } } }");
    ASSERT_TRUE(tree);
    // One entry is left, with the sub-shader's value: the pass's own "Geometry" neither replaces
    // it nor is added beside it. The lookups are spelled in another letter case on purpose, as tag
    // IDs ignore case.
    const ShaderTagMap& tags = FirstPass(*tree).state.tags;
    ASSERT_EQ(1u, tags.size());
    EXPECT_EQ(GetShaderTagID("queue"), tags.begin()->first);
    EXPECT_EQ(GetShaderTagID("TRANSPARENT"), tags.begin()->second);
    // A repeated key in one list keeps the last value.
    tree = Parse("Shader \"A\" { SubShader { Tags { Queue = Transparent Queue = Overlay } Pass { } } }");
    ASSERT_TRUE(tree);
    // Read from the sub-shader's own tags, not from the pass. Within one list the rule is the
    // reverse of inheritance: Overlay, the later value, replaces Transparent. The keys and values
    // here are also written without quotes.
    EXPECT_EQ(GetShaderTagID("Overlay"), tree->subShaders[0]->tags.at(GetShaderTagID("Queue")));
}

// Each body is parsed as the content of a single pass and compared with its dump. Because values
// equal to the initial state are not dumped, an empty dump means that the commands ended where
// they began, as when Blend Off follows another Blend.
TEST_F(ShaderGrammarTest, StateCommandsStoreTheirValues)
{
    struct Case
    {
        const char* body;
        const char* dump;
    };
    // Some rules the rows pin: a Blend without a comma uses its pair for alpha too, giving 5 10 5
    // 10. A colour of three numbers gets alpha 1. Fractions are cut towards zero, so 2.9 gives 2
    // and -3.7 gives -3. Pass names become upper case. The sources mask has one bit for each bound
    // source: 0 and 5 give 1 + 32, which is 0x21. An unknown channel name is dropped without an
    // error.
    const Case cases[] = {
        {"Blend SrcAlpha OneMinusSrcAlpha", "blend 5 10 5 10\n"},
        {"Blend SrcAlpha OneMinusSrcAlpha Blend Off", ""},
        {"Blend One One, Zero SrcColor", "blend 1 1 0 3\n"},
        {"BlendOp Sub", "blendop 1 1\n"},
        {"ZTest [_ZTest]", "ztest [_ZTest]\n"},
        {"ZTest Off", "ztest 0\n"},
        {"ZTest Less ZTest On", ""},
        {"AlphaTest Off", ""},
        {"AlphaTest Greater [_Cutoff]", "alphatest 5 [_Cutoff]\n"},
        {"Cull Off", "cull 0\n"},
        {"ZWrite Off", "zwrite 0\n"},
        {"ColorMask A", "colormask 1\n"},
        {"Color (1, 0, 0)", "color (1, 0, 0, 1)\n"},
        {"Color ([_R], [_G], [_B], [_A])", "color ([_R], [_G], [_B], [_A])\n"},
        {"Offset 1, 2", "offset 1 2\n"},
        {"LOD 2.9", "lod 2\n"},
        {"GpuProgramID -3.7", "gpuprogramid -3\n"},
        // Numbers meant as ints hold to the int range (a text may write any
        // number of digits; a float past the range has no int value).
        {"LOD 99999999999", "lod 2147483647\n"},
        {"GpuProgramID -99999999999999999999999999999999999999999", "gpuprogramid -2147483648\n"},
        {"Lighting On Lighting False", ""},
        {"Name \"Outline Pass\"", "name \"OUTLINE PASS\"\n"},
        {"Fog { Mode Exp2 }", "fogmode 3\n"},
        {"Stencil { Pass Replace }", "stencil pass=2 fail=0 zfail=0 comp=8\n"},
        {"Stencil { PassFront Replace }", "stencilfront pass=2 fail=0 zfail=0 comp=8\n"},
        {"Material { Diffuse [_Color] }", "diffuse [_Color]\n"},
        {"BindChannels { Bind \"Vertex\", vertex Bind \"Tangent\", texcoord2 }",
         "channels {0->1 5->7} sources=0x21\n"},
        {"BindChannels { Bind \"unknown\", attr3 }", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.dump, PassDump(c.body)) << c.body;
        // Checked for each row, because a completed parse can return a tree and still have
        // reported errors.
        EXPECT_EQ("", DumpErrors(errors)) << c.body;
    }
}

// A block works on a copy of the whole state, so copying all of it back could overwrite fields
// that the block has no say in. Only the block's own fields may go down. The first dump has
// shininess before cull although the text has them the other way round: the order is the dump's
// own.
TEST_F(ShaderGrammarTest, BlocksCopyOnlyTheirOwnFieldsDown)
{
    // A material block copies colours and shininess; a state command written
    // before the block stays.
    EXPECT_EQ("shininess 0.5\ncull 0\n", PassDump("Cull Off Material { Shininess 0.5 }"));
    // A fog block's default values go down unchanged: the fog properties stay.
    EXPECT_EQ("fogmode 0\n", PassDump("Fog { Mode Off }"));
    // The three values share one dump line, which appears as soon as one of them differs. The
    // write mask and the reference therefore show their initial values here.
    EXPECT_EQ("stencilmasks read=1 write=255 ref=0\n", PassDump("Stencil { ReadMask 1 }"));
}

// The first stage has no comma, so its alpha word equals its colour word, the DOUBLE scale
// included. The second has a separate alpha part, and without DOUBLE the top byte of its colour
// word is 1.
TEST_F(ShaderGrammarTest, CombinerWords)
{
    std::unique_ptr<ShaderParseResult> tree = Parse(
        "Shader \"A\" { SubShader { Pass { SetTexture [_A] { Combine texture * primary DOUBLE } "
        "SetTexture [_A] { Combine texture * primary, texture } } } }");
    ASSERT_TRUE(tree);
    const ShaderParsePass& pass = FirstPass(*tree);
    ASSERT_EQ(2u, pass.stages.size());
    // Scale 2, first source 1 (texture), operation 1 (multiply), second 3 (primary).
    EXPECT_EQ(0x02010103u, pass.stages[0].colorCombiner);
    EXPECT_EQ(0x02010103u, pass.stages[0].alphaCombiner);
    EXPECT_EQ(0x01010103u, pass.stages[1].colorCombiner);
    EXPECT_EQ(0x01050004u, pass.stages[1].alphaCombiner);
    EXPECT_EQ(ID("_A"), pass.stages[0].texture);
    // No matrix was written in the stage, which is stored as -1, like an absent property
    // reference.
    EXPECT_EQ(-1, pass.stages[0].matrix);
}

TEST_F(ShaderGrammarTest, ProgramTypesAndSlots)
{
    // An unknown type: an error at its line, the list dropped, the parse goes on.
    std::unique_ptr<ShaderParseResult> tree = Parse("Shader \"A\" { SubShader { Pass {\n"
                                                    "Program \"fp\" { SubProgram { \"f\" } }\n"
                                                    "Program \"xp\" { SubProgram { \"x\" } }\n"
                                                    "Program \"VP\" { }\n"
                                                    "} } }");
    ASSERT_TRUE(tree);
    EXPECT_EQ("Shader program had errors @3\nShader program had errors @4\n", DumpErrors(errors));
    const ShaderParsePass& pass = FirstPass(*tree);
    ASSERT_TRUE(pass.programs[kShaderFragment]);
    ASSERT_EQ(1u, pass.programs[kShaderFragment]->size());
    EXPECT_EQ("f", (*pass.programs[kShaderFragment])[0].source);
    // The fragment slot is the one index left out, so neither rejected list may have landed in any
    // other slot.
    for (int type : {0, 1, 3, 4, 5})
        EXPECT_FALSE(pass.programs[type]) << type;

    // A second program of one type: reported, the later one wins.
    tree = Parse("Shader \"A\" { SubShader { Pass {\n"
                 "Program \"vp\" { SubProgram { \"first\" } }\n"
                 "Program \"vp\" { SubProgram { \"second\" } SubProgram { \"third\" } }\n"
                 "Program \"gp\" { } Program \"hp\" { } Program \"dp\" { }\n"
                 "} } }");
    ASSERT_TRUE(tree);
    EXPECT_EQ("Shader program of type 'vp' already exists @3\n", DumpErrors(errors));
    // A new reference is needed, because the assignment to tree destroyed the tree that pass
    // points into.
    const ShaderParsePass& second = FirstPass(*tree);
    ASSERT_TRUE(second.programs[kShaderVertex]);
    // The second list replaces the first as a whole. Merging them would give three entries.
    ASSERT_EQ(2u, second.programs[kShaderVertex]->size());
    EXPECT_EQ("second", (*second.programs[kShaderVertex])[0].source);
    EXPECT_EQ("third", (*second.programs[kShaderVertex])[1].source);
    for (int type : {kShaderGeometry, kShaderHull, kShaderDomain})
    {
        // A Program block without sub-programs still fills its slot, with an empty list rather
        // than null.
        ASSERT_TRUE(second.programs[type]) << type;
        EXPECT_TRUE(second.programs[type]->empty());
    }

    // Slots belong to one pass: the next pass starts without programs.
    tree = Parse("Shader \"A\" { SubShader { Pass { Program \"vp\" { } } Pass { } } }");
    ASSERT_TRUE(tree);
    // The session has one set of slots for all passes, so it must be empty again when the next
    // pass opens. Otherwise this program would show up in the second pass too.
    EXPECT_TRUE(FirstPass(*tree, 0).programs[kShaderVertex]);
    EXPECT_FALSE(FirstPass(*tree, 1).programs[kShaderVertex]);
}

// One text is parsed for two renderers. The first sub-program uses every kind of parameter line,
// so dropping it exercises each action while its results are thrown away, and Parse() checks that
// its strings were still given back.
TEST_F(ShaderGrammarTest, RejectedNamedSubProgramContributesNothing)
{
    const std::string text = "Shader \"A\" { SubShader { Pass { Program \"vp\" {\n"
                             "SubProgram \"opengl \" { Keywords { \"SPOT\" } Bind \"vertex\" Vertex Float 0 [_F] "
                             "Vector 1 [_V] ConstBuffer \"cb\" 16 Vector 2 [_V2] 3 ScalarInt 3 [_I] VectorInt 4 [_VI] 2 "
                             "ScalarBool 5 [_B] VectorBool 6 [_VB] 2 Matrix 7 [_M] Matrix 8 [_M3] 3 BindCB \"cb\" 1 "
                             "SetBuffer 2 [_Buf] SetTexture 0 [_T] 2D 1 SetTexture 1 [_T2] 2D SetTexture [_T3] 3D "
                             "\"gl\" }\n"
                             "SubProgram \"d3d9 \" { \"dx\" }\n"
                             "SubProgram { \"unnamed\" }\n"
                             "} } } }";
    // On Direct3D 9 the OpenGL program is parsed and dropped, every line of
    // it accepted.
    std::unique_ptr<ShaderParseResult> tree = Parse(text, kGfxRendererD3D9);
    ASSERT_TRUE(tree);
    EXPECT_TRUE(errors.IsEmpty());
    const ShaderParseSubProgramList& d3d9 = *FirstPass(*tree).programs[kShaderVertex];
    // The sub-program without a renderer name is kept for both renderers, so each list has two
    // entries, in the order of the text.
    ASSERT_EQ(2u, d3d9.size());
    EXPECT_EQ("dx", d3d9[0].source);
    EXPECT_EQ("unnamed", d3d9[1].source);
    // On OpenGL the same text keeps its own program with every parameter.
    tree = Parse(text, kGfxRendererOpenGL);
    ASSERT_TRUE(tree);
    const ShaderParseSubProgramList& gl = *FirstPass(*tree).programs[kShaderVertex];
    ASSERT_EQ(2u, gl.size());
    EXPECT_EQ("gl", gl[0].source);
    EXPECT_EQ(1u, gl[0].keywordMask);
    // Parameters after the constant buffer line are the buffer's.
    EXPECT_EQ(2u, gl[0].values.size());
    EXPECT_TRUE(gl[0].matrices.empty());
    ASSERT_EQ(1u, gl[0].constantBuffers.size());
    // Float 0 and Vector 1 come before the ConstBuffer line and stay with the program. The vector
    // and the four int and bool parameters after it make the buffer's five values, and both Matrix
    // lines go there as well, which leaves the program's own list empty.
    EXPECT_EQ(5u, gl[0].constantBuffers[0].values.size());
    EXPECT_EQ(2u, gl[0].constantBuffers[0].matrices.size());
    EXPECT_EQ(0, gl[0].channels.sources[kVertexCompVertex]);
    EXPECT_EQ(1u << kVertexCompVertex, gl[0].channels.targetMask);
    ASSERT_EQ(3u, gl[0].textures.size());
    // The first texture names its sampler, 1, which differs from its index 0. The second names
    // none and takes its own index, 1. The third has no index either and gets 2, after 0 and 1.
    EXPECT_EQ(1, gl[0].textures[0].samplerIndex);
    EXPECT_EQ(1, gl[0].textures[1].samplerIndex);
    EXPECT_EQ(2, gl[0].textures[2].index);
    ASSERT_EQ(1u, gl[0].buffers.size());
    // SetBuffer stands after the constant buffer line too, yet it is stored with the program.
    EXPECT_EQ(2, gl[0].buffers[0].index);
    EXPECT_EQ("_Buf", gl[0].buffers[0].name);
    EXPECT_EQ("unnamed", gl[1].source);
}

// "Fallback Off" sets a flag and leaves the name empty, so the name alone cannot tell it from a
// shader with no fallback. The number after a fallback name is accepted.
TEST_F(ShaderGrammarTest, FallbacksAndFloatPropertyWithFourNumbers)
{
    std::unique_ptr<ShaderParseResult> tree = Parse("Shader \"A\" { SubShader { Pass { } } Fallback Off }");
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->fallbackOff);
    EXPECT_EQ("", tree->fallback);
    tree = Parse("Shader \"A\" { SubShader { Pass { } } Fallback \"Diffuse\", 2 }");
    ASSERT_TRUE(tree);
    EXPECT_FALSE(tree->fallbackOff);
    EXPECT_EQ("Diffuse", tree->fallback);
    tree = Parse("Shader \"A\" { Properties { _V (\"V\", Float) = (1, 2, 3, 4) } SubShader { Pass { } } }");
    ASSERT_TRUE(tree);
    ASSERT_EQ(1u, tree->properties.size());
    // The default decides the kind: a property declared Float with four numbers is stored as a
    // vector.
    EXPECT_EQ(ShaderPropertyDesc::kVector, tree->properties[0].kind);
    EXPECT_EQ(4, tree->properties[0].defaults[3]);
    EXPECT_EQ(kTexDimAny, tree->properties[0].textureDimension);
}

TEST_F(ShaderGrammarTest, SyntaxErrorsReportTheirLineAndGiveNoTree)
{
    struct Case
    {
        std::string text;
        const char* errors;
    };
    const Case cases[] = {
        {"Shader \"A\" {\nSubShader { Pass { } }\n", "Parse error: syntax error @3\n"},
        {"Shader \"A\" { SubShader { } }", "Parse error: syntax error @1\n"},
        {"Shader \"A\" {\n SubShader { Pass { ZTest Bogus } } }", "Parse error: syntax error @2\n"},
        {"Shader \"A\" { SubShader { Pass { } } }\n\n}", "Parse error: syntax error @3\n"},
        {"", "Parse error: syntax error @1\n"},
        {"Shader \"A\" { SubShader { Pass { } } /* open\n\n", "Parse error: Block comment not closed (EOF in comment) @3\n"
                                                             "Parse error: syntax error @3\n"},
        {"Shader \"A\" {\n#warning\nSubShader { Pass { } } }", "Parse error: #warning not terminated @2\n"
                                                             "Parse error: syntax error @2\n"},
        // A text that was complete when the scanner ended it parses.
        {"Shader \"A\" { SubShader { Pass { } } } /* open", nullptr},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<ShaderParseResult> tree = Parse(c.text);
        // Null marks the text whose grammar was already complete. It gives a tree and an error
        // entry together, so a tree alone does not mean that a parse went well.
        if (!c.errors)
        {
            EXPECT_TRUE(tree) << c.text;
            EXPECT_EQ("Parse error: Block comment not closed (EOF in comment) @1\n", DumpErrors(errors));
            continue;
        }
        EXPECT_FALSE(tree) << c.text;
        EXPECT_EQ(c.errors, DumpErrors(errors)) << c.text;
    }
}

TEST_F(ShaderGrammarTest, NestingPastTheParserStackIsMemoryExhausted)
{
    auto nested = [](int depth) {
        std::string text = "Shader \"A\" {";
        for (int i = 0; i < depth; ++i)
            text += " Category {";
        text += " SubShader { Pass { } }";
        for (int i = 0; i < depth; ++i)
            text += " }";
        return text + " }";
    };
    // Five stack entries a level: 1,000 levels fit in 10,000 entries.
    std::unique_ptr<ShaderParseResult> tree = Parse(nested(1000));
    ASSERT_TRUE(tree);
    EXPECT_EQ(1u, tree->subShaders.size());
    // At five entries a level this needs about 25,000, well past the limit, while the 1,000 levels
    // above need about 5,000.
    tree = Parse(nested(5000));
    EXPECT_FALSE(tree);
    EXPECT_EQ("Parse error: memory exhausted @1\n", DumpErrors(errors));
    // The aborted parse left nothing behind: the next one starts afresh.
    tree = Parse("Shader \"B\" { SubShader { Cull Off Pass { } } }");
    ASSERT_TRUE(tree);
    // Only the new text's own command may show. State left from the thousands of open categories
    // would appear as further lines or as a missing one.
    EXPECT_EQ("cull 0\n", DumpShaderState(FirstPass(*tree).state, ""));
}

TEST_F(ShaderGrammarTest, ErrorEntriesOfCompletedParses)
{
    std::unique_ptr<ShaderParseResult> tree = Parse("Shader \"A\" {\nSubShader { Pass {\n"
                                                    "BindChannels { Bind \"vertex\", normal Bind \"normal\", normal }\n"
                                                    "#error  Not for this platform\n"
                                                    "} } }");
    // The tree is returned; the entries make it unusable for the caller.
    ASSERT_TRUE(tree);
    // The entries come in the order of the text. A "#error" message has its leading spaces removed
    // and carries no "Parse error:" prefix, and it does not stop the parse.
    EXPECT_EQ("Invalid channel binding (0 to 3) @3\n"
              "Not for this platform @4\n",
              DumpErrors(errors));
    EXPECT_TRUE(errors.HasErrors());
    // The invalid binding is dropped, the valid one kept.
    EXPECT_EQ("channels {1->3} sources=0x2\n", DumpShaderState(FirstPass(*tree).state, ""));
}

TEST_F(ShaderGrammarTest, UTF8SignatureIsSkipped)
{
    // A hex escape in a C++ literal takes in every hex digit that follows. This works because "S"
    // is not one; a text starting with a letter from A to F would need a separate literal after
    // the signature.
    std::unique_ptr<ShaderParseResult> tree = Parse("\xEF\xBB\xBFShader \"A\" { SubShader { Pass { } } }");
    ASSERT_TRUE(tree);
    EXPECT_EQ("A", tree->name);
    // Only at the start.
    EXPECT_FALSE(Parse("Shader \"A\" \xEF\xBB\xBF{ SubShader { Pass { } } }"));
}
