// LightmapSettings: the stored form typed by hand, the 254-lightmap limit of
// appending, the runtime table, an object's lightmap set-up; and the light
// probes reaching a probe-lit renderer's forward light block through the
// settings' reference.

#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Tests/LightingTestFixture.h"
#include "Runtime/Lighting/Tests/ProbeCloud.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

using namespace lightingtest;
using namespace HandTypedBytes;

namespace
{
LightmapSettings& NewSettings()
{
    // Creating the settings does not put them in the manager slot, so they affect
    // GetLightsInterface() only after a test calls SetGameManagerAt.
    return *static_cast<LightmapSettings*>(
        Object::Produce(ClassID::LightmapSettings, 0, kMemBaseObject, kCreateObjectDefault));
}

Texture2D& NewTexture()
{
    // No image is set up for the texture; the tests need no more than its texture ID and the fact
    // that a reference to it resolves.
    return *static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
}

std::vector<LightmapData> Entries(int count, Texture2D* far = nullptr, Texture2D* near = nullptr)
{
    // Every element is a copy of one entry. Without arguments both references are null, which is
    // enough for the tests that only count lightmaps.
    LightmapData entry;
    entry.m_Lightmap = PPtr<Texture2D>(far);
    entry.m_IndirectLightmap = PPtr<Texture2D>(near);
    return std::vector<LightmapData>(size_t(count), entry);
}

bool KeywordOn(int keyword)
{
    return GetGlobalShaderKeywordSet().IsEnabled(keyword);
}

// A renderer with no layer, material or drawing of its own, so that the two light probe answers
// are all a test has to vary. The fields are public and can be changed between two builds of the
// block.
struct ProbeLitRenderer : BaseRenderer
{
    ProbeLitRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const VertexChannelBindings&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    bool GetUseLightProbes() const override { return useProbes; }
    Vector3f GetLightProbeAnchorPosition(const Vector3f& fallback) const override
    {
        // The fallback comes from the caller; the test below shows that it is the centre of the
        // node's world bounds.
        return hasAnchor ? anchor : fallback;
    }
    bool useProbes = true;
    bool hasAnchor = false;
    Vector3f anchor;
};
} // namespace

TEST_F(LightingTest, LightmapSettingsStoredFormTypedByHandInBothByteOrders)
{
    for (bool big : {false, true})
    {
        // Two entries of two references each make 32 bytes. With the probes' reference, the count,
        // two ints and the padded bool the whole is 56 bytes.
        const Bytes bytes = Join({
            I32(0, big), I32(0, big),                            // m_LightProbes
            I32(2, big),                                         // m_Lightmaps: two entries
            I32(0, big), I32(0, big), I32(0, big), I32(0, big),  // m_Lightmap, m_IndirectLightmap
            I32(0, big), I32(0, big), I32(0, big), I32(0, big),
            I32(2, big),                                         // m_LightmapsMode: directional
            I32(1, big),                                         // m_BakedColorSpace
            Bytes({1, 0, 0, 0}),                                 // m_UseDualLightmapsInForward, aligned
        });
        LightmapSettings& settings = NewSettings();
        EXPECT_EQ(big ? ReadFromBytes<true>(bytes, settings) : ReadFromBytes<false>(bytes, settings), bytes.size());
        EXPECT_EQ(settings.GetLightmaps().size(), 2u);
        EXPECT_EQ(settings.GetLightmapsMode(), 2);
        EXPECT_EQ(settings.GetBakedColorSpace(), 1);
        EXPECT_TRUE(settings.GetUseDualLightmapsInForward());
        // The stored flag alone is not enough: IsDualLightmapsInForward needs the flag and dual
        // mode together. The fresh settings below show the other half, where the mode is dual and
        // the flag is off.
        EXPECT_FALSE(settings.IsDualLightmapsInForward()); // not dual mode
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(settings) : WriteToBytesInOrder<false>(settings), bytes);
    }
    TypeTree tree;
    BuildTypeTree(NewSettings(), tree);
    std::vector<std::string> names;
    // Name and type are joined into one string, so a single comparison covers the order, the names
    // and the types of the fields.
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ(names, (std::vector<std::string> {"m_LightProbes:PPtr<LightProbes>", "m_Lightmaps:vector",
                                                "m_LightmapsMode:int", "m_BakedColorSpace:int",
                                                "m_UseDualLightmapsInForward:bool"}));
    EXPECT_EQ(tree.m_Version, 1);
    // The second field is the vector; its first child is the array, whose last child describes one
    // element.
    const TypeTree& data = std::next(tree.m_Children.begin())->m_Children.front().m_Children.back();
    EXPECT_EQ(data.m_Name, "data");
    EXPECT_EQ(data.m_Type, "LightmapData");
    ASSERT_EQ(data.m_Children.size(), 2u);
    EXPECT_EQ(data.m_Children.front().m_Name, "m_Lightmap");
    EXPECT_EQ(data.m_Children.back().m_Name, "m_IndirectLightmap");
    EXPECT_EQ(data.m_Children.back().m_Type, "PPtr<Texture2D>");
    for (const TypeTree& child : tree.m_Children)
        EXPECT_EQ(child.m_MetaFlag & 1u, 0u) << child.m_Name;

    // A new manager: dual mode, not in forward.
    LightmapSettings& fresh = NewSettings();
    EXPECT_EQ(fresh.GetLightmapsMode(), 1);
    EXPECT_FALSE(fresh.IsDualLightmapsInForward());
    fresh.SetUseDualLightmapsInForward(true);
    EXPECT_TRUE(fresh.IsDualLightmapsInForward());
}

