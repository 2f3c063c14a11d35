// The device's programs on Mesa: ARB and GLSL programs made from pass texts
// through the program layer, bound per stage with the device's cache, their
// uniforms and attributes, fog variants; and frames drawn through them.

#include <map>

#include "Runtime/GfxDevice/MaterialPropertyBlockView.h"
#include "Runtime/GfxDevice/OpenGL/GpuProgramsGL.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLSceneSupport.h"

namespace
{
// Names by a table of the test's own, vector values by name.
class TestPropertyAccess : public GpuProgramPropertyAccess
{
public:
    // Maps each property name to the id handed out for it. It is also read backwards by the
    // uniform test, which needs names from the ids stored in a program's parameters.
    std::map<std::string, int> ids;
    // Values keyed by id, not by name; an id missing here is answered by the base class.
    std::map<int, std::vector<float>> vectors;

    // Interns a name: a known one gives its old id, a new one the next number. Resolving the same
    // name while a program is made and again from a test therefore gives one id, which is what
    // links a uniform to its value.
    int ResolveName(const char* name) override
    {
        auto found = ids.find(name);
        if (found != ids.end())
            return found->second;
        // The size is read before the insertion below, so ids start at 1: the first name gets 1,
        // the second 2, and 0 is not handed out.
        const int id = int(ids.size()) + 1;
        ids[name] = id;
        return id;
    }
    // Answers from the test's table whatever property sheet is passed. The returned pointer refers
    // to the stored vector's own memory, so it holds until SetVector replaces the value of that
    // name.
    const float* LookupVector(const PropertySheet* props, int name, int& source) override
    {
        auto found = vectors.find(name);
        if (found == vectors.end())
            return GpuProgramPropertyAccess::LookupVector(props, name, source);
        // A value from the table is reported as if it came from a property sheet; `source` is an
        // output that has to be set along with the pointer.
        source = kGpuPropertySourceSheet;
        return found->second.data();
    }
    // Can be called before or after the program that uses the name is made, since both sides go
    // through ResolveName.
    void SetVector(const char* name, std::vector<float> value) { vectors[ResolveName(name)] = std::move(value); }
};

// A program made through the device with a parameter set per fog mode, as a
// pass keeps it.
struct PassProgram
{
    // The slot below points into this member and into fogSets, so a PassProgram must stay at one
    // address once Make has run; the fixture keeps each one on the heap for that reason.
    CreateGpuProgramOutput output;
    GpuProgramVariant slot;
    // One set less than there are fog modes: mode 0 uses the output's own parameters, and mode m
    // uses element m - 1.
    GpuProgramParameters fogSets[kFogModeCount - 1];

    // Returns false when the device gives back no program at all. A text that fails to compile
    // still yields a program object, with IsSupported() false, and so returns true here.
    bool Make(GfxDevice& device, const std::string& text)
    {
        slot.m_Program = device.CreateGpuProgram(text.c_str(), output);
        if (!slot.m_Program)
            return false;
        // Makes sure there is a parameter set for mode 0 even if the program brought none. Tests
        // add parameters through output.CreateParams() and ready them through m_Params[0], so both
        // have to name the same set.
        slot.m_Params[0] = output.GetParams() ? output.GetParams() : &output.CreateParams();
        // Without per-mode sets, every fog mode shares the set of mode 0, which leaves no null
        // entry in m_Params whichever mode is active.
        for (int mode = 1; mode < kFogModeCount; ++mode)
            slot.m_Params[mode] = output.GetPerFogModeParamsEnabled() ? &fogSets[mode - 1] : slot.m_Params[0];
        // The output may carry no channel assignments; the slot then keeps its default ones.
        if (output.GetChannelAssigns())
            slot.m_ChannelAssigns = *output.GetChannelAssigns();
        return true;
    }
    std::string Errors() const
    {
        std::string text;
        if (output.GetErrors())
            for (const GpuProgramError& error : *output.GetErrors())
                text += error.message + " (line " + std::to_string(error.line) + ")\n";
        return text;
    }
};

// Fixture that owns every program a test makes and serves their uniform values from m_Access. A
// test makes programs, sets values by name, binds, draws and reads pixels back; TearDown then
// releases everything in a fixed order.
class GLProgramTest : public GLDeviceTest
{
protected:
    // Linear fog from 0 to 4 in blue, under the scene's projection with
    // identity view and world.
    GfxFogParams SetUpFogScene()
    {
        // Taken for its projection matrix alone; no cube is drawn. The clear below has alpha 0, so
        // an alpha of 255 read back later shows that the quad covered the pixel.
        CubeScene scene;
        ClearTo(0, 0, 0, 0);
        SetOpaqueState(Device());
        Device().SetProjectionMatrix(Matrix4x4f(scene.projection.m));
        Device().SetViewMatrix(Matrix4x4f::identity.GetPtr());
        Device().SetWorldMatrix(Matrix4x4f::identity.GetPtr());
        GfxFogParams fog;
        fog.mode = FogMode::kFogLinear;
        fog.color = ColorRGBA(0, 0, 1, 1);
        fog.start = 0;
        fog.end = 4;
        Device().EnableFog(fog);
        // Handed back so that a test can work out the expected mix from the same start and end
        // that the device was given.
        return fog;
    }
    // A quad filling the view at eye depth 3.
    GLFrame DrawFogQuad()
    {
        // World and view are identity from SetUpFogScene, so z = -3 is eye depth 3 directly; call
        // that first.
        Device().ImmediateBegin(kPrimitiveQuads);
        // The first element spells out std::pair because the list's type is deduced from it; the
        // bare braces after it cannot be deduced and are converted to that type.
        for (const auto& corner : {std::pair{-5.f, -5.f}, {5.f, -5.f}, {5.f, 5.f}, {-5.f, 5.f}})
            Device().ImmediateVertex(corner.first, corner.second, -3);
        Device().ImmediateEnd();
        return ReadGLFrame(kSize, kSize);
    }

