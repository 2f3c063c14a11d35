// Image filters through a camera with native filter callbacks, drawn on
// llvmpipe, and the blits' recorded immediate-mode quads.
//
// Each filter blits its source into its destination with a fixed-function
// material: "scale" multiplies by (0.5, 0.25, 1, 1), "add" adds
// (0, 0.5, 0, 0); the camera clears to (0.8, 0.8, 0.4). The expected pixel
// of a chain is those formulas applied in the chain's order to the clear
// colour, each result stored in 8 bits (clamped) before the next filter
// reads it; bytes are compared within 2.

#include <cmath>

#include "Runtime/Camera/Skybox.h"
#include "Runtime/Lighting/Effects/OcclusionPortal.h"
#include "Runtime/Lighting/Effects/Tests/EffectsTestFixture.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

using namespace effectstest;

namespace
{
const ColorRGBA kClear(0.8f, 0.8f, 0.4f, 1.0f);

// Builds a one-pass shader around a single texture stage, which is the only part that differs
// between the tests' materials. Depth test, depth write, culling, lighting and fog are switched
// off so that nothing but the stage decides the colour of a blitted pixel.
std::string FilterShader(const char* name, const char* stage)
{
    return std::string("Shader \"") + name +
           "\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } SubShader { Pass { ZTest Always ZWrite Off Cull Off "
           "Lighting Off Fog { Mode Off } BindChannels { Bind \"vertex\", vertex Bind \"texcoord\", texcoord } "
           "SetTexture [_MainTex] { " +
           stage + " } } } }";
}

// One filter invocation as the callback saw it. The pointers serve for identity checks after the
// frame, when the temporaries behind them have already gone back to the pool, so they should be
// compared and not dereferenced.
struct FilterCall
{
    Object* component;
    RenderTexture* source;
    RenderTexture* destination;
    // Formats are copied out during the callback because the texture may be returned or reused
    // once the chain moves on. A null texture, such as the screen as destination, is stored as -1.
    int sourceFormat;
    int destinationFormat;
};
// The callbacks are plain function pointers with no user data, so their log and their materials
// have to live at file scope. SetUp renews all three for each test.
std::vector<FilterCall> s_Calls;
Material* s_Scale = nullptr;
Material* s_Add = nullptr;

// Gives null both for a null object and for an object that is not a render texture, so the
// callbacks can pass a null destination straight through.
RenderTexture* AsRT(Object* object) { return dynamic_cast<RenderTexture*>(object); }

// Runs before the blit in both callbacks, so s_Calls lists the invocations in the order the chain
// made them.
void Record(Object* component, Object* source, Object* destination)
{
    RenderTexture* s = AsRT(source);
    RenderTexture* d = AsRT(destination);
    s_Calls.push_back({component, s, d, s ? int(s->GetColorFormat()) : -1, d ? int(d->GetColorFormat()) : -1});
}
// The component argument is only logged; the blit depends on source and destination alone. This
// lets one callback be registered for several components in the same chain.
void ScaleFilter(Object* component, Object* source, Object* destination)
{
    Record(component, source, destination);
    BlitWithMaterial(AsRT(source), AsRT(destination), s_Scale, -1, true);
}
void AddFilter(Object* component, Object* source, Object* destination)
{
    Record(component, source, destination);
    BlitWithMaterial(AsRT(source), AsRT(destination), s_Add, -1, true);
}

// The CPU twin of the "scale" stage. Alpha is fixed at 1 because the clear alpha is 1 and the
// stage multiplies it by 1. For kClear it gives (0.4, 0.2, 0.4).
ColorRGBA Scale(const ColorRGBA& c) { return ColorRGBA(c.r * 0.5f, c.g * 0.25f, c.b, 1.0f); }
// The CPU twin of the "add" stage. Only green can pass 1 here, so only green is clamped: kClear's
// 0.8 + 0.5 becomes 1.0. The stage adds 0 to alpha, which stays 1.
ColorRGBA Add(const ColorRGBA& c) { return ColorRGBA(c.r, std::min(1.0f, c.g + 0.5f), c.b, 1.0f); }
// What an 8-bit target keeps.
ColorRGBA Stored(const ColorRGBA& c)
{
    // Wrap each intermediate result in this before feeding it to the next formula, as the next
    // filter reads bytes and not floats. The last result needs no wrapping, since Centre converts
    // it to bytes itself.
    return ColorRGBA(float(renderlooptest::ToByte(c.r)) / 255.0f, float(renderlooptest::ToByte(c.g)) / 255.0f,
                     float(renderlooptest::ToByte(c.b)) / 255.0f, 1.0f);
}

class ImageFiltersGLTest : public EffectsGLTest
{
protected:
    // The base SetUp comes first because materials, objects and the camera are made through the
    // fixture it prepares. Clearing the log matters as it is static and would otherwise carry over
    // calls from the test before.
    void SetUp() override
    {
        EffectsGLTest::SetUp();
        s_Calls.clear();
        s_Scale = NewMaterial(FilterShader("Tests/Scale", "constantColor (0.5, 0.25, 1, 1) combine texture * constant"));
        s_Add = NewMaterial(FilterShader("Tests/Add", "constantColor (0, 0.5, 0, 0) combine texture + constant"));
        m_Camera = &NewCamera(kClear);
        // Components 2 and 3 of the camera's game object.
        AddTo<Skybox>(m_Camera->GetGameObject());
        // The first Skybox is only a spacer and is not kept; this one becomes component 3. The gap
        // lets a test show that filters follow component position, whatever the order of
        // registration.
        m_Third = &AddTo<Skybox>(m_Camera->GetGameObject());
    }
    // Registers through the camera interface with the game object, the route by which a component
    // reaches the camera beside it. The opaque flag keeps its default, so filters added here land
    // in the final chain; a test of the opaque chain must fill in its own CameraImageFilter.
    void Filter(Object* component, CameraImageFilter::Callback callback, bool toLDR = false)
    {
        CameraImageFilter filter;
        filter.behaviour = component;
        filter.callback = callback;
        filter.transformsToLDR = toLDR;
        GetCameraInterface().AddImageFilter(m_Camera->GetGameObject(), filter);
    }
    ::testing::AssertionResult Centre(const GLFrame& frame, const ColorRGBA& c)
    {
        // Alpha is always expected to be 255, which suits both filters and the clear colour. The
        // tolerance of 2 absorbs rounding in the chain, for instance 0.7 x 255 = 178.5.
        return PixelNear(frame, 32, 32, renderlooptest::ToByte(c.r), renderlooptest::ToByte(c.g),
                         renderlooptest::ToByte(c.b), 255, 2);
    }

