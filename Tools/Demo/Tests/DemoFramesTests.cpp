// The demo game's frames as the player shows them on the desktop OpenGL
// device, on Mesa's llvmpipe, not in batch mode, played twice: in a window of
// the desktop backend (SDL's OpenGL context on an X server of the test's
// own) and on the headless backend (an EGL pbuffer). Each run logs the
// "OpenGL:" block naming llvmpipe and batch mode's script lines and ends by
// itself with exit code 0. Both screenshots are checked against pixels
// worked out here from the game description's numbers (read by the writer's
// own reader) and the shaders' formulas, never against a stored image:
//  - level 0 (frame 10): the clear colour around the Player's sphere, which
//    stands where the camera's pose and field of view project the Player's
//    x from the Mover's line; the forward base pass lights it with the
//    ambient colour plus the sun's N.L x colour x intensity (the normal
//    interpolated over the writer's 24 x 16 sphere and normalised), times
//    the material's colour;
//  - level 1 (frame 30): the crate lit per vertex by the device's
//    fixed-function lighting (half the ambient colour, the sun's N.L and the
//    point light's N.L x 1 / (1 + 25 / range^2 x d^2), times the colour the
//    crate has then), interpolated over each triangle, then fogged linearly
//    at its eye depth.
// Each pixel is worked out from the ray through its centre and the triangle
// it meets. Interiors within 3/255 per channel; silhouettes (and the edges
// between the crate's faces) within one pixel: a pixel whose neighbours meet
// another face or nothing is not checked. The two runs agree within the
// same tolerance. Played on the OpenGL ES 2.0 and 3.0 devices, level 1 is
// the same frame (the crate's pass through the generated programs), within
// 1/255 of the desktop device's.
//
// Also bad input: a description naming a missing shader file or holding a
// shader the parser refuses stops the writer at its line and leaves no
// folder; a data folder whose shared-assets file is cut short in the middle
// of a mesh is refused by the loader with its message, and the game plays
// on without that file's assets to its own end.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformLayers/Windows/Tests/VirtualDisplay.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"
#include "Tools/DataFolderWriter/WrittenMeshes.h"
#include "Tools/Demo/Tests/DemoGameSupport.h"

