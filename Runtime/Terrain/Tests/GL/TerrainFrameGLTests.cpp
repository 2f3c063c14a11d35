// A terrain frame on llvmpipe: the camera registry renders a camera looking
// straight down on a sloped terrain through the forward loop on the desktop
// OpenGL device. The terrain culls itself into the camera (level selection,
// patches queued as node renderers) and draws with a material template
// whose shader is a four-layer splat shader: the first splat texture times
// the control map's red weight times the directional light's colour x N.L.
// One splat of one flat colour, weight 1 everywhere.
//
// Expected pixels come from the scene's numbers: the slope rises 0.5 per
// unit along x (heights x / 32 of a 16 high, 32 x 32 terrain), so the
// heightmap's Sobel normal is normalize(-0.5 x 8 / 1, 8, 0) = normalize(-1,
// 2, 0); the light shines straight down: N.L = 2 / sqrt(5). Sample points
// (x, x / 2, z) are projected by hand through the camera's 60-degree view;
// each channel within 2 of colour x N.L.

#include <cmath>
#include <limits>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCreation.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"

namespace
{
using namespace renderlooptest;

const float kFov = 60.0f;
const Vector3f kCamera(16.0f, 40.0f, 16.0f);
const ColorRGBA32 kSplatColor(200, 120, 60, 255);

const char* const kSplatProgram = R"(uniform mat4 _Object2World;
varying vec3 worldNormal;
varying vec2 uv;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    worldNormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform sampler2D _Control;
uniform sampler2D _Splat0;
varying vec3 worldNormal;
varying vec2 uv;
void main() {
    float ndl = max(0.0, dot(normalize(worldNormal), _WorldSpaceLightPos0.xyz));
    vec3 splat = texture2D(_Splat0, uv).rgb * texture2D(_Control, uv).r;
    gl_FragColor = vec4(splat * _LightColor0.rgb * ndl, 1.0);
}
#endif
)";

std::string SplatShader()
{
    return std::string("Shader \"Tests/TerrainSplat\" {\nProperties { _Control (\"Control\", 2D) = \"red\" {} "
                       "_Splat0 (\"Layer 0\", 2D) = \"white\" {} }\nSubShader {\n"
                       "    Tags { \"SplatCount\" = \"4\" }\n    Pass {\n"
                       "        Tags { \"LightMode\" = \"ForwardBase\" }\n"
                       "        Program \"vp\" {\n            SubProgram \"opengl \" { \"!!GLSL\n#ifdef VERTEX\n") +
           kSplatProgram +
           "\" }\n        }\n        Program \"fp\" {\n            SubProgram \"opengl \" { \"!!GLSL\" }\n"
           "        }\n    }\n}\nFallback Off\n}\n";
}

class TerrainFrameGLTest : public GLDeviceTest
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
    }
    void TearDown() override
    {
        RemoveRenderLoopOwners();
        GLDeviceTest::TearDown();
    }
    Kavio::GameObject& NewObject(const char* name, const Vector3f& position,
                                 const Quaternionf& rotation = Quaternionf::identity())
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->QueryTransform()->SetPositionAndRotation(position, rotation);
        return *go;
    }
    RenderSettings* m_Settings = nullptr;
};

