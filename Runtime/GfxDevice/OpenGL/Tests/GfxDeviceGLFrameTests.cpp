// Frames on llvmpipe: the cube through each geometry path, unlit and under
// one fixed-function directional light, against the pixels the test
// computes; long index lists split into the device's pieces.

#include <algorithm>

#include "Runtime/GfxDevice/OpenGL/Tests/GLSceneSupport.h"

namespace
{
// Both draw methods return what the read-back gives, so a test can compare frames from different
// paths. The coverage check computes its expectation from m_Scene, the same object that supplies
// the matrices for the unlit draw.
class GLFrameTest : public GLDeviceTest
{
protected:
    // An unlit white cube on black.
    GLFrame DrawUnlitCube(CubePath path)
    {
        ClearTo(0, 0, 0, 0);
        SetOpaqueState(Device());
        // With lighting off a covered pixel is just the colour set below, so it must read exactly
        // 255 in all three channels and needs no tolerance.
        Device().SetFFLighting(false, false, kColorMatDisabled);
        const float white[4] = {1, 1, 1, 1};
        Device().SetColor(white);
        m_Scene.SetMatrices(Device());
        m_Scene.SetWorld(Device());
        DrawCube(Device(), m_Scene, path);
        return ReadGLFrame(kSize, kSize);
    }

    GLFrame DrawLitCube(CubePath path)
    {
        m_LitScene.Draw(Device(), path);
        return ReadGLFrame(kSize, kSize);
    }

    // An expected entry of 1 demands pure white, 0 demands anything else, and a negative entry
    // leaves the pixel unjudged.
    void ExpectCoverage(const GLFrame& frame, const char* what)
    {
        const std::vector<int> expected = m_Scene.ExpectedCoverage();
        int inside = 0, judged = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                // The expectation is stored row by row: pixel (3, 2) is entry 2 * kSize + 3.
                const int want = expected[size_t(y) * kSize + x];
                if (want < 0)
                    continue;
                ++judged;
                // Past the check above, want is 0 or 1, so the sum counts the pixels the cube
                // should cover.
                inside += want;
                const uint8_t* p = frame.At(x, y);
                // A failed ASSERT returns from this helper only: the first bad pixel ends the
                // check of this frame, and the caller's loop still goes on to the next path.
                ASSERT_EQ(p[0] == 255 && p[1] == 255 && p[2] == 255, want == 1)
                    << what << " at (" << x << ", " << y << "): " << int(p[0]) << " " << int(p[1]) << " "
                    << int(p[2]);
            }
        // The cube fills a good part of the frame and leaves a good part.
        EXPECT_GT(inside, 400) << what;
        // Without these bounds a scene that projects to nothing, or whose pixels are all unjudged,
        // would pass without testing much. With 4000 judged and 1200 inside, 2800 background
        // pixels remain.
        EXPECT_GT(judged - inside, 1500) << what;
    }

    CubeScene m_Scene;
    LitCubeScene m_LitScene;
};

// Records the counts of the element draws.
std::vector<GLsizei> s_DrawCounts;
// Must be set before the recorder is installed, because the recorder calls it without a null
// check.
void (*s_RealDrawElements)(GLenum, GLsizei, GLenum, const void*) = nullptr;
// Forwards after recording, so the driver still does the draw and can still raise its errors.
void RecordDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    s_DrawCounts.push_back(count);
    s_RealDrawElements(mode, count, type, indices);
}
} // namespace