    void SetUp() override
    {
        GLDeviceTest::SetUp();
        // Installed before any program is made, because uniform names are resolved through it
        // during creation. The base SetUp comes first, as Make needs the device.
        SetGpuProgramPropertyAccess(&m_Access);
    }
    // Order matters: unbind all stages, let the device forget each program, delete the holders,
    // drop the property access, and shut the device down last. The device part is skipped when
    // there is no device.
    void TearDown() override
    {
        if (m_Device)
        {
            // Nothing bound outlives its program.
            GpuProgramVariant* none[kShaderTypeCount] = {};
            GraphicsHelper::SetShaders(Device(), none, nullptr);
            for (PassProgram* program : m_Programs)
                if (program->slot.m_Program)
                    Device().ForgetGpuProgram(program->slot.m_Program);
        }
        // Comes after the unbinding because the slots given to SetShaders live inside these
        // objects. It also runs without a device, so the holders are freed either way.
        for (PassProgram* program : m_Programs)
            delete program;
        // m_Access dies with the fixture, so the global pointer to it has to be cleared here.
        SetGpuProgramPropertyAccess(nullptr);
        GLDeviceTest::TearDown();
    }
    // Returned references survive later calls: the vector may move its pointers as it grows, but
    // not the objects they point to. A broken text does not fail the expectation here, so tests of
    // compile errors can use this too.
    PassProgram& Make(const std::string& text)
    {
        m_Programs.push_back(new PassProgram);
        PassProgram& program = *m_Programs.back();
        EXPECT_TRUE(program.Make(Device(), text)) << text;
        return program;
    }
    // A stage that is not given is bound to null, so Bind(nullptr) unbinds everything. A GLSL
    // program goes in the vertex slot alone and still supplies the fragment stage, since both are
    // linked into one object.
    void Bind(PassProgram* vertex, PassProgram* fragment = nullptr)
    {
        GpuProgramVariant* slots[kShaderTypeCount] = {};
        slots[kShaderVertex] = vertex ? &vertex->slot : nullptr;
        slots[kShaderFragment] = fragment ? &fragment->slot : nullptr;
        GraphicsHelper::SetShaders(Device(), slots, nullptr);
    }
    // The cast is unchecked: use it for programs made from an "!!ARB" text, and Glsl() for those
    // made from "!!GLSL".
    static ArbGpuProgram& Arb(PassProgram& program) { return *static_cast<ArbGpuProgram*>(program.slot.m_Program); }
    static GlslGpuProgram& Glsl(PassProgram& program)
    {
        return *static_cast<GlslGpuProgram*>(program.slot.m_Program);
    }
    // Asks the driver and not the device's cache, so a cache that disagrees with the real state
    // shows up. It gives 0 when no GLSL program is in use.
    static GLint CurrentGLSLProgram()
    {
        GLint current = 0;
        gGL.GetIntegerv(GL_CURRENT_PROGRAM, &current);
        return current;
    }

