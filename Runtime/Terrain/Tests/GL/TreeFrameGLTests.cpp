// Terrain trees on llvmpipe: a level camera looks along +z at two trees of
// one prototype, one 10 units off (within the billboard distance 50: drawn
// as its prefab's mesh) and one 150 off (beyond the cross-fade's end 55:
// drawn as a billboard of the imposter texture's strip, which the imposter
// camera rendered from the prototype's billboard material).
//
// The prototype's mesh is a quad 2 wide and 4 high in the tree's xy plane
// facing the camera (a billboard 1.9 wide, 4 high); its material and its billboard material draw "_Color"
// unlit, so the mesh tree's pixels are the material colour (the tint is
// white), and so are the billboard's: the strip's texels are the colour,
// times the white tint. Points are projected by hand through the
// 60-degree view; each channel within 2. Beside the trees the clear colour.

#include <cmath>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Terrain/TreeImposters.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"

// Named: the test files of this target are compiled as one.
namespace treeframetest
{
using namespace renderlooptest;

const float kFov = 60.0f;
const Vector3f kEye(32.0f, 2.0f, 0.0f);
const ColorRGBA kBark(0.8f, 0.3f, 0.1f, 1.0f);

std::string FlatShader(const char* name, const char* dependency)
{
    return std::string("Shader \"") + name +
           "\" {\nProperties { _Color (\"Color\", Color) = (1,1,1,1) }\nSubShader {\n    Cull Off\n    Pass {\n"
           "        Tags { \"LightMode\" = \"ForwardBase\" }\n"
           "        Program \"vp\" {\n            SubProgram \"opengl \" { \"!!GLSL\n#ifdef VERTEX\n"
           "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n#endif\n#ifdef FRAGMENT\n"
           "uniform vec4 _Color;\nvoid main() { gl_FragColor = vec4(_Color.rgb, 1.0); }\n#endif\n\" }\n        }\n"
           "        Program \"fp\" {\n            SubProgram \"opengl \" { \"!!GLSL\" }\n        }\n    }\n}\n" +
           dependency + "Fallback Off\n}\n";
}

class TreeFrameGLTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        InstallSheetPropertyAccess();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterMeshClass();
                RegisterCameraClass();
                RegisterLODGroupClass();
                RegisterRendererClasses();
                RegisterTextureClasses();
                RegisterShaderClasses();
                RegisterLightingClasses();
                RegisterTerrainModule();
            }
        } startup;
        RunClassStartup(startup);
        m_Settings = &InstallRenderLoopOwners();
        GetCameraRegistry().SetWindowRect(Rectf(0.0f, 0.0f, float(kSize), float(kSize)));
        m_Mapper = static_cast<ScriptMapper*>(
            Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kScriptMapperSlot, m_Mapper);
        for (const char* name :
             {"TerrainEngine-BillboardTree.shader", "TerrainEngine-Details-BillboardWavingDoublePass.shader",
              "TerrainEngine-Details-Vertexlit.shader", "TerrainEngine-Details-WavingDoublePass.shader"})
            AddShader(GetBuiltinShaderText(name));
        AddShader(FlatShader("Tests/TreeBillboardPass", ""));
    }
    void TearDown() override
    {
        RemoveRenderLoopOwners();
        GLDeviceTest::TearDown();
    }
    Shader* AddShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        shader->Reset();
        EXPECT_TRUE(shader->SetScript(text)) << GetCollectedErrorDetails();
        m_Mapper->AddShader(shader, shader->GetName());
        return shader;
    }
    Kavio::GameObject& NewObject(const char* name, const Vector3f& position)
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->QueryTransform()->SetPosition(position);
        return *go;
    }
    RenderSettings* m_Settings = nullptr;
    ScriptMapper* m_Mapper = nullptr;
};

