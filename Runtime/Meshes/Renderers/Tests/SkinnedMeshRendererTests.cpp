// SkinnedMeshRenderer: its stored form, bones from m_Bones and from an
// animator double, the visible list, CPU and GPU skinning through the
// logging device (vertices read back from the renderer's vertex buffer),
// bounds, baking and blend-shape weights. Expected vertices are worked out
// here from the bind poses, the bone transforms, the weights and the deltas.

#include <cstring>
#include <utility>

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/AnimatorBindingInterface.h"
#include "Runtime/Interfaces/PlayerSettingsInterface.h"
#include "Runtime/Meshes/Renderers/BatchRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/Tests/RendererTestFixture.h"
#include "Runtime/Meshes/SkinningRecord.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace HandTypedBytes;

namespace renderertest
{
namespace
{

// An animator (class 95) as far as the renderer sees one: a component the
// renderer finds on an ancestor and listens to.
class AnimatorDouble : public Kavio::Component
{
public:
    AnimatorDouble(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int GetClassID() const override { return 95; }
    static void Register()
    {
        EnsureClassRegistered(int(ClassID::Component));
        Object::RegisterClass(95, int(ClassID::Component), "Animator", sizeof(AnimatorDouble),
                              ProduceObjectOfClass<AnimatorDouble>, false);
    }
};

// The skeleton: node i answers the world matrix of `nodes[i]`; hashes map to
// nodes through `hashes`.
class AnimatorBindingDouble : public AnimatorBindingInterface
{
public:
    std::vector<uint32_t> hashes;
    std::vector<Matrix4x4f> nodes;
    int mapCalls = 0;

    const void* GetSkeletonPose(Object&) override { return nullptr; }
    bool GetBoneWorldMatrices(Object&, const int32_t* indices, int count, Matrix4x4f* out) override
    {
        for (int i = 0; i < count; ++i)
            out[i] = nodes[size_t(indices[i])];
        return true;
    }
    void RunSkinningJob(AnimatorSkinningJob&) override {}
    bool MapBoneNameHashes(Object&, const uint32_t* in, int count, int32_t* out) override
    {
        ++mapCalls;
        for (int i = 0; i < count; ++i)
        {
            out[i] = -1;
            for (size_t k = 0; k < hashes.size(); ++k)
                if (hashes[k] == in[i])
                    out[i] = int32_t(k);
            if (out[i] < 0)
                return false;
        }
        return true;
    }
};

class GpuSkinningSettings : public PlayerSettingsInterface
{
public:
    bool GetGpuSkinning() const override { return true; }
};

Matrix4x4f Translation(const Vector3f& t)
{
    Matrix4x4f m;
    m.SetTranslate(t);
    return m;
}

class SkinnedTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        AnimatorDouble::Register();
    }
    void TearDown() override
    {
        SetAnimatorBindingInterface(nullptr);
        SetPlayerSettingsInterface(nullptr);
        RendererTest::TearDown();
    }

