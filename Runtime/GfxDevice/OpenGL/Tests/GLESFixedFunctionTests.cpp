// The generated fixed-function texts, byte for byte against texts typed by
// hand from the generator's steps, for a few keys in versions 200 and 300,
// and each linking on Mesa's OpenGL ES context.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLESCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"
#include "Runtime/GfxDevice/OpenGL/GLESFixedFunction.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"

namespace
{
// texture * previous, scale 1: argument 0 the texture, argument 1 the
// previous stage, operation 1.
const uint32_t kModulateTexturePrevious = 0x01010100u;
// The colour dot product (operation 6) of the same arguments.
const uint32_t kDotTexturePrevious = 0x01010600u;

// One texture stage under fog mode 1. The expected texts for this key scale abs(eyePosition.z) by
// one fog parameter, add another and clamp to 0..1, so this mode is the linear one.
FixedFunctionStateGLES ModulateStageLinearFogKey()
{
    FixedFunctionStateGLES key = PlainFixedFunctionKey();
    key.stageCount = 1;
    key.colorCombiner[0] = kModulateTexturePrevious;
    key.alphaCombiner[0] = kModulateTexturePrevious;
    key.fogMode = 1;
    return key;
}

// The two lowest hex digits of lightTypes are 1 and the six above them are F, in step with
// lightCount 2. The expected vertex text then calls computeDirLight for lights 0 and 1 and
// computes no eyePosition in main, since neither call takes a position.
FixedFunctionStateGLES TwoDirectionalLightsKey()
{
    FixedFunctionStateGLES key = PlainFixedFunctionKey();
    key.flags = kFFFlagLighting | kFFFlagSeparateSpecular | kFFFlagAllDirectional;
    key.lightCount = 2;
    key.lightTypes = 0xFFFFFF11u;
    return key;
}

// Colour and alpha ask for different operations, so the stage cannot be written as one rgba
// product. The dot product sits in the alpha half only, and the expected text leaves alpha as it
// came from v_color.
FixedFunctionStateGLES DotInAlphaKey()
{
    FixedFunctionStateGLES key = PlainFixedFunctionKey();
    key.stageCount = 1;
    key.colorCombiner[0] = kModulateTexturePrevious;
    key.alphaCombiner[0] = kDotTexturePrevious;
    return key;
}

// Alpha function 1 lets no pixel through: the expected fragment text ends in a discard that has no
// condition.
FixedFunctionStateGLES AlphaNeverKey()
{
    FixedFunctionStateGLES key = PlainFixedFunctionKey();
    key.alphaTest = 1;
    return key;
}

// The normal is declared although main does not read it, and the first uniform is indented by four
// spaces. Both are part of the expected bytes, so tidying the layout here would fail the
// comparison.
const char* const kPlainVertex200 = "    uniform highp mat4 glstate_matrix_mvp;\n"
                                    "attribute highp vec4 _glesVertex;\n"
                                    "attribute mediump vec3 _glesNormal;\n"
                                    "attribute lowp vec4 _glesColor;\n"
                                    "varying lowp vec4 v_color;\n"
                                    "\nvoid main()\n"
                                    "{\n"
                                    "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                    "    vec4 vertexColor = _glesColor;\n"
                                    "    v_color = vertexColor;\n"
                                    "}\n";

// GLSL ES gives fragment shaders no default precision for floats. The text sets none either, so
// each float variable in it carries its own qualifier.
const char* const kPlainFragment200 = "varying lowp vec4 v_color;\n"
                                      "\nvoid main()\n"
                                      "{\n"
                                      "    lowp vec4 color = v_color;\n"
                                      "    gl_FragColor = color;\n"
                                      "}\n";

// The version directive has to be the first line in GLSL ES 3.00. Below it the text is the version
// 200 one with attribute turned into in and varying into out.
const char* const kPlainVertex300 = "#version 300 es\n"
                                    "    uniform highp mat4 glstate_matrix_mvp;\n"
                                    "in highp vec4 _glesVertex;\n"
                                    "in mediump vec3 _glesNormal;\n"
                                    "in lowp vec4 _glesColor;\n"
                                    "out lowp vec4 v_color;\n"
                                    "\nvoid main()\n"
                                    "{\n"
                                    "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                    "    vec4 vertexColor = _glesColor;\n"
                                    "    v_color = vertexColor;\n"
                                    "}\n";

// GLSL ES 3.00 has no gl_FragColor, so the text declares an output of its own and writes to that.
// The varying becomes an in, matching the out of the vertex text by name.
const char* const kPlainFragment300 = "#version 300 es\n"
                                      "in lowp vec4 v_color;\n"
                                      "out lowp vec4 _glesFragColor;\n"
                                      "\nvoid main()\n"
                                      "{\n"
                                      "    lowp vec4 color = v_color;\n"
                                      "    _glesFragColor = color;\n"
                                      "}\n";

// Fog is worked out per vertex. With _glesFogParams.z = -0.01, w = 1 and an eye depth of -25, the
// factor is -0.01 * 25 + 1 = 0.75, so _glesFogVar is (0.75, 0.75, 0.75, 1) and the premultiplied
// colour is a quarter of the fog's rgb with alpha 0. Setting alpha to 1 before the second line is
// what keeps fog out of the alpha channel.
const char* const kModulateFogVertex200 =
    "    uniform highp mat4 glstate_matrix_mvp;\n"
    "    uniform highp mat4 glstate_matrix_modelview0;\n"
    "attribute highp vec4 _glesVertex;\n"
    "attribute mediump vec3 _glesNormal;\n"
    "attribute lowp vec4 _glesColor;\n"
    "varying lowp vec4 v_color;\n"
    "uniform highp vec4 _glesFogParams;\n"
    "uniform lowp vec4 _glesFogColor;\n"
    "varying lowp vec4 _glesFogColorPreMul;\n"
    "varying lowp vec4 _glesFogVar;\n"
    "attribute mediump vec4 _glesMultiTexCoord0;\n"
    "varying mediump vec2 v_texCoord0;\n"
    "\nvoid main()\n"
    "{\n"
    "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "    vec4 vertexColor = _glesColor;\n"
    "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n"
    "    v_texCoord0 = _glesMultiTexCoord0.xy;\n"
    "    _glesFogVar = vec4(clamp (_glesFogParams.z * abs(eyePosition.z) + _glesFogParams.w, 0.0, 1.0)); "
    "_glesFogVar.a = 1.0;\n"
    "    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);\n"
    "    v_color = vertexColor;\n"
    "}\n";

// The last line blends with the two fog varyings: at factor 0.75 rgb is three quarters of the
// surface colour plus a quarter of the fog, and alpha stays the stage's own. In stage 0 the
// previous colour is v_color. The environment colour uniform is declared with the stage even
// though this combiner does not read it.
const char* const kModulateFogFragment200 = "varying lowp vec4 v_color;\n"
                                            "varying lowp vec4 _glesFogColorPreMul;\n"
                                            "varying lowp vec4 _glesFogVar;\n"
                                            "varying mediump vec2 v_texCoord0;\n"
                                            "uniform sampler2D u_sampler0;\n"
                                            "uniform lowp vec4 _glesTextureEnvColor0;\n"
                                            "\nvoid main()\n"
                                            "{\n"
                                            "    lowp vec4 color = v_color;\n"
                                            "    {\n"
                                            "        /* Combiner 0 */\n"
                                            "        lowp vec4 texture = texture2D(u_sampler0, v_texCoord0);\n"
                                            "        lowp vec4 prev = v_color;\n"
                                            "        color = (texture).rgba * (prev).rgba;\n"
                                            "    }\n"
                                            "    gl_FragColor = color * _glesFogVar + _glesFogColorPreMul;\n"
                                            "}\n";

// Apart from the version line and the in and out qualifiers this equals the version 200 text, fog
// arithmetic included. A change to the fog steps of the generator therefore has to be typed into
// both.
const char* const kModulateFogVertex300 =
    "#version 300 es\n"
    "    uniform highp mat4 glstate_matrix_mvp;\n"
    "    uniform highp mat4 glstate_matrix_modelview0;\n"
    "in highp vec4 _glesVertex;\n"
    "in mediump vec3 _glesNormal;\n"
    "in lowp vec4 _glesColor;\n"
    "out lowp vec4 v_color;\n"
    "uniform highp vec4 _glesFogParams;\n"
    "uniform lowp vec4 _glesFogColor;\n"
    "out lowp vec4 _glesFogColorPreMul;\n"
    "out lowp vec4 _glesFogVar;\n"
    "in mediump vec4 _glesMultiTexCoord0;\n"
    "out mediump vec2 v_texCoord0;\n"
    "\nvoid main()\n"
    "{\n"
    "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "    vec4 vertexColor = _glesColor;\n"
    "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n"
    "    v_texCoord0 = _glesMultiTexCoord0.xy;\n"
    "    _glesFogVar = vec4(clamp (_glesFogParams.z * abs(eyePosition.z) + _glesFogParams.w, 0.0, 1.0)); "
    "_glesFogVar.a = 1.0;\n"
    "    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);\n"
    "    v_color = vertexColor;\n"
    "}\n";

// The output is declared after the stage's inputs and uniforms, just before main. The local named
// texture may be initialised by a call to the built-in texture, because in GLSL ES a variable's
// scope begins only after its initialiser; a second such call later in the same block would not
// compile.
const char* const kModulateFogFragment300 = "#version 300 es\n"
                                            "in lowp vec4 v_color;\n"
                                            "in lowp vec4 _glesFogColorPreMul;\n"
                                            "in lowp vec4 _glesFogVar;\n"
                                            "in mediump vec2 v_texCoord0;\n"
                                            "uniform sampler2D u_sampler0;\n"
                                            "uniform lowp vec4 _glesTextureEnvColor0;\n"
                                            "out lowp vec4 _glesFragColor;\n"
                                            "\nvoid main()\n"
                                            "{\n"
                                            "    lowp vec4 color = v_color;\n"
                                            "    {\n"
                                            "        /* Combiner 0 */\n"
                                            "        lowp vec4 texture = texture(u_sampler0, v_texCoord0);\n"
                                            "        lowp vec4 prev = v_color;\n"
                                            "        color = (texture).rgba * (prev).rgba;\n"
                                            "    }\n"
                                            "    _glesFragColor = color * _glesFogVar + _glesFogColorPreMul;\n"
                                            "}\n";

// Declares four sets of four uniforms, sixteen in all, although the key has only two lights: the
// declarations do not follow lightCount, while the set-up code in main does.
std::string LightUniforms()
{
    std::string text;
    // The loop runs over characters, so adding i appends the digit itself. Wrapping the first
    // literal in std::string is needed, since a bare literal plus a char would move a pointer
    // instead of joining text.
    for (char i = '0'; i <= '3'; ++i)
        text += std::string("uniform vec4 kavio_LightColor") + i + ";\nuniform vec4 kavio_LightPosition" + i +
                ";\nuniform vec4 kavio_SpotDirection" + i + ";\nuniform vec4 kavio_LightAtten" + i + ";\n";
    return text;
}

// The expected code for one directional light: a local struct is filled from that light's
// uniforms, then its contribution is added to color. The spot direction is cut to .xyz because the
// uniform is a vec4 and the struct field a vec3.
std::string LightSetUp(char i)
{
    // A string of one character, so that the literals below can be joined to it with +.
    const std::string n(1, i);
    return "    LightSourceParameters light" + n + ";\n    light" + n + ".diffuse = kavio_LightColor" + n +
           ";\n    light" + n + ".position = kavio_LightPosition" + n + ";\n    light" + n +
           ".spotDirection = kavio_SpotDirection" + n + ".xyz;\n    light" + n + ".atten = kavio_LightAtten" + n +
           ";\n    color += computeDirLight(light" + n + ", eyeNormal, vertexColor);\n";
}

// Builds the lit vertex text from a fixed head, the light uniforms, the helper functions and a
// main that sets up two lights. It is a function and not a constant because the repeated light
// blocks are put together at run time.
std::string TwoDirectionalLightsVertex200()
{
    // All three light helpers are expected, point and spot included, though main calls only the
    // directional one. The highlight is added only where NdotL is above 0, so a surface facing
    // away from a light gets none. The HdotN line is indented by two tabs where its neighbours use
    // spaces; an editor that converts tabs would break the comparison.
    return std::string("    uniform highp mat4 glstate_matrix_mvp;\n"
                       "attribute highp vec4 _glesVertex;\n"
                       "attribute mediump vec3 _glesNormal;\n"
                       "attribute lowp vec4 _glesColor;\n"
                       "varying lowp vec4 v_color;\n"
                       "struct LightModelParameters {\n"
                       "    vec4 ambient;\n"
                       "};\n"
                       "struct MaterialParameters {\n"
                       "    vec4 emission;\n"
                       "    vec4 ambient;\n"
                       "    vec4 diffuse;\n"
                       "    vec4 specular;\n"
                       "    float shininess;\n"
                       "};\n"
                       "uniform LightModelParameters _glesLightModel;\n"
                       "uniform MaterialParameters _glesFrontMaterial;\n"
                       "struct LightSourceParameters {\n"
                       "    vec4 diffuse;\n"
                       "    vec4 position;\n"
                       "    vec3 spotDirection;\n"
                       "    vec4 atten;\n"
                       "};\n"
                       "uniform vec4 glstate_lightmodel_ambient;\n") +
           LightUniforms() +
           "uniform mat3 _glesNormalMatrix;\n"
           "\nvec3 direction(vec4 from, vec4 to)\n"
           "{\n"
           "    return (to.xyz * from.w - from.xyz * to.w);\n"
           "}\n"
           "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n"
           "{\n"
           "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n"
           "    vec3 color = NdotL * _glesFrontMaterial.diffuse.rgb * light.diffuse.rgb;\n"
           "    if (NdotL > 0.0)\n"
           "    {\n"
           "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n"
           "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"
           "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * "
           "light.diffuse.rgb;\n"
           "    }\n"
           "    return color;\n"
           "}\n"
           "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n"
           "{\n"
           "    vec3 dirToLight = light.position.xyz;\n"
           "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
           "}\n"
           "\nvec3 computePointLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 "
           "vertexColor)\n"
           "{\n"
           "    vec3 dirToLight = direction(eyePosition, light.position);\n"
           "    float distSqr = dot(dirToLight, dirToLight);\n"
           "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
           "    dirToLight *= inversesqrt(distSqr);\n"
           "    return clamp(att * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
           "}\n"
           "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 "
           "vertexColor)\n"
           "{\n"
           "    vec3 dirToLight = direction(eyePosition, light.position);\n"
           "    float distSqr = dot(dirToLight, dirToLight);\n"
           "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
           "    dirToLight *= inversesqrt(distSqr);\n"
           "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
           "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n"
           "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n"
           "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
           "}\n"
           "\nvoid main()\n"
           "{\n"
           "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
           "    vec4 vertexColor = _glesColor;\n"
           "    vec3 color        = _glesFrontMaterial.emission.rgb + _glesFrontMaterial.ambient.rgb * "
           "_glesLightModel.ambient.rgb;\n"
           "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n" +
           LightSetUp('0') + LightSetUp('1') +
           "    float alpha = _glesFrontMaterial.diffuse.a;\n"
           "    v_color = vec4(color, alpha);\n"
           "}\n";
}

// Only color.rgb is assigned, so alpha keeps the value color was given from v_color at the top.
// The alpha half of the key, a dot product, produces no statement of its own.
const char* const kDotInAlphaFragment200 = "varying lowp vec4 v_color;\n"
                                           "varying mediump vec2 v_texCoord0;\n"
                                           "uniform sampler2D u_sampler0;\n"
                                           "uniform lowp vec4 _glesTextureEnvColor0;\n"
                                           "\nvoid main()\n"
                                           "{\n"
                                           "    lowp vec4 color = v_color;\n"
                                           "    {\n"
                                           "        /* Combiner 0 */\n"
                                           "        lowp vec4 texture = texture2D(u_sampler0, v_texCoord0);\n"
                                           "        lowp vec4 prev = v_color;\n"
                                           "        color.rgb = (texture).rgb * (prev).rgb;\n"
                                           "    }\n"
                                           "    gl_FragColor = color;\n"
                                           "}\n";

// The discard keeps the deep indent it has when it follows an if, but here no if precedes it. The
// reference uniform is declared as for any comparing function, although nothing reads it.
const char* const kAlphaNeverFragment200 = "varying lowp vec4 v_color;\n"
                                           "uniform lowp float _glesAlphaTestReference;\n"
                                           "\nvoid main()\n"
                                           "{\n"
                                           "    lowp vec4 color = v_color;\n"
                                           "    gl_FragColor = color;\n"
                                           "        discard;\n"
                                           "}\n";

// The plain and the fogged key are checked in both versions, the other three in version 200 only.
// The link tests further down still run those three in version 300, where a wrong text shows as a
// failed link and not as a differing byte.
TEST(GLESFixedFunctionTexts, TypedTextsOfFiveKeys)
{
    EXPECT_EQ(GenerateFixedFunctionVertexShaderGLES(PlainFixedFunctionKey(), 200), kPlainVertex200);
    EXPECT_EQ(GenerateFixedFunctionFragmentShaderGLES(PlainFixedFunctionKey(), 200), kPlainFragment200);
    EXPECT_EQ(GenerateFixedFunctionVertexShaderGLES(PlainFixedFunctionKey(), 300), kPlainVertex300);
    EXPECT_EQ(GenerateFixedFunctionFragmentShaderGLES(PlainFixedFunctionKey(), 300), kPlainFragment300);

    EXPECT_EQ(GenerateFixedFunctionVertexShaderGLES(ModulateStageLinearFogKey(), 200), kModulateFogVertex200);
    EXPECT_EQ(GenerateFixedFunctionFragmentShaderGLES(ModulateStageLinearFogKey(), 200), kModulateFogFragment200);
    EXPECT_EQ(GenerateFixedFunctionVertexShaderGLES(ModulateStageLinearFogKey(), 300), kModulateFogVertex300);
    EXPECT_EQ(GenerateFixedFunctionFragmentShaderGLES(ModulateStageLinearFogKey(), 300), kModulateFogFragment300);

    // Lighting changes the vertex text alone, so the fragment text of this key has to equal the
    // plain one. The program cache relies on the same fact when it shares the fragment shader.
    EXPECT_EQ(GenerateFixedFunctionVertexShaderGLES(TwoDirectionalLightsKey(), 200), TwoDirectionalLightsVertex200());
    EXPECT_EQ(GenerateFixedFunctionFragmentShaderGLES(TwoDirectionalLightsKey(), 200), kPlainFragment200);

    // Only the fragment side is typed out for these two keys, as that is where the combiner and
    // the alpha test appear.
    EXPECT_EQ(GenerateFixedFunctionFragmentShaderGLES(DotInAlphaKey(), 200), kDotInAlphaFragment200);
    EXPECT_EQ(GenerateFixedFunctionFragmentShaderGLES(AlphaNeverKey(), 200), kAlphaNeverFragment200);
}

// The key names the comparison that keeps a pixel, while the shader needs the one that throws it
// away, so each operator must come out negated.
TEST(GLESFixedFunctionTexts, AlphaTestsCompareTheOppositeWay)
{
    struct Case
    {
        // The value put into the key's alphaTest field.
        int function;
        // The operator expected in the discard condition, the negation of what the function
        // passes.
        const char* test;
    };
    // Function 3 keeps pixels whose alpha equals the reference, so it discards on "!=". Function 2
    // discards on ">=": with a reference of 0.5 an alpha of 0.5 is dropped and 0.4 is kept, so the
    // boundary value belongs to the discarding side.
    const Case cases[] = {{2, ">="}, {3, "!="}, {4, ">"}, {5, "<="}, {6, "=="}, {7, "<"}};
    for (const Case& c : cases)
    {
        FixedFunctionStateGLES key = PlainFixedFunctionKey();
        key.alphaTest = int8_t(c.function);
        const std::string text = GenerateFixedFunctionFragmentShaderGLES(key, 200);
        // The searched text runs to the closing brace of main, which pins the test as the last
        // step, after the colour is written. No space stands between operator and reference, as in
        // "color.a >=_glesAlphaTestReference".
        EXPECT_NE(text.find(std::string("    gl_FragColor = color;\n    if (color.a ") + c.test +
                            "_glesAlphaTestReference)\n        discard;\n}\n"),
                  std::string::npos)
            << c.function;
    }
    // Always (8) is no test at all.
    FixedFunctionStateGLES always = PlainFixedFunctionKey();
    // Equality with the whole plain text also means that the reference uniform is not declared for
    // this value.
    always.alphaTest = 8;
    EXPECT_EQ(GenerateFixedFunctionFragmentShaderGLES(always, 200), kPlainFragment200);
}

// A cube stage reads its texture matrix even when the key does not mark it
// used; the matrix is declared all the same, so the text compiles.
TEST(GLESFixedFunctionTexts, ACubeStageDeclaresTheMatrixItReads)
{
    FixedFunctionStateGLES key = PlainFixedFunctionKey();
    key.stageCount = 1;
    // Bit 0 marks stage 0 as a cube stage. Nothing else in this key mentions a texture matrix,
    // which is the situation the test is after.
    key.cubeMask = 1;
    key.colorCombiner[0] = kModulateTexturePrevious;
    key.alphaCombiner[0] = kModulateTexturePrevious;
    const std::string text = GenerateFixedFunctionVertexShaderGLES(key, 200);
    // A cube lookup needs a direction of three components, so the transformed coordinate is cut to
    // a vec3, where the flat stage of the fogged key passes .xy untransformed.
    EXPECT_NE(text.find("    v_texCoord0 = vec3(glstate_matrix_texture0 * _glesMultiTexCoord0);\n"), std::string::npos);
    // The search begins at the word uniform, so it holds whatever indentation the declaration
    // gets.
    EXPECT_NE(text.find("uniform highp mat4 glstate_matrix_texture0;\n"), std::string::npos);
}

// The parameter is the shading language version. Each version runs with a context of its own,
// begun in SetUp and ended in TearDown.
class GLESFixedFunctionLinkTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        // A failed ASSERT inside a helper returns from that helper only, so SetUp has to look for
        // the failure itself. Without the check the capability fill would query a context that may
        // not exist. GoogleTest skips the test body after such a failure but still runs TearDown.
        BeginGLESContextTest();
        if (HasFatalFailure())
            return;
        InitGLES20Caps(gGraphicsCaps);
    }
    void TearDown() override
    {
        EndGLESContextTest();
    }
};