TEST_F(LightingTest, AppendingLightmapsStopsAtTheLimitOf254)
{
    // The three numbers are the count asked for, the limit and the count really appended, in that
    // order.
    const char* const format = "Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending "
                               "only %i lightmaps. Objects that use lightmaps past that limit won't get proper "
                               "lightmaps.";
    LightmapSettings& settings = NewSettings();
    settings.SetLightmaps(Entries(250));
    // Only 254 - 250 = 4 of the 10 still fit; the rest is dropped and the message says so.
    settings.AppendLightmaps(Entries(10));
    EXPECT_EQ(settings.GetLightmaps().size(), 254u);
    EXPECT_EQ(settings.GetLightmapTableCount(), 254);
    EXPECT_EQ(Logged(Format(format, 10, 254, 4)), 1u);

    // Setting has no limit; appending past it then appends nothing.
    settings.SetLightmaps(Entries(300));
    EXPECT_EQ(settings.GetLightmaps().size(), 300u);
    // There are 300 entries already, so the room left would be 254 - 300 = -46. It counts as 0:
    // the message says so, and the list is not cut back to the limit either.
    settings.AppendLightmaps(Entries(1));
    EXPECT_EQ(settings.GetLightmaps().size(), 300u);
    EXPECT_EQ(Logged(Format(format, 1, 254, 0)), 1u);

    // Within the limit: appended silently.
    LightmapSettings& small = NewSettings();
    small.SetLightmaps(Entries(3));
    small.AppendLightmaps(Entries(2));
    EXPECT_EQ(small.GetLightmapTableCount(), 5);
    // The count covers the whole test and matches part of a message: two come from the appends
    // above, so the last one added none.
    EXPECT_EQ(Logged("Can't append"), 2u);
}

TEST_F(LightingTest, LightmapTableHoldsTheTextureIdsAndZeroForMissingOnes)
{
    Texture2D& far = NewTexture();
    Texture2D& near = NewTexture();
    // The IDs have to be valid first, or the comparisons below could pass with both sides zero.
    ASSERT_TRUE(far.GetTextureID().IsValid());
    LightmapSettings& settings = NewSettings();
    std::vector<LightmapData> entries = Entries(1, &far, &near);
    LightmapData missing;
    missing.m_Lightmap = PPtr<Texture2D>(-12345); // names no object
    entries.push_back(missing);
    settings.SetLightmaps(entries);
    ASSERT_EQ(settings.GetLightmapTableCount(), 2);
    EXPECT_EQ(settings.GetLightmapTableEntry(0)[0], far.GetTextureID());
    EXPECT_EQ(settings.GetLightmapTableEntry(0)[1], near.GetTextureID());
    // A table row has three places, of which the entry fills the first two. The unused third holds
    // 0, the same value as a reference that resolves to no object.
    EXPECT_EQ(settings.GetLightmapTableEntry(0)[2].m_ID, 0);
    EXPECT_EQ(settings.GetLightmapTableEntry(1)[0].m_ID, 0);
}