namespace
{
using namespace demotest;
using renderlooptest::ProjectToWindow;
using renderlooptest::ToByte;

const int kWidth = 640, kHeight = 480; // the description's screen size
// The Camera's defaults: vertical field of view and background colour.
const float kFov = 60.0f;
const int kBackground[3] = {49, 77, 121};

struct V
{
    double x = 0, y = 0, z = 0;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
V operator*(V a, V b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V Normalized(V a) { return a * (1.0 / std::sqrt(Dot(a, a))); }

// ---- the description's numbers ----

const GameObjectDescription& Object(const SceneDescription& scene, const std::string& name)
{
    for (const GameObjectDescription& object : scene.gameObjects)
        if (object.name == name)
            return object;
    ADD_FAILURE() << "the description has no game object '" << name << "'";
    static const GameObjectDescription none;
    return none;
}

V Position(const GameObjectDescription& object)
{
    return {object.localPosition[0], object.localPosition[1], object.localPosition[2]};
}

// The direction a light shines along: its object's z axis turned by the
// Euler angles, z first, then x, then y (a positive x angle turns z down, a
// positive y angle turns it towards +x). The demo's lights have no z angle.
V ShineDirection(const GameObjectDescription& object)
{
    const double pi = 3.14159265358979;
    const double x = object.localEulerAngles[0] * pi / 180.0, y = object.localEulerAngles[1] * pi / 180.0;
    EXPECT_EQ(object.localEulerAngles[2], 0.0f);
    return {std::sin(y) * std::cos(x), -std::sin(x), std::cos(y) * std::cos(x)};
}

// A light's colour times its intensity.
V LightColor(const GameObjectDescription& object)
{
    EXPECT_EQ(object.lights.size(), 1u) << object.name;
    const LightComponentDescription& light = object.lights.at(0);
    return V{light.color[0], light.color[1], light.color[2]} * light.intensity;
}

V MaterialColor(const SceneDescription& scene, const std::string& name)
{
    for (const SharedAssetDescription& asset : scene.sharedAssets)
        if (asset.name == name)
            for (const MaterialPropertyDescription& property : asset.material.properties)
                if (property.name == "_Color")
                    return {property.values[0], property.values[1], property.values[2]};
    ADD_FAILURE() << "no _Color on the material '" << name << "'";
    return {};
}

V Ambient(const SceneDescription& scene)
{
    return {scene.renderSettings.ambient[0], scene.renderSettings.ambient[1], scene.renderSettings.ambient[2]};
}

// ---- a writer shape in the world, met by the rays through pixels ----

struct Model
{
    std::vector<V> positions, normals;
    std::vector<int> triangles;
    int trianglesPerFace = 0; // 0: one smooth face

    static Model Shape(const char* shape, V centre, int trianglesPerFace)
    {
        MeshAssetDescription lists;
        EXPECT_TRUE(MakeMeshShape(shape, lists));
        Model model;
        for (size_t i = 0; i + 2 < lists.positions.size(); i += 3)
        {
            model.positions.push_back(V{lists.positions[i], lists.positions[i + 1], lists.positions[i + 2]} + centre);
            model.normals.push_back(V{lists.normals[i], lists.normals[i + 1], lists.normals[i + 2]});
        }
        model.triangles = lists.triangles;
        model.trianglesPerFace = trianglesPerFace;
        return model;
    }
};

struct Hit
{
    int triangle = -1; // -1: nothing met
    double weights[3] = {0, 0, 0};
    V point;
    int Face(const Model& model) const
    {
        return triangle < 0 ? -1 : model.trianglesPerFace ? triangle / model.trianglesPerFace : 0;
    }
};

// The nearest front-facing triangle the ray meets (clockwise seen from the
// front, as the writer's shapes are).
Hit Cast(const Model& model, V origin, V direction)
{
    Hit best;
    double nearest = 1e30;
    for (size_t t = 0; t + 2 < model.triangles.size(); t += 3)
    {
        const V a = model.positions[size_t(model.triangles[t])], b = model.positions[size_t(model.triangles[t + 1])],
                c = model.positions[size_t(model.triangles[t + 2])];
        const V e1 = b - a, e2 = c - a;
        if (Dot(Cross(e1, e2), direction) >= 0.0) // its back, or edge on
            continue;
        const V p = Cross(direction, e2);
        const double det = Dot(e1, p);
        const V s = origin - a;
        const double u = Dot(s, p) / det;
        const V q = Cross(s, e1);
        const double v = Dot(direction, q) / det;
        const double distance = Dot(e2, q) / det;
        if (u < 0.0 || v < 0.0 || u + v > 1.0 || distance <= 0.0 || distance >= nearest)
            continue;
        nearest = distance;
        best.triangle = int(t / 3);
        best.weights[0] = 1.0 - u - v;
        best.weights[1] = u;
        best.weights[2] = v;
        best.point = origin + direction * distance;
    }
    return best;
}

// The ray from the camera (at `eye`, looking along +z unturned) through the
// centre of window pixel (x, y), y counted from the bottom.
V PixelRay(int x, int y)
{
    const double t = std::tan(kFov * 0.5 * 3.14159265358979 / 180.0);
    const double aspect = double(kWidth) / double(kHeight);
    return {((x + 0.5) / kWidth * 2.0 - 1.0) * aspect * t, ((y + 0.5) / kHeight * 2.0 - 1.0) * t, 1.0};
}

// Checks every pixel of a window around the model: where the pixel and its
// eight neighbours meet the same face, the colour `shade` gives within 3/255;
// where none meets anything, the clear colour. Answers how many pixels of
// each kind were checked.
struct Checked
{
    int inside = 0, outside = 0;
};
Checked ExpectModelPixels(const Picture& picture, const Model& model, V eye,
                          const std::function<V(const Model&, const Hit&)>& shade, const char* what)
{
    SCOPED_TRACE(what);
    // The model's pixels, with a margin.
    int x0 = kWidth, x1 = 0, y0 = kHeight, y1 = 0;
    for (const V& p : model.positions)
    {
        float fx, fy;
        ProjectToWindow(float(p.x - eye.x), float(p.y - eye.y), float(p.z - eye.z), kFov, kWidth, kHeight, fx, fy);
        x0 = std::min(x0, int(std::floor(fx)) - 4);
        x1 = std::max(x1, int(std::floor(fx)) + 4);
        y0 = std::min(y0, int(std::floor(fy)) - 4);
        y1 = std::max(y1, int(std::floor(fy)) + 4);
    }
    x0 = std::max(x0, 1), y0 = std::max(y0, 1), x1 = std::min(x1, kWidth - 2), y1 = std::min(y1, kHeight - 2);
    const int w = x1 - x0 + 3, h = y1 - y0 + 3;
    std::vector<Hit> hits(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            hits[size_t(y) * size_t(w) + size_t(x)] = Cast(model, eye, PixelRay(x0 - 1 + x, y0 - 1 + y));

    Checked checked;
    int failures = 0;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
        {
            const Hit& hit = hits[size_t(y) * size_t(w) + size_t(x)];
            const int face = hit.Face(model);
            bool alike = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    alike = alike && hits[size_t(y + dy) * size_t(w) + size_t(x + dx)].Face(model) == face;
            if (!alike)
                continue;
            const int px = x0 - 1 + x, py = y0 - 1 + y;
            const uint8_t* pixel = picture.At(px, py);
            int expected[3];
            if (face < 0)
            {
                std::copy(std::begin(kBackground), std::end(kBackground), expected);
                ++checked.outside;
            }
            else
            {
                const V color = shade(model, hit);
                expected[0] = ToByte(float(color.x));
                expected[1] = ToByte(float(color.y));
                expected[2] = ToByte(float(color.z));
                ++checked.inside;
            }
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(pixel[c]) - expected[c]) > 3 && ++failures <= 10)
                    ADD_FAILURE() << (face < 0 ? "outside" : "inside") << " at " << px << ", " << py << " channel "
                                  << c << ": " << int(pixel[c]) << ", expected " << expected[c];
        }
    EXPECT_EQ(failures, 0);
    return checked;
}

// ---- the two scenes' shading ----

// Level 0's sphere, from the base pass of Shaders/Lit.shader: (ambient +
// _LightColor0 x max(0, N.L)) x _Color, N the interpolated normal
// normalised, L towards the sun.
struct SphereShading
{
    V ambient, sunTowards, sunColor, color;
    V operator()(const Model& model, const Hit& hit) const
    {
        V normal;
        for (int k = 0; k < 3; ++k)
            normal = normal + model.normals[size_t(model.triangles[size_t(hit.triangle) * 3 + size_t(k)])] *
                                  hit.weights[k];
        const double ndl = std::max(0.0, Dot(Normalized(normal), sunTowards));
        return (ambient + sunColor * ndl) * color;
    }
};

// Level 1's crate, from Shaders/VertexLit.shader's one pass: the device's
// lighting per vertex (the vertex-lit set-up hands the device half the
// ambient colour; the material's ambient and diffuse colours are _Color; a
// point light is attenuated by 1 / (1 + 25 / range^2 x d^2)), each channel
// clamped to 1, interpolated over the triangle, then linear fog by the eye
// depth: f = (end - depth) / (end - start) of the lit colour, the rest fog
// colour.
struct CrateShading
{
    V eye, ambient, sunTowards, sunColor, lampPosition, lampColor, color, fogColor;
    double lampRange = 0, fogStart = 0, fogEnd = 0;
    V Vertex(V position, V normal) const
    {
        V lit = ambient * 0.5 + sunColor * std::max(0.0, Dot(normal, sunTowards));
        const V toLamp = lampPosition - position;
        const double attenuation = 1.0 / (1.0 + 25.0 / (lampRange * lampRange) * Dot(toLamp, toLamp));
        lit = lit + lampColor * (attenuation * std::max(0.0, Dot(normal, Normalized(toLamp))));
        lit = lit * color;
        return {std::min(lit.x, 1.0), std::min(lit.y, 1.0), std::min(lit.z, 1.0)};
    }
    V operator()(const Model& model, const Hit& hit) const
    {
        V lit;
        for (int k = 0; k < 3; ++k)
        {
            const size_t vertex = size_t(model.triangles[size_t(hit.triangle) * 3 + size_t(k)]);
            lit = lit + Vertex(model.positions[vertex], model.normals[vertex]) * hit.weights[k];
        }
        const double depth = hit.point.z - eye.z;
        const double fog = std::min(1.0, std::max(0.0, (fogEnd - depth) / (fogEnd - fogStart)));
        return lit * fog + fogColor * (1.0 - fog);
    }
};

// ---- the runs ----

// The Mover's x at a frame, from its line "Mover: frame N, x = X mm".
bool MoverX(const std::vector<std::string>& log, int frame, double& x)
{
    const std::string prefix = "Mover: frame " + std::to_string(frame) + ", x = ";
    for (const std::string& line : log)
        if (line.rfind(prefix, 0) == 0)
        {
            x = std::atof(line.c_str() + prefix.size()) / 1000.0;
            return true;
        }
    return false;
}

struct PlayedRun
{
    const char* name;
    int exitCode = -1;
    std::vector<std::string> log;
    std::string output;
    Picture level0, level1;
    Picture pile, slope, fountain, field, character;
};

class DemoFrames : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = fs::path(TempRoot()) / "demo_frames";
        fs::remove_all(s_Root);
        s_Written = WriteDemoDataFolder(s_Root / "game" / "Data");
        if (s_Written)
            PutPlayerIn(s_Root / "game");
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    // Plays the game (not in batch mode) with the environment's own
    // variables, each run with its own registry, HOME and XDG folders.
    static PlayedRun Play(const char* name, std::vector<std::string> variables,
                          const std::vector<std::string>& options = {})
    {
        PlayedRun run;
        run.name = name;
        const fs::path root = s_Root / name;
        const fs::path game = s_Root / "game";
        for (const char* shot : kScreenshots)
            fs::remove(game / shot);
        const std::vector<std::string> folders = OwnFolderVariables(root);
        variables.insert(variables.end(), folders.begin(), folders.end());
        variables.push_back("GALLIUM_DRIVER=llvmpipe");
        PlayerChildProcess player;
        player.words = {(game / "KavioPlayer").string(), "-logfile", (root / "log.txt").string()};
        player.words.insert(player.words.end(), options.begin(), options.end());
        player.environment =
            EnvironmentWith(variables, {"KAVIO_WINDOW_BACKEND", "KAVIO_LOG_FILE", "DISPLAY", "SDL_VIDEODRIVER"});
        player.folder = game;
        player.output = root / "output.txt";
        run.exitCode = player.Run();
        run.log = Lines(ReadFile(root / "log.txt"));
        run.output = ReadFile(root / "output.txt") + ReadFile(root / "log.txt");
        EXPECT_TRUE(DecodePicture(game / "Level0.png", run.level0)) << run.output;
        EXPECT_TRUE(DecodePicture(game / "Level1.png", run.level1)) << run.output;
        EXPECT_TRUE(DecodePicture(game / "Pile.png", run.pile)) << run.output;
        EXPECT_TRUE(DecodePicture(game / "Slope.png", run.slope)) << run.output;
        EXPECT_TRUE(DecodePicture(game / "Fountain.png", run.fountain)) << run.output;
        EXPECT_TRUE(DecodePicture(game / "Field.png", run.field)) << run.output;
        EXPECT_TRUE(DecodePicture(game / "Character.png", run.character)) << run.output;
        return run;
    }

