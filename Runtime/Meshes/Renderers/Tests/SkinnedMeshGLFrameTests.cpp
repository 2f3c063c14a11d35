// A skinned arm drawn by its renderer through the OpenGL device on llvmpipe,
// with the projection, view and world matrices set by the test (camera
// rendering does not drive renderers yet): the frame covers exactly the
// pixels of the bent arm's triangles, worked out here from the bind poses,
// the bone transforms and the weights, within one pixel at the edges.

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLSceneSupport.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/Tests/SkinnedArmScene.h"

namespace
{
class SkinnedGLFrameTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterMeshClass();
                RegisterCameraClass();
                RegisterLODGroupClass();
                RegisterRendererClasses();
            }
        } startup;
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
    }
};

TEST_F(SkinnedGLFrameTest, TheBentArmCoversItsProjectedTriangles)
{
    SkinnedArmScene scene;
    scene.Draw(Device());
    scene.ExpectCoverage(ReadGLFrame(kSize, kSize).rgba);
}
} // namespace