    // The arm: a strip of 6 vertices along x at y 0 and 1, x = 0, 1, 2.
    // Vertices at x 0 follow bone 0, at x 2 bone 1, at x 1 both by half.
    // Bone 0 rests at the origin, bone 1 at (1, 0, 0).
    static Mesh* NewArmMesh(bool withSkin = true, bool withShape = false)
    {
        Mesh* mesh = CreateMeshFromCode();
        const Vector3f positions[6] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
        Vector3f normals[6];
        for (Vector3f& n : normals)
            n = Vector3f(0, 0, 1);
        mesh->SetVertices(positions, 6);
        mesh->SetNormals(normals, 6);
        const uint32_t triangles[12] = {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5};
        mesh->SetIndices32(triangles, 12, 0, kTopologyTriangles);
        if (withSkin)
        {
            BoneInfluence skin[6];
            for (int v = 0; v < 6; ++v)
            {
                const int column = v / 2;
                skin[v].weight[0] = column == 0 ? 1.0f : column == 1 ? 0.5f : 0.0f;
                skin[v].weight[1] = 1.0f - skin[v].weight[0];
                skin[v].boneIndex[0] = 0;
                skin[v].boneIndex[1] = 1;
            }
            mesh->SetBindposes(kBindPoses, 2);
            mesh->SetBoneWeights(skin, 6);
            const UInt32 hashes[2] = {11, 22};
            mesh->SetBoneNameHashes(hashes, 2);
        }
        if (withShape)
        {
            // Channel "bulge": one frame at full weight 100 moving vertex 5
            // by (0, 0, 2) and its normal by (0, 1, 0).
            BlendShapeData& shapes = mesh->GetBlendShapeDataForEditing();
            BlendShapeVertex delta;
            delta.vertex = Vector3f(0, 0, 2);
            delta.normal = Vector3f(0, 1, 0);
            delta.index = 5;
            shapes.vertices.push_back(delta);
            MeshBlendShape frame;
            frame.vertexCount = 1;
            frame.hasNormals = true;
            shapes.shapes.push_back(frame);
            shapes.fullWeights.push_back(100.0f);
            MeshBlendShapeChannel channel;
            channel.name = "bulge";
            channel.nameHash = Crc32Of("bulge");
            channel.frameCount = 1;
            shapes.channels.push_back(channel);
            mesh->ResizeVerticesWithLayouts(mesh->GetVertexCount(), mesh->GetAvailableChannels());
        }
        return mesh;
    }
    static uint32_t Crc32Of(const char* text);

    struct Arm
    {
        SkinnedMeshRenderer* renderer;
        Transform* bone0;
        Transform* bone1;
    };
    // The renderer at the origin with its two bones as children.
    Arm NewArm(Mesh* mesh, bool withBones = true)
    {
        Kavio::GameObject& go = NewObject("Arm");
        Kavio::GameObject& b0 = NewObject("Bone0");
        Kavio::GameObject& b1 = NewObject("Bone1");
        b0.QueryTransform()->SetParent(go.QueryTransform());
        b1.QueryTransform()->SetParent(b0.QueryTransform());
        b1.QueryTransform()->SetLocalPosition(Vector3f(1, 0, 0));
        auto* r = static_cast<SkinnedMeshRenderer*>(AddComponent(go, int(ClassID::SkinnedMeshRenderer)));
        r->SetMesh(mesh);
        if (withBones)
        {
            dynamic_array<PPtr<Transform>> bones;
            bones.push_back(PPtr<Transform>(b0.QueryTransform()->GetInstanceID()));
            bones.push_back(PPtr<Transform>(b1.QueryTransform()->GetInstanceID()));
            r->SetBones(bones);
        }
        return {r, b0.QueryTransform(), b1.QueryTransform()};
    }

    // A blend-shape-only arm and a bone-weighted one, each at (1, 2, 3)
    // scaled by (2, 3, 4).
    std::pair<Arm, Arm> NewScaledArms()
    {
        const std::pair<Arm, Arm> arms(NewArm(NewArmMesh(false, true)), NewArm(NewArmMesh(true, false)));
        for (const Arm* arm : {&arms.first, &arms.second})
        {
            Transform* t = arm->renderer->GetGameObject().QueryTransform();
            t->SetPosition(Vector3f(1, 2, 3));
            t->SetLocalScale(Vector3f(2, 3, 4));
        }
        return arms;
    }

