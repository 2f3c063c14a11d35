// The OpenGL ES devices' shared parts: the pure steps (driver version,
// texture units, GPU families, stage splitting) by hand-made cases, and on
// Mesa's OpenGL ES context (EGL surfaceless, llvmpipe) the capability fill,
// the extension lookup switch, attributes, the value cache, reflection of a
// large array, the generated fixed-function programs and the binary cache.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLESCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"
#include "Runtime/GfxDevice/OpenGL/GLESFixedFunction.h"
#include "Runtime/GfxDevice/OpenGL/GLESFunctions.h"
#include "Runtime/GfxDevice/OpenGL/GLESPrograms.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Three words are checked before anything is returned, and what follows the third space is passed
// on whole, with its own spaces and brackets. A string that fails any check gives "n/a".
TEST(GLESCapsSteps, DriverVersionIsTheTextAfterTheThirdSpace)
{
    struct Case
    {
        const char* version;
        const char* driver;
    };
    const Case cases[] = {
        {"OpenGL ES 2.0 build-1234 (tag)", "build-1234 (tag)"},
        {"OpenGL ES-CM 1.1 driver", "driver"},      // the second word need only begin with "ES"
        {"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6"},
        {"OpenGL 2.0 ES build", "n/a"},             // second word not ES
        {"OpenGL ES two build", "n/a"},             // third word not a number
        {"WebGL ES 2.0 build", "n/a"},              // first word not OpenGL
        {"OpenGL ES 2.0", "n/a"},                   // fewer than three spaces
        {"", "n/a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseGLESDriverVersion(c.version), c.driver) << c.version;
    // glGetString answers null when there is no current context, so the parser has to accept null
    // as well as an empty string.
    EXPECT_EQ(ParseGLESDriverVersion(nullptr), "n/a");
}

// The lower bound matters as much as the upper one: a count of 0 or below still yields one unit.
// Values within the range, such as 8 and 16, pass through unchanged.
TEST(GLESCapsSteps, TextureUnitsClampToOneToSixteen)
{
    EXPECT_EQ(ClampGLESTextureUnits(192), 16);
    EXPECT_EQ(ClampGLESTextureUnits(20), 16);
    EXPECT_EQ(ClampGLESTextureUnits(16), 16);
    EXPECT_EQ(ClampGLESTextureUnits(8), 8);
    EXPECT_EQ(ClampGLESTextureUnits(0), 1);
    EXPECT_EQ(ClampGLESTextureUnits(-3), 1);
}

TEST(GLESCapsSteps, RendererFamiliesSetTheirWorkarounds)
{
    struct Case
    {
        const char* renderer;
        // The rows below are filled by position, so the order of these members decides which flag
        // each true belongs to. A new flag goes at the end, or every row has to be edited.
        bool powerVR, mali, adreno, tegra, clearToDiscard, highp, dynamicImmediate, skipAlpha, maliVBO,
            adrenoTexture;
    };
    // The last row is a renderer of no known family: it gets none of the flags, highp fragment
    // support included. The Tegra row has highp but no clear-to-discard, the Mali and PowerVR rows
    // the reverse, so no flag can be derived from another.
    const Case cases[] = {
        {"Adreno (TM) 320", false, false, true, false, true, true, true, true, false, true},
        {"Mali-400 MP", false, true, false, false, true, false, true, false, true, false},
        {"PowerVR SGX 540", true, false, false, false, true, false, true, true, false, false},
        {"NVIDIA Tegra 3", false, false, false, true, false, true, false, false, false, false},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", false, false, false, false, false, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        // A fresh record for each row, so that flags set for one family cannot carry over into the
        // next.
        GraphicsCaps caps;
        ApplyGLESRendererFamily(caps, c.renderer);
        const GraphicsCaps::GLES& g = caps.gles;
        EXPECT_EQ(g.isPowerVR, c.powerVR) << c.renderer;
        EXPECT_EQ(g.isMali, c.mali) << c.renderer;
        EXPECT_EQ(g.isAdreno, c.adreno) << c.renderer;
        EXPECT_EQ(g.isTegra, c.tegra) << c.renderer;
        EXPECT_EQ(g.clearToDiscard, c.clearToDiscard) << c.renderer;
        EXPECT_EQ(g.hasHighpFragment, c.highp) << c.renderer;
        EXPECT_EQ(g.useDynamicVBOForImmediate, c.dynamicImmediate) << c.renderer;
        EXPECT_EQ(g.skipNearZeroAlphaTest, c.skipAlpha) << c.renderer;
        EXPECT_EQ(g.isMaliVBO, c.maliVBO) << c.renderer;
        EXPECT_EQ(g.isAdrenoTexture, c.adrenoTexture) << c.renderer;
    }
}

// The three splitting cases, typed from the steps: no fragment section,
// nested conditionals inside a section, and the common text around one
// section.
// The precision statement goes after the leading directives, blank lines
// among them included, so an "#extension" line stays before any statement.
TEST(GLESProgramSteps, FragmentPrecisionFollowsTheLeadingDirectives)
{
    // The function takes the precision from the global capabilities and not from an argument, so
    // the flag has to be set before the calls. The same flag set to false further down gives
    // mediump.
    gGraphicsCaps.gles.hasHighpFragment = true;
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"uniform vec4 a;\n", "precision highp float;\nuniform vec4 a;\n"},
        {"#define A 1\n  #define B 1\nvoid main() {}\n",
         "#define A 1\n  #define B 1\nprecision highp float;\nvoid main() {}\n"},
        {"\n#extension GL_EXT_shadow_samplers : enable\n\n#define A 1\nuniform vec4 a;\n",
         "\n#extension GL_EXT_shadow_samplers : enable\n\n#define A 1\nprecision highp float;\nuniform vec4 a;\n"},
        {"\n\nvoid main() {}\n", "precision highp float;\n\n\nvoid main() {}\n"},
    };
    // The last case shows where the skipping of blank lines ends: with no directive after them the
    // statement goes to the very start, in front of the blank lines. An indented "#define" still
    // counts as a directive.
    for (const auto& c : cases)
        EXPECT_EQ(AddFragmentPrecisionGLES(c.text), c.expected) << c.text;
    gGraphicsCaps.gles.hasHighpFragment = false;
    EXPECT_EQ(AddFragmentPrecisionGLES("\n#define A 1\nvoid main() {}\n"),
              "\n#define A 1\nprecision mediump float;\nvoid main() {}\n");
}

