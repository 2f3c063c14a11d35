// Built-in shader parameter names, vertex channels and buffers, the matrix
// stacks and the screen manager base.

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxStateCache.h"
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"
#include "Runtime/GfxDevice/VBO.h"

// Each group numbers its names on its own, so an index means nothing without the lookup that gave
// it: glstate_matrix_mvp, the vector kavio_Scale and the texture white all have index 0. Shaders
// refer to these parameters by name, so both the spelling and the number are held fixed here.
TEST(BuiltinShaderParams, NamesResolveByGroupAndIndex)
{
    struct Case
    {
        // Returns whether the group holds the name and, on a hit, writes its index through the
        // pointer.
        bool (*lookup)(const char*, int*);
        const char* name;
        int index; // -1: not in the group
    };
    // The rows include the edges of the matching. kavio_World2Shadow and kavio_World2Shadow0 are
    // two names for index 5, with kavio_World2Shadow3 at 5 + 3 = 8. Case counts, so White misses
    // where white hits, and glstate_light4_position misses although lights 0 to 3 are known. A
    // name of one group is not found through another.
    const Case cases[] = {
        {&IsBuiltinCameraMatrixParam, "kavio_World2Shadow", 5},
        {&IsBuiltinCameraMatrixParam, "kavio_World2Shadow0", 5},
        {&IsBuiltinCameraMatrixParam, "kavio_World2Shadow3", 8},
        {&IsBuiltinCameraMatrixParam, "_LightMatrix0", 14},
        {&IsBuiltinCameraMatrixParam, "kavio_MatrixVP", 2},
        {&IsBuiltinCameraMatrixParam, "glstate_matrix_mvp", -1},
        {&IsBuiltinObjectMatrixParam, "glstate_matrix_mvp", 0},
        {&IsBuiltinObjectMatrixParam, "glstate_matrix_texture7", 13},
        {&IsBuiltinObjectMatrixParam, "_glesNormalMatrix", 14},
        {&IsBuiltinObjectMatrixParam, "kavio_Scale", -1},
        {&IsBuiltinObjectVectorParam, "kavio_Scale", 0},
        {&IsBuiltinVectorParam, "glstate_light2_position", 10},
        {&IsBuiltinVectorParam, "glstate_light3_diffuse", 3},
        {&IsBuiltinVectorParam, "glstate_light1_attenuation", 25},
        {&IsBuiltinVectorParam, "glstate_light0_spotDirection", 16},
        {&IsBuiltinVectorParam, "glstate_light4_position", -1},
        {&IsBuiltinVectorParam, "_ProjectionParams", 36},
        {&IsBuiltinVectorParam, "kavio_SHAr", 56},
        {&IsBuiltinVectorParam, "_Time", 63},
        {&IsBuiltinVectorParam, "kavio_4LightPosX0", 68},
        {&IsBuiltinVectorParam, "kavio_FogColor", 76},
        {&IsBuiltinVectorParam, "kavio_CameraWorldClipPlanes5", 84},
        {&IsBuiltinVectorParam, "white_TexelSize", 85},
        {&IsBuiltinVectorParam, "kavio_RandomRotation16_TexelSize", 100},
        {&IsBuiltinVectorParam, "_glesFFColor", 101},
        {&IsBuiltinVectorParam, "_glesFrontMaterial.emission", 110},
        {&IsBuiltinVectorParam, "_glesAlphaTestReference", 115},
        {&IsBuiltinVectorParam, "_glesFogParams", 117},
        {&IsBuiltinTexEnvParam, "white", 0},
        {&IsBuiltinTexEnvParam, "White", -1},
        {&IsBuiltinTexEnvParam, "lightmap", 8},
        {&IsBuiltinTexEnvParam, "kavio_RandomRotation16", 13},
        {&IsBuiltinTexEnvParam, "_MainTex", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // -7 is neither an index nor the table's -1, so it shows that a failed lookup leaves the
        // caller's variable untouched.
        int index = -7;
        EXPECT_EQ(c.lookup(c.name, &index), c.index != -1);
        EXPECT_EQ(index, c.index != -1 ? c.index : -7);
        // The index pointer may be null when the caller only wants to know whether the name is
        // built in.
        EXPECT_EQ(c.lookup(c.name, nullptr), c.index != -1);
    }

    // The object name list runs on past the matrices: kavio_Scale is vector 0 in its own group but
    // entry 15 here, right after matrix 14. One past the end, at 16, the answer is null.
    EXPECT_STREQ(GetBuiltinObjectMatrixParamName(15), "kavio_Scale");
    EXPECT_STREQ(GetBuiltinObjectMatrixParamName(2), "_Object2World");
    EXPECT_EQ(GetBuiltinObjectMatrixParamName(16), nullptr);
    EXPECT_STREQ(GetBuiltinCameraMatrixParamName(0), "kavio_MatrixV");
    EXPECT_STREQ(GetBuiltinVectorParamName(117), "_glesFogParams");
    EXPECT_STREQ(GetBuiltinVectorParamName(41), "kavio_LightmapFade");
    EXPECT_EQ(GetBuiltinVectorParamName(118), nullptr);
    EXPECT_STREQ(GetBuiltinTexEnvParamName(13), "kavio_RandomRotation16");
    // Every vector name maps back to its own index.
    for (int i = 0; i < kShaderVecCount; ++i)
    {
        // Starting from -1 matters for i = 0, where a lookup that forgot to write the index would
        // otherwise pass. A name listed twice fails too, since it can resolve to just one of its
        // two places.
        int index = -1;
        EXPECT_TRUE(IsBuiltinVectorParam(GetBuiltinVectorParamName(i), &index));
        EXPECT_EQ(index, i);
    }
}

// The per-program table records where a shader program keeps the per-object parameters. Names
// outside the object groups are refused with false, and the caller has to deal with those in
// another way.
TEST(BuiltinShaderParams, ProgramIndexTable)
{
    BuiltinShaderParamIndices indices;
    indices.Reset();
    // After Reset an entry reads as absent: index and constant buffer are -1, and rows is 0. Zero
    // would not do as the mark for the index, since it is an ordinary index.
    for (const auto& entry : indices.mat)
    {
        EXPECT_EQ(entry.gpuIndex, -1);
        EXPECT_EQ(entry.cbID, -1);
        EXPECT_EQ(entry.rows, 0);
    }
    // The 8 ends up in gpuIndex and the 2 in cbID of the entry that the name resolves to.
    EXPECT_TRUE(indices.SetMatrix("_Object2World", 8, 4, 4, 2));
    EXPECT_EQ(indices.mat[kShaderMatWorld].gpuIndex, 8);
    EXPECT_EQ(indices.mat[kShaderMatWorld].rows, 4);
    EXPECT_EQ(indices.mat[kShaderMatWorld].cbID, 2);
    EXPECT_FALSE(indices.SetMatrix("kavio_MatrixV", 1, 4, 4, -1)); // a camera matrix
    // The name is known, but as a matrix, so the vector setter refuses it.
    EXPECT_FALSE(indices.SetVector("_Object2World", 1, 1, -1));
    // Object vectors share the mat array and follow the 15 matrices, so vector 0 is stored at 15 +
    // 0, the same place that the name list gives it. Its single row tells it from a full matrix.
    EXPECT_TRUE(indices.SetVector("kavio_Scale", 3, 1, -1));
    EXPECT_EQ(indices.mat[15].gpuIndex, 3);
    EXPECT_EQ(indices.mat[15].rows, 1);
}

// The four arrays are in channel order, and they agree with each other: a channel of format 0
// takes 4 bytes per component, so dimension 3 gives 12 bytes, while the one channel of format 2
// packs its value into 4 bytes.
TEST(VertexChannels, LayoutsAndStrides)
{
    const int sizes[] = {12, 12, 4, 8, 8, 16};
    const int formats[] = {0, 0, 2, 0, 0, 0};
    const int dimensions[] = {3, 3, 1, 2, 2, 4};
    // The input numbers do not follow channel order: the second and third channels map to 3 and 2,
    // and 4 is not used by the standard mapping. Code must go through GetStandardVertexComponent
    // and not assume a fixed offset.
    const int inputs[] = {1, 3, 2, 5, 6, 7};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        EXPECT_EQ(GetDefaultChannelByteSize(c), sizes[c]);
        EXPECT_EQ(GetDefaultChannelFormat(c), formats[c]);
        EXPECT_EQ(GetDefaultChannelDimension(c), dimensions[c]);
        EXPECT_EQ(GetStandardVertexComponent(c), inputs[c]);
    }
    // The stride is the sum of the default sizes of the channels in the mask: 12 + 4 + 8 = 24
    // here, and 12 + 12 + 4 + 8 + 8 + 16 = 60 for all of them.
    EXPECT_EQ(GetChannelStride(kShaderChannelsVertex | kShaderChannelsColor | kShaderChannelsTexCoord0), 24);
    EXPECT_EQ(GetChannelStride(kShaderChannelsAll), 60);
    EXPECT_EQ(GetChannelStride(0), 0);

    // Names match whatever their case, and TEXCOORD without a digit means the first set. An
    // unknown set number or another spelling gives -1, which must be checked before the result is
    // used as a channel index.
    EXPECT_EQ(ParseVertexChannelName("texcoord1"), int(kShaderChannelTexCoord1));
    EXPECT_EQ(ParseVertexChannelName("Vertex"), int(kShaderChannelVertex));
    EXPECT_EQ(ParseVertexChannelName("COLOR"), int(kShaderChannelColor));
    EXPECT_EQ(ParseVertexChannelName("TEXCOORD"), int(kShaderChannelTexCoord0));
    EXPECT_EQ(ParseVertexChannelName("tangent"), int(kShaderChannelTangent));
    EXPECT_EQ(ParseVertexChannelName("TEXCOORD2"), -1);
    EXPECT_EQ(ParseVertexChannelName("COLOUR"), -1);
    EXPECT_EQ(ParseVertexChannelName(""), -1);
}