TEST_F(TerrainFrameGLTest, ASlopeUnderTheSunIsItsSplatColourTimesTheLambertTerm)
{
    m_Settings->SetAmbientLight(ColorRGBA(0, 0, 0, 1));
    // The terrain data: 33 x 33 samples over 32 x 32 units, 16 high.
    TerrainData* data =
        static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault));
    data->Reset();
    Heightmap& heightmap = data->GetHeightmap();
    heightmap.SetResolution(33);
    heightmap.SetSize(Vector3f(32, 16, 32));
    std::vector<float> heights(33 * 33);
    for (int z = 0; z < 33; ++z)
        for (int x = 0; x < 33; ++x)
            heights[size_t(z * 33 + x)] = float(x) / 32.0f;
    heightmap.SetHeights(0, 0, 33, 33, heights.data(), false);
    Texture2D* splat = NewTexture2D(AwakeFromLoadMode::kDefault, kMemTexture);
    splat->InitTexture(4, 4, kTexFormatRGBA32, 0);
    std::vector<ColorRGBA32> pixels(16, kSplatColor);
    splat->SetPixels32(0, pixels.data(), 16);
    splat->UploadTexture(true);
    SplatPrototype prototype;
    prototype.texture = PPtr<Texture2D>(splat);
    prototype.tileSize = Vector2f(32, 32);
    data->GetSplatDatabase().SetAlphamapResolution(16);
    data->GetSplatDatabase().SetBaseMapResolution(16);
    data->GetSplatDatabase().SetSplatPrototypes({prototype});
    data->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);

    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
    shader->Reset();
    ASSERT_TRUE(shader->SetScript(SplatShader())) << GetCollectedErrorDetails();
    Material* templateMaterial = Material::CreateMaterial(shader, 0);

    Kavio::GameObject& ground = NewObject("Terrain", Vector3f::zero);
    TerrainInstance terrain(&ground);
    terrain.SetTerrainData(PPtr<TerrainData>(data));
    terrain.SetMaterialTemplate(PPtr<Material>(templateMaterial));
    terrain.OnEnable();

    const Quaternionf down = AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f / 2.0f);
    Kavio::GameObject& sun = NewObject("Sun", Vector3f::zero, down);
    Light& light = *static_cast<Light*>(AddComponent(sun, int(ClassID::Light)));
    light.SetType(kLightTypeDirectional);
    light.SetColor(ColorRGBA(1, 1, 1, 1));
    light.SetIntensity(1.0f);
    Kavio::GameObject& eye = NewObject("Camera", kCamera, down);
    Camera& camera = *static_cast<Camera*>(AddComponent(eye, int(ClassID::Camera)));
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    camera.SetFov(kFov);

    UpdateAllRenderers();
    GetCameraRegistry().RenderCameras();
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);

    const float ndl = 2.0f / std::sqrt(5.0f);
    int checked = 0;
    for (int sx : {6, 12, 16, 22, 26})
        for (int sz : {6, 16, 26})
        {
            // The camera looks down -y: its x is world x, its y world z,
            // its depth the height below it.
            const Vector3f p = Vector3f(float(sx), float(sx) * 0.5f, float(sz));
            float wx, wy;
            ProjectToWindow(p.x - kCamera.x, p.z - kCamera.z, kCamera.y - p.y, kFov, kSize, kSize, wx, wy);
            const uint8_t* pixel = frame.At(int(wx), int(wy));
            SCOPED_TRACE(testing::Message() << "sample " << sx << ", " << sz);
            EXPECT_NEAR(pixel[0], ToByte(kSplatColor.r / 255.0f * ndl), 2);
            EXPECT_NEAR(pixel[1], ToByte(kSplatColor.g / 255.0f * ndl), 2);
            EXPECT_NEAR(pixel[2], ToByte(kSplatColor.b / 255.0f * ndl), 2);
            ++checked;
        }
    EXPECT_EQ(checked, 15);
    // Beyond the terrain's edge: the clear colour.
    float wx, wy;
    ProjectToWindow(-4.0f - kCamera.x, 16.0f - kCamera.z, kCamera.y, kFov, kSize, kSize, wx, wy);
    EXPECT_EQ(frame.At(int(wx), int(wy))[0], 0);

    terrain.OnDisable();
    Object::Delete(data);
}
class FrameClock : public TimeInterface
{
public:
    int GetFrameCount() override { return frame; }
    int frame = 0;
};

