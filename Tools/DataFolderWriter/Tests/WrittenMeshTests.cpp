// Mesh assets of a game description: the shapes face outwards, the lists and
// options arrive in the loaded meshes (plain and compressed), and lists that
// make no mesh are refused at the mesh's line.

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"

namespace
{
// Takes one vector out of a flat float list with three values per vertex: vertex 2 is values[6],
// values[7] and values[8]. The index is not checked, so it has to stay below values.size() / 3.
Vector3f At(const std::vector<float>& values, int vertex)
{
    return Vector3f(values[3 * vertex], values[3 * vertex + 1], values[3 * vertex + 2]);
}

// The winding is judged by the sign of a dot product. With x to the right, y up and z away from
// the viewer, the corners (0,0,0), (0,1,0), (1,0,0) run clockwise; (b - a) x (c - a) gives
// (0,0,-1), which points back at the viewer. A triangle is right when this face vector and the
// vertex normal point to the same side.
TEST(WrittenMeshShapes, EveryTriangleRunsClockwiseSeenFromItsNormalsSide)
{
    // The cube has 24 vertices rather than 8 because each face needs four corners with its own
    // normal. The sphere's counts, 425 and 720, fit a grid of 24 by 16 cells whose seam column is
    // repeated: 14 bands have two triangles per cell, the two at the poles one.
    const struct
    {
        const char* name;
        size_t vertices, triangles;
    } shapes[] = {{"cube", 24, 12}, {"quad", 4, 2}, {"sphere", 25 * 17, 24 * 14 * 2 + 2 * 24}};
    for (const auto& shape : shapes)
    {
        MeshAssetDescription mesh;
        ASSERT_TRUE(MakeMeshShape(shape.name, mesh));
        // Both lists are flat, so the cube is expected to hold 72 floats and 36 vertex numbers.
        EXPECT_EQ(mesh.positions.size(), 3 * shape.vertices) << shape.name;
        EXPECT_EQ(mesh.triangles.size(), 3 * shape.triangles) << shape.name;
        EXPECT_EQ(CheckMeshAssetDescription(mesh), "") << shape.name;
        for (size_t t = 0; t < mesh.triangles.size(); t += 3)
        {
            const int a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
            const Vector3f pa = At(mesh.positions, a);
            const Vector3f face = Cross(At(mesh.positions, b) - pa, At(mesh.positions, c) - pa);
            // The strict comparison also fails a triangle without area, whose cross product is
            // zero. A sphere that put two triangles into its pole cells would be caught here.
            EXPECT_GT(Dot(face, At(mesh.normals, a)), 0.0f) << shape.name << " triangle " << t / 3;
        }
    }
    MeshAssetDescription none;
    EXPECT_FALSE(MakeMeshShape("torus", none));
}

// One description is changed step by step, so each fault has to be undone before the next is
// tried; otherwise the message of the earlier fault could answer for the later one.
TEST(WrittenMeshShapes, DescriptionsOutsideTheMeshesLimitsAreRefused)
{
    MeshAssetDescription mesh;
    mesh.positions.resize(3 * (Mesh::kMaxEditableVertices + 1));
    EXPECT_EQ(CheckMeshAssetDescription(mesh), "a mesh has at most 65535 vertices");
    // The largest allowed count is tried right after one vertex more was refused, which pins the
    // limit from both sides. It also shows that positions alone, without normals, uvs or
    // triangles, are accepted.
    mesh.positions.resize(3 * Mesh::kMaxEditableVertices);
    EXPECT_EQ(CheckMeshAssetDescription(mesh), "");
    mesh.compression = 4;
    EXPECT_EQ(CheckMeshAssetDescription(mesh), "a mesh's compression is 0 (none) to 3 (high)");
    mesh.compression = 0;
    // The positions set above are still there, and they are what makes the shape name a conflict.
    mesh.shape = "cube";
    EXPECT_EQ(CheckMeshAssetDescription(mesh), "a mesh is a shape or lists, not both");
}

class WrittenMeshTest : public WrittenFolderTest
{
protected:
    WrittenMeshTest() : WrittenFolderTest("writtenmesh") {}
    // Writes the description with no classes running, then starts the
    // loading classes and the Mesh class for reading the folder back.
    void WriteAndStartLoading(const std::string& text)
    {
        // A fatal failure inside Write only ends Write itself. The macro passes it on, so that
        // loading is not started on a folder that was not completely written.
        ASSERT_NO_FATAL_FAILURE(Write(text));
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                // The override adds to the base's classes; leaving out this call would drop the
                // owners that loading itself registers.
                LoadingClassStartup::RegisterClassOwners();
                RegisterMeshClass();
            }
        } startup;
        // The classes have to be registered before loading starts, because the startup object is
        // what makes Mesh known to it.
        RunClassStartup(startup);
        StartLoading();
    }
    // The shared asset of local id `localID` (the PreloadData is 1).
    static Mesh* LoadedMesh(int localID)
    {
        // Local ids follow the order of the asset lines, starting at 2. Adding an asset line
        // before another in the test's text moves the ids of those after it.
        PPtr<Object> asset(
            GetPersistentObjectManager()->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", localID));
        // The inner cast resolves the reference to an object. The result is null when there is no
        // object or when it is not a Mesh, so callers check it before use.
        return dynamic_cast<Mesh*>(static_cast<Object*>(asset));
    }
    // The loaded channels within `position` and `uv` of the lists, the
    // normals at least `normalDot` along them; the triangles exactly.
    static void ExpectLists(Mesh& mesh, const MeshAssetDescription& lists, float position, float uv, float normalDot)
    {
        const size_t count = lists.positions.size() / 3;
        // This has to stop the function: the buffers below are sized from the lists, and
        // CopyVertices would write past their end if the mesh held more vertices.
        ASSERT_EQ(mesh.GetVertexCount(), count);
        std::vector<float> positions(3 * count), uvs(2 * count);
        // The cast relies on Vector3f being three floats without padding, so that the copied
        // vectors can be compared as a flat list.
        mesh.CopyVertices(reinterpret_cast<Vector3f*>(positions.data()));
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_NEAR(positions[i], lists.positions[i], position) << i;
        // A channel has to be present exactly when its list is given. An empty list therefore also
        // checks that loading brings no normals of its own, and the loop below is skipped.
        ASSERT_EQ(mesh.GetNormalBegin().pointer != nullptr, !lists.normals.empty());
        for (size_t v = 0; v < count && !lists.normals.empty(); ++v)
        {
            Vector3f normal;
            std::memcpy(&normal, mesh.GetNormalBegin().At(v), sizeof(normal));
            // For unit normals the dot product is the cosine of the angle between them: 1 asks for
            // the same direction, while 0.99 allows about 8 degrees.
            EXPECT_GE(Dot(normal, At(lists.normals, int(v))), normalDot) << v;
        }
        ASSERT_EQ(mesh.GetUvBegin().pointer != nullptr, !lists.uvs.empty());
        if (!lists.uvs.empty())
        {
            mesh.CopyUv(0, uvs.data());
            for (size_t i = 0; i < uvs.size(); ++i)
                EXPECT_NEAR(uvs[i], lists.uvs[i], uv) << i;
        }
        std::vector<uint32_t> triangles;
        mesh.GetTriangles(triangles);
        // The lists hold the vertex numbers in another integer type than the mesh returns, so they
        // are converted first. Order counts too, since a changed order could turn a triangle
        // round.
        EXPECT_EQ(std::vector<uint32_t>(lists.triangles.begin(), lists.triangles.end()), triangles);
    }
};