TEST(VertexChannels, BindingsTrackTheStandardMapping)
{
    VertexChannelBindings bindings;
    // With nothing bound there is nothing that departs from the standard mapping, so the empty
    // object counts as direct.
    EXPECT_TRUE(bindings.IsDirectMapping());
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    bindings.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    EXPECT_TRUE(bindings.IsDirectMapping());
    // The two masks count different things: the input mask has a bit per vertex component (1 and 5
    // here), the source map a bit per mesh channel.
    EXPECT_EQ(bindings.GetInputMask(), (1u << 1) | (1u << 5));
    EXPECT_EQ(bindings.GetSourceMap(), uint32_t(kShaderChannelsVertex | kShaderChannelsTexCoord0));

    VertexChannelBindings crossed;
    crossed.Bind(kShaderChannelVertex, kVertexCompVertex);
    crossed.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0 + 1); // uv0 to input 6
    EXPECT_FALSE(crossed.IsDirectMapping());
    // Both objects read the same two channels, so their source maps are equal; it is the input
    // that sets them apart, and comparison has to take that into account.
    EXPECT_NE(crossed, bindings);
    crossed.Unbind(kVertexCompTexCoord0 + 1);
    EXPECT_TRUE(crossed.IsDirectMapping()); // recomputed over what is left
    EXPECT_EQ(crossed.GetChannel(6), -1);

    VertexChannelBindings sourceOnly;
    // Binding to kVertexCompNone marks the channel as needed from the mesh without feeding a
    // vertex input, so the two masks may disagree.
    sourceOnly.Bind(kShaderChannelNormal, kVertexCompNone);
    EXPECT_EQ(sourceOnly.GetInputMask(), 0u);
    EXPECT_EQ(sourceOnly.GetSourceMap(), uint32_t(kShaderChannelsNormal));

    VertexChannelBindings copy = bindings;
    EXPECT_EQ(copy, bindings);
}