    TestPropertyAccess m_Access;
    // Owning pointers, deleted in TearDown. A test may null an entry's m_Program after forgetting
    // it, but must leave the entry itself.
    std::vector<PassProgram*> m_Programs;
};

// Each DP4 multiplies the position by one row of the combined matrix. The position is therefore in
// clip space without any parameter set by the test.
const char* const kArbVertex = "!!ARBvp1.0\n"
                               "PARAM m[4] = { state.matrix.mvp };\n"
                               "DP4 result.position.x, m[0], vertex.position;\n"
                               "DP4 result.position.y, m[1], vertex.position;\n"
                               "DP4 result.position.z, m[2], vertex.position;\n"
                               "DP4 result.position.w, m[3], vertex.position;\n"
                               "MOV result.color, vertex.color;\n"
                               "END\n";
// Its output depends on local parameter 0 and nothing else, so a drawn pixel shows directly which
// value reached the program.
const char* const kArbFragment = "!!ARBfp1.0\n"
                                 "PARAM c = program.local[0];\n"
                                 "MOV result.color, c;\n"
                                 "END\n";

// The lit cube of the fixed-function test, computed in a GLSL program from
// the fixed-function state the device set, with normals turned by the
// built-in world matrix (the view is a translation) and a tint uniform.
const char* const kLitCubeGLSL = "!!GLSL\n"
                                 "#ifdef VERTEX\n"
                                 "uniform mat4 _Object2World;\n"
                                 "uniform vec4 _Tint;\n"
                                 "varying vec4 color;\n"
                                 "void main() {\n"
                                 "  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
                                 "  vec3 n = normalize((_Object2World * vec4(gl_Normal, 0.0)).xyz);\n"
                                 "  vec3 l = normalize(gl_LightSource[0].position.xyz);\n"
                                 "  float nl = max(dot(n, l), 0.0);\n"
                                 "  color = _Tint * vec4(gl_LightModel.ambient.rgb * gl_FrontMaterial.ambient.rgb +\n"
                                 "      gl_FrontMaterial.diffuse.rgb * gl_LightSource[0].diffuse.rgb * nl, 1.0);\n"
                                 "}\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "varying vec4 color;\n"
                                 "void main() {\n"
                                 "  gl_FragColor = color;\n"
                                 "}\n"
                                 "#endif\n";

// Holds no fog code of its own. When fog is on, any blue mixed into _Color must come from the
// variant the device made from this text.
const char* const kFlatGLSL = "!!GLSL\n"
                              "#ifdef VERTEX\n"
                              "void main() {\n"
                              "  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
                              "}\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "uniform vec4 _Color;\n"
                              "void main() {\n"
                              "  gl_FragColor = _Color;\n"
                              "}\n"
                              "#endif\n";
} // namespace

TEST_F(GLProgramTest, ProgramTextsBecomeTheDevicesProgramsByTheirPrefix)
{
    PassProgram& vertex = Make(kArbVertex);
    PassProgram& fragment = Make(kArbFragment);
    PassProgram& glsl = Make(kFlatGLSL);
    EXPECT_EQ(vertex.slot.m_Program->GetKind(), kGLProgramKindARBVertex);
    EXPECT_EQ(fragment.slot.m_Program->GetKind(), kGLProgramKindARBFragment);
    EXPECT_EQ(glsl.slot.m_Program->GetKind(), kGLProgramKindGLSL);
    EXPECT_TRUE(vertex.slot.m_Program->IsSupported());
    EXPECT_TRUE(fragment.slot.m_Program->IsSupported());
    EXPECT_TRUE(glsl.slot.m_Program->IsSupported()) << glsl.Errors();
    // Uniform locations belong to one linked GL program, so a GLSL program's fog variants cannot
    // share one parameter set.
    EXPECT_TRUE(glsl.output.GetPerFogModeParamsEnabled());
    // The text names no level, and 2 is what such a text gets; the next test reads 3 from the
    // "3.0-" prefix.
    EXPECT_EQ(Arb(vertex).GetShaderLevel(), 2);
    EXPECT_NE(Arb(vertex).GetProgramName(0), 0u);
}

TEST_F(GLProgramTest, ALevelThreeTextBelowShaderLevelThirtyIsRefusedWithoutADriverCall)
{
    gGraphicsCaps.shaderCaps = 20;
    ResetGLCallCounts();
    PassProgram& program = Make(std::string("3.0-") + kArbFragment);
    // Zero calls show that the level is compared with the caps before the text reaches the driver.
    // The refused program still exists, merely unsupported.
    EXPECT_EQ(TotalGLCalls(), 0) << GLCallNames();
    EXPECT_FALSE(program.slot.m_Program->IsSupported());
    // The text stays the same and the cap alone changes, so the earlier refusal can be put down to
    // the level.
    gGraphicsCaps.shaderCaps = 30;
    PassProgram& level3 = Make(std::string("3.0-") + kArbFragment);
    EXPECT_TRUE(level3.slot.m_Program->IsSupported());
    EXPECT_EQ(Arb(level3).GetShaderLevel(), 3);
    // The level prefix must be gone from the source: the ARB parser requires the text to begin
    // with its ten-character "!!ARBfp1.0" header.
    EXPECT_EQ(Arb(level3).GetSource().compare(0, 10, "!!ARBfp1.0"), 0);
}