// Each camera that draws a terrain gets a renderer set of its own; a set
// whose camera has not drawn for more than 100 frames is freed at the next
// cull (of any camera), and none is made without a camera.
TEST_F(TerrainFrameGLTest, ARendererSetUnusedForOneHundredAndOneFramesIsFreed)
{
    FrameClock clock;
    SetTimeInterface(&clock);
    TerrainData* data =
        static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault));
    data->Reset();
    data->GetHeightmap().SetResolution(33);
    data->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    Kavio::GameObject& ground = NewObject("Terrain", Vector3f::zero);
    TerrainInstance terrain(&ground);
    terrain.SetTerrainData(PPtr<TerrainData>(data));
    terrain.OnEnable();
    auto newCamera = [&](const char* name)
    {
        Kavio::GameObject& go = NewObject(name, Vector3f(16, 10, -20));
        return static_cast<Camera*>(AddComponent(go, int(ClassID::Camera)));
    };
    Camera* first = newCamera("First");
    Camera* second = newCamera("Second");
    TerrainManager& manager = *GetTerrainManager();

    manager.CullAllTerrains(-1, nullptr);
    EXPECT_TRUE(terrain.GetRendererSets().empty());
    manager.CullAllTerrains(-1, first);
    manager.CullAllTerrains(-1, second);
    ASSERT_EQ(terrain.GetRendererSets().size(), 2u);
    EXPECT_GT(first->GetIntermediateRenderers().Size(), 0u);
    // Only the second camera draws from now on.
    clock.frame = 100;
    manager.CullAllTerrains(-1, second);
    EXPECT_EQ(terrain.GetRendererSets().size(), 2u);
    clock.frame = 101;
    manager.CullAllTerrains(-1, second);
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    EXPECT_EQ(terrain.GetRendererSets()[0].camera, second);
    // A culling mask without the terrain's layer leaves it alone.
    first->GetIntermediateRenderers().Clear(0);
    manager.CullAllTerrains(0, first);
    EXPECT_EQ(first->GetIntermediateRenderers().Size(), 0u);
    EXPECT_EQ(terrain.GetRendererSets().size(), 1u);
    // Moving the terrain rebuilds its renderers at the next cull.
    EXPECT_EQ(terrain.GetRendererSets()[0].terrain->GetPosition(), Vector3f::zero);
    ground.QueryTransform()->SetPosition(Vector3f(1, 0, 0));
    manager.CullAllTerrains(-1, second);
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    EXPECT_EQ(terrain.GetRendererSets()[0].terrain->GetPosition(), Vector3f(1, 0, 0));
    // New heights wait for the next cull of the terrain; a delayed edit's
    // errors stay infinite until the delayed modification is applied.
    Heightmap& heightmap = data->GetHeightmap();
    const std::vector<float> raised(33 * 33, 0.5f);
    std::vector<float> bump(1, 1.0f);
    heightmap.SetHeights(0, 0, 33, 33, raised.data(), false);
    heightmap.SetHeights(5, 5, 1, 1, bump.data(), false);
    terrain.OnTerrainChanged(kHeightmapChanged);
    EXPECT_EQ(terrain.GetPendingChangeFlags(), kHeightmapChanged);
    TerrainRenderer& renderer = *terrain.GetRendererSets()[0].terrain;
    EXPECT_EQ(renderer.GetNode(0, 0, 1)->error, 0.0f);
    manager.CullAllTerrains(-1, second);
    EXPECT_EQ(terrain.GetPendingChangeFlags(), 0);
    TerrainRenderer& reloaded = *terrain.GetRendererSets()[0].terrain;
    EXPECT_EQ(reloaded.GetNode(0, 0, 1)->error, heightmap.GetPatchError(0, 0, 1));
    EXPECT_GT(reloaded.GetNode(0, 0, 1)->error, 0.0f);
    bump[0] = 0.25f;
    heightmap.SetHeights(7, 7, 1, 1, bump.data(), true);
    terrain.OnTerrainChanged(kHeightmapChangedLODDeferred);
    manager.CullAllTerrains(-1, second);
    EXPECT_EQ(reloaded.GetNode(0, 0, 1)->error, std::numeric_limits<float>::infinity());
    terrain.ApplyDelayedHeightmapModification();
    EXPECT_EQ(reloaded.GetNode(0, 0, 1)->error, heightmap.ComputeMaximumHeightError(0, 0, 1));
    // A neighbour's renderers link to this terrain's; when this terrain's
    // go, the links go with them.
    Kavio::GameObject& besideObject = NewObject("Beside", Vector3f(32, 0, 0));
    TerrainInstance beside(&besideObject);
    beside.SetTerrainData(PPtr<TerrainData>(data));
    beside.OnEnable();
    beside.SetNeighbors(&terrain, nullptr, nullptr, nullptr);
    terrain.SetNeighbors(nullptr, nullptr, &beside, nullptr);
    manager.CullAllTerrains(-1, second);
    ASSERT_EQ(beside.GetRendererSets().size(), 1u);
    TerrainRenderer& besideRenderer = *beside.GetRendererSets()[0].terrain;
    EXPECT_EQ(besideRenderer.GetNeighbor(kNeighborLeft), terrain.GetRendererSets()[0].terrain);
    terrain.Flush();
    EXPECT_EQ(besideRenderer.GetNeighbor(kNeighborLeft), nullptr);
    beside.OnDisable();
    manager.CullAllTerrains(-1, second);
    // A rebuild of the data drops every set at once.
    terrain.OnTerrainChanged(kTerrainRebuildAll);
    EXPECT_TRUE(terrain.GetRendererSets().empty());

    terrain.OnDisable();
    Object::Delete(data);
    SetTimeInterface(nullptr);
}
// The same slope made by the data-folder writer ("asset TerrainData ...
// heights 0 1 0 splat Ground 32 32" over a flat-coloured texture asset),
// loaded from its shared-assets file through the persistent manager and
// drawn: the loaded heights are the formula's, and the pixels colour x N.L.
class WrittenTerrainFrameGLTest : public TerrainFrameGLTest
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        InitializeMemory();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/writtenterrain_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        DataFolderDescription description;
        std::string error;
        ASSERT_TRUE(ReadGameDescription(R"(
scene mainData shared sharedassets0.assets
asset Texture2D Ground size 4 4 color 200 120 60 255
asset TerrainData Hill resolution 33 size 32 16 32 heights 0 1 0 splat Ground 32 32
)",
                                        m_Folder, description, error))
            << error;
        description.builtinResources = false;
        ASSERT_TRUE(WriteDataFolder(m_Folder, description));
        // The writer's camera registry stays made; the frame's own is
        // installed fresh.
        RemoveCameraRegistry();
        TerrainFrameGLTest::SetUp();
        CreatePersistentObjectManager();
        GetPersistentObjectManager()->SetBaseFolder(m_Folder);
    }
    void TearDown() override
    {
        // The asset and what it made for itself go before the rest.
        for (int id : m_Owned)
            if (Object* object = InstanceIDToObject(id))
                Object::Delete(object);
        TerrainFrameGLTest::TearDown();
        const std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    std::string m_Folder;
    std::vector<int> m_Owned;
};