TEST(VertexChannels, QuadsExpandToTrianglesWithinTheCapacity)
{
    const uint16_t quads[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    uint16_t out[18];
    std::memset(out, 0xFF, sizeof(out));
    // The capacity is in bytes, not indices: 24 bytes hold 12 indices, which is two quads at 6
    // each. The result is the number of quads written, so a caller can tell that the third was
    // left out.
    EXPECT_EQ(ExpandQuadIndicesToTriangles(out, 24, quads, 3), 2);
    // A quad a, b, c, d becomes the triangles a, b, c and a, c, d, which keeps its winding.
    const uint16_t expected[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::memcmp(out, expected, sizeof(expected)), 0);
    EXPECT_EQ(out[12], 0xFFFF); // the third quad did not fit
}

TEST_F(GfxTest, SourceCopyPlacesStreamsOnSixteenByteBoundaries)
{
    // Two streams of 36 bytes x 3 vertices and 12 bytes x 3 vertices.
    uint8_t bytes[144];
    // All 144 bytes get different values, so a copy taken from the wrong offset cannot compare
    // equal by chance.
    for (int i = 0; i < 144; ++i)
        bytes[i] = uint8_t(i);
    VertexBufferData data;
    data.buffer = bytes;
    data.bufferSize = sizeof(bytes);
    data.vertexCount = 3;
    // Only these two channels are described. The normal is named in the mask of stream 0 but keeps
    // its dimension of 0, and that is why it later gets a null pointer.
    data.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    data.channels[kShaderChannelColor] = {1, 0, 2, 1};
    data.streams[0] = {kShaderChannelsVertex | kShaderChannelsNormal | kShaderChannelsTexCoord0 |
                           kShaderChannelsColor,
                       0, 36};
    data.streams[1] = {kShaderChannelsColor, 108, 12};

    NullGfxDevice device;
    VBO* vbo = device.CreateVBO();
    // The cast is unchecked and holds only as long as the null device hands out SystemMemoryVBO
    // objects.
    auto* memoryVBO = static_cast<SystemMemoryVBO*>(vbo);
    memoryVBO->BuildSourceCopy(data, SystemMemoryVBO::CopyAllStreams);
    EXPECT_EQ(memoryVBO->GetStream(0).offset, 0u);
    // Stream 0 takes 36 x 3 = 108 bytes, and the next multiple of 16 is 112. The 36 bytes of
    // stream 1 end at 148, which rounds up to a used size of 160; the allocation is 16 bytes
    // larger than that.
    EXPECT_EQ(memoryVBO->GetStream(1).offset, 112u);
    EXPECT_EQ(memoryVBO->GetUsedSize(), 160u);
    EXPECT_EQ(memoryVBO->GetAllocatedSize(), 176u);
    EXPECT_EQ(std::memcmp(memoryVBO->GetSourceCopy() + 112, bytes + 108, 36), 0);

    void* pointers[kShaderChannelCount];
    int strides[kShaderChannelCount];
    memoryVBO->GetChannelPointers(pointers, strides);
    // Colour appears in the masks of both streams, but the pointer follows the channel's own
    // entry, which names stream 1.
    EXPECT_EQ(pointers[kShaderChannelColor], memoryVBO->GetSourceCopy() + 112);
    EXPECT_EQ(strides[kShaderChannelColor], 12);
    EXPECT_EQ(pointers[kShaderChannelNormal], nullptr); // dimension 0
    EXPECT_EQ(strides[kShaderChannelNormal], 0);

    // Mode 0 streams are mapped by nobody; writable copies keep only 1 and 2.
    vbo->SetVertexStreamMode(1, kStreamModeDynamic);
    memoryVBO->BuildSourceCopy(data, SystemMemoryVBO::CopyWritableStreams);
    // The dropped stream gets an empty mask and takes no space, so stream 1 now starts at 0
    // instead of 112. Offsets read before a rebuild must not be kept.
    EXPECT_EQ(memoryVBO->GetStream(0).channelMask, 0u);
    EXPECT_EQ(memoryVBO->GetStream(1).offset, 0u);
    StreamInfo found;
    EXPECT_TRUE(memoryVBO->FindStreamOfMode(kStreamModeDynamic, found));
    EXPECT_EQ(found.stride, 12u);
    EXPECT_FALSE(memoryVBO->FindStreamOfMode(kStreamModeWritePersist, found));

    // A stream that would read past the source data is not copied.
    data.streams[1].offset = 140;
    // Three vertices of 12 bytes from offset 140 would end at 176, beyond the 144 bytes of source.
    memoryVBO->BuildSourceCopy(data, SystemMemoryVBO::CopyWritableStreams);
    EXPECT_EQ(memoryVBO->GetStream(1).channelMask, 0u);

    memoryVBO->UnloadSourceVertices();
    EXPECT_EQ(memoryVBO->GetSourceCopy(), nullptr);
    VertexStreamData mapped;
    EXPECT_FALSE(vbo->MapVertexStream(mapped, 1)); // no copy
    device.DeleteVBO(vbo);
}

TEST_F(GfxTest, MatrixStackDepthLimitAndMessages)
{
    // A new stack has depth 1 and holds the identity, so there is a current matrix before anything
    // is pushed.
    MatrixStack stack;
    EXPECT_EQ(stack.GetDepth(), 1);
    EXPECT_EQ(std::memcmp(stack.GetMatrix().GetPtr(), Matrix4x4f::identity.GetPtr(), 64), 0);
    // Popping at depth 1 changes nothing and logs a message. That is the single "empty" report
    // counted below.
    stack.Pop();
    EXPECT_EQ(stack.GetDepth(), 1);
    // Fifteen pushes take the depth from 1 to 16. The sixteenth is refused and logged once,
    // leaving the depth as it was.
    for (int i = 0; i < 16; ++i)
    {
        Matrix4x4f m = Matrix4x4f::identity;
        m[12] = float(i);
        stack.Push(m);
    }
    EXPECT_EQ(stack.GetDepth(), 16);
    EXPECT_EQ(GfxLog::CountContaining("Matrix stack full depth reached"), 1);
    EXPECT_EQ(GfxLog::CountContaining("Matrix stack empty"), 1);

    MatrixStack ab;
    Matrix4x4f a = Matrix4x4f::identity, b = Matrix4x4f::identity;
    a[12] = 1;
    b[12] = 2;
    ab.Push(a);
    ab.Push(b);
    ab.Pop();
    // Pop brings back the matrix that was given to the matching Push, not the one pushed before
    // it: the first Pop yields b and the second a. Callers therefore push the value they want
    // restored.
    EXPECT_EQ(ab.GetMatrix()[12], 2.0f);
    ab.Pop();
    EXPECT_EQ(ab.GetMatrix()[12], 1.0f);
}

namespace
{
// Notes the order of the state calls, with element 12 standing in for the whole matrix. The
// overrides do not call the base, so nothing set here reaches the matrices that the getters
// return.
class MatrixDevice final : public NullGfxDevice
{
public:
    void SetWorldMatrix(const float* m) override { calls.push_back("world " + std::to_string(m[12])); }
    void SetViewMatrix(const float* m) override { calls.push_back("view " + std::to_string(m[12])); }
    void SetProjectionMatrix(const Matrix4x4f& m) override { calls.push_back("projection " + std::to_string(m[12])); }
    void InvalidateState() override { calls.push_back("invalidate"); }
    std::vector<std::string> calls;
};
} // namespace

TEST_F(GfxTest, DeviceMatricesAreSavedAndRestoredInOrder)
{
    MatrixDevice* device = KAVIO_NEW(MatrixDevice, kMemGfxDevice);
    SetGfxDevice(device);
    // The matrices have to be read before the invalidation and set again after it, view ahead of
    // world and projection last. The call list pins that order.
    InvalidateDeviceStateKeepingMatrices();
    // The null device's matrices read back as zero.
    const std::vector<std::string> expected = {"invalidate", "view 0.000000", "world 0.000000",
                                               "projection 0.000000"};
    EXPECT_EQ(device->calls, expected);
    // Whatever the call pushed on the view stack it has popped again. The recorded calls are read
    // before DestroyGfxDevice, after which the pointer is not used.
    EXPECT_EQ(GetViewMatrixStack().GetDepth(), 1);
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevice());
}

