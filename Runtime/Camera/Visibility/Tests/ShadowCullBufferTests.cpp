// The shadow-caster cull buffer: its layout at construction, the caster
// volume, filling the light raster from a camera's depth, the caster tests
// and their slicing over the data's own objects.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Runtime/Camera/Visibility/ShadowCullBuffer.h"
#include "Runtime/Camera/Visibility/Tests/VisibilityTestBlocks.h"
#include "Runtime/Camera/Visibility/VisibilityHandles.h"

using namespace visibility_test;

namespace
{
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct ShadowFixture
{
    alignas(16) uint8_t m_Bytes[kShadowCullBufferBytes + 16];
    alignas(16) uint8_t m_DepthBytes[kOcclusionDepthBufferBytes];
    void* m_Handle;
    ShadowCullBuffer* m_Buffer;
    OcclusionDepthBuffer* m_Depth;

    ShadowFixture()
    {
        m_Handle = ConstructShadowCullBuffer(m_Bytes + 7);
        m_Buffer = GetShadowCullBuffer(m_Handle);
        m_Depth = GetOcclusionDepthBuffer(ConstructOcclusionDepthBuffer(m_DepthBytes));
        m_Depth->m_Samples = m_Depth->m_SampleStorage;
        for (float& s : m_Depth->m_SampleStorage)
            s = 1.0f;
    }
    // Camera and light both the identity: world = camera clip = light clip.
    void RasteriseDepth()
    {
        const float position[3] = {0, 0, 0};
        RasteriseViewDepth(*m_Buffer, position, kIdentity, kIdentity, kIdentity, *m_Depth);
    }
    uint32_t FilledTexels() const
    {
        uint32_t n = 0;
        for (uint16_t t : m_Buffer->m_Raster)
            n += t != 0 ? 1 : 0;
        return n;
    }
};

struct ListFixture
{
    alignas(8) uint8_t m_Bytes[kVisIndexListBytes];
    int32_t m_Data[16];
    void* m_Handle;
    explicit ListFixture(int32_t capacity)
    {
        for (int32_t& d : m_Data)
            d = -7;
        m_Handle = ConstructVisIndexList(m_Bytes, m_Data, capacity, 99);
    }
    VisIndexList& List() { return *GetVisIndexList(m_Handle); }
};
} // namespace

TEST(ShadowCullBuffer, ConstructionSetsTheLayout)
{
    auto fixture = std::make_unique<ShadowFixture>();
    ShadowCullBuffer& b = *fixture->m_Buffer;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&b) % 16, 0u);
    EXPECT_LE(reinterpret_cast<uint8_t*>(&b) + kShadowCullLayoutBytes, fixture->m_Bytes + 7 + kShadowCullBufferBytes)
        << "the whole layout lies inside the buffer";
    EXPECT_EQ(memcmp(b.m_LightProjection, kIdentity, sizeof(kIdentity)), 0);
    EXPECT_EQ(b.m_HalfResolution[3], 64.0f);
    EXPECT_EQ(b.m_Resolution[0], 128.0f);
    EXPECT_EQ(b.m_DepthScale[2], 65535.0f);
    EXPECT_EQ(fixture->FilledTexels(), 0u);
    EXPECT_EQ(b.m_CasterPlanes.m_Count, 0u);
    EXPECT_EQ(b.m_VisibleObjects, nullptr);
    EXPECT_EQ(b.m_Arena.m_Size, size_t(kShadowCullArenaBytes));
    EXPECT_EQ(b.m_Arena.m_End, reinterpret_cast<uint8_t*>(&b) + kShadowCullLayoutBytes);
    EXPECT_EQ(ConstructShadowCullBuffer(nullptr), nullptr);
}

TEST(ShadowCullBuffer, CasterVolumeIsTheFrustumSweptTowardTheLight)
{
    // The identity clip matrix: the frustum is x, y in [-1, 1], z in [0, 1].
    // Light travelling down -y: casters lie above the frustum.
    float planes[6][4];
    bool farFlag;
    PlanesFromClip(kIdentity, planes, farFlag);
    const float light[3] = {0, -1, 0};
    float volume[kMaxCasterPlanes][4];
    uint32_t count = ExtrudedPlanes(kIdentity, light, planes, volume, kMaxCasterPlanes);
    EXPECT_EQ(count, 5u) << "the bottom plane and the four side planes through the silhouette";
    auto fixture = std::make_unique<ShadowFixture>();
    LoadPlaneSet(*fixture->m_Buffer, volume, count);
    struct Case
    {
        float box[6];
        bool inside;
    };
    const Case cases[] = {
        {{-0.5f, 5, 0.2f, 0.5f, 6, 0.8f}, true},   // above
        {{-0.5f, -0.5f, 0.2f, 0.5f, 0.5f, 0.8f}, true}, // inside
        {{-0.5f, -6, 0.2f, 0.5f, -5, 0.8f}, false}, // below
        {{4, 5, 0.2f, 5, 6, 0.8f}, false},          // above but beside
        {{-0.5f, 5, 2, 0.5f, 6, 3}, false},         // above but behind
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxTouchesPlaneSet(fixture->m_Buffer->m_CasterPlanes, LoadPoint(c.box), LoadPoint(c.box + 3)),
                  c.inside)
            << c.box[0] << "," << c.box[1] << "," << c.box[2];

    float rotation[16];
    LightSpaceRotation(rotation, kIdentity, light);
    // Row 2 is the light direction, row 0 the camera's depth axis across it.
    EXPECT_NEAR(rotation[8], 0.0f, 1e-6f);
    EXPECT_NEAR(rotation[9], -1.0f, 1e-6f);
    EXPECT_NEAR(rotation[2], 1.0f, 1e-6f) << "the camera looks down z, across the light";
}

