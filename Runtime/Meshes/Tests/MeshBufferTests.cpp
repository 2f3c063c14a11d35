#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Interfaces/PhysicsInterface.h"
#include "Runtime/Meshes/Tests/MeshTestFixture.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

using namespace meshtest;

// The device buffer of a mesh over a recording device: what is uploaded
// when, released system copies, dynamic buffers, mesh ids, and the physics
// collision meshes through a recording physics owner.

namespace
{
// What the buffers were given, in order: "vertices <channel mask>",
// "indices <count> <topology mask>", "unload", "delete".
std::vector<std::string>& Uploads()
{
    // Static because the buffers and the device write here without knowing the fixture. It
    // therefore outlives a test, and SetUp has to clear it.
    static std::vector<std::string> s_Uploads;
    return s_Uploads;
}

// Stores no geometry, just what the tests ask about: the log lines, the first vertex's colour and
// a switch for a lost buffer.
class RecordingVBO : public VBO
{
public:
    void UpdateVertexData(const VertexBufferData& data) override
    {
        // The masks of the streams are joined, so the log shows which channels arrived but not how
        // they were split over streams. In the tests position counts 1, normal 2 and colour 4, so
        // "vertices 7" means those three.
        uint32_t mask = 0;
        for (const StreamInfo& stream : data.streams)
            mask |= stream.channelMask;
        Uploads().push_back(Format("vertices %u", mask));
        // The first vertex's colour as the buffer got it.
        const ChannelInfo& color = data.channels[kShaderChannelColor];
        // A dimension of 0 means the channel is absent, and the buffer may be null. The first
        // vertex needs no stride: stream offset plus channel offset is enough.
        if (color.dimension && data.buffer)
            std::memcpy(firstColor, data.buffer + data.streams[color.stream].offset + color.offset, 4);
    }
    void UpdateIndexData(const IndexBufferData& data) override
    {
        Uploads().push_back(Format("indices %d %u", data.count, data.hasTopologies));
    }
    void DrawVBO(const VertexChannelBindings&, size_t, size_t, int, int, int) override {}
    void DrawCustomIndexed(const VertexChannelBindings&, void*, int, int, int, int, int) override {}
    bool MapVertexStream(VertexStreamData&, unsigned) override { return false; }
    void UnmapVertexStream(unsigned) override {}
    // A test sets the flag to act out a device that dropped its vertex storage.
    bool IsVertexBufferLost() const override { return lost; }
    void UnloadSourceVertices() override { Uploads().push_back("unload"); }
    int GetRuntimeMemorySize() const override { return 0; }

    bool lost = false;
    uint8_t firstColor[4] = {};
};

// Because CreateVBO makes RecordingVBO objects, BufferOf can cast a mesh's buffer without checking
// its type.
class RecordingDevice : public NullGfxDevice
{
public:
    VBO* CreateVBO() override
    {
        // Allocated and deleted under the same memory label. The buffer is linked to the device
        // once it exists and unlinked before it is deleted, so the device's list holds no dead
        // entry.
        VBO* vbo = KAVIO_NEW(RecordingVBO, kMemGfxDevice);
        LinkVBO(vbo);
        return vbo;
    }
    void DeleteVBO(VBO* vbo) override
    {
        // Null leaves no "delete" in the log, so each such line stands for a real buffer.
        if (!vbo)
            return;
        Uploads().push_back("delete");
        UnlinkVBO(vbo);
        KAVIO_DELETE(vbo, kMemGfxDevice);
    }
    // Notes the fence and returns at once, as no render thread runs behind this device.
    void WaitOnCPUFence(uint32_t fence) override { waited.push_back(fence); }
    std::vector<uint32_t> waited;
};

// Hands out numbered handles and records every call.
class RecordingPhysics : public PhysicsInterface
{
public:
    void* CookCollisionMesh(Mesh&, int kind) override { return Record(Format("cook %d", kind)); }
    void* CreateCollisionMeshFromCooked(int kind, void* cooked) override
    {
        return Record(Format("from cooked %d %d", kind, Handle(cooked)));
    }
    void* CreateCollisionMesh(Mesh&, int kind, const Matrix4x4f&, int) override
    {
        return Record(Format("create %d", kind));
    }
    // Releases are logged but take no number, so the handle numbers count creations alone.
    void ReleaseCookedData(void* cooked) override { calls.push_back(Format("release cooked %d", Handle(cooked))); }
    void ReleaseTriangleMesh(void* mesh) override { calls.push_back(Format("release triangle %d", Handle(mesh))); }
    void ReleaseConvexMesh(void* mesh) override { calls.push_back(Format("release convex %d", Handle(mesh))); }