namespace
{
class RecordingScreenManager final : public ScreenManager
{
public:
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override
    {
        calls.push_back({width, height, fullscreen ? 1 : 0, refreshRate});
        // The override stores the new state itself. Later full-screen switches take their size
        // from here, so without it they would not ask for 800 x 600.
        SetStoredSize(width, height);
        SetStoredFullscreen(fullscreen);
        return true;
    }
    void SetShowCursor(bool show) override { shows.push_back(show); }
    void SetLockCursor(bool lock) override { locks.push_back(lock); }
    std::vector<std::vector<int>> calls;
    std::vector<bool> shows;
    std::vector<bool> locks;
};
} // namespace

TEST(ScreenManagerBase, PendingRequestsAndTheBaseAnswers)
{
    RecordingScreenManager screen;
    // The result tells whether a request was waiting. Requests are merely stored until this call,
    // and -1 in a pending field means that nothing was asked for.
    EXPECT_FALSE(screen.UpdatePendingResolution());
    screen.RequestResolution(800, 600, true, 60);
    EXPECT_TRUE(screen.UpdatePendingResolution());
    EXPECT_EQ(screen.calls, (std::vector<std::vector<int>>{{800, 600, 1, 60}}));
    EXPECT_EQ(screen.GetPendingWidth(), -1);
    EXPECT_EQ(screen.GetPendingFullscreen(), -1);
    EXPECT_EQ(screen.GetPendingRefreshRate(), -1);
    EXPECT_FALSE(screen.UpdatePendingResolution());

    // Already full screen: nothing is called, the request is cleared, true.
    screen.RequestFullscreen(true);
    EXPECT_TRUE(screen.UpdatePendingResolution());
    EXPECT_EQ(screen.calls.size(), 1u);
    EXPECT_EQ(screen.GetPendingFullscreen(), -1);
    screen.RequestFullscreen(false);
    EXPECT_TRUE(screen.UpdatePendingResolution());
    // Only full screen was requested, so the size comes from the stored 800 x 600 and the refresh
    // rate is passed as 0.
    EXPECT_EQ(screen.calls.back(), (std::vector<int>{800, 600, 0, 0}));

    screen.SetFullscreen(false); // unchanged: nothing
    EXPECT_EQ(screen.calls.size(), 2u);
    // Unlike RequestFullscreen, this applies the change at once, with no UpdatePendingResolution
    // in between.
    screen.SetFullscreen(true);
    EXPECT_EQ(screen.calls.back(), (std::vector<int>{800, 600, 1, 0}));
    EXPECT_TRUE(screen.IsFullScreen());

    screen.SetMouseInsideWindow(true);
    EXPECT_TRUE(screen.GetMouseInsideWindow());
    EXPECT_EQ(screen.shows, std::vector<bool>{true}); // re-applies GetShowCursor
    // Allowing the lock does not lock the cursor. Withdrawing the permission does act at once and
    // releases it.
    screen.SetAllowCursorLock(true);
    EXPECT_TRUE(screen.locks.empty());
    screen.SetAllowCursorLock(false);
    EXPECT_EQ(screen.locks, std::vector<bool>{false});
    EXPECT_FALSE(screen.GetAllowCursorLock());

    // Sizes round to the nearest integer; cutting off the fraction would give a width of 799.
    screen.SetSizeFromFloat(799.6f, 600.4f);
    EXPECT_EQ(screen.GetWidth(), 800);
    EXPECT_EQ(screen.GetHeight(), 600);
    const Resolution current = screen.GetCurrentResolution();
    EXPECT_EQ(current.width, 800);
    EXPECT_EQ(current.refreshRate, 0);

    // The argument is a bit mask, not a flag number: setting 6 turns on bits 4 and 2, and clearing
    // 2 leaves 4.
    screen.SetAutorotationFlag(6, true);
    screen.SetAutorotationFlag(2, false);
    EXPECT_EQ(screen.GetAutorotationFlags(), 4);
    EXPECT_EQ(screen.GetOrientation(), 1);
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    EXPECT_EQ(screen.GetDPI(), 0.0f);

    ScreenManager base;
    EXPECT_FALSE(base.SetResolutionImmediate(1, 1, false, 0));
    EXPECT_TRUE(base.GetShowCursor());
    EXPECT_FALSE(base.GetLockCursor());
    EXPECT_FALSE(base.IsFullScreen());
    // The list starts with an entry to show that GetResolutions empties it and does not append.
    std::vector<Resolution> list = {{1, 1, 1}};
    base.GetResolutions(list);
    EXPECT_TRUE(list.empty());
}

