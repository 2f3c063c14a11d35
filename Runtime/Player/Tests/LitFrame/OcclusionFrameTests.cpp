// Occlusion culling as a shipped game shows it: a scene made by the data-
// folder writer whose SceneSettings holds a block from the occlusion-data
// builder (two rooms one behind the other along +z, joined by a doorway in
// the wall at z = 10 that an OcclusionPortal stands for), played by the
// player executable on the headless window backend (llvmpipe).
//
// The scene has no wall geometry: only the baked data says where the wall
// is, so whatever the culling lets through is drawn, and whatever it culls
// leaves the clear colour. Every cube is drawn in one constant colour. The
// camera at the origin looks down +z and sees:
// - "Seen", in the far room straight through the doorway: its front face's
//   pixels are the cube's colour while the portal is open;
// - "Hidden" (a baked object) and "Stray" (a renderer the data does not
//   know, tested against the query's depth), in the far room behind the
//   wall: their pixels keep the clear colour in both screenshots;
// - "Near", in the camera's room: drawn in both.
// The door's game object (a child of the script's) starts inactive (an
// inactive portal is open); the script activates it after the first
// screenshot, which closes the portal:
// in the second screenshot Seen's pixels are the clear colour too.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"
#include "Tools/OcclusionDataBuilder/OcclusionDataBuilder.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace occlusion_frame_tests
{

namespace
{
using playedframe::Picture;

const int kWidth = 640, kHeight = 480;
const float kFov = 60.0f;                 // the Camera's default
const int kBackground[3] = {49, 77, 121}; // the Camera's default background
const int kCubeColor[3] = {255, 0, 0};

struct Cube
{
    const char* name;
    float x, y, z; // centre; side 1
};
const Cube kSeen = {"Seen", 0.0f, 0.0f, 13.0f};
const Cube kHidden = {"Hidden", 7.0f, 0.0f, 13.0f};
const Cube kStray = {"Stray", -7.0f, 0.0f, 13.0f};
const Cube kNear = {"Near", -4.0f, -2.0f, 6.0f};

const char* const kGame = R"(screen 640 480
assembly LitFrame.dll
script OcclusionFrameShooter LitFrame.dll

scene mainData Assets/Scenes/Rooms.scene shared sharedassets0.assets
occlusion data Rooms.occlusion
asset Shader Flat file Flat.shader
asset Material Red shader Flat
asset Mesh Cube cube

object Shooter
  behaviour OcclusionFrameShooter
object Camera
  component Camera
object Seen position 0 0 13
  component MeshFilter
  component MeshRenderer
  mesh Cube
  material Red
  occlusion renderer 0
object Hidden position 7 0 13
  component MeshFilter
  component MeshRenderer
  mesh Cube
  material Red
  occlusion renderer 1
object Near position -4 -2 6
  component MeshFilter
  component MeshRenderer
  mesh Cube
  material Red
  occlusion renderer 2
object Stray position -7 0 13
  component MeshFilter
  component MeshRenderer
  mesh Cube
  material Red
object Door parent Shooter position 0 0 10 inactive
  portal closed
  occlusion portal 0
)";

const char* const kFlatShader = R"(Shader "Tests/Flat" {
SubShader {
    Pass { Color (1, 0, 0, 1) }
}
Fallback Off
}
)";

OcclusionBox Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return OcclusionBox{{x0, y0, z0}, {x1, y1, z1}};
}

OcclusionBox CubeBox(const Cube& cube)
{
    return Box(cube.x - 0.5f, cube.y - 0.5f, cube.z - 0.5f, cube.x + 0.5f, cube.y + 0.5f, cube.z + 0.5f);
}

// The baked world: the camera's room z -2..10, the far room z 10..30, the
// doorway x, y -2..2 in the wall between them, a dynamic portal of user id
// 3 (three renderer entries, then portal entry 0). Objects 0-2 are the
// renderer entries 0-2.
std::vector<uint8_t> RoomsBlock()
{
    OcclusionWorld world;
    world.m_Bounds = Box(-10, -5, -2, 10, 5, 30);
    world.m_Rooms = {Box(-10, -5, -2, 10, 5, 10), Box(-10, -5, 10, 10, 5, 30)};
    OcclusionWorld::Doorway door;
    door.m_RoomA = 0;
    door.m_RoomB = 1;
    door.m_Box = Box(-2, -2, 10, 2, 2, 10);
    door.m_Dynamic = true;
    door.m_UserId = 3;
    world.m_Doorways = {door};
    world.m_Objects = {{CubeBox(kSeen), 0}, {CubeBox(kHidden), 1}, {CubeBox(kNear), 2}};
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(BuildOcclusionData(world, kOcclusionLittleEndian, bytes, &error)) << error;
    return bytes;
}