TEST_F(GLFrameTest, AnUnlitCubeCoversThePixelsOfItsProjection)
{
    for (CubePath path : {CubePath::kVBO, CubePath::kDynamic, CubePath::kImmediate})
        ExpectCoverage(DrawUnlitCube(path), CubePathName(path));
    // GL keeps an error flag until it is read, so one query after the loop covers all three paths.
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLFrameTest, AFixedFunctionCubeUnderADirectionalLightShowsAmbientPlusDiffuseAtFaceCentres)
{
    // The VBO frame is checked against the computed light first and then serves as the reference
    // for the other two paths.
    const GLFrame vbo = DrawLitCube(CubePath::kVBO);
    m_LitScene.ExpectLitFaces(vbo, "VBO");
    for (CubePath path : {CubePath::kDynamic, CubePath::kImmediate})
    {
        const GLFrame frame = DrawLitCube(path);
        m_LitScene.ExpectLitFaces(frame, CubePathName(path));
        // The paths agree pixel for pixel within one step.
        EXPECT_LE(WorstChannelDifference(frame, vbo), 1) << CubePathName(path);
    }
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLFrameTest, LongIndexListsDrawIn63000IndexPieces)
{
    VBO* vbo = Device().CreateVBO();
    const float corners[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    // The stride is three floats of 4 bytes, 12 in all, with no padding between corners.
    data.streams[0] = {kShaderChannelsVertex, 0, 12};
    // The field takes a mutable byte pointer, hence the casts; the array itself is const, so it
    // may only be read through it.
    data.buffer = reinterpret_cast<uint8_t*>(const_cast<float*>(&corners[0][0]));
    data.bufferSize = sizeof(corners);
    data.vertexCount = 4;
    vbo->UpdateVertexData(data);
    std::vector<uint16_t> indices(100000);
    // Triangles alternate between 0, 1, 2 and 1, 2, 3: i = 4 gives 1 + 1 = 2, i = 5 gives 2 + 1 =
    // 3. No index passes 3, the last of the four vertices.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint16_t((i % 3) + (i / 3 % 2));
    IndexBufferData indexData;
    indexData.indices = indices.data();
    indexData.count = int(indices.size());
    vbo->UpdateIndexData(indexData);

    s_DrawCounts.clear();
    s_RealDrawElements = gGL.DrawElements;
    // The checks up to the restore are EXPECTs, which do not return, so a wrong count can't leave
    // the recorder installed.
    gGL.DrawElements = &RecordDrawElements;
    VertexChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    vbo->DrawVBO(bindings, 0, indices.size(), kPrimitiveTriangles, 0, 4);
    // 63000 is a multiple of 3, so the cut falls between triangles and the second piece starts a
    // fresh one. The rest is 100000 - 63000 = 37000.
    EXPECT_EQ(s_DrawCounts, (std::vector<GLsizei>{63000, 37000}));
    // A strip goes back two indices at the seam.
    s_DrawCounts.clear();
    vbo->DrawVBO(bindings, 0, indices.size(), kPrimitiveTriangleStripDeprecated, 0, 4);
    // Each strip triangle reuses the two indices before it, so the second piece starts at 62998
    // and has 100000 - 62998 = 37002 indices. Starting at 63000 would lose the two triangles
    // across the seam.
    EXPECT_EQ(s_DrawCounts, (std::vector<GLsizei>{63000, 37002}));
    gGL.DrawElements = s_RealDrawElements;
    Device().DeleteVBO(vbo);
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLFrameTest, ADynamicChunkDrawsNoMoreThanItHandedOut)
{
    // Released with counts above the chunk's: what is drawn is the chunk.
    SetOpaqueState(Device());
    m_Scene.SetMatrices(Device());
    m_Scene.SetWorld(Device());
    DynamicVBO& dynamic = Device().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // An ASSERT, since the copies below write through both pointers. It comes before the recorder
    // is installed, so returning here leaves the table untouched.
    ASSERT_TRUE(dynamic.GetChunk(kShaderChannelsVertex | kShaderChannelsNormal, int(m_Scene.vertices.size()),
                                 int(m_Scene.indices.size()), kDynamicGLIndexedTriangles, &vertices, &indices));
    // The chunk was requested in vertices and indices, while memcpy takes bytes. SceneVertex has
    // to match the position and normal channels asked for.
    std::memcpy(vertices, m_Scene.vertices.data(), m_Scene.vertices.size() * sizeof(SceneVertex));
    std::memcpy(indices, m_Scene.indices.data(), m_Scene.indices.size() * sizeof(uint16_t));
    dynamic.ReleaseChunk(int(m_Scene.vertices.size()) + 1000, int(m_Scene.indices.size()) + 1000);
    s_DrawCounts.clear();
    s_RealDrawElements = gGL.DrawElements;
    gGL.DrawElements = &RecordDrawElements;
    dynamic.DrawChunk(PositionNormalBindings());
    gGL.DrawElements = s_RealDrawElements;
    // One draw with exactly the scene's index count: the extra 1000 given at release must not show
    // up.
    EXPECT_EQ(s_DrawCounts, (std::vector<GLsizei>{GLsizei(m_Scene.indices.size())}));
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}