    std::vector<std::string> calls;

private:
    // The number is raised before use, so the first handle is 1 and no handle is null. The result
    // is a number dressed as a pointer and must not be dereferenced; Handle turns it back for the
    // log.
    void* Record(const std::string& call)
    {
        calls.push_back(call + " -> " + std::to_string(++m_Next));
        return reinterpret_cast<void*>(intptr_t(m_Next));
    }
    static int Handle(void* handle) { return int(reinterpret_cast<intptr_t>(handle)); }
    int m_Next = 0;
};

// Runs each test over a RecordingDevice. The base set-up comes first, so the device installed here
// is the one in force.
class MeshBufferTest : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        Uploads().clear();
        m_Device = KAVIO_NEW(RecordingDevice, kMemGfxDevice);
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // The meshes give their buffers back before the device goes.
        SetPhysicsInterface(nullptr);
        // The physics owner is a local of the test body and gone by now, so its pointer had to be
        // cleared first: a mesh that still holds collision meshes would otherwise release them
        // through it.
        Object::DestroyAllObjectsForTests();
        MeshTest::TearDown();
    }
    // A mesh without a buffer gives null, which the cast passes on.
    static RecordingVBO* BufferOf(Mesh& mesh) { return static_cast<RecordingVBO*>(mesh.GetCurrentVBO()); }
    static std::vector<std::string> TakeUploads()
    {
        // Swapping with an empty vector hands over the lines and clears the log in one step.
        std::vector<std::string> taken;
        taken.swap(Uploads());
        return taken;
    }
    RecordingDevice* m_Device = nullptr;
};
} // namespace

TEST_F(MeshBufferTest, ABufferExistsOnlyWhileThereAreIndices)
{
    Mesh* mesh = NewMesh();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(positions, 3);
    // Vertices alone make no buffer, whatever channels are asked for.
    EXPECT_EQ(mesh->GetSharedVBO(kVertexBit), nullptr);

    const uint32_t triangle[3] = {0, 1, 2};
    mesh->SetIndices32(triangle, 3, 0, kTopologyTriangles);
    ASSERT_NE(mesh->GetSharedVBO(kVertexBit), nullptr);
    // Just the position channel, then three indices with the triangle bit as topology mask.
    EXPECT_EQ(TakeUploads(), (std::vector<std::string> {"vertices 1", "indices 3 1"}));

    mesh->SetIndices32(nullptr, 0, 0, kTopologyTriangles);
    EXPECT_EQ(mesh->GetSharedVBO(kVertexBit), nullptr);
    EXPECT_EQ(TakeUploads(), (std::vector<std::string> {"delete"}));

    // Made again, the new buffer gets the vertices as well as the indices.
    mesh->SetIndices32(triangle, 3, 0, kTopologyTriangles);
    ASSERT_NE(mesh->GetSharedVBO(kVertexBit), nullptr);
    EXPECT_EQ(TakeUploads(), (std::vector<std::string> {"vertices 1", "indices 3 1"}));
}

TEST_F(MeshBufferTest, ChannelsAreOnlyAddedAndEditsUploadOnlyWhatChanged)
{
    Mesh* mesh = NewMesh();
    FillQuad(*mesh);
    mesh->GetSharedVBO(kVertexBit);
    // The buffer reads the second coordinates from the first (bit 0x10).
    EXPECT_EQ(TakeUploads(), (std::vector<std::string> {"vertices 31", "indices 6 1"}));
    // Nothing was edited and no new channel asked for, so the log stays empty.
    mesh->GetSharedVBO(kVertexBit);
    EXPECT_TRUE(TakeUploads().empty());

    // Clean flags, more channels asked for: the vertices again.
    Mesh* positionsOnly = NewMesh();
    const Vector3f positions[3] = {};
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    const uint32_t triangle[3] = {0, 1, 2};
    positionsOnly->SetVertices(positions, 3);
    positionsOnly->SetNormals(normals, 3);
    positionsOnly->SetIndices32(triangle, 3, 0, kTopologyTriangles);
    positionsOnly->GetSharedVBO(kVertexBit);
    EXPECT_EQ(TakeUploads(), (std::vector<std::string> {"vertices 3", "indices 3 1"}));
    // The first upload already carried the normals (3 = 1 + 2), yet asking for them sends the
    // vertices again. What counts is the set of channels asked for so far, not what happened to be
    // sent.
    positionsOnly->GetSharedVBO(kVertexBit | kNormalBit);
    EXPECT_EQ(TakeUploads(), (std::vector<std::string> {"vertices 3"}));
    // Asking for less does not shrink that set, so nothing is sent.
    positionsOnly->GetSharedVBO(kVertexBit);
    EXPECT_TRUE(TakeUploads().empty());
    positionsOnly->GetSharedVBO(kVertexBit | kColorBit);
    // The colour channel is added (white) for the buffer.
    EXPECT_EQ(TakeUploads(), (std::vector<std::string> {"vertices 7"}));
    EXPECT_EQ(BufferOf(*positionsOnly)->firstColor[0], 255);
    // The white colours were added to the mesh itself, not just to the buffer's copy: 1 + 2 + 4 =
    // 7.
    EXPECT_EQ(positionsOnly->GetAvailableChannels(), 7u);

    // An index edit sends no vertices.
    mesh->SetIndices32(triangle, 3, 0, kTopologyTriangles);
    mesh->GetSharedVBO(kVertexBit);
    EXPECT_EQ(TakeUploads(), (std::vector<std::string> {"indices 3 1"}));
}