    static fs::path s_Root;
    static bool s_Written;
};
fs::path DemoFrames::s_Root;
bool DemoFrames::s_Written = false;

void ExpectPlayedOnLlvmpipe(const PlayedRun& run)
{
    SCOPED_TRACE(run.name);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto block = std::find(run.log.begin(), run.log.end(), "OpenGL:");
    ASSERT_NE(block, run.log.end()) << run.output;
    ASSERT_GE(run.log.end() - block, 3);
    EXPECT_EQ(block[1].rfind("    Version:  OpenGL ", 0), 0u) << block[1];
    EXPECT_EQ(block[2].rfind("    Renderer: llvmpipe", 0), 0u) << block[2];
    EXPECT_EQ(ScriptLines(run.log), ExpectedScriptLines(1));
    // Every shader the start-up's resolution switch reloads builds its
    // programs again (the desktop device builds them behind its render
    // thread, which holds the context again by then).
    for (const std::string& line : run.log)
        EXPECT_EQ(line.find("Shader Unsupported"), std::string::npos) << line;
}

bool ReadDemoDescription(DataFolderDescription& game)
{
    std::string error;
    EXPECT_TRUE(ReadGameDescriptionFile(KAVIO_TEST_DEMO_DESCRIPTION, game, error)) << error;
    EXPECT_GE(game.scenes.size(), 2u);
    return error.empty() && game.scenes.size() >= 2;
}

void ExpectTheDescribedLevel1(const PlayedRun& run);

void ExpectTheDescribedFrames(const PlayedRun& run)
{
    SCOPED_TRACE(run.name);
    ASSERT_EQ(run.level0.width, kWidth);
    ASSERT_EQ(run.level0.height, kHeight);
    DataFolderDescription game;
    ASSERT_TRUE(ReadDemoDescription(game));

    // Level 0 at frame 10: the Player where the Mover's line says, its model
    // one unit above it.
    {
        const SceneDescription& scene = game.scenes[0];
        const V eye = Position(Object(scene, "Main Camera"));
        double x = 0.0;
        ASSERT_TRUE(MoverX(run.log, 10, x));
        const V centre = Position(Object(scene, "Player")) + V{x, 0.0, 0.0} + Position(Object(scene, "PlayerModel"));
        const Model sphere = Model::Shape("sphere", centre, 0);
        // The lamp stands out of the sphere's reach.
        const GameObjectDescription& lamp = Object(scene, "Lamp");
        const V toLamp = Position(lamp) - centre;
        EXPECT_GT(std::sqrt(Dot(toLamp, toLamp)), lamp.lights.at(0).range + 0.5);
        const GameObjectDescription& sun = Object(scene, "Sun");
        const SphereShading shading{Ambient(scene), ShineDirection(sun) * -1.0, LightColor(sun),
                                    MaterialColor(scene, "PlayerMaterial")};
        const Checked checked = ExpectModelPixels(run.level0, sphere, eye, shading, "level 0's sphere");
        // A radius of about 0.5 / 5 x 1.732 x 240 = 42 pixels.
        EXPECT_GT(checked.inside, 4000);
        EXPECT_GT(checked.outside, 500);
        // Its centre's pixel, projected from the camera's pose and field of
        // view, shows the sphere where its normal faces the camera.
        float fx, fy;
        ProjectToWindow(float(centre.x - eye.x), float(centre.y - eye.y), float(centre.z - eye.z), kFov, kWidth,
                        kHeight, fx, fy);
        const int px = int(std::floor(fx)), py = int(std::floor(fy));
        const Hit hit = Cast(sphere, eye, PixelRay(px, py));
        ASSERT_GE(hit.triangle, 0);
        const V expected = shading(sphere, hit);
        const V plain = (shading.ambient + shading.sunColor * std::max(0.0, Dot(Normalized(eye - centre),
                                                                                 shading.sunTowards))) *
                        shading.color;
        for (int c = 0; c < 3; ++c)
        {
            const double e[3] = {expected.x, expected.y, expected.z}, p[3] = {plain.x, plain.y, plain.z};
            EXPECT_NEAR(run.level0.At(px, py)[c], ToByte(float(e[c])), 3) << "the centre, channel " << c;
            EXPECT_NEAR(e[c], p[c], 2.0 / 255.0) << "the centre's normal faces the camera, channel " << c;
        }
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_EQ(run.level0.At(0, 0)[c], kBackground[c]);
            EXPECT_EQ(run.level0.At(kWidth - 1, kHeight - 1)[c], kBackground[c]);
        }
    }
    ExpectTheDescribedLevel1(run);
}