    // Bends the elbow: bone 0 turns 90 degrees about z.
    static void Bend(const Arm& arm)
    {
        arm.bone0->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707963267948966f));
    }

    // The vertex the test expects: sum of w x (bone world x bind pose) x p.
    static Vector3f Expected(const Arm& arm, const Vector3f& p, float w0)
    {
        Matrix4x4f world0, world1;
        arm.bone0->GetWorldMatrix(world0);
        arm.bone1->GetWorldMatrix(world1);
        const Vector3f a = (world0 * kBindPoses[0]).MultiplyPoint3(p);
        const Vector3f b = (world1 * kBindPoses[1]).MultiplyPoint3(p);
        return a * w0 + b * (1.0f - w0);
    }

    // The positions in the renderer's vertex buffer (stream 0).
    static std::vector<Vector3f> SkinnedPositions(SkinnedMeshRenderer& r)
    {
        std::vector<Vector3f> out;
        VBO* vbo = r.GetSkinnedVBO();
        VertexStreamData data;
        if (!vbo || !vbo->MapVertexStream(data, 0))
            return out;
        for (int v = 0; v < data.vertexCount; ++v)
        {
            Vector3f p;
            std::memcpy(&p, data.buffer + size_t(v) * size_t(data.stride), sizeof(p));
            out.push_back(p);
        }
        vbo->UnmapVertexStream(0);
        return out;
    }

    static VertexChannelBindings PositionsAndNormals()
    {
        VertexChannelBindings b;
        b.Bind(kShaderChannelVertex, kVertexCompVertex);
        b.Bind(kShaderChannelNormal, kVertexCompNormal);
        return b;
    }

    static void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-5f)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }

    bool LogHas(const std::string& prefix) const
    {
        for (const std::string& line : m_Device->GetLog())
            if (line.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    }

    static const Matrix4x4f kBindPoses[2];
};

const Matrix4x4f SkinnedTest::kBindPoses[2] = {Matrix4x4f::identity, Translation(Vector3f(-1, 0, 0))};
} // namespace
} // namespace renderertest

#include "Runtime/Serialize/Bundles/CRC32.h"