TEST_F(LightingTest, ObjectLightmapSetUpSetsKeywordsAndBindsTheEntrysTextures)
{
    Texture2D& far = NewTexture();
    Texture2D& near = NewTexture();
    LightmapSettings& settings = NewSettings();
    std::vector<LightmapData> entries = Entries(1, &far, &near);
    entries.push_back(Entries(1, &far)[0]); // no indirect lightmap
    LightmapData missing;
    missing.m_Lightmap = PPtr<Texture2D>(-12345);
    entries.push_back(missing);
    // The table now has three rows: 0 with both textures, 1 with the first only, and 2 whose first
    // texture does not resolve.
    settings.SetLightmaps(entries);
    BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    // The lambda asks the device anew at each call, so it can be used before and after a set-up to
    // see what changed.
    const auto bound = [&](int environment) { return values.GetTexEnvParam(environment).m_TextureID; };
    const TextureID black = GetBuiltinBlackTextureID();
    ASSERT_TRUE(black.IsValid());

    // Past the table, 255 (none), or a missing first texture: the OFF
    // keywords and nothing bound.
    const int kavioLightmap = kShaderTexEnvKavioLightmap;
    // Four ways to have no lightmap: the value for none, one past the last row, the row with the
    // missing texture and a negative index.
    for (int index : {255, 3, 2, -1})
    {
        const TextureID before = bound(kavioLightmap);
        // The state is made wrong beforehand: the nines show whether the vector is written, and
        // the ON keywords have to be switched off by the call rather than be off already.
        values.SetVectorParam(BuiltinVectorIndex("kavio_LightmapST"), Vector4f(9, 9, 9, 9));
        GetGlobalShaderKeywordSet().Enable(kKeywordLightmapOn);
        GetGlobalShaderKeywordSet().Enable(kKeywordDirLightmapOn);
        EXPECT_FALSE(SetupObjectLightmaps(&settings, index, Vector4f(0.5f, 0.5f, 0.5f, 0.0f), true)) << index;
        EXPECT_TRUE(KeywordOn(kKeywordLightmapOff));
        EXPECT_TRUE(KeywordOn(kKeywordDirLightmapOff));
        EXPECT_FALSE(KeywordOn(kKeywordLightmapOn));
        EXPECT_FALSE(KeywordOn(kKeywordDirLightmapOn));
        EXPECT_EQ(bound(kavioLightmap), before);
        EXPECT_EQ(values.GetVectorParam(BuiltinVectorIndex("kavio_LightmapST")), Vector4f(9, 9, 9, 9));
    }
    EXPECT_FALSE(SetupObjectLightmaps(nullptr, 0, Vector4f(1, 1, 0, 0), false));

    // Dual mode: LIGHTMAP_ON, DIRLIGHTMAP_OFF, both textures, black third.
    values.SetMatrixParam(kShaderMatLightmap, Matrix4x4f::identity);
    EXPECT_TRUE(SetupObjectLightmaps(&settings, 0, Vector4f(0.5f, 0.25f, 0.125f, 0.75f), false));
    EXPECT_TRUE(KeywordOn(kKeywordLightmapOn));
    EXPECT_FALSE(KeywordOn(kKeywordLightmapOff));
    EXPECT_TRUE(KeywordOn(kKeywordDirLightmapOff));
    EXPECT_FALSE(KeywordOn(kKeywordDirLightmapOn));
    EXPECT_EQ(bound(kShaderTexEnvKavioLightmap), far.GetTextureID());
    EXPECT_EQ(bound(kShaderTexEnvKavioLightmapInd), near.GetTextureID());
    EXPECT_EQ(bound(kShaderTexEnvKavioLightmapThird), black);
    EXPECT_EQ(values.GetVectorParam(BuiltinVectorIndex("kavio_LightmapST")), Vector4f(0.5f, 0.25f, 0.125f, 0.75f));
    for (int i = 0; i < 16; ++i) // no matrix asked for
        EXPECT_EQ(values.GetMatrixParam(kShaderMatLightmap).GetPtr()[i], Matrix4x4f::identity.GetPtr()[i]);

    // Directional mode, an entry without an indirect lightmap: black there.
    settings.SetLightmapsMode(kLightmapsModeDirectional);
    EXPECT_TRUE(SetupObjectLightmaps(&settings, 1, Vector4f(2, 3, 4, 5), true));
    EXPECT_TRUE(KeywordOn(kKeywordDirLightmapOn));
    EXPECT_FALSE(KeywordOn(kKeywordDirLightmapOff));
    EXPECT_EQ(bound(kShaderTexEnvKavioLightmap), far.GetTextureID());
    // The previous set-up left the near texture bound here. An entry without an indirect lightmap
    // must replace it with black, or the last object's texture would be sampled.
    EXPECT_EQ(bound(kShaderTexEnvKavioLightmapInd), black);
    const Matrix4x4f& matrix = values.GetMatrixParam(kShaderMatLightmap);
    // The vector (2, 3, 4, 5) is scale in x and y and offset in z and w, so a point (u, v) maps to
    // (2u + 4, 3v + 5).
    EXPECT_EQ(matrix.Get(0, 0), 2.0f);
    EXPECT_EQ(matrix.Get(1, 1), 3.0f);
    EXPECT_EQ(matrix.Get(0, 3), 4.0f);
    EXPECT_EQ(matrix.Get(1, 3), 5.0f);
    EXPECT_EQ(matrix.Get(2, 2), 1.0f);
    EXPECT_EQ(matrix.Get(3, 3), 1.0f);
    EXPECT_EQ(matrix.Get(0, 1), 0.0f);
}