// Each stage receives the common text followed by the body of its own section. The same output
// strings are passed to one call after another, so the function must replace their contents and
// not append.
TEST(GLESProgramSteps, StageSplittingKeepsTheCommonTextAroundTheSections)
{
    std::string vertex, fragment;
    // The blank line in the vertex text is the line break that followed "#ifdef VERTEX", which
    // belongs to the body. With no FRAGMENT section the fragment stage gets the common text alone.
    SplitShaderStagesGLES("uniform vec4 c;\n#ifdef VERTEX\nvoid main(){}\n#endif\n", vertex, fragment);
    EXPECT_EQ(vertex, "uniform vec4 c;\n\nvoid main(){}\n");
    EXPECT_EQ(fragment, "uniform vec4 c;\n");

    std::string body, rest;
    // The first "#endif" closes the inner "#if A", so the search has to count nesting; stopping
    // there would cut the body before "y". The line break after the closing "#endif" is dropped,
    // which is why the rest is just "z".
    ExtractShaderSectionGLES("#ifdef VERTEX\n#if A\nx\n#endif\ny\n#endif\nz", "VERTEX", body, rest);
    EXPECT_EQ(body, "\n#if A\nx\n#endif\ny\n");
    EXPECT_EQ(rest, "z");

    // The text on both sides of the section is joined in order, with no empty line where the
    // section stood.
    ExtractShaderSectionGLES("common1\n#ifdef VERTEX\nv\n#endif\ncommon2\n", "VERTEX", body, rest);
    EXPECT_EQ(body, "\nv\n");
    EXPECT_EQ(rest, "common1\ncommon2\n");

    // No section: an empty body, the text unchanged.
    ExtractShaderSectionGLES("only common\n", "FRAGMENT", body, rest);
    // The body still held "\nv\n" from the call before, so this also checks that a missing section
    // clears it.
    EXPECT_EQ(body, "");
    EXPECT_EQ(rest, "only common\n");
}