TEST_F(GLProgramTest, AnArbCompileErrorIsLoggedAndLeavesTheProgramUnsupported)
{
    PassProgram& program = Make("!!ARBfp1.0\nMOV result.color, nonsense;\nEND\n");
    EXPECT_FALSE(program.slot.m_Program->IsSupported());
    EXPECT_EQ(Arb(program).GetProgramName(0), 0u);
    EXPECT_NE(GfxLog::Plain().find("ARB shader compile error: "), std::string::npos);
    // The log line carries the whole program text after the driver's message, newlines included.
    EXPECT_NE(GfxLog::Plain().find(" for !!ARBfp1.0\nMOV result.color, nonsense;\nEND\n"), std::string::npos);
    // A rejected ARB text raises a GL error, which has to be consumed during creation; left
    // pending, it would be blamed on a later, unrelated call.
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLProgramTest, ArbFogVariantsArePatchedOnceAndAProgramAskingForFogServesEveryMode)
{
    PassProgram& fragment = Make(kArbFragment);
    const GLuint linear = Arb(fragment).GetFogVariant(1);
    EXPECT_NE(linear, 0u);
    EXPECT_NE(linear, Arb(fragment).GetProgramName(0));
    // Asking again returns the same name, so a variant is kept once it is built instead of being
    // patched and compiled for each use.
    EXPECT_EQ(Arb(fragment).GetFogVariant(1), linear);

    // ARB fragment programs may state just one fog option, so a text that already has one cannot
    // be patched with another. Every fog mode then falls back to the plain program.
    PassProgram& asking = Make("!!ARBfp1.0\nOPTION ARB_fog_exp;\nMOV result.color, fragment.color;\nEND\n");
    for (int mode = 1; mode <= 3; ++mode)
        EXPECT_EQ(Arb(asking).GetFogVariant(mode), Arb(asking).GetProgramName(0));
    // The fallback is remembered as a failed variant, while GetFogVariant still returns a usable
    // name.
    EXPECT_TRUE(Arb(asking).IsVariantFailed(2));
    EXPECT_EQ(Arb(asking).GetFogVariant(0), Arb(asking).GetProgramName(0));
}