// Window coordinates (from the bottom left) of a point in the camera's
// space, the camera looking down +z with the default projection.
void WindowOf(float px, float py, float pz, float& x, float& y)
{
    const float f = 1.0f / std::tan(kFov * 0.5f * 3.14159265f / 180.0f);
    const float aspect = float(kWidth) / float(kHeight);
    x = (px / pz * f / aspect + 1.0f) * 0.5f * float(kWidth);
    y = (py / pz * f + 1.0f) * 0.5f * float(kHeight);
}

struct WindowRect
{
    float x0, y0, x1, y1;
};

// The cube's face towards the camera (an axis-aligned square at z - 0.5).
WindowRect FrontFace(const Cube& cube)
{
    WindowRect r;
    WindowOf(cube.x - 0.5f, cube.y - 0.5f, cube.z - 0.5f, r.x0, r.y0);
    WindowOf(cube.x + 0.5f, cube.y + 0.5f, cube.z - 0.5f, r.x1, r.y1);
    return r;
}

// The rectangle around the projections of all eight corners.
WindowRect Silhouette(const Cube& cube)
{
    WindowRect r = {1e9f, 1e9f, -1e9f, -1e9f};
    for (int corner = 0; corner < 8; ++corner)
    {
        float x, y;
        WindowOf(cube.x + ((corner & 1) ? 0.5f : -0.5f), cube.y + ((corner & 2) ? 0.5f : -0.5f),
                 cube.z + ((corner & 4) ? 0.5f : -0.5f), x, y);
        r = {std::min(r.x0, x), std::min(r.y0, y), std::max(r.x1, x), std::max(r.y1, y)};
    }
    return r;
}

// Every pixel whose centre lies inside the rectangle grown by `margin`
// pixels (negative: shrunk) has the colour, within 1 a channel (llvmpipe
// writes the constant colour and the clear colour exactly; 1 allows for
// the screenshot's conversion). The count of pixels checked.
int ExpectColorIn(const Picture& picture, const WindowRect& r, float margin, const int color[3], const char* what)
{
    SCOPED_TRACE(what);
    int checked = 0, wrong = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            if (cx < r.x0 - margin || cx > r.x1 + margin || cy < r.y0 - margin || cy > r.y1 + margin)
                continue;
            ++checked;
            const uint8_t* pixel = picture.At(x, y);
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same && std::abs(int(pixel[c]) - color[c]) <= 1;
            if (!same && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << ", " << y << " is " << int(pixel[0]) << " " << int(pixel[1]) << " "
                              << int(pixel[2]) << ", not " << color[0] << " " << color[1] << " " << color[2];
        }
    EXPECT_EQ(wrong, 0) << "of " << checked << " pixels";
    return checked;
}
} // namespace

TEST(OcclusionFrame, PlayedByThePlayerTheWallHidesAndTheClosedPortalHidesWhatTheDoorShowed)
{
    playedframe::GameFolder game("player_occlusion_frame");
    const std::vector<uint8_t> block = RoomsBlock();
    ASSERT_FALSE(block.empty());
    std::ofstream(game.Root() / "Rooms.occlusion", std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
    std::ofstream(game.Root() / "Flat.shader") << kFlatShader;
    ASSERT_NO_FATAL_FAILURE(game.WriteGame(kGame, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_LIT_FRAME_SCRIPTS},
                                           KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                                           [](DataFolderDescription& description)
                                           { description.assignMaterials = AssignRendererMaterials; }));
    ASSERT_EQ(game.Play({}), 0) << game.Logs();
    Picture open, closed;
    ASSERT_TRUE(playedframe::DecodePng(game.Root() / "Open.png", open)) << game.Logs();
    ASSERT_TRUE(playedframe::DecodePng(game.Root() / "Closed.png", closed)) << game.Logs();
    ASSERT_EQ(open.width, kWidth);
    ASSERT_EQ(open.height, kHeight);
    ASSERT_EQ(closed.width, kWidth);
    ASSERT_EQ(closed.height, kHeight);

    // Seen through the open door: its front face's pixels (one pixel in
    // from the edges) are the cube's; closed, its whole silhouette (one
    // pixel out) is the clear colour.
    EXPECT_GT(ExpectColorIn(open, FrontFace(kSeen), -1.0f, kCubeColor, "the cube seen through the open door"), 500);
    ExpectColorIn(closed, Silhouette(kSeen), 1.0f, kBackground, "the cube behind the closed door");

    // Behind the wall in both: never drawn.
    for (const Picture* picture : {&open, &closed})
    {
        const char* when = picture == &open ? "portal open" : "portal closed";
        SCOPED_TRACE(when);
        EXPECT_GT(ExpectColorIn(*picture, Silhouette(kHidden), 1.0f, kBackground, "the baked cube behind the wall"),
                  500);
        EXPECT_GT(ExpectColorIn(*picture, Silhouette(kStray), 1.0f, kBackground, "the other cube behind the wall"),
                  500);
        EXPECT_GT(ExpectColorIn(*picture, FrontFace(kNear), -1.0f, kCubeColor, "the cube in the camera's room"), 500);
    }
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << game.Logs();
}

} // namespace occlusion_frame_tests