// The multisample probe over a made-up extension list and a lookup that
// answers a distinct dummy for each name it is given.
const char* g_Extensions = "";
// The fetcher is a plain function pointer and can carry no state, so it reads the list from a
// global that Probe sets.
const char* FetchExtensions()
{
    return g_Extensions;
}
// The dummies are told apart by address alone. Each stands for one entry point, so a slot shows
// which extension filled it.
void DummyApple() {}
void DummyAppleResolve() {}
void DummyImg() {}
void DummyImgTexture() {}
void DummyExt() {}
void DummyExtTexture() {}
// Answers for the six multisample names and gives null for every other one, so a slot outside that
// set cannot be filled by accident.
GLESExtensionFunction LookUpDummies(const char* name)
{
    // Wrapped in a string so that the comparisons look at the characters and not at the addresses
    // of two literals.
    const std::string n = name;
    if (n == "glRenderbufferStorageMultisampleAPPLE")
        return &DummyApple;
    if (n == "glResolveMultisampleFramebufferAPPLE")
        return &DummyAppleResolve;
    if (n == "glRenderbufferStorageMultisampleIMG")
        return &DummyImg;
    if (n == "glFramebufferTexture2DMultisampleIMG")
        return &DummyImgTexture;
    if (n == "glRenderbufferStorageMultisampleEXT")
        return &DummyExt;
    if (n == "glFramebufferTexture2DMultisampleEXT")
        return &DummyExtTexture;
    return nullptr;
}

// These tests need no OpenGL context: both the extension list and the lookup are replaced. Both
// are global, as is the function table they fill, hence the reset before and after each test.
class GLESMultisampleProbeTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetEngineStateForTests(); }
    void TearDown() override { ResetEngineStateForTests(); }
    // List, fetcher and lookup all have to be in place before the fill, which consults them. It
    // may be called more than once in a test; the table then reflects the latest call.
    GLESMultisampleProbe Probe(const char* extensions, GLESExtensionLookup lookup)
    {
        g_Extensions = extensions;
        SetGLExtensionListFetcher(&FetchExtensions);
        SetGLESExtensionLookup(lookup);
        return FillGLES20Extensions();
    }
    // The slots have different function types, so both sides are brought to void (*)() before
    // comparing. The pointer is only compared in that form.
    template <class F> static bool Holds(F slot, void (*dummy)())
    {
        return reinterpret_cast<void (*)()>(slot) == dummy;
    }
};

// Two multisample extensions are listed but the lookup gives null for their functions. A name in
// the list is therefore not enough to set a flag.
TEST_F(GLESMultisampleProbeTest, NothingExportedLeavesEveryRowNullAndTheFlagsClear)
{
    const GLESMultisampleProbe probe =
        Probe("GL_APPLE_framebuffer_multisample GL_IMG_multisampled_render_to_texture", &LookUpNothing);
    EXPECT_FALSE(probe.resolveStyle);
    EXPECT_FALSE(probe.renderToTexture);
    EXPECT_EQ(probe.maxSamplesQuery, -1); // the record's value stays
    const GLESExtensionFunctions* t = GetCurrentGLESExtensions();
    // Compares addresses: the current table has to be the ES 2.0 one itself. It is fatal because
    // the loop below reads through the pointer.
    ASSERT_EQ(t, &GetGLES20Extensions());
    // Walks the struct as an array of pointers. That works only while it holds nothing but
    // pointer-sized function slots and kGLESExtensionSlotCount matches their number.
    const void* const* slots = reinterpret_cast<const void* const*>(t);
    for (int i = 0; i < kGLESExtensionSlotCount; ++i)
        EXPECT_EQ(slots[i], nullptr) << "row " << i;
}