    Camera* m_Camera = nullptr;
    Skybox* m_Third = nullptr;
};
} // namespace

TEST_F(ImageFiltersGLTest, FiltersRunInTheirComponentsOrder)
{
    // Registered in the reverse of component order, so a list that merely appended would put
    // m_Third first and fail the check below.
    Filter(m_Third, ScaleFilter);
    Filter(m_Camera, AddFilter);
    // A reference into the camera's own list, not a snapshot: the later additions and the removal
    // are seen through it without fetching it again.
    const std::vector<CameraImageFilter>& list = m_Camera->GetImageFilters().GetFinalFilters();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].behaviour, m_Camera) << "component 1 before component 3";
    // A second filter of component 1 goes after the first.
    Filter(m_Camera, ScaleFilter);
    EXPECT_EQ(list[1].behaviour, m_Camera);
    EXPECT_EQ(list[1].callback, &ScaleFilter);
    // Removal is given a fresh struct equal to the registered one. The camera now owns two filters
    // with different callbacks, so the callback has to take part in the match for the right one to
    // go.
    CameraImageFilter second;
    second.behaviour = m_Camera;
    second.callback = ScaleFilter;
    m_Camera->RemoveImageFilter(second);
    ASSERT_EQ(list.size(), 2u);

    const GLFrame frame = RenderFrame();
    ASSERT_EQ(s_Calls.size(), 2u);
    EXPECT_EQ(s_Calls[0].component, m_Camera);
    EXPECT_EQ(s_Calls[1].component, m_Third);
    // Also proves which filter was removed. Add then scale gives (0.4, 0.25, 0.4); had the add
    // filter been taken out instead, two scales would leave green at 0.05.
    EXPECT_TRUE(Centre(frame, Scale(Stored(Add(kClear)))));
}