TEST_F(WrittenTerrainFrameGLTest, AWrittenSlopeLoadsWithItsFormulasHeightsAndDrawsItsSplatColourTimesTheLambertTerm)
{
    m_Settings->SetAmbientLight(ColorRGBA(0, 0, 0, 1));
    const Quaternionf down = AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f / 2.0f);
    Kavio::GameObject& sun = NewObject("Sun", Vector3f::zero, down);
    Light& light = *static_cast<Light*>(AddComponent(sun, int(ClassID::Light)));
    light.SetType(kLightTypeDirectional);
    light.SetColor(ColorRGBA(1, 1, 1, 1));
    light.SetIntensity(1.0f);
    Kavio::GameObject& eye = NewObject("Camera", kCamera, down);
    Camera& camera = *static_cast<Camera*>(AddComponent(eye, int(ClassID::Camera)));
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    camera.SetFov(kFov);
    const std::vector<TerrainData*> loaded = LoadedObjectsOf<TerrainData>(m_Folder, "sharedassets0.assets");
    ASSERT_EQ(loaded.size(), 1u);
    TerrainData& data = *loaded[0];
    m_Owned.push_back(data.GetInstanceID());
    EXPECT_STREQ(data.GetName(), "Hill");
    const Heightmap& heightmap = data.GetHeightmap();
    ASSERT_EQ(heightmap.GetWidth(), 33);
    EXPECT_EQ(heightmap.GetSize(), Vector3f(32, 16, 32));
    for (int x : {0, 5, 17, 32})
        EXPECT_EQ(heightmap.GetRawHeight(x, 9), int(std::floor(float(x) / 32.0f * 32766.0f + 0.5f))) << x;
    ASSERT_EQ(data.GetSplatDatabase().GetSplatPrototypes().size(), 1u);
    Texture2D* alphamap = data.GetSplatDatabase().GetAlphaTexture(0);
    ASSERT_NE(alphamap, nullptr);
    EXPECT_EQ(alphamap->GetPixel(0, 3, 3), ColorRGBA(1, 0, 0, 0));
    // The base map was computed on load: the splat colour at full weight.
    ASSERT_NE(data.GetSplatDatabase().GetBasemap(), nullptr);
    EXPECT_EQ(data.GetSplatDatabase().GetBasemap()->GetRawImageData()[0], (200 * 255) >> 8);

    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
    shader->Reset();
    ASSERT_TRUE(shader->SetScript(SplatShader())) << GetCollectedErrorDetails();
    Material* templateMaterial = Material::CreateMaterial(shader, 0);
    Kavio::GameObject& ground = NewObject("Terrain", Vector3f::zero);
    TerrainInstance terrain(&ground);
    terrain.SetTerrainData(PPtr<TerrainData>(&data));
    terrain.SetMaterialTemplate(PPtr<Material>(templateMaterial));
    terrain.OnEnable();
    UpdateAllRenderers();
    GetCameraRegistry().RenderCameras();
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);

    const float ndl = 2.0f / std::sqrt(5.0f);
    for (int sx : {6, 16, 26})
        for (int sz : {8, 24})
        {
            const float y = heightmap.GetHeight(sx, sz);
            EXPECT_NEAR(y, float(sx) * 0.5f, 1e-3f);
            float wx, wy;
            ProjectToWindow(float(sx) - kCamera.x, float(sz) - kCamera.z, kCamera.y - y, kFov, kSize, kSize, wx, wy);
            const uint8_t* pixel = frame.At(int(wx), int(wy));
            SCOPED_TRACE(testing::Message() << "sample " << sx << ", " << sz);
            EXPECT_NEAR(pixel[0], ToByte(200.0f / 255.0f * ndl), 2);
            EXPECT_NEAR(pixel[1], ToByte(120.0f / 255.0f * ndl), 2);
            EXPECT_NEAR(pixel[2], ToByte(60.0f / 255.0f * ndl), 2);
        }
    terrain.OnDisable();
}
// Without a material template the terrain draws with the engine's own
// terrain shaders, which the writer stored with the terrain data and listed
// in the game's shader map: the first splat pass gives the splat colour x
// N.L; nothing reports missing terrain shaders.
TEST_F(WrittenTerrainFrameGLTest, TheEnginesTerrainShadersDrawTheWrittenSlope)
{
    m_Settings->SetAmbientLight(ColorRGBA(0, 0, 0, 1));
    const Quaternionf down = AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f / 2.0f);
    Kavio::GameObject& sun = NewObject("Sun", Vector3f::zero, down);
    Light& light = *static_cast<Light*>(AddComponent(sun, int(ClassID::Light)));
    light.SetType(kLightTypeDirectional);
    light.SetColor(ColorRGBA(1, 1, 1, 1));
    light.SetIntensity(1.0f);
    Kavio::GameObject& eye = NewObject("Camera", kCamera, down);
    Camera& camera = *static_cast<Camera*>(AddComponent(eye, int(ClassID::Camera)));
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    camera.SetFov(kFov);

    const std::vector<ScriptMapper*> mappers = LoadedObjectsOf<ScriptMapper>(m_Folder, "mainData");
    ASSERT_EQ(mappers.size(), 1u);
    m_Owned.push_back(mappers[0]->GetInstanceID());
    SetGameManagerAt(kScriptMapperSlot, mappers[0]);
    ASSERT_NE(GetScriptMapper()->FindShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"), nullptr);
    ASSERT_NE(GetScriptMapper()->FindShader("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"), nullptr);
    ASSERT_NE(GetScriptMapper()->FindShader("Diffuse"), nullptr);
    const std::vector<TerrainData*> loaded = LoadedObjectsOf<TerrainData>(m_Folder, "sharedassets0.assets");
    ASSERT_EQ(loaded.size(), 1u);
    TerrainData& data = *loaded[0];
    m_Owned.push_back(data.GetInstanceID());

    LogCapture log;
    Kavio::GameObject& ground = NewObject("Terrain", Vector3f::zero);
    TerrainInstance terrain(&ground);
    terrain.SetTerrainData(PPtr<TerrainData>(&data));
    terrain.OnEnable();
    UpdateAllRenderers();
    GetCameraRegistry().RenderCameras();
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    EXPECT_EQ(log.Count("Unable to find shaders used for the terrain engine."), 0u);
    const float ndl = 2.0f / std::sqrt(5.0f);
    for (int sx : {6, 16, 26})
        for (int sz : {8, 24})
        {
            const float y = data.GetHeightmap().GetHeight(sx, sz);
            float wx, wy;
            ProjectToWindow(float(sx) - kCamera.x, float(sz) - kCamera.z, kCamera.y - y, kFov, kSize, kSize, wx, wy);
            const uint8_t* pixel = frame.At(int(wx), int(wy));
            SCOPED_TRACE(testing::Message() << "sample " << sx << ", " << sz);
            EXPECT_NEAR(pixel[0], ToByte(200.0f / 255.0f * ndl), 2);
            EXPECT_NEAR(pixel[1], ToByte(120.0f / 255.0f * ndl), 2);
            EXPECT_NEAR(pixel[2], ToByte(60.0f / 255.0f * ndl), 2);
        }
    terrain.OnDisable();
}
} // namespace