// Level 1 at frame 30: the crate in its colour then, lit per vertex and
// fogged.
void ExpectTheDescribedLevel1(const PlayedRun& run)
{
    SCOPED_TRACE(run.name);
    ASSERT_EQ(run.level1.width, kWidth);
    ASSERT_EQ(run.level1.height, kHeight);
    DataFolderDescription game;
    ASSERT_TRUE(ReadDemoDescription(game));
    {
        const SceneDescription& scene = game.scenes[1];
        const V eye = Position(Object(scene, "Level Camera"));
        const GameObjectDescription& sun = Object(scene, "Sun");
        const GameObjectDescription& lamp = Object(scene, "Lamp");
        CrateShading shading;
        shading.eye = eye;
        shading.ambient = Ambient(scene);
        shading.sunTowards = ShineDirection(sun) * -1.0;
        shading.sunColor = LightColor(sun);
        shading.lampPosition = Position(lamp);
        shading.lampColor = LightColor(lamp);
        shading.lampRange = lamp.lights.at(0).range;
        // The painter's colour (Scripts/CratePainter.cs), set through the
        // renderer's own material at frame 25; the shared material's would
        // be another.
        shading.color = V{0.9, 0.4, 0.15};
        const V shared = MaterialColor(scene, "CrateMaterial");
        EXPECT_GT(std::fabs(shared.x - shading.color.x), 0.1);
        const RenderSettingsDescription& settings = scene.renderSettings;
        ASSERT_TRUE(settings.fog);
        ASSERT_EQ(settings.fogMode, 1);
        shading.fogColor = V{settings.fogColor[0], settings.fogColor[1], settings.fogColor[2]};
        shading.fogStart = settings.fogStart;
        shading.fogEnd = settings.fogEnd;
        const Model crate = Model::Shape("cube", Position(Object(scene, "Crate")), 2);
        const Checked checked = ExpectModelPixels(run.level1, crate, eye, shading, "level 1's crate");
        EXPECT_GT(checked.inside, 5000);
        EXPECT_GT(checked.outside, 500);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(run.level1.At(0, kHeight - 1)[c], kBackground[c]);
    }
}