// The EXT name comes first in the list and IMG still wins, so the choice follows a fixed
// preference and not the order in which the driver lists its extensions.
TEST_F(GLESMultisampleProbeTest, ImgWinsOverExtWithItsOwnLimitEnum)
{
    const GLESMultisampleProbe probe =
        Probe("GL_EXT_multisampled_render_to_texture GL_IMG_multisampled_render_to_texture", &LookUpDummies);
    EXPECT_TRUE(probe.renderToTexture);
    EXPECT_FALSE(probe.resolveStyle);
    EXPECT_EQ(probe.maxSamplesQuery, 0x9135);
    const GLESExtensionFunctions* t = GetCurrentGLESExtensions();
    EXPECT_TRUE(Holds(t->RenderbufferStorageMultisample, &DummyImg));
    EXPECT_TRUE(Holds(t->FramebufferTexture2DMultisample, &DummyImgTexture));
}

// Both extensions supply a storage function for the same slot, and the EXT one ends up in it. The
// Apple resolve function has a slot of its own and survives, so both style flags are set together.
TEST_F(GLESMultisampleProbeTest, AppleThenExtKeepsTheAppleResolveAndTheExtStorage)
{
    const GLESMultisampleProbe probe =
        Probe("GL_APPLE_framebuffer_multisample GL_EXT_multisampled_render_to_texture", &LookUpDummies);
    EXPECT_TRUE(probe.resolveStyle);
    EXPECT_TRUE(probe.renderToTexture);
    EXPECT_EQ(probe.maxSamplesQuery, 0x8D57);
    const GLESExtensionFunctions* t = GetCurrentGLESExtensions();
    EXPECT_TRUE(Holds(t->RenderbufferStorageMultisample, &DummyExt));
    EXPECT_TRUE(Holds(t->ResolveMultisampleFramebufferAPPLE, &DummyAppleResolve));
    EXPECT_TRUE(Holds(t->FramebufferTexture2DMultisample, &DummyExtTexture));

    // Apple alone: its pair and the Apple limit enum.
    const GLESMultisampleProbe apple = Probe("GL_APPLE_framebuffer_multisample", &LookUpDummies);
    EXPECT_TRUE(apple.resolveStyle);
    EXPECT_FALSE(apple.renderToTexture);
    EXPECT_EQ(apple.maxSamplesQuery, 0x8D57);
    // The storage slot held the EXT dummy after the first probe, so finding the Apple one here
    // shows that a second fill replaces it.
    EXPECT_TRUE(Holds(GetCurrentGLESExtensions()->RenderbufferStorageMultisample, &DummyApple));
}

// --- on Mesa ------------------------------------------------------------------------

struct CallCounts
{
    int compiles = 0;
    int uniform4fv = 0;
    int uniform4iv = 0;
    // The four integers of the latest Uniform4iv call, kept so that a test can see how floats were
    // converted before they reached the driver.
    GLint lastInts[4] = {};
};
CallCounts g_Counts;
// The driver's own entries, saved in SetUp. The counting versions forward to them, so programs and
// uniforms keep working while calls are counted.
void (*g_RealCompile)(GLuint) = nullptr;
void (*g_RealUniform4fv)(GLint, GLsizei, const GLfloat*) = nullptr;
void (*g_RealUniform4iv)(GLint, GLsizei, const GLint*) = nullptr;
void CountingCompile(GLuint shader)
{
    ++g_Counts.compiles;
    g_RealCompile(shader);
}
void CountingUniform4fv(GLint location, GLsizei count, const GLfloat* value)
{
    ++g_Counts.uniform4fv;
    g_RealUniform4fv(location, count, value);
}
// Copying four values is within bounds for any count of at least 1, since the call takes four
// integers per element.
void CountingUniform4iv(GLint location, GLsizei count, const GLint* value)
{
    ++g_Counts.uniform4iv;
    for (int i = 0; i < 4; ++i)
        g_Counts.lastInts[i] = value[i];
    g_RealUniform4iv(location, count, value);
}

// An unset and an empty TMPDIR both fall back to /tmp. mkdtemp replaces the six X characters in
// the string itself, so pattern holds the real name once it has succeeded; on failure the result
// is an empty string.
std::string MakeTemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/gles-shared-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}