namespace renderertest
{
namespace
{
uint32_t SkinnedTest::Crc32Of(const char* text)
{
    return Crc32Finish(Crc32Update(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(text), uint32_t(std::strlen(text))));
}

template <class T>
T& ProduceSkinned()
{
    return *static_cast<T*>(Object::Produce(ClassID::SkinnedMeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
}

// The renderer part as stored (no game object, one null material), then the
// skinned fields typed from the stored form.
Bytes StoredSkinned(bool big)
{
    return Join({
        I32(0, big), I32(0, big),                     // m_GameObject
        Bytes({1, 1, 1, 0xFF}),                       // m_Enabled, shadows, m_LightmapIndex 255
        Floats({1.0f, 1.0f, 0.0f, 0.0f}, big),        // m_LightmapTilingOffset
        I32(1, big), I32(0, big), I32(0, big),        // m_Materials: one null reference
        I32(0, big),                                  // m_SubsetIndices
        I32(0, big), I32(0, big),                     // m_StaticBatchRoot
        Bytes({0, 0, 0, 0}),                          // m_UseLightProbes, aligned
        I32(0, big), I32(0, big),                     // m_LightProbeAnchor
        U32(0, big),                                  // m_SortingLayerID
        U16(0, big), Bytes({0, 0}),                   // m_SortingOrder, aligned
        I32(2, big),                                  // m_Quality
        Bytes({1, 0, 0, 0}),                          // m_UpdateWhenOffscreen, aligned
        I32(0, big), I32(0, big),                     // m_Mesh
        I32(1, big), I32(0, big), I32(0, big),        // m_Bones: one null reference
        I32(2, big), Floats({25.0f, 0.5f}, big),      // m_BlendShapeWeights
        I32(0, big), I32(0, big),                     // m_RootBone
        Floats({1, 2, 3, 0.5f, 0.25f, 4}, big),       // m_AABB centre, extent
        Bytes({0, 0, 0, 0}),                          // m_DirtyAABB, aligned
    });
}

TEST_F(SkinnedTest, StoredFormInBothByteOrdersAndTheLodMeshRename)
{
    for (bool big : {false, true})
    {
        const Bytes bytes = StoredSkinned(big);
        SkinnedMeshRenderer& r = ProduceSkinned<SkinnedMeshRenderer>();
        EXPECT_EQ(big ? ReadFromBytes<true>(bytes, r) : ReadFromBytes<false>(bytes, r), bytes.size());
        EXPECT_EQ(r.GetQuality(), 2);
        EXPECT_TRUE(r.GetUpdateWhenOffscreen());
        EXPECT_EQ(r.GetBones().size(), 1u);
        EXPECT_EQ(r.GetBlendShapeWeights().size(), 2u);
        EXPECT_EQ(r.GetBlendShapeWeights()[0], 25.0f);
        EXPECT_FALSE(r.GetDirtyAABB());
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(r) : WriteToBytesInOrder<false>(r), bytes);
    }
    Mesh* mesh = NewArmMesh();
    SkinnedMeshRenderer& r = ProduceSkinned<SkinnedMeshRenderer>();
    r.SetMesh(mesh);
    TypeTree tree;
    BuildTypeTree(r, tree);
    EXPECT_EQ(tree.m_Type, "SkinnedMeshRenderer");
    TypeTree old = tree;
    for (TypeTree& child : old.m_Children)
        if (child.m_Name == "m_Mesh")
        {
            child.m_Name = "m_LodMesh";
            child.m_Type = "PPtr<LodMesh>";
        }
    const Bytes written = WriteToBytes(r);
    SkinnedMeshRenderer& loaded = ProduceSkinned<SkinnedMeshRenderer>();
    // (The tolerant reader stops before the last field's alignment bytes.)
    EXPECT_GE(SafeReadFromBytes(written, old, loaded), written.size() - 3);
    EXPECT_EQ(loaded.GetMeshPPtr(), r.GetMeshPPtr());
    EXPECT_TRUE(loaded.GetDirtyAABB());
}

// The frame's pass skins the arm bent at the elbow into the renderer's
// vertex buffer; only a renderer some camera saw takes part.
TEST_F(SkinnedTest, VisibleRenderersAreSkinnedIntoTheirVertexBuffer)
{
    Mesh* mesh = NewArmMesh();
    const Arm arm = NewArm(mesh);
    const Arm hidden = NewArm(mesh);
    Bend(arm);
    arm.renderer->BecameVisible();
    EXPECT_TRUE(arm.renderer->IsInVisibleList());
    EXPECT_FALSE(hidden.renderer->IsInVisibleList());
    dynamic_array<SkinnedMeshRenderer*> processed;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, &processed);
    ASSERT_EQ(processed.size(), 1u);
    EXPECT_EQ(processed[0], arm.renderer);
    EXPECT_EQ(hidden.renderer->GetSkinnedVBO(), nullptr);
    const std::vector<Vector3f> skinned = SkinnedPositions(*arm.renderer);
    ASSERT_EQ(skinned.size(), 6u);
    const Vector3f rest[6] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    for (int v = 0; v < 6; ++v)
    {
        const int column = v / 2;
        ExpectNear(skinned[size_t(v)], Expected(arm, rest[v], column == 0 ? 1.0f : column == 1 ? 0.5f : 0.0f));
    }
    // By hand: the hand at (2, 0, 0) goes to (0, 2, 0) with the elbow at 90.
    ExpectNear(skinned[4], Vector3f(0, 2, 0));
    arm.renderer->BecameInvisible();
    EXPECT_EQ(GetVisibleSkinnedMeshCountForTests(), 0u);
}

TEST_F(SkinnedTest, BonesFromAParentAnimatorAndTheBindingDroppedByItsEvent)
{
    AnimatorBindingDouble binding;
    binding.hashes = {22, 11};
    binding.nodes = {Translation(Vector3f(5, 0, 0)), Matrix4x4f::identity};
    SetAnimatorBindingInterface(&binding);
    Mesh* mesh = NewArmMesh();
    Kavio::GameObject& parent = NewObject("Rig");
    Object* animator = AddComponent(parent, 95);
    const Arm arm = NewArm(mesh, false);
    arm.renderer->GetGameObject().QueryTransform()->SetParent(parent.QueryTransform());
    EXPECT_TRUE(arm.renderer->UsesAnimatorBinding());
    EXPECT_EQ(arm.renderer->GetBoundAnimator(), animator);
    ASSERT_EQ(arm.renderer->GetSkeletonIndices().size(), 2u);
    EXPECT_EQ(arm.renderer->GetSkeletonIndices()[0], 1);
    EXPECT_EQ(arm.renderer->GetSkeletonIndices()[1], 0);
    // Bone 1 (hash 22) is node 0, moved by 5 along x.
    arm.renderer->BecameVisible();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1);
    const std::vector<Vector3f> skinned = SkinnedPositions(*arm.renderer);
    ASSERT_EQ(skinned.size(), 6u);
    ExpectNear(skinned[4], Vector3f(6, 0, 0));
    ExpectNear(skinned[0], Vector3f(0, 0, 0));