// The subsystems' levels' screenshots at pixels worked out from the
// description's numbers (Game.txt): where a camera (60 degrees unless
// given, at its position, turned only about x) projects a point.
struct View
{
    V position;
    double pitch; // degrees, down
    double fov;
};

void Project(const View& view, V world, int& x, int& y)
{
    const V d = world - view.position;
    const double a = view.pitch * M_PI / 180.0;
    const double cy = d.y * std::cos(a) + d.z * std::sin(a), cz = -d.y * std::sin(a) + d.z * std::cos(a);
    float fx = 0, fy = 0;
    ProjectToWindow(float(d.x), float(cy), float(cz), float(view.fov), kWidth, kHeight, fx, fy);
    x = int(fx);
    y = int(fy);
}

bool NearColour(const uint8_t* pixel, const int (&rgb)[3], int tolerance)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(pixel[c]) - rgb[c]) > tolerance)
            return false;
    return true;
}

void ExpectTheLevelsFrames(const PlayedRun& run)
{
    SCOPED_TRACE(run.name);
    {
        // The pile: the camera at (0, 1.5, -6), fov 50, clearing to
        // (0.55, 0.7, 0.9). Each body's front at its resting place shows
        // its material's hue (lit by grey ambient and a white sun, so the
        // channels keep the albedo's order), the sky above the ball the
        // clear colour, the ground in front of the pile its green.
        SCOPED_TRACE("the pile");
        const View view = {{0, 1.5, -6}, 0, 50};
        const int sky[3] = {140, 179, 230};
        ASSERT_EQ(run.pile.width, kWidth);
        int x = 0, y = 0;
        for (V crate : {V {-0.55, 0.5, -0.5}, V {0.55, 0.5, -0.5}, V {0, 1.5, -0.5}})
        {
            Project(view, crate, x, y);
            const uint8_t* p = run.pile.At(x, y);
            EXPECT_TRUE(p[0] > p[1] && p[1] > p[2]) << x << " " << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
        }
        Project(view, {0, 2.5, -0.5}, x, y);
        const uint8_t* ball = run.pile.At(x, y);
        EXPECT_TRUE(ball[2] > ball[0] && ball[2] > ball[1]) << int(ball[0]) << " " << int(ball[1]) << " " << int(ball[2]);
        Project(view, {0, 3.3, 0}, x, y);
        EXPECT_TRUE(NearColour(run.pile.At(x, y), sky, 1));
        Project(view, {0, 0, -2}, x, y);
        const uint8_t* ground = run.pile.At(x, y);
        EXPECT_TRUE(ground[1] > ground[0] && ground[1] > ground[2]);
    }
    {
        // The slope: an orthographic camera at (8, 3) showing 6 units above
        // and below its centre (40 pixels a unit), clearing to (0.9, 0.85,
        // 0.7). The slope's line (0.1 wide) passes x 0.5 at 5.7735 - 0.5
        // tan 30; the ball's sprite (its diameter square, unlit) is centred
        // where the report puts the ball.
        SCOPED_TRACE("the slope");
        ASSERT_EQ(run.slope.width, kWidth);
        auto pixel = [](double world, double centre, int size) { return int((world - centre) * 40.0 + size / 2); };
        const int ink[3] = {40, 40, 60}, ball[3] = {200, 70, 40}, paper[3] = {230, 217, 179};
        EXPECT_TRUE(NearColour(run.slope.At(pixel(0.5, 8, kWidth), pixel(5.7735 - 0.5 * std::tan(M_PI / 6), 3, kHeight)),
                               ink, 2));
        EXPECT_TRUE(NearColour(run.slope.At(kWidth - 5, kHeight - 5), paper, 1));
        double x = NAN, y = NAN;
        for (const std::string& line : run.log)
            if (std::sscanf(line.c_str(), "Slope: the ball is at %lf %lf mm", &x, &y) == 2)
                break;
        ASSERT_FALSE(std::isnan(y));
        EXPECT_TRUE(NearColour(run.slope.At(pixel(x / 1000, 8, kWidth), pixel(y / 1000, 3, kHeight)), ball, 2));
    }
    {
        // The fountain: the camera at (0, 1.5, -8), fov 50, clearing to
        // (0.1, 0.1, 0.2). Drops fly up from (0, 0.5, 0) at 5 units a second
        // under gravity (at most 5^2 / 2g = 1.27 higher), born every 1/40 s:
        // around a point 0.3 up the column some pixel is covered by a white
        // drop; a corner of the frame, far from any, keeps the clear colour.
        SCOPED_TRACE("the fountain");
        const View view = {{0, 1.5, -8}, 0, 50};
        const int clear[3] = {26, 26, 51};
        ASSERT_EQ(run.fountain.width, kWidth);
        EXPECT_TRUE(NearColour(run.fountain.At(5, kHeight - 5), clear, 1));
        EXPECT_TRUE(NearColour(run.fountain.At(kWidth - 5, 5), clear, 1));
        int x = 0, y = 0, covered = 0;
        Project(view, {0, 0.8, 0}, x, y);
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                covered += run.fountain.At(x + dx, y + dy)[0] >= 240;
        EXPECT_GT(covered, 0);
    }
    {
        // The field: the camera at (5, 6, -8) looking 30 degrees down, fov
        // 50, clearing to (0.6, 0.75, 0.95). Straight ahead the terrain
        // ends at z = 25, where its height under the camera's x (5) is
        // -2 + 4 (0.25 + 0.25 x 20 / 40) = -0.5: the sky begins at that
        // edge's row in the middle column.
        SCOPED_TRACE("the field");
        const View view = {{5, 6, -8}, 30, 50};
        const int sky[3] = {153, 191, 242};
        ASSERT_EQ(run.field.width, kWidth);
        int x = 0, edge = 0;
        Project(view, {5, -2 + 4 * (0.25 + 0.25 * 20 / 40), 25}, x, edge);
        EXPECT_EQ(x, kWidth / 2);
        EXPECT_TRUE(NearColour(run.field.At(x, edge + 4), sky, 1)) << edge;
        const uint8_t* grass = run.field.At(x, edge - 4);
        EXPECT_TRUE(grass[1] > grass[0] && grass[1] > grass[2]) << edge;
    }
    {
        // The character: the camera at (1, 1, -5), fov 50, clearing to
        // (0.35, 0.45, 0.4). In the level's 29th frame the Jump state set in
        // its 12th has played 17 frames of 0.05 s: the hip bone stands at
        // (0, 1 + 0.85, 0) and the knee 0.5 below it, and the skin's quad
        // (0.4 wide, from the hip down to the knee) with them. Its middle
        // shows the skin's hue; where the quad stood at rest (0.5 to 1 up)
        // and above the hip only the clear colour shows.
        SCOPED_TRACE("the character");
        const View view = {{1, 1, -5}, 0, 50};
        const int clear[3] = {89, 115, 102};
        ASSERT_EQ(run.character.width, kWidth);
        const double hip = 1.0 + (29 - 12) * 0.05;
        int x = 0, y = 0;
        Project(view, {0, hip - 0.25, 0}, x, y);
        const uint8_t* skin = run.character.At(x, y);
        EXPECT_TRUE(skin[0] > skin[1] && skin[1] > skin[2]) << x << " " << y << ": " << int(skin[0]) << " "
                                                            << int(skin[1]) << " " << int(skin[2]);
        for (double at : {0.75, hip - 0.5 - 0.1, hip + 0.1})
        {
            SCOPED_TRACE(at);
            Project(view, {0, at, 0}, x, y);
            EXPECT_TRUE(NearColour(run.character.At(x, y), clear, 1)) << x << " " << y;
        }
    }
}