TEST_F(WrittenMeshTest, ShapesListsAndOptionsArriveInTheLoadedMeshes)
{
    // The assets get the local ids 2 to 6 from top to bottom. Wedge splits its uvs over two lines,
    // which have to be joined into one list of four pairs, and Nothing has neither shape nor
    // lists.
    WriteAndStartLoading("scene mainData shared sharedassets0.assets\n"
                         "asset Mesh Box cube\n"
                         "asset Mesh Ball sphere compression 2 unreadable\n"
                         "asset Mesh Tile quad nopreload\n"
                         "asset Mesh Wedge\n"
                         "  vertices 0 0 0  2 0 0  0 1 0  0 0 -3\n"
                         "  uv 0 0 1 0\n"
                         "  uv 0 1 1 1\n"
                         "  triangles 0 2 1  0 3 2\n"
                         "asset Mesh Nothing\n"
                         "object Holder\n");
    MeshAssetDescription cube, sphere, quad;
    ASSERT_TRUE(MakeMeshShape("cube", cube) && MakeMeshShape("sphere", sphere) && MakeMeshShape("quad", quad));

    Mesh* box = LoadedMesh(2);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetName(), std::string("Box"));
    // The tolerances of zero mean that an uncompressed mesh has to return the very floats that
    // were written.
    ExpectLists(*box, cube, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(box->GetIsReadable());
    EXPECT_EQ(box->GetMeshCompression(), 0);
    // The extent is half the size, so a cube with sides of 1 gives 0.5 on each axis.
    EXPECT_EQ(box->GetBounds().GetExtent(), Vector3f(0.5f, 0.5f, 0.5f));

    // Medium compression: positions in 16 bits and uvs in 10 over their
    // ranges of 1, normals' x and y in 8 bits (z follows from them).
    Mesh* ball = LoadedMesh(3);
    ASSERT_NE(ball, nullptr);
    // Each tolerance is one full step of the packed range: 65535 steps in 16 bits, 1023 in 10.
    // Rounding to the nearest step is off by at most half of that, which leaves room for float
    // arithmetic.
    ExpectLists(*ball, sphere, 1.0f / 65535, 1.0f / 1023, 0.99f);
    EXPECT_FALSE(ball->GetIsReadable());
    EXPECT_EQ(ball->GetMeshCompression(), 2);

    Mesh* tile = LoadedMesh(4);
    ASSERT_NE(tile, nullptr);
    ExpectLists(*tile, quad, 0.0f, 0.0f, 1.0f);

    Mesh* wedge = LoadedMesh(5);
    ASSERT_NE(wedge, nullptr);
    MeshAssetDescription lists;
    lists.positions = {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, -3};
    lists.uvs = {0, 0, 1, 0, 0, 1, 1, 1};
    lists.triangles = {0, 2, 1, 0, 3, 2};
    ExpectLists(*wedge, lists, 0.0f, 0.0f, 1.0f);
    // The exact mask shows that no normals or other channels were added to a mesh that lists only
    // positions and uvs.
    EXPECT_EQ(wedge->GetAvailableChannels(), kVertexBit | kTexCoord0Bit);
    // The vertices reach from (0, 0, -3) to (2, 1, 0), and the middle of that box is (1, 0.5,
    // -1.5).
    EXPECT_EQ(wedge->GetBounds().GetCenter(), Vector3f(1.0f, 0.5f, -1.5f));

    Mesh* nothing = LoadedMesh(6);
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->GetVertexCount(), 0u);
    EXPECT_EQ(nothing->GetIndexBufferSize(), 0u);
}