TEST(ShadowCullBuffer, CameraDepthFillsTheLightRasterAndDecidesCasters)
{
    auto fixture = std::make_unique<ShadowFixture>();
    // Nothing rendered (all 1.0), or depth 0: nothing added.
    fixture->RasteriseDepth();
    EXPECT_EQ(fixture->FilledTexels(), 0u);
    for (float& s : fixture->m_Depth->m_SampleStorage)
        s = 0.0f;
    fixture->RasteriseDepth();
    EXPECT_EQ(fixture->FilledTexels(), 0u);

    // An all-zero raster: every box at a positive light depth fails, and so
    // does one that projects outside the raster.
    const float boxes[4][6] = {
        {0.01f, 0.01f, 0.3f, 0.05f, 0.05f, 0.4f}, // in front of the seen depth
        {0.01f, 0.01f, 0.6f, 0.05f, 0.05f, 0.7f}, // behind it
        {-0.9f, -0.9f, 0.1f, -0.8f, -0.8f, 0.2f}, // where nothing is seen
        {3, 3, 0.1f, 4, 4, 0.2f},                 // outside the raster
    };
    ListFixture list(4);
    EXPECT_EQ(TestCasterBoxes(fixture->m_Handle, list.m_Handle, boxes, 4), 0);
    EXPECT_EQ(list.List().m_Count, 0);

    // Block (8, 8) of the camera depth (pixels 64-71) sees up to 0.5.
    for (float& s : fixture->m_Depth->m_SampleStorage)
        s = 1.0f;
    fixture->m_Depth->m_SampleStorage[DepthSampleIndex(66, 69)] = 0.5f;
    float blocks[256];
    DownsampleViewDepth(*fixture->m_Depth, blocks);
    EXPECT_EQ(blocks[16 * 8 + 8], 0.5f);
    EXPECT_EQ(blocks[16 * 8 + 9], 0.0f);
    fixture->RasteriseDepth();
    const uint16_t* raster = fixture->m_Buffer->m_Raster;
    EXPECT_EQ(raster[64 * 128 + 64], 32768) << "0.5 x 65536";
    EXPECT_EQ(raster[60 * 128 + 64], 0);
    EXPECT_EQ(TestCasterBoxes(fixture->m_Handle, list.m_Handle, boxes, 4), 0);
    ASSERT_EQ(list.List().m_Count, 1);
    EXPECT_EQ(list.m_Data[0], 0);

    // Capacity 3 for 4 boxes: 3, and nothing written.
    ListFixture small(3);
    EXPECT_EQ(TestCasterBoxes(fixture->m_Handle, small.m_Handle, boxes, 4), 3);
    EXPECT_EQ(small.List().m_Count, 99);
    EXPECT_EQ(small.m_Data[0], -7);
    EXPECT_EQ(TestCasterBoxes(fixture->m_Handle, small.m_Handle, boxes, 0), 0);
}

TEST(ShadowCullBuffer, MaxFillRectClampsBoundsThatAreNotNumbersOrHuge)
{
    auto fixture = std::make_unique<ShadowFixture>();
    ShadowCullBuffer& b = *fixture->m_Buffer;
    const float lower[3] = {-1, -1, 0}, upper[3] = {0, 0, 0.25f};
    MaxFillRect(b, lower, upper);
    EXPECT_EQ(b.m_Raster[0], 16384);
    EXPECT_EQ(b.m_Raster[64 * 128 + 64], 16384) << "the upper end is inclusive";
    EXPECT_EQ(b.m_Raster[65 * 128 + 65], 0);
    const float deeper[3] = {-1, -1, 0.5f}, shallower[3] = {-1, -1, 0.1f};
    MaxFillRect(b, lower, deeper);
    MaxFillRect(b, lower, shallower);
    EXPECT_EQ(b.m_Raster[0], 32768) << "texels keep the maximum";
    EXPECT_EQ(b.m_Raster[1], 16384);

    // Far outside and not a number: clamped (no undefined conversion), and a
    // NaN widens what is filled.
    const float hugeLower[3] = {-1e30f, -1e30f, 0}, hugeUpper[3] = {1e30f, 1e30f, 1e30f};
    MaxFillRect(b, hugeLower, hugeUpper);
    EXPECT_EQ(b.m_Raster[127 * 128 + 127], 65535);
    memset(b.m_Raster, 0, sizeof(b.m_Raster));
    const float nanLower[3] = {NAN, NAN, NAN}, nanUpper[3] = {NAN, NAN, NAN};
    MaxFillRect(b, nanLower, nanUpper);
    EXPECT_EQ(b.m_Raster[0], 65535);
    EXPECT_EQ(b.m_Raster[127 * 128 + 127], 65535);
    const float beyond[3] = {1, 1, 0}, beyondUpper[3] = {2, 2, 1};
    memset(b.m_Raster, 0, sizeof(b.m_Raster));
    MaxFillRect(b, beyond, beyondUpper);
    EXPECT_EQ(fixture->FilledTexels(), 0u) << "x0 = 128: nothing";
}