TEST_F(ImageFiltersGLTest, TwoFiltersPingPongThroughAnIntermediate)
{
    Filter(m_Camera, ScaleFilter);
    Filter(m_Third, AddFilter);
    const GLFrame frame = RenderFrame();
    ASSERT_EQ(s_Calls.size(), 2u);
    // The pointers form a chain: scene to intermediate, intermediate to screen. A null destination
    // stands for the screen, so only the last call may have one.
    RenderTexture* scene = s_Calls[0].source;
    RenderTexture* intermediate = s_Calls[0].destination;
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(intermediate, nullptr);
    EXPECT_NE(intermediate, scene);
    EXPECT_EQ(s_Calls[1].source, intermediate);
    EXPECT_EQ(s_Calls[1].destination, nullptr) << "the last filter renders into the screen";
    EXPECT_TRUE(Centre(frame, Add(Stored(Scale(kClear)))));
    // A pixel near a corner, with the same values as the centre, (0.4, 0.2 + 0.5, 0.4). A quad or
    // viewport smaller than the target would leave something else here.
    EXPECT_TRUE(PixelNear(frame, 2, 61, renderlooptest::ToByte(0.4f), renderlooptest::ToByte(0.7f),
                          renderlooptest::ToByte(0.4f), 255, 2))
        << "the whole target";

    // One filter renders straight from the scene into the screen.
    s_Calls.clear();
    // With the add filter gone, the scale filter is both first and last, so no intermediate is
    // needed. The log was cleared above, otherwise the first frame's two calls would still be
    // counted.
    CameraImageFilter add;
    add.behaviour = m_Third;
    add.callback = AddFilter;
    m_Camera->RemoveImageFilter(add);
    const GLFrame single = RenderFrame();
    ASSERT_EQ(s_Calls.size(), 1u);
    EXPECT_EQ(s_Calls[0].destination, nullptr);
    EXPECT_TRUE(Centre(single, Scale(kClear)));
}

TEST_F(ImageFiltersGLTest, ALowDynamicRangeFilterMakesLaterIntermediatesTheDefaultFormat)
{
    ASSERT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGBHalf]);
    // HDR makes the scene and the early intermediates use the HDR format, which is what gives the
    // switch to the default format something to change.
    m_Camera->SetHDR(true);
    Kavio::GameObject& go = m_Camera->GetGameObject();
    // These become components 4 and 5, so the chain runs scale, add, scale, add. The switch
    // happens in the middle, with one filter before it and two after it.
    Object* fourth = &AddTo<Skybox>(go);
    Object* fifth = &AddTo<Skybox>(go);
    Filter(m_Camera, ScaleFilter);
    // The only filter marked as going to low dynamic range. Its source stays HDR and its
    // destination is the first texture in the default format; no later filter sees HDR again.
    Filter(m_Third, AddFilter, true);
    Filter(fourth, ScaleFilter);
    Filter(fifth, AddFilter);
    const int hdr = Device().GetDefaultHDRRenderTextureFormat();
    const int ldr = Device().GetDefaultRenderTextureFormat();
    // If both defaults were the same format, the checks below would hold even without any switch.
    ASSERT_NE(hdr, ldr);
    // The frame's pixels are not used. This test is about the formats that the callbacks recorded.
    RenderFrame();
    ASSERT_EQ(s_Calls.size(), 4u);
    EXPECT_EQ(s_Calls[0].sourceFormat, hdr) << "the scene";
    EXPECT_EQ(s_Calls[0].destinationFormat, hdr);
    EXPECT_EQ(s_Calls[1].sourceFormat, hdr);
    EXPECT_EQ(s_Calls[1].destinationFormat, ldr) << "the filter's own output";
    EXPECT_EQ(s_Calls[2].sourceFormat, ldr);
    EXPECT_EQ(s_Calls[2].destinationFormat, ldr);
    EXPECT_EQ(s_Calls[3].sourceFormat, ldr);
    EXPECT_EQ(s_Calls[3].destination, nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0) << "every temporary went back";
}