TEST_F(LightingTest, ProbeLitRendererAddsTheProbesAtItsAnchorToItsLightBlock)
{
    // One tetrahedron whose probes hold only a constant term.
    const float constants[4] = {0.4f, 0.8f, 1.2f, 1.6f};
    // The coefficients depend on probe and channel: red holds the constant, green twice and blue
    // three times as much, so mixed-up channels show. Terms from index 3 on are zero.
    const probecloud::Cloud cloud = probecloud::BuildCloud(
        {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 2)}, {{0, 1, 2, 3}},
        [&](int probe, int k) { return k < 3 ? constants[probe] * float(k + 1) : 0.0f; },
        probecloud::kRaysFromCentroid);
    LightProbes& probes =
        *static_cast<LightProbes*>(Object::Produce(ClassID::LightProbes, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(probes.SetData(cloud.positions, cloud.coefficients, cloud.cells, cloud.rays));
    LightmapSettings& settings = NewSettings();
    settings.SetLightProbes(&probes);
    settings.SetLightmapsMode(kLightmapsModeSingle);
    // The lights interface reads the settings through the manager slot, so the probes count only
    // from here on.
    SetGameManagerAt(kLightmapSettingsSlot, &settings);
    EXPECT_TRUE(GetLightsInterface().HasLightProbes());
    EXPECT_FALSE(GetLightsInterface().UsesDualLightmaps());

    ProbeLitRenderer renderer;
    VisibleRendererNode node;
    node.renderer = &renderer;
    // The node is filled by hand with just the renderer, the scale and the bounds, since no
    // culling runs here.
    node.transform.invScale = 1.0f;
    const Vector3f centre(0.5f, 0.25f, 0.25f);
    node.transform.worldAABB = AABB(centre, Vector3f(0.1f, 0.1f, 0.1f));
    VisibleLightSet lights;
    // Each coordinate is divided by the tetrahedron's edge of 2, and the first probe takes what is
    // left to reach a sum of 1.
    const ColorRGBA ambient(0.1f, 0.2f, 0.3f, 1.0f);
    // Weights at the centre: (1 - 0.25 - 0.125 - 0.125, 0.25, 0.125, 0.125).
    const float w[4] = {0.5f, 0.25f, 0.125f, 0.125f};
    // Node and renderer are captured by reference, so later changes to the renderer apply to the
    // next call. With no lights passed, the block holds nothing but ambient and probes.
    const auto expectBlock = [&](const float* weights, bool withProbes) {
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        BuildForwardLightsBlock(buffer, nullptr, 0, lights, node, false, false, false, 4, false, ambient);
        const ForwardLightsBlock& block = GetForwardLightsBlock(buffer, 0);
        for (int c = 0; c < 3; ++c)
        {
            float probe = 0.0f;
            for (int i = 0; i < 4 && withProbes; ++i)
                probe += weights[i] * constants[i] * float(c + 1);
            // In red at the centre the probes give 0.5 x 0.4 + 0.25 x 0.8 + 0.125 x 1.2 + 0.125 x
            // 1.6 = 0.75, and the ambient term adds 0.1 x 3.5449078. The probes are added, they do
            // not replace it.
            EXPECT_NEAR(block.sh[c], (&ambient.r)[c] * 3.5449078f + probe, 1e-5f) << c;
        }
        for (int k = 3; k < 27; ++k)
            EXPECT_EQ(block.sh[k], 0.0f);
    };
    expectBlock(w, true);
    // Building the block also records on the renderer which tetrahedron was found, here the only
    // one.
    EXPECT_EQ(renderer.GetLastLightProbeTetIndex(), 0);

    // The anchor's position wins over the bounds' centre.
    renderer.hasAnchor = true;
    renderer.anchor = Vector3f(0.25f, 0.25f, 1.0f);
    // The anchor lies well outside the node's bounds, so its weights differ clearly: 1 / 2 = 0.5
    // for the fourth probe, and red becomes 0.1 + 0.1 + 0.15 + 0.8 = 1.15.
    const float anchored[4] = {0.25f, 0.125f, 0.125f, 0.5f};
    expectBlock(anchored, true);

    // Not probe-lit, or an intermediate renderer, or no probes: ambient only.
    renderer.useProbes = false;
    expectBlock(w, false);
    // Probe lighting is switched on again, so that the missing probes alone account for the next
    // result.
    renderer.useProbes = true;
    settings.SetLightProbes(nullptr);
    EXPECT_FALSE(GetLightsInterface().HasLightProbes());
    expectBlock(w, false);
    // SetUp fills just the render settings slot, so this test empties the further one it filled.
    SetGameManagerAt(kLightmapSettingsSlot, nullptr);
}