TEST_F(TreeFrameGLTest, ATreeIsItsMeshNearAndItsImposterBillboardFar)
{
    // The prefab: a quad (-1, 0)-(1, 4) in its xy plane.
    Kavio::GameObject& prefab = NewObject("Pine", Vector3f(0, -100, 0));
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(prefab, int(ClassID::MeshFilter)));
    Renderer* prefabRenderer = static_cast<Renderer*>(AddComponent(prefab, int(ClassID::MeshRenderer)));
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    const Vector3f corners[4] = {Vector3f(-1, 0, 0), Vector3f(-1, 4, 0), Vector3f(1, 4, 0), Vector3f(1, 0, 0)};
    mesh->SetVertices(corners, 4);
    const uint32_t quad[6] = {0, 1, 2, 2, 3, 0};
    mesh->SetIndices32(quad, 6, 0, 0);
    mesh->RecalculateBounds();
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    Shader* bark = AddShader(FlatShader("Tests/TreeBark", "Dependency \"BillboardShader\" = \"Tests/TreeBillboardPass\"\n"));
    Material* material = Material::CreateMaterial(bark, 0);
    material->SetColor(ShaderPropertyName("_Color"), kBark);
    prefabRenderer->SetMaterialCount(1);
    prefabRenderer->SetMaterial(PPtr<Material>(material), 0);

    TerrainData* data =
        static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault));
    data->Reset();
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(64, 10, 256));
    data->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    TreePrototype pine;
    pine.prefab = PPtr<Kavio::GameObject>(&prefab);
    TreeDatabase& trees = data->GetTreeDatabase();
    trees.SetTreePrototypes({pine});
    TreeInstance nearTree, farTree;
    nearTree.position = Vector3f(0.55f, 0.0f, 10.0f / 256.0f); // 3.2 right of the camera
    farTree.position = Vector3f(0.5f, 0.0f, 150.0f / 256.0f);
    // Ten times the size, so that far off it still spans a few pixels: a
    // billboard 19 wide and 40 high.
    farTree.widthScale = farTree.heightScale = 10.0f;
    trees.GetInstances() = {nearTree, farTree};
    trees.UpdateTreeInstances();

    Kavio::GameObject& ground = NewObject("Terrain", Vector3f::zero);
    TerrainInstance terrain(&ground);
    terrain.SetTerrainData(PPtr<TerrainData>(data));
    terrain.SetEditorRenderFlags(TerrainInstance::kRenderTrees);
    terrain.OnEnable();
    Kavio::GameObject& eye = NewObject("Camera", kEye);
    Camera& camera = *static_cast<Camera*>(AddComponent(eye, int(ClassID::Camera)));
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    camera.SetFov(kFov);
    camera.SetFar(1000.0f);

    // A sun shining straight down (its forward -y), the trees' first light;
    // the unlit test shaders do not read it.
    Kavio::GameObject& sun = NewObject("Sun", Vector3f::zero);
    sun.QueryTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f / 2.0f));
    Light& light = *static_cast<Light*>(AddComponent(sun, int(ClassID::Light)));
    light.SetType(kLightTypeDirectional);
    light.SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    light.SetIntensity(2.0f);

    LogCapture log;
    UpdateAllRenderers();
    GetCameraRegistry().RenderCameras();
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    // Its direction is minus its forward, its colour times its intensity;
    // the slots without a light are black.
    const Vector4f* direction = GetGlobalProperties().GetVector(ShaderPropertyName("_TerrainTreeLightDirections0"));
    const Vector4f* colour = GetGlobalProperties().GetVector(ShaderPropertyName("_TerrainTreeLightColors0"));
    const Vector4f* unused = GetGlobalProperties().GetVector(ShaderPropertyName("_TerrainTreeLightColors3"));
    ASSERT_TRUE(direction && colour && unused);
    EXPECT_NEAR(direction->x, 0.0f, 1e-5f);
    EXPECT_NEAR(direction->y, 1.0f, 1e-5f);
    EXPECT_NEAR(direction->z, 0.0f, 1e-5f);
    EXPECT_EQ(*colour, Vector4f(2.0f, 1.0f, 0.5f, 2.0f));
    EXPECT_EQ(*unused, Vector4f(0, 0, 0, 0));
    EXPECT_EQ(log.Count("Unable to find shaders used for the terrain engine."), 0u);
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    const TreeRenderer& renderer = *terrain.GetRendererSets()[0].trees;
    ASSERT_TRUE(renderer.ImpostersSupported());
    EXPECT_EQ(renderer.GetMeshCandidates(), std::vector<int>({0}));
    EXPECT_EQ(renderer.GetImposters()->GetRenderCount(), 1);

    const float expected[3] = {kBark.r, kBark.g, kBark.b};
    // The near tree's mesh 3.2 to the right, 10 off; the far one's
    // billboard straight ahead, 150 off; both at height 2.5, and beside
    // them (1.6 left of the mesh, 14 right of the billboard's middle).
    struct Sample
    {
        float x, depth, beside;
    };
    for (const Sample& sample : {Sample{3.2f, 10.0f, 3.2f - 1.6f}, Sample{0.0f, 150.0f, 14.0f}})
    {
        SCOPED_TRACE(testing::Message() << "tree at " << sample.depth);
        float wx, wy;
        ProjectToWindow(sample.x, 2.5f - kEye.y, sample.depth, kFov, kSize, kSize, wx, wy);
        const uint8_t* pixel = frame.At(int(wx), int(wy));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], ToByte(expected[c]), 2) << "channel " << c;
        ProjectToWindow(sample.beside, 2.5f - kEye.y, sample.depth, kFov, kSize, kSize, wx, wy);
        EXPECT_EQ(frame.At(int(wx), int(wy))[0], 0) << "beside";
    }
    // The near tree's renderer as the cull queues it: no wind zones give
    // "_Wind" (0, 0, 0, 0) and the identity bend; a full mesh (fade 1) is
    // not squashed and casts shadows.
    {
        IntermediateRenderers& queued = camera.GetIntermediateRenderers();
        queued.Clear(0);
        GetTerrainManager()->CullAllTerrains(-1, &camera);
        const CullingNodeList nodes = queued.GetNodeList();
        bool found = false;
        for (int n = 0; n < nodes.count; ++n)
        {
            const BaseRenderer* node = nodes.nodes[n].renderer;
            const MaterialPropertyBlock* block = node ? node->GetCustomProperties() : nullptr;
            Vector4f wind;
            if (!block || !block->GetVector(ShaderPropertyName("_Wind"), wind))
                continue;
            found = true;
            EXPECT_EQ(wind, Vector4f(0, 0, 0, 0));
            Matrix4x4f bend;
            ASSERT_TRUE(block->GetMatrix(ShaderPropertyName("_TerrainEngineBendTree"), bend));
            for (int e = 0; e < 16; ++e)
                EXPECT_NEAR(bend.m_Data[e], Matrix4x4f::identity.m_Data[e], 1e-6f) << e;
            float squash = 0.0f;
            ASSERT_TRUE(block->GetFloat(ShaderPropertyName("_SquashAmount"), squash));
            EXPECT_FLOAT_EQ(squash, 1.0f);
            EXPECT_TRUE(node->GetCastShadows());
        }
        EXPECT_TRUE(found);
        queued.Clear(0);
    }

    // A turn of 0.05 degree keeps the strips; one of 0.2 renders them again.
    eye.QueryTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.05f * 3.14159265f / 180.0f));
    GetCameraRegistry().RenderCameras();
    EXPECT_EQ(renderer.GetImposters()->GetRenderCount(), 1);
    eye.QueryTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.2f * 3.14159265f / 180.0f));
    GetCameraRegistry().RenderCameras();
    EXPECT_EQ(renderer.GetImposters()->GetRenderCount(), 2);

    // A tree added joins the renderer's leaf; trees removed rebuild the
    // cells.
    TreeInstance third;
    third.position = Vector3f(0.45f, 0.0f, 20.0f / 256.0f);
    terrain.AddTreeInstance(third);
    ASSERT_EQ(terrain.GetRendererSets()[0].trees, &renderer);
    EXPECT_EQ(renderer.GetRoot()->instances, std::vector<int>({0, 1, 2}));
    terrain.RemoveTrees(Vector2f(0.5f, 150.0f / 256.0f), 0.01f, -1);
    EXPECT_EQ(trees.GetInstances().size(), 2u);
    EXPECT_EQ(renderer.GetRoot()->instances, std::vector<int>({0, 1}));

    terrain.OnDisable();
    Object::Delete(data);
}
} // namespace treeframetest
