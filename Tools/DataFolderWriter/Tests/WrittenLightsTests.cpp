// Lights, render settings and what renderers draw in a game description:
// the statements' fields arrive in the loaded Light components,
// RenderSettings, MeshFilters and renderers, and statements that cannot be
// used are refused at their line.

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"

namespace
{
// Checks lights, render settings, mesh filters and material slots by writing a scene, loading it
// and reading the components back. WriteAndStartLoading() does the setup in the order it needs:
// write the folder, start the classes, then open the folder. Its optional function goes into the
// description before the folder is written, so material assignment is part of the write and not of
// the load. Objects come back in file order, which the tests use to tell them apart by position.
// The refused statements are checked apart, without a written folder.
class WrittenLightsTest : public WrittenFolderTest
{
protected:
    WrittenLightsTest() : WrittenFolderTest("writtenlights") {}
    void WriteAndStartLoading(const std::string& text, AssignMaterialsFunction assign = nullptr)
    {
        // The lambda runs inside Write(), after the text is read and before the folder is written.
        // A fatal failure there ends this helper, so no classes are started over a missing folder.
        ASSERT_NO_FATAL_FAILURE(Write(text, [&](DataFolderDescription& d) { d.assignMaterials = assign; }));
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                LoadingClassStartup::RegisterClassOwners();
                // More than lighting is needed: the skybox and the slots refer to materials, and
                // the filters to meshes, all of which must load as well.
                RegisterTextureClasses();
                RegisterShaderClasses();
                RegisterLightingClasses();
                RegisterMeshClass();
                RegisterRendererClasses();
            }
        } startup;
        RunClassStartup(startup);
        StartLoading();
    }
};