// Puts counting wrappers over three entries of the global function table, so tests can tell
// whether a compile or a uniform call reached the driver. A test that needs capabilities calls the
// fill itself, after any setting that has to precede it.
class GLESContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BeginGLESContextTest();
        if (HasFatalFailure())
            return;
        g_Counts = CallCounts();
        // The table must hold the driver's entries at this point. If a wrapper were still in it,
        // it would be saved as the real function and then call itself without end. For the same
        // reason saving comes before replacing.
        g_RealCompile = gGLES.CompileShader;
        g_RealUniform4fv = gGLES.Uniform4fv;
        g_RealUniform4iv = gGLES.Uniform4iv;
        gGLES.CompileShader = &CountingCompile;
        gGLES.Uniform4fv = &CountingUniform4fv;
        gGLES.Uniform4iv = &CountingUniform4iv;
    }
    void TearDown() override
    {
        EndGLESContextTest();
    }
};

TEST_F(GLESContextTest, CapabilitiesOfMesaAndTheLogBlock)
{
    InitGLES20Caps(gGraphicsCaps);
    const GraphicsCaps& caps = gGraphicsCaps;
    const std::string log = GfxLog::Plain();
    EXPECT_NE(log.find("Renderer: " + caps.renderer + "\nVendor:   " + caps.vendor +
                       "\nVersion:  " + caps.driverVersion + "\n"),
              std::string::npos);
    EXPECT_NE(caps.renderer.find("llvmpipe"), std::string::npos);
    // "OpenGL ES 3.2 Mesa 22.3.6": the driver is what follows the third space.
    EXPECT_EQ(caps.driverLibrary, caps.driverVersion.substr(caps.driverVersion.find(' ', 10) + 1));
    EXPECT_EQ(caps.maxTexImageUnits, 16); // llvmpipe reports more
    EXPECT_EQ(caps.maxTexUnits, 16);
    EXPECT_EQ(caps.maxLights, 4);
    EXPECT_GE(caps.gles.maxAttributes, 16);
    EXPECT_EQ(caps.gles.halfFloatType, 0x8D61);
    EXPECT_FALSE(caps.hasS3TCCompression);
    EXPECT_FALSE(caps.gles.isAdreno || caps.gles.isMali || caps.gles.isPowerVR || caps.gles.isTegra);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    // Mesa lists the discard extension and eglGetProcAddress gives its entry.
    EXPECT_EQ(caps.gles.hasDiscardFramebuffer, QueryGLExtension("GL_EXT_discard_framebuffer"));
    EXPECT_TRUE(caps.gles.hasDiscardFramebuffer);
    // Whole words only: a prefix of a listed name is not that name.
    EXPECT_FALSE(QueryGLExtension("GL_EXT_discard"));
    // In a list separated by spaces a plain substring search would find this name with its
    // trailing space, so the query must compare whole entries.
    EXPECT_FALSE(QueryGLExtension("GL_EXT_discard_framebuffer "));
    EXPECT_FALSE(caps.gles.hasDebugMarker || caps.gles.hasAlphaTestQCOM || caps.gles.hasKHRDebug);
}

// The probes render into 8 x 8 textures of each format Mesa can draw to,
// and leave no framebuffer bound.
TEST_F(GLESContextTest, RenderTextureProbesOnMesa)
{
    InitGLES20Caps(gGraphicsCaps);
    const bool* rt = gGraphicsCaps.supportsRenderTextureFormat;
    EXPECT_TRUE(rt[kRTFormatARGB32]);
    EXPECT_TRUE(rt[kRTFormatRGB565]);
    EXPECT_TRUE(rt[kRTFormatARGB4444]);
    EXPECT_TRUE(rt[kRTFormatARGB1555]);
    // The float and half-float probes use unsized formats, which the colour
    // buffer extensions do not make renderable: Mesa's 3.2 context answers
    // no, and the probe reports what the driver answers.
    EXPECT_FALSE(rt[kRTFormatARGBFloat]);
    EXPECT_FALSE(rt[kRTFormatARGBHalf]);
    EXPECT_TRUE(rt[kRTFormatR8]);
    // Starts at -1 so that a query which writes nothing cannot pass for "no framebuffer bound".
    GLint framebuffer = -1;
    gGLES.GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, 0);

    RenderTextureProbeGLES probe;
    EXPECT_FALSE(probe.Probe(GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE)); // no colour renderable alpha-only format
}

