// Sprites, lines and trails of a game description: the statements arrive in
// the loaded Sprite asset and renderers of a data folder the writer made,
// and statements that cannot be used are refused with their reason.

#include <cstdlib>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/LineRenderer.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/Renderers/TrailRenderer.h"
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"

namespace
{
// Gives the tests one helper for text that must be refused and one for reading back what was
// loaded.
class WrittenSpritesTest : public WrittenFolderTest
{
protected:
    WrittenSpritesTest() : WrittenFolderTest("writtensprites") {}
    // Returns the reason for a refusal so that a test can compare it whole. The check is an EXPECT
    // because a googletest ASSERT cannot stand in a function that returns a value.
    std::string Refusal(const std::string& text)
    {
        DataFolderDescription description;
        std::string error;
        EXPECT_FALSE(ReadGameDescription(text, m_Folder, description, error));
        return error;
    }
    // Finds an object by its class alone and returns null when none is in memory, so callers
    // assert on the result first. With several objects of a class it gives whichever comes first,
    // which is why the scene below has one renderer of each kind.
    template <class T> static T* FindLoaded()
    {
        std::vector<Object*> found;
        Object::FindObjectsOfType(int(T::kClassID), &found, true);
        return found.empty() ? nullptr : static_cast<T*>(found.front());
    }
};

TEST_F(WrittenSpritesTest, SpritesLinesAndTrailsArriveInTheLoadedObjects)
{
    DataFolderDescription description;
    std::string error;
    // The order of the statements matters: a sprite can name only a texture declared before it, so
    // Sheet precedes Hero, and Hero stands ahead of the object that draws it.
    ASSERT_TRUE(ReadGameDescription("scene mainData shared sharedassets0.assets\n"
                                    "asset Texture2D Sheet size 64 32 color 255 255 255 255\n"
                                    "asset Sprite Hero\n"
                                    "  sprite Sheet 0 0 64 32 pivot 0 0 ppu 32\n"
                                    "object Player\n"
                                    "  component SpriteRenderer\n"
                                    "  sprite Hero tint 1 0 0 0.5\n"
                                    "object Beam\n"
                                    "  component LineRenderer\n"
                                    "  line 0 0 0  1 0 0  1 1 0\n"
                                    "  band 2 0.5 colors 255 0 0 255 0 0 255 255 local\n"
                                    "object Comet\n"
                                    "  component TrailRenderer\n"
                                    "  trail 2.5 1 0 distance 0.25 autodestruct\n"
                                    "  trailcolor 4 10 20 30 40\n",
                                    m_Folder, description, error))
        << error;
    description.builtinResources = false;
    ASSERT_TRUE(WriteDataFolder(m_Folder, description));

    // Adds the classes this scene uses to those the base class registers. A class used in the
    // folder has to be known before its objects can be made from the file.
    struct Startup : LoadingClassStartup
    {
        void RegisterClassOwners() override
        {
            LoadingClassStartup::RegisterClassOwners();
            RegisterTextureClasses();
            RegisterMeshClass();
            RegisterCameraClass();
            RegisterLODGroupClass();
            RegisterRendererClasses();
            RegisterSpriteClasses();
        }
    } startup;
    // The classes are registered first, then the manager is created and given the folder, and only
    // then are objects asked for by path.
    RunClassStartup(startup);
    CreatePersistentObjectManager();
    GetPersistentObjectManager()->SetBaseFolder(m_Folder);
    // Every object of the scene file, loaded.
    for (int localID = 1; localID < 40; ++localID)
    {
        // FindLoaded sees only objects in memory, so each one has to be resolved here. The bound
        // of 39 is a ceiling and not a count; a scene with higher local IDs would need a larger
        // one. Only mainData is walked: the sprite and its texture in the shared file are reached
        // through their references further down.
        PPtr<Object> object(GetPersistentObjectManager()->GetInstanceIDFromPathAndLocalID("mainData", localID));
        object.Resolve();
    }

    SpriteRenderer* renderer = FindLoaded<SpriteRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetColor(), ColorRGBA(1, 0, 0, 0.5f));
    Sprite* sprite = renderer->GetSprite().Resolve();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetName(), std::string("Hero"));
    EXPECT_EQ(sprite->GetRect(), Rectf(0, 0, 64, 32));
    // The offset runs from the rect's centre to the pivot: the pivot is at 0 and the centre at 64
    // / 2 = 32, which gives -32.
    EXPECT_EQ(sprite->GetOffset().x, -32.0f);
    EXPECT_EQ(sprite->GetPixelsToUnits(), 32.0f);
    const SpriteRenderData& rd = sprite->GetRenderData();
    ASSERT_EQ(rd.vertices.size(), 4u);
    // Pixels divided by pixels per unit, measured from the pivot: 64 / 32 = 2 across and 32 / 32 =
    // 1 up, the corner opposite the pivot.
    EXPECT_EQ(rd.vertices[1].pos, Vector3f(2, 1, 0));
    ASSERT_NE(rd.texture.Resolve(), nullptr);
    // Awakened after loading: uv from the stored transform.
    EXPECT_EQ(rd.vertices[1].uv.x, 1.0f);
    // The rect covers the whole 64 x 32 sheet, so this far corner ends at 1 in both directions.
    EXPECT_EQ(rd.vertices[1].uv.y, 1.0f);

    LineRenderer* line = FindLoaded<LineRenderer>();
    ASSERT_NE(line, nullptr);
    // Nine numbers on the line statement make three points.
    ASSERT_EQ(line->GetVertexCount(), 3);
    EXPECT_EQ(line->GetPositions()[2], Vector3f(1, 1, 0));
    // The word 'local' at the end of the band statement turns world space off.
    EXPECT_FALSE(line->GetUseWorldSpace());
    EXPECT_EQ(line->GetParameters().startWidth, 2.0f);
    // The eight bytes after 'colors' are the start colour followed by the end colour, here red to
    // blue.
    EXPECT_EQ(line->GetParameters().m_EndColor, ColorRGBA32(0, 0, 255, 255));
    EXPECT_TRUE(line->GetRenderable());

    TrailRenderer* trail = FindLoaded<TrailRenderer>();
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->GetTime(), 2.5f);
    // The trail statement's numbers are the time 2.5, the start width 1 and the end width 0.
    EXPECT_EQ(trail->GetEndWidth(), 0.0f);
    EXPECT_EQ(trail->GetMinVertexDistance(), 0.25f);
    EXPECT_TRUE(trail->GetAutodestruct());
    // trailcolor sets the one colour it names by index. The others keep opaque white, which the
    // next line checks at index 0.
    EXPECT_EQ(trail->GetColors().m_Color[4], ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(trail->GetColors().m_Color[0], ColorRGBA32(255, 255, 255, 255));
}