TEST_F(WrittenLightsTest, LightsAndRenderSettingsArriveWithTheirFields)
{
    // Sun and Bulb set their fields through 'light', while Lamp gets a bare component to show what
    // a light holds when nothing is said.
    WriteAndStartLoading(R"(
scene mainData shared sharedassets0.assets
asset Material Sky
ambient 0.25 0.5 0.75 1
fog on mode 1 color 0.5 0.25 0.125 1 density 0.5 start 2 end 20
skybox Sky
object Sun rotation 90 0 0
  light directional color 1 0.5 0.25 1 intensity 2
object Bulb position 1 2 3
  light point range 4 intensity 0.5 rendermode important shadows soft
object Lamp
  component Light
)");
    const std::vector<Light*> lights = Loaded<Light>();
    // The lights are told apart by position below: Sun is 0, Bulb is 1 and Lamp is 2.
    ASSERT_EQ(lights.size(), 3u);
    const Light& sun = *lights[0];
    EXPECT_EQ(sun.GetType(), kLightTypeDirectional);
    EXPECT_EQ(sun.GetColor(), ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    EXPECT_EQ(sun.GetIntensity(), 2.0f);
    // Turned 90 degrees about x, it shines down.
    const Vector3f down = sun.GetGameObject().QueryTransform()->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
    // A tolerance is used because the rotation goes through float trigonometry and need not give
    // exactly -1.
    EXPECT_NEAR(down.y, -1.0f, 1e-5f);
    const Light& bulb = *lights[1];
    EXPECT_EQ(bulb.GetType(), kLightTypePoint);
    EXPECT_EQ(bulb.GetRange(), 4.0f);
    EXPECT_EQ(bulb.GetIntensity(), 0.5f);
    EXPECT_EQ(bulb.GetRenderMode(), kLightRenderModeImportant);
    // "shadows soft" is stored as 2. Sun has no shadows option and is expected to hold 0.
    EXPECT_EQ(bulb.GetShadowType(), 2);
    EXPECT_EQ(sun.GetShadowType(), 0);
    EXPECT_EQ(bulb.GetGameObject().QueryTransform()->GetPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(lights[2]->GetRange(), 10.0f); // a plain component keeps the defaults

    const std::vector<RenderSettings*> settings = Loaded<RenderSettings>();
    ASSERT_EQ(settings.size(), 1u);
    const RenderSettings& s = *settings[0];
    EXPECT_EQ(s.GetAmbientLight(), ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_TRUE(s.GetUseFog());
    // Mode 1 is linear fog. The density is checked as well, since it is stored as given even with
    // a mode that works from start and end.
    EXPECT_EQ(s.GetFogMode(), 1);
    EXPECT_EQ(s.GetFogColor(), ColorRGBA(0.5f, 0.25f, 0.125f, 1.0f));
    EXPECT_EQ(s.GetFogDensity(), 0.5f);
    EXPECT_EQ(s.GetLinearFogStart(), 2.0f);
    EXPECT_EQ(s.GetLinearFogEnd(), 20.0f);
    // Fatal when null, as the name is read next. The material is an asset of the shared file, so
    // the settings must find it across files.
    ASSERT_NE(s.GetSkyboxMaterial(), nullptr);
    EXPECT_EQ(std::string(s.GetSkyboxMaterial()->GetName()), "Sky");
}

// The writer tool's assignment: a renderer's material slots are its
// `material` lines that name Materials, in order; `mesh` gives the
// MeshFilter its mesh, whichever of the two lines comes first.
TEST_F(WrittenLightsTest, MeshLinesFillMeshFiltersAndTheToolsAssignmentFillsMaterialSlots)
{
    // In Both, the mesh line stands before its MeshFilter, and the middle material line names a
    // mesh. Bare has the same components with nothing assigned.
    WriteAndStartLoading(R"(
scene mainData shared sharedassets0.assets
asset Material Red
asset Material Blue
asset Mesh Ball sphere
asset Mesh Box cube
object Both
  mesh Ball
  component MeshFilter
  component MeshRenderer
  material Blue
  material Box
  material Red
object Bare
  component MeshFilter
  component MeshRenderer
)",
                         AssignRendererMaterials);
    const std::vector<MeshFilter*> filters = Loaded<MeshFilter>();
    ASSERT_EQ(filters.size(), 2u);
    Mesh* ball = filters[0]->GetMeshPPtr().Resolve();
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(std::string(ball->GetName()), "Ball");
    // 25 * 17 = 425 vertices, which tells the sphere from the cube by its content as well as by
    // its name.
    EXPECT_EQ(ball->GetVertexCount(), 25u * 17u);
    // Bare's filter resolves to null: a filter without a mesh line does not pick up another
    // object's mesh.
    EXPECT_EQ(filters[1]->GetMeshPPtr().Resolve(), nullptr);

    const std::vector<MeshRenderer*> renderers = Loaded<MeshRenderer>();
    ASSERT_EQ(renderers.size(), 2u);
    // Three material lines give two slots, since Box is no Material. It leaves no empty slot
    // behind, so Red moves up to slot 1.
    ASSERT_EQ(renderers[0]->GetMaterialCount(), 2);
    EXPECT_EQ(std::string(renderers[0]->GetMaterial(0).Resolve()->GetName()), "Blue");
    EXPECT_EQ(std::string(renderers[0]->GetMaterial(1).Resolve()->GetName()), "Red");
    EXPECT_EQ(renderers[1]->GetMaterialCount(), 0);
}

// Uses no fixture, because the texts are refused while being read: nothing is written or loaded,
// and "/tmp" merely fills the folder argument.
TEST(WrittenLightsDescription, StatementsThatCannotBeUsedNameTheirLine)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"scene mainData\nlight point\n", "line 2: 'light' belongs to a game object"},
        {"scene mainData\nobject A\n  light torch\n", "line 3: a light's type is spot, directional, point or area"},
        {"scene mainData\nobject A\n  light spot range far\n", "line 3: a light's range is a number"},
        {"scene mainData\nobject A\n  light spot glow 2\n", "line 3: unknown light option 'glow'"},
        {"scene mainData\nobject A\n  light spot shadows dark\n", "line 3: a light's shadows are none, hard or soft"},
        {"scene mainData\nfog maybe\n", "line 2: fog is 'fog on|off' with its options"},
        {"scene mainData\nfog on mode 4\n",
         "line 2: the fog's mode is 0 (none), 1 (linear), 2 (exponential) or 3 (exponential squared)"},
        {"scene mainData\nambient 1 1 x 1\n", "line 2: the ambient light is 'ambient R G B A'"},
        {"scene mainData\nskybox Sky\n", "line 2: the skybox 'Sky' is no Material asset of the scene"},
        {"ambient 1 1 1 1\nscene mainData\n", "line 1: 'ambient' belongs to a scene"},
        {"scene mainData\nobject A rotation 1 2\n", "line 2: unknown game-object option 'rotation'"},
    };
    for (const auto& c : cases)
    {
        // New for each case, so that an earlier error cannot stand in for a missing one.
        DataFolderDescription description;
        std::string error;
        EXPECT_FALSE(ReadGameDescription(c.text, "/tmp", description, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}
} // namespace