TEST(ScreenManagerBase, ClosestResolutionPrefersTheFirstOfEquals)
{
    const std::vector<Resolution> list = {{640, 480, 60}, {800, 600, 60}, {1024, 768, 60}};
    // 720 x 540 lies exactly midway, 80 and 60 away from both 640 x 480 and 800 x 600, so the tie
    // goes to the earlier entry. An empty list gives -1, which must not be used as an index.
    EXPECT_EQ(ScreenManager::FindClosestResolution(list, 720, 540), 0);
    EXPECT_EQ(ScreenManager::FindClosestResolution(list, 1000, 700), 2);
    EXPECT_EQ(ScreenManager::FindClosestResolution({}, 720, 540), -1);
}

TEST_F(GfxTest, OneScreenManagerFromTheInstalledFactory)
{
    EXPECT_FALSE(IsScreenManagerCreated());
    CreateScreenManager();
    ASSERT_TRUE(IsScreenManagerCreated());
    EXPECT_EQ(GetScreenManager().GetWidth(), 0);
    SetScreenManagerFactory([]() -> ScreenManager* { return new RecordingScreenManager; });
    // Creating again replaces the existing manager with one from the new factory, so references
    // obtained from GetScreenManager before this must not be used afterwards.
    CreateScreenManager();
    EXPECT_NE(dynamic_cast<RecordingScreenManager*>(&GetScreenManager()), nullptr);
    ReleaseScreenManager();
    EXPECT_FALSE(IsScreenManagerCreated());
}