TEST_F(ImageFiltersGLTest, WithoutRenderTexturesFiltersAreRefusedOncePerProcess)
{
    Filter(m_Camera, ScaleFilter);
    // A process-wide switch. It has to be turned on again before any check that could leave the
    // test early, so no ASSERT belongs between here and the call that restores it.
    RenderTexture::SetEnabled(false);
    const GLFrame first = RenderFrame();
    // A second frame under the same conditions, so that a message repeated per frame would be
    // counted twice.
    RenderFrame();
    RenderTexture::SetEnabled(true);
    size_t messages = 0;
    // Each comparison adds 0 or 1, so the sum is the number of log lines that hold the message.
    for (const std::string& line : GfxLog::Lines())
        messages += line.find("can't use image filters (npot-RT are not supported or RT are disabled completely)") !=
                    std::string::npos;
    EXPECT_EQ(messages, 1u);
    EXPECT_TRUE(s_Calls.empty());
    EXPECT_TRUE(Centre(first, kClear)) << "the scene is drawn unfiltered";
}

TEST_F(ImageFiltersGLTest, AWrongPassNumberDrawsNothing)
{
    // Blue is a colour that the scale material could not leave behind by accident, so any drawing
    // at all would show.
    ClearTo(0.0f, 0.0f, 1.0f, 1.0f);
    RenderTexture* source = GetRenderBufferManager().GetTempBuffer(8, 8, 0, kRTFormatARGB32, 0, 1, 1);
    ASSERT_NE(source, nullptr);
    // The shader has a single pass, so 0 is the highest valid index and 1 is the first one out of
    // range.
    BlitWithMaterial(source, nullptr, s_Scale, 1, true);
    size_t messages = 0;
    for (const std::string& line : GfxLog::Lines())
        messages += line.find("Invalid pass number for Graphics.Blit") != std::string::npos;
    EXPECT_EQ(messages, 1u);
    // Zero tolerance: the pixels must be the cleared ones exactly, because nothing may be drawn
    // over them.
    EXPECT_TRUE(PixelNear(ReadGLFrame(kSize, kSize), 32, 32, 0, 0, 255, 255, 0));
}

namespace
{
// Over a logging device with Direct3D conventions: render textures may be
// upside down (a negative vertical texel size).
class BlitQuadTest : public EffectsTest
{
protected:
    GfxDeviceRenderer Renderer() const override { return kGfxRendererD3D9; }
    // Keeps texture coordinates and vertices in the order they were issued, which is what ties a
    // coordinate to its vertex. The search with position 0 is a prefix test, and the first prefix
    // matches both the "ImmediateTexCoordAll" and the "ImmediateTexCoord" calls.
    std::vector<std::string> Immediate() const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Device->GetLog())
            if (line.rfind("ImmediateTexCoord", 0) == 0 || line.rfind("ImmediateVertex", 0) == 0)
                out.push_back(line);
        return out;
    }
    // A 4 x 2 texture has texels of 0.25 by 0.5, so a mix-up of the two axes changes the numbers.
    // The sign is set after the awake call, and the test asserts it before relying on it.
    RenderTexture& Source(bool upsideDown)
    {
        RenderTexture& rt = *static_cast<RenderTexture*>(
            Object::Produce(ClassID::RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
        rt.SetWidth(4);
        rt.SetHeight(2);
        rt.AwakeAfterLoad(AwakeFromLoadMode::kDefault);
        rt.CorrectVerticalTexelSize(!upsideDown);
        return rt;
    }
};
} // namespace