// The two renderers whose program binaries cannot be trusted keep the cache
// off.
TEST_F(GLESContextTest, TheBinaryCacheIsRefusedOnTwoRenderers)
{
    const std::string base = MakeTemporaryFolder();
    // The base folder is set before the capability fill because the fill already opens the cache:
    // the last test in this group finds the folder in place after the fill alone.
    SetProgramBinaryCacheBaseForTests(base);
    InitGLES20Caps(gGraphicsCaps);
    // Checked first with Mesa's own renderer name, so that the refusals below can only come from
    // the names put in its place.
    ASSERT_TRUE(InitProgramBinaryCacheGLES());
    for (const char* renderer : {"Immersion.16", "Vivante GC1000 core"})
    {
        gGraphicsCaps.renderer = renderer;
        EXPECT_FALSE(InitProgramBinaryCacheGLES()) << renderer;
        // The successful call above had set a folder, so a refusal has to clear it and not merely
        // return false.
        EXPECT_EQ(GetProgramBinaryCacheFolderGLES(), "") << renderer;
    }
    ResetProgramBinaryCacheGLES();
    std::filesystem::remove_all(base);
}

// The lookup that answers null, as a platform without eglGetProcAddress:
// every capability that also needs an entry point is off.
TEST_F(GLESContextTest, ALookupThatAnswersNullTurnsEntryPointCapabilitiesOff)
{
    // Installed before the fill, which asks the lookup for each entry point as it goes.
    SetGLESExtensionLookup(&LookUpNothing);
    InitGLES20Caps(gGraphicsCaps);
    const GraphicsCaps& caps = gGraphicsCaps;
    // The extension is still listed, so the flag below is off for want of the function alone.
    EXPECT_TRUE(QueryGLExtension("GL_EXT_discard_framebuffer"));
    EXPECT_FALSE(caps.gles.hasDiscardFramebuffer);
    EXPECT_FALSE(caps.gles.hasMapBufferRange);
    EXPECT_FALSE(caps.gles.hasProgramBinaryCache);
    EXPECT_FALSE(caps.gles.hasMultisampleRenderToTexture);
    EXPECT_FALSE(caps.hasMultiSample);
    // The limit enum is set even though multisampling is off. The probe's own record would hold -1
    // here, so this value must not be read as a sign of support.
    EXPECT_EQ(caps.gles.maxSamplesQuery, 0x8D57);
    ASSERT_NE(GetCurrentGLESExtensions(), nullptr);
    EXPECT_EQ(GetCurrentGLESExtensions()->DiscardFramebuffer, nullptr);
    EXPECT_EQ(GetCurrentGLESExtensions()->GetProgramBinary, nullptr);
}

TEST_F(GLESContextTest, AnAttributeAtOrAboveTheLimitFailsTheProgram)
{
    InitGLES20Caps(gGraphicsCaps);
    // Lowered after the fill, which would otherwise write the driver's own limit over it. With 8
    // allowed, the attribute of texture coordinate 4 still fits and that of coordinate 7 does not.
    gGraphicsCaps.gles.maxAttributes = 8;
    VertexChannelBindings channels;
    // An empty program is enough: the attribute names are read from the text passed in, and OpenGL
    // lets locations be bound before any shader is attached.
    const GLuint program = gGLES.CreateProgram();
    EXPECT_TRUE(BindProgramAttributesGLES(program, "attribute vec4 _glesMultiTexCoord4;", channels));
    EXPECT_EQ(GfxLog::CountContaining("too many vertex attributes"), 0);
    EXPECT_FALSE(BindProgramAttributesGLES(program, "attribute vec4 _glesMultiTexCoord7;", channels));
    EXPECT_EQ(GfxLog::CountContaining("Shader uses too many vertex attributes for this platform"), 1);
    gGLES.DeleteProgram(program);
}

