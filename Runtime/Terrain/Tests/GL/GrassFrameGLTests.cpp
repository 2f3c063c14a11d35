// Terrain grass on llvmpipe: the camera registry renders a level camera
// looking along +z over a flat terrain whose detail layer holds two texels
// of one grass texture; the terrain's detail renderer builds the patch
// meshes and queues them with the engine's billboard grass shader.
//
// Expected pixels come from the scene's numbers: the foot points of the
// quads are worked out here from the generator's formulas (reseeded per
// texel), the quads stand 1 wide and 3 high facing the camera (its right is
// world x, its up world y), projected by hand through the 60-degree view.
// One flat grass colour (healthy = dry = (0.8, 0.4, 0.2)): the instance
// bytes (204, 102, 51) tint the quad's vertex colours, (160, 160, 160, 0)
// at the foot and white at the top, as ((instance + 1) x vertex) >> 8:
// (128, 64, 32, 0) and (204, 102, 51, 255). A white texture; the sun
// straight down on the ground normal (N.L = 1), no ambient. A point at
// height fraction s of a quad has the colour foot + s (top - foot); its
// alpha s x 255 is kept above the cut-off 0.375 and dropped below it.
// Each channel within 2.

#include <cmath>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCreation.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"

// Named: the test files of this target are compiled as one.
namespace grassframetest
{
using namespace renderlooptest;

const float kFov = 60.0f;
const Vector3f kEye(16.0f, 7.0f, -2.0f);

// xorshift128 seeded as the patch builder seeds each texel.
struct HandGenerator
{
    uint32_t x, y, z, w;
    explicit HandGenerator(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    float Float()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return float(double(w & 0x7FFFFFu) * (1.0 / 8388608.0 + 1.0 / 70368744177664.0));
    }
};

class GrassFrameGLTest : public GLDeviceTest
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
        ScriptMapper* mapper = static_cast<ScriptMapper*>(
            Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kScriptMapperSlot, mapper);
        for (const char* name :
             {"TerrainEngine-Details-BillboardWavingDoublePass.shader", "TerrainEngine-Details-Vertexlit.shader",
              "TerrainEngine-Details-WavingDoublePass.shader"})
        {
            Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
            shader->Reset();
            EXPECT_TRUE(shader->SetScript(GetBuiltinShaderText(name))) << name << GetCollectedErrorDetails();
            mapper->AddShader(shader, shader->GetName());
        }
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

TEST_F(GrassFrameGLTest, GrassQuadsCoverThePixelsWhereTheGeneratorPutsThem)
{
    m_Settings->SetAmbientLight(ColorRGBA(0, 0, 0, 1));
    TerrainData* data =
        static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault));
    data->Reset();
    Heightmap& heightmap = data->GetHeightmap();
    heightmap.SetResolution(33);
    heightmap.SetSize(Vector3f(32, 10, 32));
    const std::vector<float> heights(33 * 33, 0.5f); // 16383 of 32766: 5 exactly
    heightmap.SetHeights(0, 0, 33, 33, heights.data(), false);
    data->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);

    Texture2D* white = NewTexture2D(AwakeFromLoadMode::kDefault, kMemTexture);
    white->InitTexture(4, 4, kTexFormatRGBA32, 0);
    const std::vector<ColorRGBA32> pixels(16, ColorRGBA32(255, 255, 255, 255));
    white->SetPixels32(0, pixels.data(), 16);
    white->UploadTexture(true);
    DetailDatabase& details = data->GetDetailDatabase();
    details.SetWavingGrassAmount(0.0f); // the quads stand still
    details.SetDetailResolution(16, 8); // 2 x 2 patches of 8 x 8 texels, 2 units each
    DetailPrototype grass;
    grass.prototypeTexture = PPtr<Texture2D>(white);
    grass.renderMode = 0;
    grass.minWidth = grass.maxWidth = 1.0f;
    grass.minHeight = grass.maxHeight = 3.0f;
    grass.healthyColor = grass.dryColor = ColorRGBA(0.8f, 0.4f, 0.2f, 1.0f);
    details.SetDetailPrototypes({grass});
    const int one = 1;
    details.SetLayers(7, 3, 1, 1, 0, &one); // patch (0, 0), local (7, 3)
    details.SetLayers(9, 3, 1, 1, 0, &one); // patch (1, 0), local (1, 3)

    Kavio::GameObject& ground = NewObject("Terrain", Vector3f::zero);
    TerrainInstance terrain(&ground);
    terrain.SetTerrainData(PPtr<TerrainData>(data));
    terrain.SetEditorRenderFlags(TerrainInstance::kRenderDetails);
    terrain.OnEnable();

    const Quaternionf down = AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f / 2.0f);
    Kavio::GameObject& sun = NewObject("Sun", Vector3f::zero, down);
    Light& light = *static_cast<Light*>(AddComponent(sun, int(ClassID::Light)));
    light.SetType(kLightTypeDirectional);
    light.SetColor(ColorRGBA(1, 1, 1, 1));
    light.SetIntensity(1.0f);
    Kavio::GameObject& eye = NewObject("Camera", kEye);
    Camera& camera = *static_cast<Camera*>(AddComponent(eye, int(ClassID::Camera)));
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    camera.SetFov(kFov);

    LogCapture log;
    UpdateAllRenderers();
    GetCameraRegistry().RenderCameras();
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    EXPECT_EQ(log.Count("Unable to find shaders used for the terrain engine."), 0u);
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    const DetailRenderer& renderer = *terrain.GetRendererSets()[0].details;
    EXPECT_EQ(renderer.GetCache(0).size(), 2u); // both patches with grass

    // Seeds (px x P + pz) x 1013 + (z x S + x): 0 + 3 x 8 + 7 = 31 and
    // 2026 + 3 x 8 + 1 = 2051.
    struct Texel
    {
        int x, z;
        uint32_t seed;
    };
    const Texel texels[] = {{7, 3, 31u}, {9, 3, 2051u}};
    const float foot[3] = {128.0f, 64.0f, 32.0f}, top[3] = {204.0f, 102.0f, 51.0f};
    for (const Texel& texel : texels)
    {
        HandGenerator random(texel.seed);
        const float u = float(texel.x) / 16.0f + random.Float() / 16.0f;
        const float w = float(texel.z) / 16.0f + random.Float() / 16.0f;
        const Vector3f base(32.0f * u, 5.0f, 32.0f * w);
        SCOPED_TRACE(testing::Message() << "texel " << texel.x << " foot " << base.x << ", " << base.z);
        const float depth = base.z - kEye.z;
        // Kept: s = 0.6 and 0.9 up the quad's middle; dropped: s = 0.2.
        for (float s : {0.6f, 0.9f})
        {
            float wx, wy;
            ProjectToWindow(base.x - kEye.x, base.y + 3.0f * s - kEye.y, depth, kFov, kSize, kSize, wx, wy);
            const uint8_t* pixel = frame.At(int(wx), int(wy));
            // The pixel's centre is the height the colour is read at.
            float cx, feetY;
            ProjectToWindow(0.0f, base.y - kEye.y, depth, kFov, kSize, kSize, cx, feetY);
            float topY;
            ProjectToWindow(0.0f, base.y + 3.0f - kEye.y, depth, kFov, kSize, kSize, cx, topY);
            const float at = (std::floor(wy) + 0.5f - feetY) / (topY - feetY);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pixel[c], ToByte((foot[c] + at * (top[c] - foot[c])) / 255.0f), 2)
                    << "s " << s << " channel " << c;
        }
        float wx, wy;
        ProjectToWindow(base.x - kEye.x, base.y + 0.6f - kEye.y, depth, kFov, kSize, kSize, wx, wy);
        EXPECT_EQ(frame.At(int(wx), int(wy))[0], 0) << "below the cut-off";
        // Beside the quad (0.5 wide each way): the clear colour.
        ProjectToWindow(base.x + 1.2f - kEye.x, base.y + 2.0f - kEye.y, depth, kFov, kSize, kSize, wx, wy);
        EXPECT_EQ(frame.At(int(wx), int(wy))[0], 0) << "beside";
    }

    // Moving the camera away along z by more than the detail distance and a
    // patch leaves only the far row of patches wanted: the grass patches'
    // meshes go at the end of that frame.
    eye.QueryTransform()->SetPosition(Vector3f(16.0f, 7.0f, 400.0f));
    GetCameraRegistry().RenderCameras();
    EXPECT_TRUE(renderer.GetCache(0).empty());

    terrain.OnDisable();
    Object::Delete(data);
}
} // namespace grassframetest