    animator->InvokeEvent(kAnimatorClearEvent);
    EXPECT_EQ(arm.renderer->GetSkeletonIndices().size(), 2u) << "rebuilt on the next use";
    EXPECT_EQ(binding.mapCalls, 2);
}

TEST_F(SkinnedTest, MessagesWhereTheRendererRefuses)
{
    // Bone name hashes that do not match the bind poses.
    Mesh* mesh = NewArmMesh();
    const UInt32 oneHash[1] = {11};
    mesh->SetBoneNameHashes(oneHash, 1);
    AnimatorBindingDouble binding;
    SetAnimatorBindingInterface(&binding);
    const Arm arm = NewArm(mesh, false);
    AddComponent(arm.renderer->GetGameObject(), 95);
    arm.renderer->BindToAnimator();
    EXPECT_EQ(Logged("Bones do not match bindpose."), 1u);
    EXPECT_EQ(arm.renderer->GetBoundAnimator(), nullptr);

    // A plain mesh draws nothing.
    const Arm plain = NewArm(NewArmMesh(false));
    plain.renderer->Render(0, PositionsAndNormals());
    EXPECT_EQ(Logged("SkinnedMeshRenderer requires a mesh with skinning or blendshape information."), 1u);

    // Blend-shape weights past the channels.
    const Arm shaped = NewArm(NewArmMesh(true, true));
    shaped.renderer->SetBlendShapeWeight(1, 5.0f);
    EXPECT_EQ(Logged("Array index (1) is out of bounds (size=0)"), 1u);
    shaped.renderer->SetBlendShapeWeight(0, 5.0f);
    shaped.renderer->SetBlendShapeWeight(1, 5.0f);
    EXPECT_EQ(Logged("Array index (1) is out of bounds (size=1)"), 1u);
    EXPECT_EQ(shaped.renderer->GetBlendShapeWeight(0), 5.0f);
}

// An influence naming a bone past the bind poses, or a negative one, stops
// skinning with the same message (the kernels index the matrices unchecked).
TEST_F(SkinnedTest, BoneIndicesOutsideTheBindPosesAreRefused)
{
    for (int badIndex : {2, -1})
    {
        SCOPED_TRACE(badIndex);
        Mesh* mesh = NewArmMesh();
        std::vector<BoneInfluence> skin(mesh->GetSkin().begin(), mesh->GetSkin().end());
        skin[3].boneIndex[1] = badIndex;
        mesh->SetBoneWeights(skin.data(), skin.size());
        const Arm arm = NewArm(mesh);
        LogCapture::Messages().clear();
        SkinningRecord record;
        EXPECT_FALSE(arm.renderer->PrepareSkin(mesh->GetAvailableChannels(), 0, record, nullptr));
        EXPECT_EQ(record.matrixBlock, nullptr);
        EXPECT_EQ(Logged("Bone influences do not match bones."), 1u);
    }
}

TEST_F(SkinnedTest, ActiveBlendShapeCountAndTheGpuPath)
{
    // A device that skins on the GPU (the OpenGL ES 3.0 kind).
    LoggingGfxDevice* openGL = m_Device;
    m_Device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGLES30);
    SetGfxDevice(m_Device);
    KAVIO_DELETE(openGL, kMemGfxDevice);
    GpuSkinningSettings settings;
    SetPlayerSettingsInterface(&settings);
    Mesh* mesh = NewArmMesh(true, true);
    // Three channels for the count: weights (0, 0.5, 0.00005) give 2.
    BlendShapeData& shapes = mesh->GetBlendShapeDataForEditing();
    shapes.channels.push_back(shapes.channels[0]);
    shapes.channels.push_back(shapes.channels[0]);
    const Arm arm = NewArm(mesh);
    arm.renderer->UpdateCachedMesh();
    ASSERT_NE(arm.renderer->GetGpuSkinner(), nullptr);
    arm.renderer->SetBlendShapeWeight(1, 0.5f);
    arm.renderer->SetBlendShapeWeight(2, 0.00005f);
    EXPECT_EQ(arm.renderer->GetActiveBlendShapeCount(), 2);