TEST_F(BlitQuadTest, ANegativeVerticalTexelSizeFlipsVAndTheTapOffsets)
{
    Material* material = NewMaterial(FilterShader("Tests/Copy", "combine texture"));
    for (bool upsideDown : {false, true})
    {
        SCOPED_TRACE(upsideDown);
        RenderTexture& source = Source(upsideDown);
        ASSERT_EQ(source.GetTexelSizeY() < 0.0f, upsideDown);
        // Drops whatever was logged while the source was made, leaving only the blit's own calls.
        m_Device->ClearLog();
        BlitWithMaterial(&source, nullptr, material, -1, false);
        // The coordinate v at the bottom and at the top edge of the quad. Only these swap when the
        // source is upside down; the positions and u stay as they are.
        const std::string t0 = upsideDown ? "1" : "0", t1 = upsideDown ? "0" : "1";
        EXPECT_EQ(Immediate(), (std::vector<std::string> {
                                   "ImmediateTexCoordAll 0 " + t0 + " 0", "ImmediateVertex 0 0 0.100000001",
                                   "ImmediateTexCoordAll 0 " + t1 + " 0", "ImmediateVertex 0 1 0.100000001",
                                   "ImmediateTexCoordAll 1 " + t1 + " 0", "ImmediateVertex 1 1 0.100000001",
                                   "ImmediateTexCoordAll 1 " + t0 + " 0", "ImmediateVertex 1 0 0.100000001"}));

        // Two taps of (1, 1) and (-2, 0.5) texels of the 4 x 2 source.
        const Vector2f offsets[2] = {Vector2f(1.0f, 1.0f), Vector2f(-2.0f, 0.5f)};
        m_Device->ClearLog();
        BlitMultiTap(&source, nullptr, material, offsets, 2);
        const std::vector<std::string> taps = Immediate();
        // Four vertices, each with two coordinate calls and one vertex call. The first two entries
        // therefore belong to the corner at (0, 0).
        ASSERT_EQ(taps.size(), 12u);
        const float sign = upsideDown ? -1.0f : 1.0f;
        char expected[96];
        // Tap (1, 1): u is 1 x 0.25 = 0.25. Upright, v is 0 + 0.5; upside down it is 1 - 0.5, the
        // same 0.5. An offset whose sign was not flipped would give 1.5.
        std::snprintf(expected, sizeof(expected), "ImmediateTexCoord 0 %.9g %.9g 0", 0.25, double(std::stof(t0) + sign * 0.5f));
        EXPECT_EQ(taps[0], expected);
        // Tap (-2, 0.5): u is -2 x 0.25 = -0.5 and v moves by 0.5 x 0.5 = 0.25, so it is 0.25
        // upright and 0.75 upside down. Values outside 0 to 1 are passed on unclamped.
        std::snprintf(expected, sizeof(expected), "ImmediateTexCoord 1 %.9g %.9g 0", -0.5, double(std::stof(t0) + sign * 0.25f));
        EXPECT_EQ(taps[1], expected);
    }
}

TEST_F(BlitQuadTest, TapsPastTheDevicesCoordinateUnitsAreDropped)
{
    Material* material = NewMaterial(FilterShader("Tests/Copy", "combine texture"));
    // Twelve taps against two units: the limit comes from the device caps, and the ten taps beyond
    // it must produce no call.
    gGraphicsCaps.maxTexCoords = 2;
    std::vector<Vector2f> offsets(12, Vector2f(1.0f, 0.0f));
    m_Device->ClearLog();
    BlitMultiTap(&Source(false), nullptr, material, offsets.data(), int(offsets.size()));
    // The trailing space keeps "ImmediateTexCoordAll" calls out of the count.
    const std::vector<std::string> coordinates = Calls("ImmediateTexCoord ");
    ASSERT_EQ(coordinates.size(), 8u) << "two coordinates for each of four vertices";
    // The space after the unit number matters as well: without it, units 10 and 11 would pass as
    // unit 1.
    for (const std::string& line : coordinates)
        EXPECT_TRUE(line.rfind("ImmediateTexCoord 0 ", 0) == 0 || line.rfind("ImmediateTexCoord 1 ", 0) == 0) << line;
}