TEST_F(GLProgramTest, BindingTheSameProgramsTwiceSendsNoBindingAndSwitchingKindsSwitchesTargets)
{
    PassProgram& vertex = Make(kArbVertex);
    PassProgram& fragment = Make(kArbFragment);
    PassProgram& glsl = Make(kFlatGLSL);
    Bind(&vertex, &fragment);
    EXPECT_TRUE(gGL.IsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_TRUE(gGL.IsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    EXPECT_TRUE(Device().HasShaderBound(kShaderVertex));

    // Clears the counts of the first binding, so the sum below covers the repeated one alone. Just
    // binding and enabling calls are counted; sending parameter values again would not fail the
    // test.
    ResetGLCallCounts();
    Bind(&vertex, &fragment);
    EXPECT_EQ(GLCalls(kGLEntry_BindProgramARB) + GLCalls(kGLEntry_Enable) + GLCalls(kGLEntry_Disable) +
                  GLCalls(kGLEntry_UseProgram),
              0)
        << GLCallNames();

    // Moving from ARB to GLSL must also turn the ARB vertex target off, not just put the GLSL
    // program in use.
    Bind(&glsl);
    EXPECT_FALSE(gGL.IsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_EQ(CurrentGLSLProgram(), GLint(Glsl(glsl).GetProgramName(0)));

    Bind(nullptr);
    EXPECT_EQ(CurrentGLSLProgram(), 0);
    EXPECT_FALSE(Device().HasShaderBound(kShaderVertex));
}

TEST_F(GLProgramTest, AfterForgettingAProgramTheNextBindingSendsTheWholeSwitch)
{
    PassProgram& first = Make(kArbVertex);
    PassProgram& second = Make(kArbVertex);
    Bind(&first);
    Device().ForgetGpuProgram(first.slot.m_Program);
    // Tells TearDown to skip this entry, so the program is not handed to ForgetGpuProgram twice.
    first.slot.m_Program = nullptr;
    EXPECT_FALSE(Device().HasShaderBound(kShaderVertex));
    ResetGLCallCounts();
    // The text equals the first one, yet the target has to be enabled and bound again: after the
    // forgetting, the cache must not assume anything about the old binding.
    Bind(&second);
    EXPECT_GE(GLCalls(kGLEntry_Enable), 1);
    EXPECT_EQ(GLCalls(kGLEntry_BindProgramARB), 1);
}

TEST_F(GLProgramTest, UniformsBecomeParametersByTypeWithArraysSplitAndSamplersOnUnitsInOrder)
{
    // Every uniform, sampler and attribute is used in the code because a linker may drop unused
    // ones, and a dropped one would produce no parameter to check.
    const std::string text = "!!GLSL\n"
                             "#ifdef VERTEX\n"
                             "uniform vec4 _Parts[3];\n"
                             "uniform float _Many[120];\n"
                             "uniform mat3 _Turn;\n"
                             "uniform ivec2 _Steps;\n"
                             "uniform mat4 _Matrix;\n"
                             "attribute vec4 TANGENT;\n"
                             "varying vec4 v;\n"
                             "void main() {\n"
                             "  float sum = 0.0;\n"
                             "  for (int i = 0; i < 120; ++i) sum += _Many[i];\n"
                             "  v = _Parts[0] + _Parts[1] + _Parts[2] + vec4(_Turn * vec3(sum), float(_Steps.x))"
                             " + TANGENT + gl_MultiTexCoord2;\n"
                             "  gl_Position = _Matrix * gl_Vertex;\n"
                             "}\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "uniform sampler2D _MainTex;\n"
                             "uniform samplerCube _Cube;\n"
                             "varying vec4 v;\n"
                             "void main() {\n"
                             "  gl_FragColor = v + texture2D(_MainTex, v.xy) + textureCube(_Cube, v.xyz);\n"
                             "}\n"
                             "#endif\n";
    PassProgram& program = Make(text);
    ASSERT_TRUE(program.slot.m_Program->IsSupported()) << program.Errors();
    const GpuProgramParameters& params = *program.output.GetParams();

    // Parameters store ids, not names, so the table is turned round first: id to name, then name
    // to parameter. A name that is not found becomes the empty string.
    std::map<std::string, const GpuProgramParameters::ValueParameter*> byName;
    std::map<int, std::string> names;
    for (const auto& [name, id] : m_Access.ids)
        names[id] = name;
    for (const GpuProgramParameters::ValueParameter& p : params.GetValueParams())
        byName[names[p.m_Name]] = &p;
    for (int i = 0; i < 3; ++i)
    {
        // count() comes before the subscript because operator[] would insert a null pointer for a
        // missing name.
        ASSERT_TRUE(byName.count("_Parts" + std::to_string(i))) << i;
        // Array elements become separate parameters with consecutive indices: if _Parts0 has index
        // 5, _Parts1 has 6 and _Parts2 has 7.
        EXPECT_EQ(byName["_Parts" + std::to_string(i)]->m_Index, byName["_Parts0"]->m_Index + i);
        EXPECT_EQ(byName["_Parts" + std::to_string(i)]->m_ColCount, 4);
    }
    // The array has 120 elements, but it is cut to 99, numbered 0 to 98, so _Many98 is the last to
    // get a parameter.
    EXPECT_TRUE(byName.count("_Many98"));
    EXPECT_FALSE(byName.count("_Many99"));
    const std::string log = GfxLog::Plain();
    const std::string sizeLine = "GLSL: array sizes larger than 99 not supported\n";
    EXPECT_NE(log.find(sizeLine), std::string::npos);
    // The first and last match are the same, so the message appears once and not for each of the
    // 21 elements left out.
    EXPECT_EQ(log.find(sizeLine), log.rfind(sizeLine));
    // A mat3 is active in the program but gets no value parameter.
    EXPECT_FALSE(byName.count("_Turn"));
    ASSERT_TRUE(byName.count("_Steps"));
    EXPECT_EQ(byName["_Steps"]->m_Type, 1);
    EXPECT_EQ(byName["_Steps"]->m_ColCount, 2);
    ASSERT_TRUE(byName.count("_Matrix"));
    EXPECT_EQ(byName["_Matrix"]->m_RowCount, 4);

    const auto& textures = params.GetTextureParams();
    ASSERT_EQ(textures.size(), 2u);
    // The linker may report the two samplers in either order, so units are checked by position and
    // the dimensions by their sum further down.
    for (size_t unit = 0; unit < textures.size(); ++unit)
    {
        EXPECT_EQ(textures[unit].m_SamplerIndex, int(unit));
        // The sampler unit is also packed into bits 24 to 31 of the index: unit 1 gives 0x01 in
        // the top byte.
        EXPECT_EQ((textures[unit].m_Index >> 24) & 0xFF, int(unit));
    }
    EXPECT_EQ(textures[0].m_Dim + textures[1].m_Dim, int(kTexDim2D) + int(kTexDimCube));

    // Attributes: the tangent channel on its location + 13; texture set 2 is
    // no engine channel.
    const VertexChannelBindings& bindings = *program.output.GetChannelAssigns();
    EXPECT_EQ(bindings.GetChannel(kVertexCompVertex), int(kShaderChannelVertex));
    EXPECT_EQ(bindings.GetChannel(kVertexCompTexCoord0 + 2), -1);
    // The linker chooses the attribute's location, so it is read from the driver; -1 would mean
    // that TANGENT is not active.
    const GLint tangent = gGL.GetAttribLocation(Glsl(program).GetProgramName(0), "TANGENT");
    ASSERT_GE(tangent, 0);
    EXPECT_EQ(bindings.GetChannel(kVertexCompAttrib0 + tangent), int(kShaderChannelTangent));
}

TEST_F(GLProgramTest, CompileAndLinkFailuresGoToTheErrorListAndLeaveTheProgramUnsupported)
{
    PassProgram& broken = Make("!!GLSL\n#ifdef VERTEX\nvoid main() { gl_Position = undeclared; }\n#endif\n"
                               "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
    EXPECT_FALSE(broken.slot.m_Program->IsSupported());
    ASSERT_TRUE(broken.output.GetErrors());
    ASSERT_EQ(broken.output.GetErrors()->size(), 1u);
    // Compares the fixed 29-character prefix, since the text after it is worded by the driver.
    EXPECT_EQ(broken.output.GetErrors()->front().message.compare(0, 29, "GLSL Error in Vertex Shader: "), 0)
        << broken.Errors();
    EXPECT_FALSE(broken.output.GetErrors()->front().warning);

    // Each stage compiles by itself; the varying `a` is vec4 in one and vec3 in the other, which
    // comes to light when they are linked.
    PassProgram& unlinked = Make("!!GLSL\n#ifdef VERTEX\nvarying vec4 a;\nvoid main() { gl_Position = vec4(0.0); a = "
                                 "vec4(1.0); }\n#endif\n#ifdef FRAGMENT\nvarying vec3 a;\nvoid main() { gl_FragColor "
                                 "= vec4(a, 1.0); }\n#endif\n");
    EXPECT_FALSE(unlinked.slot.m_Program->IsSupported());
    ASSERT_TRUE(unlinked.output.GetErrors());
    ASSERT_FALSE(unlinked.output.GetErrors()->empty());
    EXPECT_EQ(unlinked.output.GetErrors()->front().message.compare(0, 26, "GLSL Error while linking: "), 0)
        << unlinked.Errors();
    EXPECT_EQ(unlinked.output.GetErrors()->front().line, 0);
}

TEST_F(GLProgramTest, ArbProgramsDrawWithTheirLocalParameters)
{
    PassProgram& vertex = Make(kArbVertex);
    PassProgram& fragment = Make(kArbFragment);
    // The fragment program's colour comes from its value buffer.
    fragment.output.CreateParams().AddVectorParam(0, 0, 4, "_Color", -1, nullptr);
    m_Access.SetVector("_Color", {0.25f, 0.5f, 0.75f, 1});
    // The parameter was added after Make had run, so the set is made ready here, before Bind and
    // the draw use it.
    fragment.slot.m_Params[0]->MakeReady();

    ClearTo(0, 0, 0, 1);
    SetOpaqueState(Device());
    CubeScene scene;
    scene.SetMatrices(Device());
    scene.SetWorld(Device());
    Bind(&vertex, &fragment);
    DrawCube(Device(), scene, CubePath::kVBO);
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    float x, y;
    scene.FaceCentre(0, x, y);
    // 0.25, 0.5 and 0.75 times 255 are 63.75, 127.5 and 191.25, hence 64, 128 and 191 with one
    // step of tolerance for rounding.
    EXPECT_TRUE(PixelNear(frame, int(x), int(y), 64, 128, 191, 255, 1));
    // The corner must still hold the clear colour, which shows that the vertex program placed a
    // cube and did not fill the window.
    EXPECT_TRUE(PixelNear(frame, 1, 1, 0, 0, 0, 255, 0));
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

// A renderer's property block overrides the pass's value for one draw: the
// first cube shows the block's colour, the next (no block) the pass's again.
// Records the programs do not list, or of another shape, change nothing.
TEST_F(GLProgramTest, APropertyBlockOverridesAProgramValueForOneDraw)
{
    PassProgram& vertex = Make(kArbVertex);
    PassProgram& fragment = Make(kArbFragment);
    fragment.output.CreateParams().AddVectorParam(0, 0, 4, "_Color", -1, nullptr);
    m_Access.SetVector("_Color", {0.25f, 0.5f, 0.75f, 1});
    fragment.slot.m_Params[0]->MakeReady();

    // SetVector has already registered the name, so this returns the id that the program's
    // parameter uses.
    const int colorID = m_Access.ResolveName("_Color");
    MaterialPropertyBlockRecord records[4];
    records[0].nameID = m_Access.ResolveName("_Unused");
    records[0].rows = 1;
    records[0].cols = 4;
    records[0].count = 1;
    records[1] = records[0];
    records[1].nameID = colorID;
    records[1].offset = 4;
    // Copies record 1, not record 2, so its shape is right and the offset is the one thing that
    // rules it out: 18 + 4 = 22 is past the 20 values.
    records[2] = records[1];
    records[2].rows = 4; // a matrix of the same name: another shape, applied to nothing
    records[3] = records[1];
    records[3].offset = 18; // its four values would end past the block's
    // Values 4 to 7 are the override (1, 0.5, 0, 1). The matrix record covers 4 to 19, which just
    // fits the block, so it is its shape and not its length that keeps it from applying.
    const float values[20] = {9, 9, 9, 9, 1, 0.5f, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const MaterialPropertyBlockView block{records, 4, values, 20};

    CubeScene scene;
    float x, y;
    scene.FaceCentre(0, x, y);
    // Row 0 is the block's colour times 255, row 1 the pass's own _Color as in the test before.
    const int expected[2][3] = {{255, 128, 0}, {64, 128, 191}};
    for (int draw = 0; draw < 2; ++draw)
    {
        ClearTo(0, 0, 0, 1);
        SetOpaqueState(Device());
        scene.SetMatrices(Device());
        scene.SetWorld(Device());
        Bind(&vertex, &fragment);
        if (draw == 0)
        {
            Device().SetMaterialProperties(block);
            EXPECT_EQ(Device().GetPendingPropertyEntries().size(), 3u) << "the last record lies past the values";
        }
        DrawCube(Device(), scene, CubePath::kVBO);
        // The draw uses up the pending entries; if they stayed, the second cube would show the
        // block's colour too.
        EXPECT_TRUE(Device().GetPendingPropertyEntries().empty());
        const GLFrame frame = ReadGLFrame(kSize, kSize);
        EXPECT_TRUE(PixelNear(frame, int(x), int(y), expected[draw][0], expected[draw][1], expected[draw][2], 255, 1))
            << "draw " << draw;
    }
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

// A texture in the block binds to the GLSL sampler of its name, on the
// sampler's unit, for that draw.
TEST_F(GLProgramTest, APropertyBlockTextureBindsToTheSamplerOfItsName)
{
    // Two samplers are declared so that the unit matters: a texture bound to the unit of _Other is
    // multiplied by zero and cannot turn the cube green.
    PassProgram& program = Make("!!GLSL\n"
                                "#ifdef VERTEX\n"
                                "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "uniform sampler2D _Other;\n"
                                "uniform sampler2D _MainTex;\n"
                                "void main() {\n"
                                "  gl_FragColor = texture2D(_MainTex, vec2(0.5)) + 0.0 * texture2D(_Other, vec2(0.5));\n"
                                "}\n"
                                "#endif\n");
    ASSERT_TRUE(program.slot.m_Program->IsSupported()) << program.Errors();
    const TextureID texture(7300);
    const uint8_t green[4] = {0, 255, 0, 255};
    Device().UploadTexture2D(texture, kTexDim2D, green, 4, 1, 1, 4 /* RGBA32 */, 1, 1, 0, 0, 0);
    Device().SetTextureParams(texture, kTexDim2D, 0, 1, 1, false, 0);

    MaterialPropertyBlockRecord record;
    record.nameID = m_Access.ResolveName("_MainTex");
    record.rows = record.cols = 1;
    record.texDim = kTexDim2D;
    record.count = 1;
    float word;
    // The block carries floats, so the texture id travels as raw bits. Converting the number
    // instead would store the bit pattern of 7300.0, which reads back as a different id.
    std::memcpy(&word, &texture.m_ID, sizeof(word));
    ClearTo(0, 0, 0, 1);
    SetOpaqueState(Device());
    CubeScene scene;
    scene.SetMatrices(Device());
    scene.SetWorld(Device());
    Bind(&program);
    Device().SetMaterialProperties(MaterialPropertyBlockView{&record, 1, &word, 1});
    DrawCube(Device(), scene, CubePath::kVBO);
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    float x, y;
    scene.FaceCentre(0, x, y);
    // The single texel is pure green and nothing is blended or lit, so the match is exact.
    EXPECT_TRUE(PixelNear(frame, int(x), int(y), 0, 255, 0, 255, 0));
    Device().DeleteTexture(texture);
}

TEST_F(GLProgramTest, AGLSLCubeShowsTheFixedFunctionLightingTimesItsTint)
{
    PassProgram& program = Make(kLitCubeGLSL);
    ASSERT_TRUE(program.slot.m_Program->IsSupported()) << program.Errors();
    EXPECT_TRUE(program.slot.m_ChannelAssigns == PositionNormalBindings());
    // The world matrix must be recognised as a built-in, filled from SetWorldMatrix; the test
    // gives no value for it, and the shader's normals depend on it.
    EXPECT_TRUE(program.output.GetParams()->GetBuiltinParams().mat[kShaderMatWorld].IsUsed());
    m_Access.SetVector("_Tint", {1, 0.5f, 1, 1});

    CubeScene scene;
    ClearTo(0, 0, 0, 0);
    SetOpaqueState(Device());
    scene.SetMatrices(Device());
    Device().SetFFLighting(true, false, kColorMatDisabled);
    const float ambient[4] = {1, 1, 1, 1};
    const float diffuse[4] = {0.5f, 0.8f, 1.0f, 1};
    const float black[4] = {0, 0, 0, 1};
    Device().SetMaterial(ambient, diffuse, black, black, 1.0f);
    const float sceneAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
    Device().SetAmbient(sceneAmbient);
    GfxVertexLight light;
    // This is the direction in which the light shines, with w = 0; the expected values below use
    // its negative, (0.6, 0, 0.8), as the direction towards the light.
    light.position = Vector4f(-0.6f, 0, -0.8f, 0);
    light.color = Vector4f(1, 0.9f, 0.8f, 1);
    light.type = kLightDirectional;
    Device().SetLight(0, light);
    Device().DisableLights(1);
    scene.SetWorld(Device());
    Bind(&program);
    DrawCube(Device(), scene, CubePath::kVBO);
    const GLFrame frame = ReadGLFrame(kSize, kSize);

    const float toLight[3] = {0.6f, 0, 0.8f};
    const float lightColor[3] = {1, 0.9f, 0.8f};
    const float tint[3] = {1, 0.5f, 1};
    int faces = 0;
    for (int face = 0; face < 6; ++face)
    {
        float n[3];
        scene.EyeNormal(face, n);
        // Skips faces that point away from the eye or are seen too edge-on; the count after the
        // loop makes sure that three were really compared.
        if (n[2] < 0.25f)
            continue;
        ++faces;
        const float nDotL = std::max(0.0f, n[0] * toLight[0] + n[1] * toLight[1] + n[2] * toLight[2]);
        float x, y;
        scene.FaceCentre(face, x, y);
        int expected[3];
        // With nDotL = 0.5, red is 0.2 + 0.5 x 1 x 0.5 = 0.45, or 115; green is (0.2 + 0.8 x 0.9 x
        // 0.5) x 0.5 = 0.28, or 71; blue is 0.2 + 1 x 0.8 x 0.5 = 0.6, or 153. The sum does not
        // pass 1 even at nDotL = 1, so clamping before the tint agrees with the shader, which does
        // not clamp there.
        for (int c = 0; c < 3; ++c)
            expected[c] =
                int(std::lround(std::min(1.0f, 0.2f + diffuse[c] * lightColor[c] * nDotL) * tint[c] * 255.0f));
        EXPECT_TRUE(PixelNear(frame, int(x), int(y), expected[0], expected[1], expected[2], 255, 2)) << face;
    }
    EXPECT_EQ(faces, 3);
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLProgramTest, LinearFogInAGLSLProgramMixesByTheClipSpaceDepth)
{
    PassProgram& program = Make(kFlatGLSL);
    ASSERT_TRUE(program.slot.m_Program->IsSupported()) << program.Errors();
    m_Access.SetVector("_Color", {1, 0, 0, 1});

    // A quad filling the view at eye depth 3 under the scene's projection
    // (near 1, far 10): clip-space z = 3 x 11 / 9 - 20 / 9.
    const GfxFogParams fog = SetUpFogScene();
    // Bound after the fog is enabled, because the binding is what selects the variant: mode 1,
    // linear, is expected in use.
    Bind(&program);
    EXPECT_NE(Glsl(program).GetProgramName(1), 0u);
    EXPECT_EQ(CurrentGLSLProgram(), GLint(Glsl(program).GetProgramName(1)));
    const GLFrame frame = DrawFogQuad();

    // Gives 13 / 9 = 1.444, so the factor is (4 - 1.444) / 4 = 0.639: red 163 and blue 92. Mixing
    // by eye depth 3 would give 64 and 191 instead.
    const float clipZ = 3.0f * 11.0f / 9.0f - 20.0f / 9.0f;
    const float factor = std::clamp((fog.end - clipZ) / (fog.end - fog.start), 0.0f, 1.0f);
    const int red = int(std::lround(factor * 255));
    const int blue = int(std::lround((1 - factor) * 255));
    EXPECT_TRUE(PixelNear(frame, 32, 32, red, 0, blue, 255, 2));
    // A point near the edge has the same mix as the centre, since clip-space z depends on the
    // depth alone and the quad lies at one depth.
    EXPECT_TRUE(PixelNear(frame, 3, 60, red, 0, blue, 255, 2));

    // Fog off: the plain program, the plain colour.
    Device().DisableFog();
    // Turning fog off does not by itself show in this check; the program is bound again so that
    // the plain variant is chosen.
    Bind(&program);
    EXPECT_EQ(CurrentGLSLProgram(), GLint(Glsl(program).GetProgramName(0)));
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLProgramTest, FixedFunctionLinearFogMixesByTheEyeDistance)
{
    // Lighting is off, so the colour set below is the quad's colour before fog.
    Device().SetFFLighting(false, false, kColorMatDisabled);
    SetUpFogScene();
    const float red[4] = {1, 0, 0, 1};
    Device().SetColor(red);
    // No program is bound here, so the driver's own fog does the mixing. The same quad comes out
    // bluer than in the GLSL test, because the distance is 3 and not 1.444: the factor is (4 - 3)
    // / 4 = 0.25.
    const GLFrame frame = DrawFogQuad();
    // Factor (end - 3) / (end - start) at the centre (the eye z of the quad).
    EXPECT_TRUE(PixelNear(frame, 32, 32, 64, 0, 191, 255, 2));
}