    arm.renderer->BecameVisible();
    m_Device->ClearLog();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1);
    EXPECT_FALSE(LogHas("RunGpuSkinner")) << "a blend shape is active: CPU skinning";
    EXPECT_TRUE(LogHas("VBO#"));

    arm.renderer->SetBlendShapeWeight(1, 0.0001f);
    EXPECT_EQ(arm.renderer->GetActiveBlendShapeCount(), 0);
    m_Device->ClearLog();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1);
    EXPECT_TRUE(LogHas("SetGpuSkinnerSource"));
    EXPECT_TRUE(LogHas("SetGpuSkinnerBones"));
    EXPECT_TRUE(LogHas("RunGpuSkinner"));
}

// Blend shapes first, then the bones: the bulge of vertex 5 at 50% bent
// with the arm.
TEST_F(SkinnedTest, BlendShapesThenBonesAndBaking)
{
    Mesh* mesh = NewArmMesh(true, true);
    const Arm arm = NewArm(mesh);
    Bend(arm);
    arm.renderer->SetBlendShapeWeight(0, 50.0f);
    arm.renderer->BecameVisible();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1);
    const std::vector<Vector3f> skinned = SkinnedPositions(*arm.renderer);
    ASSERT_EQ(skinned.size(), 6u);
    const Vector3f expected = Expected(arm, Vector3f(2, 1, 0) + Vector3f(0, 0, 2) * 0.5f, 0.0f);
    ExpectNear(skinned[5], expected);
    ExpectNear(expected, Vector3f(-1, 2, 1));

    Mesh* baked = CreateMeshFromCode();
    arm.renderer->BakeMesh(*baked);
    ASSERT_EQ(baked->GetVertexCount(), 6u);
    Vector3f positions[6];
    baked->CopyVertices(positions);
    ExpectNear(positions[5], expected);
    EXPECT_TRUE(baked->GetSkin().empty());
    EXPECT_EQ(baked->GetIndexBufferSize(), 12u);

    // Without a mesh the target stays as it is.
    const Arm empty = NewArm(nullptr);
    empty.renderer->BakeMesh(*baked);
    EXPECT_EQ(baked->GetVertexCount(), 6u);
}