// A render texture made by code (not from the pool) samples from its first
// use: its sampler settings reach the device when its surfaces are made (an
// OpenGL texture left with the mipmapped default filter samples as a
// disabled unit, which would show the quad's white here).
TEST_F(ImageFiltersGLTest, AMadeRenderTextureSamplesFromItsFirstBlit)
{
    RenderTexture& rt =
        *static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
    // The window's size: binding the screen keeps the viewport here (no
    // screen manager).
    rt.SetWidth(kSize);
    rt.SetHeight(kSize);
    rt.SetDepthFormat(kDepthFormatNone);
    rt.AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    // Has to succeed before the clear, which goes to whichever target is active and would
    // otherwise not fill the texture.
    ASSERT_TRUE(RenderTexture::SetActive(&rt));
    ClearTo(kClear.r, kClear.g, kClear.b, 1.0f);
    // A unit that sampled as white would give the constant itself, (0.5, 0.25, 1). Blue then reads
    // 255 in place of the expected 102, far outside the tolerance.
    BlitWithMaterial(&rt, nullptr, s_Scale, -1, true);
    EXPECT_TRUE(Centre(ReadGLFrame(kSize, kSize), Scale(kClear)));
}

// A filter marked to run after the opaque queues sees the opaque geometry
// only: the transparent quad drawn after it keeps its own colour, over the
// opaque chain's output (which keeps the scene's depth), and the frame's
// end copies that output to the screen.
TEST_F(ImageFiltersGLTest, AnOpaqueFilterRunsBeforeTheTransparentQueues)
{
    // An unlit shader with a constant colour, so the expected pixel is the colour itself. The
    // queue tag alone decides whether the quad is drawn before or after the opaque filter.
    auto quadShader = [](const char* name, const char* queue, const ColorRGBA& c) {
        char text[512];
        std::snprintf(text, sizeof(text),
                      "Shader \"%s\" { SubShader { Tags { \"Queue\" = \"%s\" } Pass { Tags { \"LightMode\" = "
                      "\"ForwardBase\" } Lighting Off Cull Off Color (%g, %g, %g, 1) } } }",
                      name, queue, double(c.r), double(c.g), double(c.b));
        return std::string(text);
    };
    const ColorRGBA green(0.2f, 0.6f, 0.4f, 1.0f), orange(0.8f, 0.4f, 0.2f, 1.0f);
    // Two unit quads 5 ahead: the opaque one left of the centre, the
    // transparent one right of it.
    Mesh* quad = CreateMeshFromCode();
    const Vector3f corners[4] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(-0.5f, 0.5f, 0), Vector3f(0.5f, -0.5f, 0),
                                 Vector3f(0.5f, 0.5f, 0)};
    const uint32_t triangles[6] = {0, 1, 2, 2, 1, 3};
    quad->SetVertices(corners, 4);
    quad->SetIndices32(triangles, 6, 0, kTopologyTriangles);
    const struct
    {
        float x;
        Material* material;
    } quads[] = {{-1.0f, NewMaterial(quadShader("Tests/Opaque", "Geometry", green))},
                 {1.0f, NewMaterial(quadShader("Tests/Glass", "Transparent", orange))}};
    for (const auto& q : quads)
    {
        // Each quad spans x - 0.5 to x + 0.5, so the strip between -0.5 and 0.5 stays empty and
        // the centre pixel shows the clear colour.
        Kavio::GameObject& go = NewObject("Quad", Vector3f(q.x, 0.0f, 5.0f));
        AddTo<MeshFilter>(go).SetSharedMesh(PPtr<Mesh>(quad));
        MeshRenderer& renderer = AddTo<MeshRenderer>(go);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(q.material), 0);
    }
    // Filled in by hand because the fixture's Filter helper does not set the opaque flag.
    CameraImageFilter filter;
    filter.behaviour = m_Camera;
    filter.callback = ScaleFilter;
    filter.opaque = true;
    m_Camera->AddImageFilter(filter);
    ASSERT_EQ(m_Camera->GetImageFilters().GetOpaqueFilters().size(), 1u);

    const GLFrame frame = RenderFrame();
    ASSERT_EQ(s_Calls.size(), 1u);
    // Unlike a lone final filter, which writes to the screen, a lone opaque filter still needs a
    // texture, because the transparent quad is drawn on top of its output.
    EXPECT_NE(s_Calls[0].destination, nullptr) << "the opaque chain ends in a temporary";
    // Quad centres at x = -1 and 1, depth 5: pixels (32 -+ 1 / 5 x 1.732 x 32).
    const int left = int(32.0f - 0.2f * 1.7320508f * 32.0f), right = int(32.0f + 0.2f * 1.7320508f * 32.0f);
    auto expect = [&](int x, const ColorRGBA& c) {
        return PixelNear(frame, x, 32, renderlooptest::ToByte(c.r), renderlooptest::ToByte(c.g),
                         renderlooptest::ToByte(c.b), 255, 2);
    };
    EXPECT_TRUE(expect(left, Scale(green)));
    // Had the filter run after the transparent queue, this would read (0.4, 0.1, 0.2) and not the
    // plain orange (0.8, 0.4, 0.2).
    EXPECT_TRUE(expect(right, orange));
    EXPECT_TRUE(expect(32, Scale(kClear)));
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
}