TEST_P(GLESFixedFunctionLinkTest, EveryKeyLinksOnMesa)
{
    // The version has to be set before the first program is requested, because the texts are
    // generated for it on demand.
    SetFixedFunctionVersionGLES(GetParam());
    FixedFunctionStateGLES cube = PlainFixedFunctionKey();
    cube.stageCount = 1;
    cube.cubeMask = 1;
    cube.colorCombiner[0] = kModulateTexturePrevious;
    cube.alphaCombiner[0] = kModulateTexturePrevious;
    // Six keys that differ from one another, so each one must cost a program of its own in the
    // counts below.
    const FixedFunctionStateGLES keys[] = {PlainFixedFunctionKey(), ModulateStageLinearFogKey(), TwoDirectionalLightsKey(),
                                           DotInAlphaKey(), AlphaNeverKey(), cube};
    for (const FixedFunctionStateGLES& key : keys)
    {
        FixedFunctionProgramGLES* program = GetFixedFunctionProgramGLES(key);
        // Fatal on null because the next line calls through the pointer. Program name 0 is no
        // program in OpenGL, and the log is printed along with such a failure.
        ASSERT_NE(program, nullptr);
        EXPECT_NE(program->GetProgram(), 0u) << GfxLog::Plain();
        // A second request is the cached program.
        EXPECT_EQ(GetFixedFunctionProgramGLES(key), program);
    }
    int programs = 0, vertexShaders = 0, fragmentShaders = 0;
    // The exact counts need a cache that is empty when the test begins; programs left from the run
    // of the other version would push them up. Six programs also show that the second requests in
    // the loop added nothing.
    GetFixedFunctionCacheSizesGLES(programs, vertexShaders, fragmentShaders);
    EXPECT_EQ(programs, 6);
    // Shared stages: the plain and alpha keys agree on their vertex fields,
    // the plain and lighting keys on their fragment fields.
    EXPECT_EQ(vertexShaders, 5);
    // The five are: plain shared with lighting, fogged modulate, dot in alpha, alpha never, and
    // cube. On the vertex side the shared pair is plain and alpha never.
    EXPECT_EQ(fragmentShaders, 5);
    EXPECT_EQ(GfxLog::Plain().find("GLSL error"), std::string::npos);
}

// Runs the fixture once per version; another version joins the link test by being added here.
INSTANTIATE_TEST_SUITE_P(Versions, GLESFixedFunctionLinkTest, ::testing::Values(200, 300));
} // namespace
