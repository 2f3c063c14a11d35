// GraphicsSettings: its stored form typed by hand, and its class's set-up
// owning the camera registry's life.

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopClasses.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace HandTypedBytes;

namespace
{
// Starts the game object, shader, texture and graphics settings classes, then checks three things
// in one test. Start-up alone must create the camera registry, hand-typed bytes must match what
// the settings write and read in both byte orders, and the type tree must describe the same single
// list. The class clean-up callbacks run last because they take the registry away again.
void RunStartupWithGraphicsSettings()
{
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            // This override replaces the base version, so the base's own registrations happen only
            // through this call.
            GameObjectClassStartup::RegisterClassOwners();
            RegisterShaderClasses();
            RegisterTextureClasses();
            RegisterGraphicsSettingsClass();
        }
    } startup;
    RunClassStartup(startup);
}
} // namespace

TEST(GraphicsSettingsTest, StoredFormOfAnEmptyListAndTheClassOwningTheCameraRegistry)
{
    ResetEngineStateForTests();
    // With any earlier registry gone, the non-null check below can only pass if the start-up made
    // a new one.
    RemoveCameraRegistry();
    RunStartupWithGraphicsSettings();
    // The class's initialisation made the registry, with no settings object.
    CameraRegistry* registry = GetCameraRegistryPtr();
    ASSERT_NE(registry, nullptr);

    for (bool big : {false, true})
    {
        GraphicsSettings& settings = *static_cast<GraphicsSettings*>(
            Object::Produce(ClassID::GraphicsSettings, 0, kMemBaseObject, kCreateObjectDefault));
        const Bytes bytes = I32(0, big); // m_AlwaysIncludedShaders: no shaders
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(settings) : WriteToBytesInOrder<false>(settings), bytes);
        // Three entries are put in first, so the read of a zero count has to shrink the list; an
        // already empty one would prove nothing.
        settings.GetAlwaysIncludedShaders().resize(3);
        EXPECT_EQ(big ? ReadFromBytes<true>(bytes, settings) : ReadFromBytes<false>(bytes, settings), bytes.size());
        EXPECT_TRUE(settings.GetAlwaysIncludedShaders().empty());
        // The count 2, then two 32-bit zeros for each reference: five integers, 20 bytes, all of
        // which the read must consume.
        const Bytes two = Join({I32(2, big), I32(0, big), I32(0, big), I32(0, big), I32(0, big)});
        EXPECT_EQ(big ? ReadFromBytes<true>(two, settings) : ReadFromBytes<false>(two, settings), two.size());
        EXPECT_EQ(settings.GetAlwaysIncludedShaders().size(), 2u);
    }
    TypeTree tree;
    GraphicsSettings& settings = *static_cast<GraphicsSettings*>(
        Object::Produce(ClassID::GraphicsSettings, 0, kMemBaseObject, kCreateObjectDefault));
    BuildTypeTree(settings, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "GraphicsSettings");
    // Fatal on a mismatch, since front() on an empty child list would be undefined.
    ASSERT_EQ(tree.m_Children.size(), 1u);
    const TypeTree& list = tree.m_Children.front();
    EXPECT_EQ(list.m_Name, "m_AlwaysIncludedShaders");
    EXPECT_EQ(list.m_Type, "vector");
    EXPECT_EQ(list.m_Children.front().m_Name, "Array");
    EXPECT_EQ(list.m_Children.front().m_Children.back().m_Name, "data");
    EXPECT_EQ(list.m_Children.front().m_Children.back().m_Type, "PPtr<Shader>");

    // The clean-up destroys it.
    const ClassCallbacks* callbacks = GetClassCallbacks(int(ClassID::GraphicsSettings));
    ASSERT_NE(callbacks, nullptr);
    EXPECT_NE(callbacks->cleanupClass, nullptr);
    EXPECT_NE(callbacks->initializeClass, nullptr);
    EXPECT_EQ(callbacks->postInitializeClass, nullptr);
    ASSERT_NE(GetClassCallbacks(int(ClassID::GraphicsSettings)), nullptr);
    // Runs before the engine reset, so the registry's disappearance is down to the callbacks.
    CallCleanupClassCallbacks();
    EXPECT_EQ(GetCameraRegistryPtr(), nullptr);
    ResetEngineStateForTests();
}