// A final pass without filters copies the scene into the destination with
// "Hidden/BlitCopy" when a blit is forced; unforced it draws nothing and
// the result target stays the active render texture.
TEST_F(ImageFiltersGLTest, AnEmptyFinalPassCopiesOnlyWhenForced)
{
    // The temporaries take the size of the camera rendering: a stand-in
    // that renders the whole window.
    struct RenderingCamera : CameraInterface
    {
        // Keeps the interface that was installed before it and puts itself in its place; the
        // destructor undoes this, even when an ASSERT leaves the test early.
        RenderingCamera() : cameras(GetCameraInterface()) { SetCameraInterface(this); }
        ~RenderingCamera() override { SetCameraInterface(&cameras); }
        bool GetCurrentCameraView(CurrentCameraView& out) override
        {
            out.pixelRect = out.screenViewportRect = Rectf(0.0f, 0.0f, float(kSize), float(kSize));
            return true;
        }
        CameraInterface& cameras;
    } rendering;
    ImageFilters filters;
    for (bool force : {true, false})
    {
        SCOPED_TRACE(force ? "forced" : "unforced");
        // The unforced round leaves the scene texture active, so the screen is bound explicitly
        // before it is cleared to blue and again before it is read.
        RenderTexture::SetActive(nullptr);
        ClearTo(0.0f, 0.0f, 1.0f, 1.0f);
        filters.Prepare(true, false, 1);
        RenderTexture* scene = filters.GetSourceTexture(force, false);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene, filters.GetTempA()) << "without opaque filters the scene is drawn into temp A";
        ASSERT_TRUE(RenderTexture::SetActive(scene));
        ClearTo(kClear.r, kClear.g, kClear.b, 1.0f);
        filters.DoRender(nullptr, force, false, false, false);
        // By now the scene texture is back in the pool, so only its address is compared.
        EXPECT_EQ(filters.GetResultTarget(), force ? nullptr : scene);
        EXPECT_EQ(filters.GetTempA(), nullptr) << "the final pass gives the temporaries back";
        EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
        RenderTexture::SetActive(nullptr);
        // Forced, the screen takes the scene's colour; unforced, it keeps the blue from the start
        // of the round.
        EXPECT_TRUE(Centre(ReadGLFrame(kSize, kSize), force ? kClear : ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f)));
    }
}