TEST_F(MeshBufferTest, AMeshLoadedNotReadableKeepsOnlyItsBuffer)
{
    Mesh* source = NewMesh();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const uint32_t triangle[3] = {0, 1, 2};
    source->SetVertices(positions, 3);
    source->SetIndices32(triangle, 3, 0, kTopologyTriangles);
    // Set before writing, so the flag travels in the bytes and the loaded mesh awakens as not
    // readable.
    source->SetIsReadable(false);
    const std::vector<UInt8> bytes = WriteToBytes(*source);
    // Drops whatever the set-up logged, so the next take covers the loaded mesh alone.
    TakeUploads();

    Mesh* loaded = ProduceMesh();
    ReadFromBytes<false>(bytes, *loaded);
    loaded->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    // Awaking uploads without a GetSharedVBO call. The mask is 1 + 4 although the source has
    // positions alone: colours are added while the copy still exists. "unload" has to come last,
    // since both uploads read from the system copies.
    EXPECT_EQ(TakeUploads(), (std::vector<std::string> {"vertices 5", "indices 3 1", "unload"}));
    ASSERT_NE(BufferOf(*loaded), nullptr);
    EXPECT_EQ(BufferOf(*loaded)->firstColor[3], 255);
    // The vertex memory is gone but the count of 3 remains, while the index buffer reports 0.
    EXPECT_EQ(loaded->GetVertexData().GetDataPtr(), nullptr);
    EXPECT_EQ(loaded->GetVertexCount(), 3u);
    EXPECT_EQ(loaded->GetIndexBufferSize(), 0u);
    EXPECT_NE(loaded->GetInternalMeshID(), 0u);
    // Asked for more, the buffer is returned as it is.
    EXPECT_EQ(loaded->GetSharedVBO(kVertexBit | kNormalBit | kTangentBit), BufferOf(*loaded));
    // There is no copy left to build normals or tangents from, so the request sends nothing.
    EXPECT_TRUE(TakeUploads().empty());

    // With the keep flags the copies stay.
    source->SetKeepVertices(true);
    source->SetKeepIndices(true);
    Mesh* kept = ProduceMesh();
    ReadFromBytes<false>(WriteToBytes(*source), *kept);
    kept->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    EXPECT_NE(kept->GetVertexData().GetDataPtr(), nullptr);
    EXPECT_EQ(kept->GetIndexBufferSize(), 3u);

    // "UploadMeshData" with true on a readable mesh releases its copies.
    Mesh* readable = NewMesh();
    FillQuad(*readable);
    readable->UploadMeshData(true);
    EXPECT_FALSE(readable->GetIsReadable());
    EXPECT_EQ(readable->GetVertexData().GetDataPtr(), nullptr);

    // A skinned mesh keeps its copies and gets no shared buffer.
    Mesh* skinned = NewMesh();
    FillQuad(*skinned);
    // One influence for each of the quad's four vertices.
    std::vector<BoneInfluence> skin(4);
    skinned->SetBoneWeights(skin.data(), skin.size());
    skinned->UploadMeshData(true);
    EXPECT_NE(skinned->GetVertexData().GetDataPtr(), nullptr);
    EXPECT_EQ(BufferOf(*skinned), nullptr);
}

TEST_F(MeshBufferTest, DynamicMeshesAskForDynamicStorageAndReuploadWhenLost)
{
    Mesh* mesh = NewMesh();
    FillQuad(*mesh);
    // Marked before the first request, so the buffer is set up as dynamic from the start.
    mesh->MarkDynamic();
    VBO* vbo = mesh->GetSharedVBO(kVertexBit);
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(vbo->GetVertexStreamMode(0), kStreamModeDynamic);
    EXPECT_TRUE(vbo->AreIndicesDynamic());
    TakeUploads();
    BufferOf(*mesh)->lost = true;
    mesh->GetSharedVBO(kVertexBit);
    // Losing the vertex buffer brings back the vertices alone; the index data is not sent again.
    EXPECT_EQ(TakeUploads(), (std::vector<std::string> {"vertices 31"}));
}