// The array is indexed by a uniform, so a compiler cannot tell which elements are used and has to
// keep them. The ivec4 also provides the integer uniform that the conversion check needs.
const char* const kArrayProgram = "#ifdef VERTEX\n"
                                  "attribute vec4 _glesVertex;\n"
                                  "uniform vec4 values[120];\n"
                                  "uniform ivec4 counts;\n"
                                  "void main() { gl_Position = _glesVertex + values[counts.x]; }\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "void main() { gl_FragColor = vec4(1.0); }\n"
                                  "#endif\n";

TEST_F(GLESContextTest, ValuesAreCachedAndLargeArraysStopAtNinetyNine)
{
    InitGLES20Caps(gGraphicsCaps);
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program(kArrayProgram, output);
    ASSERT_FALSE(program.IsFailed());
    EXPECT_NE(GfxLog::Plain().find("GLSL: array sizes larger than 99 not supported\n"), std::string::npos);

    const GLuint name = program.GetProgramName(0);
    // Reflection lists an array as separate elements without brackets, such as "values98".
    // Elements 0 to 98 make the 99 that are kept, so "values99" must be missing although the
    // shader declares 120.
    const std::vector<ReflectedUniformGLES> uniforms = EnumerateUniformsGLES(name);
    int elements = 0;
    bool has98 = false, has99 = false;
    for (const ReflectedUniformGLES& u : uniforms)
        if (u.name.compare(0, 6, "values") == 0)
        {
            ++elements;
            has98 |= u.name == "values98";
            has99 |= u.name == "values99";
        }
    EXPECT_EQ(elements, 99);
    EXPECT_TRUE(has98);
    EXPECT_FALSE(has99);

    // Uniform calls act on the program in use, so this must come before the first SetVector.
    UseProgramGLES(name);
    const GLint vectorLocation = gGLES.GetUniformLocation(name, "values[3]");
    const GLint intLocation = gGLES.GetUniformLocation(name, "counts");
    // A location of -1 means the name was not found. Going on would size and index the cache with
    // it, so the check is fatal.
    ASSERT_GE(vectorLocation, 0);
    ASSERT_GE(intLocation, 0);
    // The cache is indexed by location, so it needs one slot more than the highest location used.
    UniformValueCacheGLES cache(std::max(vectorLocation, intLocation) + 1);
    const float vector[4] = {1, 2, 3, 4};
    // The same four values twice: the first call is sent, the second is found in the cache and
    // skipped, which leaves the count at 1.
    cache.SetVector(vectorLocation, vector, 4, false);
    cache.SetVector(vectorLocation, vector, 4, false);
    EXPECT_EQ(g_Counts.uniform4fv, 1);
    // Only the last component differs, so a comparison that stopped early would wrongly skip this
    // call.
    const float other[4] = {1, 2, 3, 5};
    cache.SetVector(vectorLocation, other, 4, false);
    EXPECT_EQ(g_Counts.uniform4fv, 2);

    // With the last argument true the floats are sent as integers, cut towards zero: 3.9 becomes 3
    // and -1.5 becomes -1, where rounding down would give -2.
    const float integer[4] = {3.9f, -1.5f, 0, 0};
    cache.SetVector(intLocation, integer, 4, true);
    EXPECT_EQ(g_Counts.uniform4iv, 1);
    EXPECT_EQ(g_Counts.lastInts[0], 3);
    EXPECT_EQ(g_Counts.lastInts[1], -1);
    EXPECT_EQ(g_Counts.lastInts[2], 0);
    typedef void (*GetUniformivFunction)(GLuint, GLint, GLint*);
    const auto getUniformiv = reinterpret_cast<GetUniformivFunction>(GetGLESEntryPoint("glGetUniformiv"));
    GLint back[4] = {};
    // Reads the value back from the driver, which confirms that the converted integers arrived and
    // not merely that the wrapper saw them.
    getUniformiv(name, intLocation, back);
    EXPECT_EQ(back[0], 3);
    EXPECT_EQ(back[1], -1);
}