TEST(GfxStateCache, EqualDescriptionsShareOneObject)
{
    GfxStateCache<GfxBlendState, DeviceBlendState> blends;
    GfxBlendState a;
    a.srcBlend = kBlendSrcAlpha;
    a.dstBlend = kBlendOneMinusSrcAlpha;
    GfxBlendState same = a;
    const DeviceBlendState* first = blends.Get(a);
    // Equality of the descriptions decides, not the address of the argument, and callers may then
    // compare states by pointer.
    EXPECT_EQ(blends.Get(same), first);
    GfxBlendState coverage = a;
    coverage.alphaToMask = 1; // differs only in alpha to coverage
    EXPECT_NE(blends.Get(coverage), first);
    EXPECT_EQ(blends.GetCount(), 2u);
    // This reads through the first pointer after a second entry was added, so the cache must not
    // move its objects when it grows.
    EXPECT_EQ(first->sourceState.srcBlend, kBlendSrcAlpha);
    EXPECT_FALSE(a.IsBlendingOff());
    EXPECT_TRUE(GfxBlendState().IsBlendingOff());

    GfxStateCache<GfxStencilState, DeviceStencilState> stencils;
    GfxStencilState s;
    GfxStencilState t = s;
    t.readMask = 7;
    // A single differing field is enough for a separate object, while a freshly built default
    // description finds the one made for s.
    EXPECT_NE(stencils.Get(s), stencils.Get(t));
    EXPECT_EQ(stencils.Get(s), stencils.Get(GfxStencilState()));
}