// The built-in sprites shader is the project's own text, and it runs: the
// texture times the vertex colour, blended, in the transparent queue.
TEST_F(WrittenSpritesTest, TheBuiltinSpritesShaderParsesIntoTheTransparentQueue)
{
    // A smaller set than in the test above: the shader is made straight from its text, with no
    // data folder and no scene objects.
    struct Startup : LoadingClassStartup
    {
        void RegisterClassOwners() override
        {
            LoadingClassStartup::RegisterClassOwners();
            RegisterTextureClasses();
            RegisterShaderClasses();
        }
    } startup;
    RunClassStartup(startup);
    // An OpenGL device (the logging one) to run the shader on.
    SetGfxDevice(KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGL));
    const std::string text = GetBuiltinShaderText("Sprites-Default.shader");
    ASSERT_FALSE(text.empty());
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
    ASSERT_TRUE(shader->SetScript(text));
    // The name comes from the shader's text, which has a slash where the name it is fetched by has
    // a dash.
    EXPECT_EQ(shader->GetShaderName(), "Sprites/Default");
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_EQ(shader->GetParsedForm()->GetRenderQueue(), 3000);
}

TEST_F(WrittenSpritesTest, StatementsThatCannotBeUsedAreRefused)
{
    const std::string head = "scene mainData shared sharedassets0.assets\n"
                             "asset Texture2D Sheet size 8 8\n";
    EXPECT_EQ(Refusal(head + "asset Sprite S\n  sprite Nothing 0 0 8 8\n"),
              "line 4: the sprite's texture 'Nothing' is no earlier Texture2D asset of the scene");
    // Three of the rectangle's four numbers are given, so the whole form of the statement is the
    // answer.
    EXPECT_EQ(Refusal(head + "asset Sprite S\n  sprite Sheet 0 0 8\n"),
              "line 4: a sprite is 'sprite TEXTURE X Y W H [pivot PX PY] [ppu N] [tight] [extrude N]'");
    // A known option with a value out of range gets the same message as an unknown one; the limits
    // in brackets tell the reader what was wrong.
    EXPECT_EQ(Refusal(head + "asset Sprite S\n  sprite Sheet 0 0 8 8 ppu 0\n"),
              "line 4: unknown sprite option 'ppu' (pivot PX PY, ppu N above 0, tight, extrude 0-32)");
    // Sheet exists but is a Texture2D. Under a game object 'sprite' names a Sprite asset, while
    // under a Sprite asset the same word names a texture.
    EXPECT_EQ(Refusal(head + "object A\n  sprite Sheet\n"),
              "line 4: the sprite 'Sheet' is no Sprite asset of the scene");
    EXPECT_EQ(Refusal(head + "object A\n  line 0 0\n"), "line 4: 'line' lists points, three numbers each");
    // There are five trail colours, 0 to 4, so 5 is the first index past the end.
    EXPECT_EQ(Refusal(head + "object A\n  trailcolor 5 0 0 0 0\n"),
              "line 4: a trail colour is 'trailcolor I R G B A', I from 0 to 4, bytes 0 to 255");
    EXPECT_EQ(Refusal(head + "  band 1 1\n"),
              "line 3: 'band' belongs to a game object (or, 'sprite', to a Sprite asset)");
}
} // namespace