const char* const kSimpleProgram = "#ifdef VERTEX\n"
                                   "attribute vec4 _glesVertex;\n"
                                   "void main() { gl_Position = _glesVertex; }\n"
                                   "#endif\n"
                                   "#ifdef FRAGMENT\n"
                                   "uniform vec4 _Color;\n"
                                   "void main() { gl_FragColor = _Color; }\n"
                                   "#endif\n";

// A second build of the same texts links from the cache's file with no
// compile; a short or corrupt file falls back to compiling; the folder is
// this user's alone.
TEST_F(GLESContextTest, TheBinaryCacheServesASecondBuildAndSurvivesBadFiles)
{
    const std::string base = MakeTemporaryFolder();
    SetProgramBinaryCacheBaseForTests(base);
    InitGLES20Caps(gGraphicsCaps);
    ASSERT_TRUE(gGraphicsCaps.gles.hasProgramBinaryCache) << "llvmpipe offers program binaries";
    const std::string folder = GetProgramBinaryCacheFolderGLES();
    struct stat st = {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask leaves the permission bits alone: everything for the owner, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Declared outside the blocks because it outlives the first program, which is destroyed before
    // the second one is built from the file.
    std::string path;
    {
        CreateGpuProgramOutput output;
        GlslGpuProgramGLES first(kSimpleProgram, output);
        ASSERT_FALSE(first.IsFailed());
        EXPECT_FALSE(first.WasLoadedFromCache(0));
        // One compile for the vertex stage and one for the fragment stage; the later blocks
        // measure against this number.
        EXPECT_EQ(g_Counts.compiles, 2);
        path = GetProgramBinaryCachePathGLES(first.GetVertexText(), first.GetFragmentText(), 0);
        EXPECT_EQ(path.compare(0, folder.size(), folder), 0);
        // The file name depends on the last argument and on which text is the vertex one, so
        // neither another value nor swapped texts can pick up this file.
        EXPECT_NE(path, GetProgramBinaryCachePathGLES(first.GetVertexText(), first.GetFragmentText(), 1));
        EXPECT_NE(path, GetProgramBinaryCachePathGLES(first.GetFragmentText(), first.GetVertexText(), 0));
        // Another driver or version names another file.
        for (std::string* driver : {&gGraphicsCaps.renderer, &gGraphicsCaps.driverVersion})
        {
            // Saved and put back, because the builds below look up their file under the real
            // driver strings.
            const std::string saved = *driver;
            *driver += " 2";
            EXPECT_NE(path, GetProgramBinaryCachePathGLES(first.GetVertexText(), first.GetFragmentText(), 0));
            *driver = saved;
        }
    }
    struct stat file = {};
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    {
        g_Counts.compiles = 0;
        CreateGpuProgramOutput output;
        GlslGpuProgramGLES second(kSimpleProgram, output);
        ASSERT_FALSE(second.IsFailed());
        EXPECT_TRUE(second.WasLoadedFromCache(0));
        EXPECT_EQ(g_Counts.compiles, 0);
        // A program loaded from a binary never passes through the compiler, so its parameters must
        // still be reflected: the single value is _Color.
        EXPECT_EQ(output.GetParams()->GetValueParams().size(), 1u);
    }
    for (const char* bad : {"ab", "KAVIOKAVIOKAVIOKAVIOKAVIOKAVIOKAVIOKAVIO garbage that is no program binary"})
    {
        // Opening with "wb" empties the file first, so each bad content stands alone whatever the
        // previous round left there.
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(bad, f);
        std::fclose(f);
        g_Counts.compiles = 0;
        CreateGpuProgramOutput output;
        GlslGpuProgramGLES again(kSimpleProgram, output);
        EXPECT_FALSE(again.IsFailed()) << bad;
        EXPECT_FALSE(again.WasLoadedFromCache(0)) << bad;
        // Both stages are compiled again, which shows that a rejected file costs a normal build
        // and not a failed program.
        EXPECT_EQ(g_Counts.compiles, 2) << bad;
    }
    // The cache is reset before its folder is deleted, so it does not go on pointing at a path
    // that is gone.
    ResetProgramBinaryCacheGLES();
    std::filesystem::remove_all(base);
}
} // namespace