TEST_F(MeshBufferTest, IdsAreReusedLastReleasedFirst)
{
    Mesh* first = NewMesh();
    const uint32_t id = first->GetInternalMeshID();
    EXPECT_NE(id, 0u);
    // Destroying the mesh gives its id back, and the next mesh takes it. The third finds none
    // released and gets another.
    Object::DestroyByInstanceID(first->GetInstanceID());
    Mesh* second = NewMesh();
    EXPECT_EQ(second->GetInternalMeshID(), id);
    Mesh* third = NewMesh();
    EXPECT_NE(third->GetInternalMeshID(), id);
}

TEST_F(MeshBufferTest, ReleaseWaitsForTheRenderThreadAndTellsEveryone)
{
    Mesh* mesh = NewMesh();
    FillQuad(*mesh);
    mesh->GetSharedVBO(kVertexBit);
    // The user is a local that outlives the mesh, so it takes itself off the mesh's list when told
    // of the deletion. A link left behind would lead into a destroyed mesh.
    struct Intermediate : MeshIntermediateUser
    {
        std::vector<std::string> told;
        void OnMeshDeleted(Mesh&) override
        {
            told.push_back("deleted");
            RemoveFromList();
        }
        void OnMeshBoundsChanged(Mesh&) override { told.push_back("bounds"); }
    } intermediate;
    mesh->AddIntermediateUser(intermediate);
    mesh->RecalculateBounds();
    // Stands for a frame that still uses the mesh. Destruction must wait for exactly this fence,
    // once.
    mesh->SetCurrentCPUFence(17);
    TakeUploads();
    Object::DestroyByInstanceID(mesh->GetInstanceID());
    EXPECT_EQ(m_Device->waited, (std::vector<uint32_t> {17}));
    EXPECT_EQ(intermediate.told, (std::vector<std::string> {"bounds", "deleted"}));
    EXPECT_FALSE(intermediate.IsInList());
    EXPECT_EQ(TakeUploads(), (std::vector<std::string> {"delete"}));
}

TEST_F(MeshBufferTest, CollisionMeshesAreCookedOnTheLoadingThreadAndReleased)
{
    RecordingPhysics physics;
    SetPhysicsInterface(&physics);
    // Awakened by hand in two steps, because cooking belongs to the loading thread and making the
    // meshes to the later awake.
    Mesh* mesh = ProduceMesh();
    // 6 = 2 + 4 asks for both kinds. Kind 0 ends as the triangle mesh and kind 1 as the convex
    // one.
    mesh->SetMeshUsageFlags(6);
    mesh->AwakeOnLoadingThread();
    mesh->AwakeAfterLoad(AwakeFromLoadMode::kFromLoadOperation);
    // Both cooks come first and get handles 1 and 2. Then each kind is made from its cooked data,
    // which is released right after: 1 becomes mesh 3, 2 becomes mesh 4.
    EXPECT_EQ(physics.calls, (std::vector<std::string> {"cook 0 -> 1", "cook 1 -> 2", "from cooked 0 1 -> 3",
                                                        "release cooked 1", "from cooked 1 2 -> 4",
                                                        "release cooked 2"}));
    EXPECT_EQ(mesh->GetCollisionTriangleMesh(), reinterpret_cast<void*>(intptr_t(3)));
    EXPECT_EQ(mesh->GetCollisionConvexMesh(), reinterpret_cast<void*>(intptr_t(4)));
    physics.calls.clear();
    Object::DestroyByInstanceID(mesh->GetInstanceID());
    // The cooked data is not released a second time, just the two meshes made from it.
    EXPECT_EQ(physics.calls, (std::vector<std::string> {"release triangle 3", "release convex 4"}));

    // Without usage flags nothing is cooked; the first request creates.
    physics.calls.clear();
    Mesh* plain = NewMesh();
    EXPECT_TRUE(physics.calls.empty());
    // The numbering goes on from 4, so the first request creates handle 5. The second request gets
    // the same handle and adds no call.
    EXPECT_EQ(plain->GetCollisionConvexMesh(), reinterpret_cast<void*>(intptr_t(5)));
    EXPECT_EQ(plain->GetCollisionConvexMesh(), reinterpret_cast<void*>(intptr_t(5)));
    EXPECT_EQ(physics.calls, (std::vector<std::string> {"create 1 -> 5"}));
    // A position edit marks the cache stale.
    const Vector3f positions[1] = {};
    plain->SetVertices(positions, 1);
    // The edit sets a flag on the kept collision data, for a rebuild to act on later.
    EXPECT_TRUE(plain->GetCollisionMeshData().needsRebuild);
}