TEST_F(SkinnedTest, WorldMatrixOfBlendShapeOnlyAndBoneWeightedMeshes)
{
    const auto [shapeOnly, weighted] = NewScaledArms();
    const Matrix4x4f& full = shapeOnly.renderer->GetTransformInfo().worldMatrix;
    EXPECT_FLOAT_EQ(full.Get(0, 0), 2.0f);
    EXPECT_FLOAT_EQ(full.Get(1, 1), 3.0f);
    EXPECT_FLOAT_EQ(full.Get(2, 2), 4.0f);
    EXPECT_FLOAT_EQ(full.Get(0, 3), 1.0f);
    const Matrix4x4f& rigid = weighted.renderer->GetTransformInfo().worldMatrix;
    EXPECT_FLOAT_EQ(rigid.Get(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(rigid.Get(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(rigid.Get(1, 3), 2.0f);
    EXPECT_EQ(weighted.renderer->GetTransformInfo().transformType, 0);
}

// The draw a render loop makes of each culled renderer: the culled node's
// world matrix handed to the device, then the renderer's own draw. The
// blend-shape-only arm is drawn with the whole scaled matrix (its vertex
// buffer holds the shaped vertices unscaled); the bone-weighted arm with
// position and rotation only (its bones carry the scale). Either way the
// device's world matrix times the buffer's vertex is the vertex worked out
// here from the transform: position (1, 2, 3), scale (2, 3, 4).
TEST_F(SkinnedTest, TheDrawOfABlendShapeOnlyMeshIsGivenTheFullWorldMatrix)
{
    const auto [shapeOnly, weighted] = NewScaledArms();
    shapeOnly.renderer->SetBlendShapeWeight(0, 50.0f);
    Camera& camera = NewCamera(Vector3f(0, 0, -20));
    UpdateAllRenderers();
    CullingOutput output;
    CameraCullingParameters request;
    request.camera = &camera;
    PrepareCullingOutput(request, kRenderPathForward, output);
    CullScene(output.parameters, output);

    struct Case
    {
        const Arm* arm;
        const char* worldMatrix;
        int normalization;
        int vertex;
        Vector3f world;
    };
    // Vertex 5 of the shaped arm: (2, 1, 0) moved by half of (0, 0, 2).
    // Vertex 4 of the weighted arm: (2, 0, 0), on bone 1 alone.
    const Case cases[] = {
        {&shapeOnly, "SetWorldMatrix 2 0 0 0 0 3 0 0 0 0 4 0 1 2 3 1", kNonUniformScaleTransform, 5,
         Vector3f(1 + 2 * 2, 2 + 3 * 1, 3 + 4 * 1)},
        {&weighted, "SetWorldMatrix 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1", 0, 4, Vector3f(1 + 2 * 2, 2, 3)},
    };
    const VertexChannelBindings channels = PositionsAndNormals();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.worldMatrix);
        const VisibleRendererNode* node = nullptr;
        for (const VisibleRendererNode& candidate : output.nodes)
            if (candidate.renderer == c.arm->renderer)
                node = &candidate;
        ASSERT_NE(node, nullptr);
        m_Device->ClearLog();
        BatchRenderer batch;
        batch.Add(*node->renderer, 0, &channels, node->transform.worldMatrix, node->transform.transformType);
        batch.Flush();

        // The last world matrix and normalization set before the draw.
        std::string world, normalization;
        int draws = 0;
        for (const std::string& line : m_Device->GetLog())
        {
            if (line.find("DrawVBO") != std::string::npos)
            {
                ++draws;
                break;
            }
            if (line.compare(0, 15, "SetWorldMatrix ") == 0)
                world = line;
            if (line.compare(0, 24, "SetNormalizationAndFlip ") == 0)
                normalization = line;
        }
        EXPECT_EQ(draws, 1);
        EXPECT_EQ(world, c.worldMatrix);
        EXPECT_EQ(normalization, "SetNormalizationAndFlip " + std::to_string(c.normalization) + " 0");

        const std::vector<Vector3f> skinned = SkinnedPositions(*c.arm->renderer);
        ASSERT_EQ(skinned.size(), 6u);
        Matrix4x4f drawn;
        std::memcpy(drawn.m_Data, m_Device->GetWorldMatrix(), sizeof(drawn.m_Data));
        ExpectNear(drawn.MultiplyPoint3(skinned[size_t(c.vertex)]), c.world);
    }
}

// With updateWhenOffscreen the bounds follow the bones: each bone's box of
// the vertices it moves, carried by the bone's skinning pose.
TEST_F(SkinnedTest, UpdateWhenOffscreenBoundsFollowTheBones)
{
    Mesh* mesh = NewArmMesh();
    const Arm arm = NewArm(mesh);
    arm.renderer->GetGameObject().QueryTransform()->SetPosition(Vector3f(10, 0, 0));
    Bend(arm);
    arm.renderer->SetUpdateWhenOffscreen(true);
    const TransformInfo& info = arm.renderer->GetTransformInfo();
    // Bone 0 moves the vertices at x 0 and 1 (boxes in bind space), bone 1
    // those at x 1 and 2; bone 1's bind pose moves them by -1 along x. Both
    // boxes span y 0..1, z 0.
    // Bone 0 (rotated 90 about z at (10, 0, 0)): bind box x 0..1, y 0..1 ->
    // world x 9..10, y 0..1. Bone 1 at (10, 1, 0) rotated: bind-space box
    // x 0..1, y 0..1 -> world x 9..10, y 1..2.
    EXPECT_NEAR(info.worldAABB.m_Center.x, 9.5f, 1e-5f);
    EXPECT_NEAR(info.worldAABB.m_Center.y, 1.0f, 1e-5f);
    EXPECT_NEAR(info.worldAABB.m_Extent.x, 0.5f, 1e-5f);
    EXPECT_NEAR(info.worldAABB.m_Extent.y, 1.0f, 1e-5f);
    EXPECT_NEAR(info.worldAABB.m_Extent.z, 0.0f, 1e-5f);
    // Local bounds: relative to the renderer at (10, 0, 0), unrotated.
    EXPECT_NEAR(arm.renderer->GetLocalBounds().m_Center.x, -0.5f, 1e-5f);

    // Without it: m_AABB from the bones relative to the root.
    arm.renderer->SetUpdateWhenOffscreen(false);
    arm.renderer->TransformChanged();
    const AABB local = arm.renderer->GetLocalBounds();
    EXPECT_NEAR(local.m_Center.x, -0.5f, 1e-5f);
    EXPECT_NEAR(local.m_Extent.y, 1.0f, 1e-5f);
    EXPECT_FALSE(arm.renderer->GetDirtyAABB());
}

TEST_F(SkinnedTest, RenderSkinsAPendingRendererOnce)
{
    Mesh* mesh = NewArmMesh();
    const Arm arm = NewArm(mesh);
    arm.renderer->BecameVisible();
    EXPECT_TRUE(arm.renderer->IsSkinPending());
    m_Device->ClearLog();
    arm.renderer->Render(0, PositionsAndNormals());
    EXPECT_FALSE(arm.renderer->IsSkinPending());
    EXPECT_TRUE(LogHas("VBO#"));
    ASSERT_EQ(SkinnedPositions(*arm.renderer).size(), 6u);
    ExpectNear(SkinnedPositions(*arm.renderer)[4], Vector3f(2, 0, 0));
}

TEST_F(SkinnedTest, BlendShapeBindingByChannelName)
{
    Mesh* mesh = NewArmMesh(true, true);
    const Arm arm = NewArm(mesh);
    SkinnedMeshBlendShapeBinding binding;
    uint32_t attribute = 0;
    EXPECT_FALSE(binding.GenerateBinding("material._Color", false, attribute));
    ASSERT_TRUE(binding.GenerateBinding("blendShape.bulge", false, attribute));
    EXPECT_EQ(attribute, Crc32Of("bulge"));
    CustomBoundValue bound{arm.renderer, attribute};
    EXPECT_EQ(binding.BindValue(*arm.renderer, bound), 100002);
    EXPECT_EQ(bound.attribute, 0u);
    binding.SetFloatValue(bound, 42.0f);
    EXPECT_EQ(arm.renderer->GetBlendShapeWeight(0), 42.0f);
    EXPECT_EQ(binding.GetFloatValue(bound), 42.0f);
    CustomBoundValue unknown{arm.renderer, Crc32Of("frown")};
    EXPECT_EQ(binding.BindValue(*arm.renderer, unknown), -1);
    EXPECT_EQ(binding.SerializedPropertyPathToCurveAttribute(*arm.renderer, "m_BlendShapeWeights.Array.data[0]"),
              "blendShape.bulge");
    EXPECT_EQ(binding.SerializedPropertyPathToCurveAttribute(*arm.renderer, "m_BlendShapeWeights.Array.data[3]"), "");
    EXPECT_EQ(binding.CurveAttributeToSerializedPath(*arm.renderer, bound), "m_BlendShapeWeights.Array.data[0]");
}

} // namespace
} // namespace renderertest
