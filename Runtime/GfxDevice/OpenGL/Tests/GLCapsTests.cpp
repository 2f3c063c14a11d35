// The capability fill on Mesa: the "OpenGL:" block against the driver's own
// strings, the version text, the render-texture probes, and the workarounds
// with driver strings the test injects into the entry-point table.

#include <cstdlib>
#include <map>

#include "Runtime/GfxDevice/OpenGL/GLCaps.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"

namespace
{
// Strings answered in place of the driver's; the others go to the driver.
std::map<GLenum, std::string> s_InjectedStrings;
// Null while nothing is injected, so it also serves as the flag that the table's GetString has
// been swapped.
const GLubyte* (*s_RealGetString)(GLenum) = nullptr;
// The pointer handed out for an injected name points into the map's own string, so it holds only
// until that name is injected again or the map is cleared.
const GLubyte* InjectedGetString(GLenum name)
{
    auto it = s_InjectedStrings.find(name);
    return it != s_InjectedStrings.end() ? reinterpret_cast<const GLubyte*>(it->second.c_str()) : s_RealGetString(name);
}

class GLCapsTest : public GLDeviceTest
{
protected:
    // The driver's function goes back into the table before the saved pointer is nulled, because
    // InjectedGetString calls through that pointer for names the map lacks. The switch is unset
    // because environment variables outlive a test and would change the fills of later ones in the
    // same process.
    void TearDown() override
    {
        if (s_RealGetString)
            gGL.GetString = s_RealGetString;
        s_RealGetString = nullptr;
        s_InjectedStrings.clear();
        unsetenv(kSwitch);
        GLDeviceTest::TearDown();
    }
    // Asks through the table, so once a name has been injected this gives the injected text, not
    // the driver's.
    static std::string DriverString(GLenum name)
    {
        return reinterpret_cast<const char*>(gGL.GetString(name));
    }
    void Inject(GLenum name, const std::string& text)
    {
        // Only the first injection swaps the entry. Saving it again on a second one would store
        // InjectedGetString as the real function, and a name not in the map would then recurse
        // without end.
        if (!s_RealGetString)
        {
            s_RealGetString = gGL.GetString;
            gGL.GetString = &InjectedGetString;
        }
        s_InjectedStrings[name] = text;
    }
    // The record filled again with what the table answers now, and its log.
    GraphicsCaps Refill(std::string& log)
    {
        GfxLog::Plain(); // closes the log file, so that it starts anew
        GfxLog::Listen();
        GraphicsCaps caps;
        FillGLCaps(caps);
        log = GfxLog::Plain();
        return caps;
    }
    // Occurrences may overlap, as each search resumes one character after the last hit: "aa" is
    // found twice in "aaa".
    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    static constexpr const char* kSwitch = "KAVIO_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS";
    static constexpr const char* kDisabling = "GL: disabling graphics workarounds\n";
};
} // namespace

TEST_F(GLCapsTest, TheOpenGLBlockFollowsTheDriverStringsLineByLine)
{
    const std::string version = DriverString(GL_VERSION);
    int major = 0, minor = 0;
    ParseGLVersion(version.c_str(), &major, &minor);
    const std::string expected = "OpenGL:\n"
                                 "    Version:  OpenGL " +
                                 std::to_string(major) + "." + std::to_string(minor) + " [" + version +
                                 "]\n"
                                 "    Renderer: " +
                                 DriverString(GL_RENDERER) +
                                 "\n"
                                 "    Vendor:   " +
                                 DriverString(GL_VENDOR) +
                                 "\n"
                                 "    VRAM:     64 MB (via fallback)\n"
                                 "    Extensions: " +
                                 DriverString(GL_EXTENSIONS) + "\n";
    const std::string log = GfxLog::Plain();
    // This must stop the test on failure: with a log shorter than the expected block, the substr
    // below would throw.
    ASSERT_EQ(log.compare(0, expected.size(), expected), 0) << log.substr(0, 400);
    // The window-system extensions follow on one line, then the memory.
    const std::string rest = log.substr(expected.size());
    // 20 is the length of the compared label, four leading spaces and the trailing one included.
    EXPECT_EQ(rest.compare(0, 20, "    WGL extensions: "), 0) << rest;
    EXPECT_NE(rest.find("WGL_ARB_pixel_format"), std::string::npos);
    EXPECT_NE(rest.find("\nGL: Detected 64 MB VRAM\n"), std::string::npos);

    // Major 4 and minor 5 give 45, the same coding that ParseGLVersion returns.
    EXPECT_EQ(gGraphicsCaps.gl.glVersion, major * 10 + minor);
    EXPECT_EQ(gGraphicsCaps.renderer, DriverString(GL_RENDERER));
    EXPECT_EQ(gGraphicsCaps.driverVersion, version);
    EXPECT_FLOAT_EQ(gGraphicsCaps.videoMemoryMB, 64.0f);
}

TEST_F(GLCapsTest, VersionTextsGiveTenTimesMajorPlusMinor)
{
    // Parsing ends after the minor number, so the build number adds nothing: 2 * 10 + 1 = 21.
    EXPECT_EQ(ParseGLVersion("2.1.8787"), 21);
    EXPECT_EQ(ParseGLVersion("4.5 (Compatibility Profile) Mesa 22.3.6"), 45);
    int major = 0, minor = 0;
    EXPECT_EQ(ParseGLVersion("1.5", &major, &minor), 15);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 5);
    // A minor part that is not a number counts as 0, giving 3 * 10 + 0. Empty and null texts give
    // 0 and must not crash.
    EXPECT_EQ(ParseGLVersion("3.x"), 30);
    EXPECT_EQ(ParseGLVersion(""), 0);
    EXPECT_EQ(ParseGLVersion(nullptr), 0);
}

