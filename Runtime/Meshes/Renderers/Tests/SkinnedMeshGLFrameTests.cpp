// A skinned arm drawn by its renderer through the OpenGL device on llvmpipe,
// with the projection, view and world matrices set by the test: the frame
// covers exactly the pixels of the bent arm's triangles, worked out here
// from the bind poses, the bone transforms and the weights, within one pixel
// at the edges.

#include "Runtime/GfxDevice/OpenGL/Tests/GLSceneSupport.h"
#include "Runtime/Meshes/Renderers/Tests/SkinnedArmScene.h"

namespace
{
class SkinnedGLFrameTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        RunSkinnedArmClassStartup();
    }
};

TEST_F(SkinnedGLFrameTest, TheBentArmCoversItsProjectedTriangles)
{
    SkinnedArmScene scene;
    scene.Draw(Device());
    scene.ExpectCoverage(ReadGLFrame(kSize, kSize).rgba);
}
} // namespace