TEST_F(DemoFrames, WindowedAndHeadlessTheFramesAreTheDescriptionsWorkedOutByHand)
{
    ASSERT_TRUE(s_Written);
    VirtualDisplay server;
    ASSERT_TRUE(server.Start()) << "no virtual X server could be started (Xvfb)";
    const PlayedRun windowed =
        Play("windowed", {"KAVIO_WINDOW_BACKEND=desktop", "DISPLAY=" + server.Name(), "SDL_VIDEODRIVER=x11"});
    server.Stop();
    const PlayedRun headless = Play("headless", {});
    for (const PlayedRun* run : {&windowed, &headless})
    {
        ExpectPlayedOnLlvmpipe(*run);
        ExpectTheDescribedFrames(*run);
        ExpectTheLevelsFrames(*run);
    }
    // The two runs agree pixel for pixel, within the same tolerance.
    const Picture* pairs[2][2] = {{&windowed.level0, &headless.level0}, {&windowed.level1, &headless.level1}};
    for (const auto& pair : pairs)
    {
        ASSERT_EQ(pair[0]->rgb.size(), pair[1]->rgb.size());
        size_t apart = 0;
        for (size_t i = 0; i < pair[0]->rgb.size(); ++i)
            apart += std::abs(int(pair[0]->rgb[i]) - int(pair[1]->rgb[i])) > 3;
        EXPECT_EQ(apart, 0u);
    }
    if (HasFailure())
        ADD_FAILURE() << "windowed:\n" << windowed.output << "\nheadless:\n" << headless.output;
}