TEST_F(WrittenMeshTest, ListsThatMakeNoMeshAreRefusedAtTheirLine)
{
    const std::string scene = "scene mainData shared sharedassets0.assets\n";
    // A statement that is wrong by itself is reported at its own line, but lists that do not fit
    // together are reported at the asset's line, since they can be judged only once the mesh is
    // complete. In the last four cases the mesh is ended in turn by an object, another asset, the
    // end of the text and a new scene.
    const struct
    {
        std::string text, error;
    } cases[] = {
        {"vertices 0 0 0\n" + scene, "line 1: 'vertices' belongs to a Mesh asset"},
        {scene + "asset Material M\nnormals 0 0 1\n", "line 3: 'normals' belongs to a Mesh asset"},
        {scene + "asset Mesh M\nobject A\ntriangles 0 1 2\n", "line 4: 'triangles' belongs to a Mesh asset"},
        {scene + "asset Mesh M cube\nvertices 0 0 0\n",
         "line 3: the mesh is a cube; a mesh with a shape takes no lists"},
        {scene + "asset Mesh M cube quad\n", "line 2: a mesh has one shape"},
        {scene + "asset Material M cube\n", "line 2: unknown asset option 'cube'"},
        {scene + "asset Mesh M compression 4\n",
         "line 2: a mesh's compression is a whole number from 0 (none) to 3 (high)"},
        {scene + "asset Mesh M\nvertices 0 0 x\n", "line 3: 'vertices' lists numbers"},
        {scene + "asset Mesh M\ntriangles 0 -1 2\n", "line 3: 'triangles' lists vertex numbers, counted from 0"},
        {scene + "asset Mesh M\nvertices 0 0 0 1\nobject A\n",
         "line 2: vertices and normals are three numbers each, uvs two, triangles three vertex numbers "
         "(the mesh 'M')"},
        {scene + "asset Mesh M\nvertices 0 0 0 1 0 0\nnormals 0 0 1\nasset Mesh N\n",
         "line 2: the mesh has 2 vertices and 1 normals; give every vertex one, or none (the mesh 'M')"},
        {scene + "asset Mesh M\nvertices 0 0 0 1 0 0\nuv 0 0 1 1 0 1\n",
         "line 2: the mesh has 2 vertices and 3 uvs; give every vertex one, or none (the mesh 'M')"},
        {scene + "asset Mesh M\nvertices 0 0 0 1 0 0 0 1 0\ntriangles 0 1 3\nscene level0\n",
         "line 2: a triangle names vertex 3; the mesh's vertices are numbered 0 to 2 (the mesh 'M')"},
    };
    for (const auto& c : cases)
    {
        DataFolderDescription description;
        std::string error;
        EXPECT_FALSE(ReadGameDescription(c.text, m_Folder, description, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// The reader would refuse an unknown shape, so a good description is read first and then altered
// in memory. This reaches the writer's own check, which callers that fill in a description by hand
// depend on.
TEST_F(WrittenMeshTest, TheWriterRefusesAMeshItsListsCannotMake)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ReadGameDescription("scene mainData shared sharedassets0.assets\nasset Mesh M\n", m_Folder,
                                    description, error))
        << error;
    description.builtinResources = false;
    description.scenes[0].sharedAssets[0].mesh.shape = "torus";
    EXPECT_FALSE(WriteDataFolder(m_Folder, description));
}
} // namespace