namespace
{
// The hand-typed block with ten objects along x; odd ones behind the seen depth.
std::vector<uint32_t> TenObjectBlock()
{
    std::vector<uint32_t> words = HandTypedBlockWords();
    std::vector<uint32_t> boxes, ids;
    for (uint32_t i = 0; i < 10; ++i)
    {
        float z = (i & 1) != 0 ? 0.8f : 0.2f;
        const float box[6] = {-0.9f + 0.1f * i, 0.0f, z, -0.85f + 0.1f * i, 0.05f, z + 0.1f};
        for (float f : box)
            boxes.push_back(F(f));
        ids.push_back(i);
    }
    words[16] = 10;
    words[17] = AppendSection(words, boxes);
    words[20] = AppendSection(words, ids);
    return words;
}
} // namespace

TEST(ShadowCullBuffer, DataObjectsAreTestedInSlicesOfMultiplesOfFour)
{
    auto fixture = std::make_unique<ShadowFixture>();
    fixture->RasteriseDepth(); // stores the light rows
    const float lower[3] = {-1, -1, 0}, upper[3] = {1, 1, 0.5f};
    MaxFillRect(*fixture->m_Buffer, lower, upper);

    auto queryBuffer = std::make_unique<QueryBuffer>();
    LoadedBlock block = Load(TenObjectBlock());
    void* query = ConstructOcclusionQuery(queryBuffer->Handle(), block.get());
    uint8_t* arenaBefore = GetOcclusionQuery(query)->m_Arena.m_Cur;
    ListFixture list(4);
    const std::vector<int32_t> expected[3] = {{0, 2}, {4, 6}, {8}};
    for (int32_t slice = 0; slice < 3; ++slice)
    {
        EXPECT_EQ(TestDataObjects(query, fixture->m_Handle, list.m_Handle, slice, 3), 0);
        EXPECT_EQ(std::vector<int32_t>(list.m_Data, list.m_Data + list.List().m_Count), expected[slice]) << slice;
    }
    EXPECT_EQ(GetOcclusionQuery(query)->m_Arena.m_Cur, arenaBefore) << "the context gives its arena back";

    // Camera-visible objects pass when they touch the single test plane.
    uint32_t visible = 1u << 1 | 1u << 3;
    fixture->m_Buffer->m_VisibleObjects = &visible;
    const float keepLeft[4] = {-1, 0, 0, -0.75f}; // x <= -0.75: object 1 only
    MakeSinglePlane(fixture->m_Buffer->m_TestPlane, keepLeft);
    EXPECT_EQ(TestDataObjects(query, fixture->m_Handle, list.m_Handle, 0, 3), 0);
    EXPECT_EQ(std::vector<int32_t>(list.m_Data, list.m_Data + list.List().m_Count), (std::vector<int32_t>{0, 1, 2}));
    fixture->m_Buffer->m_VisibleObjects = nullptr;

    EXPECT_EQ(TestDataObjects(query, fixture->m_Handle, list.m_Handle, 3, 3), 3) << "slice outside";
    EXPECT_EQ(TestDataObjects(query, fixture->m_Handle, list.m_Handle, -1, 3), 3);
    ListFixture tiny(3);
    EXPECT_EQ(TestDataObjects(query, fixture->m_Handle, tiny.m_Handle, 0, 3), 3) << "capacity below the slice";
    EXPECT_EQ(TestDataObjects(query, fixture->m_Handle, tiny.m_Handle, 2, 3), 0) << "the last slice holds 2";
    // A slice starting past the objects leaves the list alone.
    ListFixture untouched(4);
    EXPECT_EQ(TestDataObjects(query, fixture->m_Handle, untouched.m_Handle, 3, 4), 0);
    EXPECT_EQ(untouched.List().m_Count, 99);

    SetQueryData(query, nullptr, nullptr);
    EXPECT_EQ(TestDataObjects(query, fixture->m_Handle, list.m_Handle, 0, 3), 6);
}