// The OpenGL ES devices have no fixed-function pipeline: the crate's pass
// (it has no programs) draws through the programs they generate from the
// pass's state, its lighting and fog those of the desktop device's own
// pipeline. Level 1 is the one worked out above (level 0's shader has
// programs for the desktop device only), and each ES device's frame agrees
// with the desktop one's within 1/255. Played on the headless backend.
TEST_F(DemoFrames, OnTheOpenGLESDevicesTheCrateDrawsThroughTheGeneratedPrograms)
{
    ASSERT_TRUE(s_Written);
    const PlayedRun desktop = Play("desktop", {});
    const PlayedRun gles20 = Play("gles20", {}, {"-force-gles20"});
    const PlayedRun gles30 = Play("gles30", {}, {"-force-gles30"});
    ExpectPlayedOnLlvmpipe(desktop);
    ExpectTheDescribedLevel1(desktop);
    for (const PlayedRun* run : {&gles20, &gles30})
    {
        SCOPED_TRACE(run->name);
        ASSERT_EQ(run->exitCode, 0) << run->output;
        EXPECT_EQ(ScriptLines(run->log), ExpectedScriptLines(1));
        for (const std::string& line : run->log)
        {
            EXPECT_EQ(line.find("Fixed-Function not supported"), std::string::npos) << line;
            EXPECT_EQ(line.find("'Demo/VertexLit'"), std::string::npos) << line;
        }
        ExpectTheDescribedLevel1(*run);
        ASSERT_EQ(run->level1.rgb.size(), desktop.level1.rgb.size());
        size_t apart = 0;
        for (size_t i = 0; i < run->level1.rgb.size(); ++i)
            apart += std::abs(int(run->level1.rgb[i]) - int(desktop.level1.rgb[i])) > 1;
        EXPECT_EQ(apart, 0u);
    }
    if (HasFailure())
        ADD_FAILURE() << "desktop:\n" << desktop.output << "\ngles20:\n" << gles20.output << "\ngles30:\n"
                      << gles30.output;
}

// ---- bad input ----

class DemoBadInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string root = TempRoot() + "/demo_bad_input_XXXXXX";
        ASSERT_NE(mkdtemp(&root[0]), nullptr);
        m_Root = root;
    }
    void TearDown() override { fs::remove_all(m_Root); }

    // The demo's description with `from` replaced by `to`, beside the demo's
    // own files (its text, shaders, navigation mesh and sounds), and the writer's
    // exit code on it.
    int WriteChanged(const std::string& from, const std::string& to)
    {
        const fs::path demo = fs::path(KAVIO_TEST_DEMO_DESCRIPTION).parent_path();
        fs::copy(demo / "Readme.txt", m_Root / "Readme.txt");
        fs::copy(demo / "Shaders", m_Root / "Shaders");
        fs::create_directories(m_Root / "Navigation");
        fs::copy_file(demo / "Navigation" / "Field.navmesh", m_Root / "Navigation" / "Field.navmesh",
                      fs::copy_options::overwrite_existing);
        fs::create_directories(m_Root / "Sounds");
        for (const char* sound : {"Music.wav", "Steps.wav"})
            fs::copy_file(demo / "Sounds" / sound, m_Root / "Sounds" / sound, fs::copy_options::overwrite_existing);
        std::string text = ReadFile(KAVIO_TEST_DEMO_DESCRIPTION);
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        std::ofstream(m_Root / "Game.txt") << text;
        m_LineOfChange = 1 + int(std::count(text.begin(), text.begin() + long(at), '\n'));
        return RunDataFolderWriter(m_Root / "Data", m_Root / "writer_output.txt", (m_Root / "Game.txt").string());
    }
    std::string WriterOutput() { return ReadFile(m_Root / "writer_output.txt"); }

    fs::path m_Root;
    int m_LineOfChange = 0;
};

TEST_F(DemoBadInput, AMissingShaderFileOrAShaderTheParserRefusesStopsTheWriterAtItsLine)
{
    EXPECT_EQ(WriteChanged("file Shaders/Lit.shader", "file Shaders/Gone.shader"), 1);
    EXPECT_NE(WriterOutput().find((m_Root / "Game.txt").string() + ":" + std::to_string(m_LineOfChange) +
                                  ": the asset's file '" + (m_Root / "Shaders/Gone.shader").string() +
                                  "' cannot be read\n"),
              std::string::npos)
        << WriterOutput();
    EXPECT_FALSE(fs::exists(m_Root / "Data"));

    // A pass that does not close: the parse stops at the end of the text.
    fs::remove_all(m_Root / "Shaders");
    fs::remove(m_Root / "Readme.txt");
    fs::create_directories(m_Root / "Shaders");
    std::ofstream(m_Root / "Shaders" / "Broken.shader") << "Shader \"Demo/Broken\" {\nSubShader {\n  Pass {\n"
                                                           "    Lighting On\n  \n}\n";
    EXPECT_EQ(WriteChanged("file Shaders/VertexLit.shader", "file Shaders/Broken.shader"), 1);
    const std::string output = WriterOutput();
    const std::string prefix = (m_Root / "Game.txt").string() + ":" + std::to_string(m_LineOfChange) +
                               ": the shader 'VertexLit' does not parse: Parse error: ";
    EXPECT_NE(output.find(prefix), std::string::npos) << output;
    EXPECT_NE(output.find("at line ", output.find(prefix)), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(m_Root / "Data"));
}

// The demo's first shared-assets file cut short in the middle of the sphere
// (the file's objects lie in order: the Readme, the shader, the material,
// the mesh, by far the largest at about 18 kB, then the terrain data that
// brings the terrain shaders, about 10 kB with them, and the visitor
// prefab): the load reports the file once and the game plays to its own end
// without those assets.
TEST_F(DemoBadInput, ASharedAssetsFileCutShortInTheMiddleOfAMeshEndsTheGameWithTheLoadersMessage)
{
    const fs::path game = m_Root / "game";
    ASSERT_TRUE(WriteDemoDataFolder(game / "Data"));
    PutPlayerIn(game);
    const fs::path shared = game / "Data" / "sharedassets0.assets";
    const uintmax_t size = fs::file_size(shared);
    fs::resize_file(shared, size - 20000);
    PlayerChildProcess player;
    player.words = {(game / "KavioPlayer").string(), "-batchmode", "-logfile", (m_Root / "log.txt").string()};
    const std::vector<std::string> folders = OwnFolderVariables(m_Root);
    player.environment = EnvironmentWith(folders, {"KAVIO_LOG_FILE"});
    player.folder = game;
    player.output = m_Root / "output.txt";
    const int exitCode = player.Run();
    const std::string log = ReadFile(m_Root / "log.txt") + ReadFile(m_Root / "output.txt");
    // The level plays on without the assets of the file; the game still
    // ends by itself.
    EXPECT_EQ(exitCode, 0) << log;
    const std::string message = "Failed to read file '" + shared.string() + "' because it is corrupted.";
    size_t count = 0;
    for (size_t at = log.find(message); at != std::string::npos; at = log.find(message, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << log;
    EXPECT_NE(log.find("GameController: OnApplicationQuit after 390 frames and the lobby"), std::string::npos) << log;
}
} // namespace