TEST_F(GLCapsTest, LlvmpipeGetsTheRecordItsExtensionsGive)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    EXPECT_TRUE(caps.gl.hasGLSL);
    EXPECT_TRUE(caps.hasRenderToTexture);
    EXPECT_TRUE(caps.hasSeparateAlphaBlend);
    EXPECT_TRUE(caps.hasS3TCCompression);
    EXPECT_TRUE(caps.hasTwoSidedStencil);
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.npot, 2);
    // The packed colour formats are found complete by the probe.
    EXPECT_TRUE(caps.supportsRenderTextureFormat[4]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[5]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[6]);
    EXPECT_EQ(caps.hasSparseTextures, 0);
    EXPECT_EQ(caps.shaderCaps, 30);
    // Mesa's names take no workaround but the colour render buffer of depth
    // render textures.
    EXPECT_TRUE(caps.gl.useColorRenderbufferForDepthRT);
    EXPECT_TRUE(caps.hasRenderToCubemap);
}

TEST_F(GLCapsTest, InjectedExtensionsTurnSparseTexturesOn)
{
    // The driver's list is read before Inject replaces it, so the real extensions stay in. The
    // leading space keeps the added name apart from the last one.
    Inject(GL_EXTENSIONS, DriverString(GL_EXTENSIONS) + " GL_ARB_sparse_texture");
    std::string log;
    EXPECT_EQ(Refill(log).hasSparseTextures, 1);
}

TEST_F(GLCapsTest, TheWorkaroundSwitchInAnyCaseLogsTwiceAndKeepsTheDriverClaims)
{
    Inject(GL_RENDERER, "ATI Radeon HD 4800 Series");
    Inject(GL_VENDOR, "ATI Technologies Inc.");
    std::string log;
    // The first fill runs with the switch unset. It shows that these names do lose features,
    // without which the checks in the loop below would prove nothing.
    GraphicsCaps applied = Refill(log);
    EXPECT_EQ(Count(log, kDisabling), 0);
    EXPECT_FALSE(applied.hasRenderToCubemap);
    EXPECT_FALSE(applied.hasAutoMipMapGeneration);
    EXPECT_FALSE(applied.has16BitFloatVertex);
    EXPECT_NE(log.find("GL: disabling render-to-cubemap due to Radeon driver bugs\n"), std::string::npos);

    for (const char* value : {"YES", "yes", "Yes"})
    {
        // The last argument makes setenv overwrite. With 0 the first value, "YES", would stay for
        // all three rounds.
        setenv(kSwitch, value, 1);
        const GraphicsCaps kept = Refill(log);
        EXPECT_EQ(Count(log, kDisabling), 2) << value;
        EXPECT_TRUE(kept.hasRenderToCubemap) << value;
        EXPECT_TRUE(kept.has16BitFloatVertex) << value;
        // This flag is itself set by a workaround, which is why it is true for Mesa's own names in
        // the llvmpipe test and false here.
        EXPECT_FALSE(kept.gl.useColorRenderbufferForDepthRT) << value;
        EXPECT_EQ(log.find("Radeon driver bugs"), std::string::npos) << value;
    }
    // Only the word turns the switch on: with "1" the variable is set, yet the disabling line is
    // not logged.
    setenv(kSwitch, "1", 1);
    Refill(log);
    EXPECT_EQ(Count(log, kDisabling), 0);
}

TEST_F(GLCapsTest, AWrongVersionOfOldSiSDriversIsTreatedAsOneOne)
{
    // This text alone would parse as 20. Together with the vendor and renderer below it becomes
    // 11, while fixedVersion keeps the reported text in its brackets.
    Inject(GL_VERSION, "2.0.1234");
    Inject(GL_VENDOR, "SiS");
    Inject(GL_RENDERER, "SiS 630/730");
    std::string log;
    const GraphicsCaps caps = Refill(log);
    EXPECT_EQ(caps.gl.glVersion, 11);
    EXPECT_EQ(caps.fixedVersion, "OpenGL 1.1 [2.0.1234]");
    EXPECT_NE(log.find("GL: Wrong GL version reported, treating as GL 1.1\n"), std::string::npos);
}

TEST_F(GLCapsTest, OldIntelRenderersLoseRenderTexturesAndShadows)
{
    Inject(GL_VENDOR, "Intel");
    Inject(GL_RENDERER, "Intel 965/963 Graphics Media Accelerator");
    std::string log;
    const GraphicsCaps caps = Refill(log);
    EXPECT_FALSE(caps.hasRenderToTexture);
    EXPECT_EQ(caps.maxMRTs, 1);
    // Losing render textures has to clear the whole format table, not just the general flag.
    for (bool supported : caps.supportsRenderTextureFormat)
        EXPECT_FALSE(supported);
    // The two literals join into one search text, so both lines must be logged in this order with
    // nothing between them.
    EXPECT_NE(log.find("GL: Disabling render to texture on Intel card (buggy)\n"
                       "GL: disabling shadows on Intel 9xx (buggy)\n"),
              std::string::npos);
}
