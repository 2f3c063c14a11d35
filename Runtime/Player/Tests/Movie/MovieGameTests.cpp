// A game with a movie played end to end: the movie writer makes an Ogg movie
// of 25 numbered flat colours at 25 frames a second, the data-folder writer
// stores it as a MovieTexture asset ("asset MovieTexture NAME file PATH")
// shown by a quad's material, and the player plays it on llvmpipe with the
// game stepped by whole frames of 25 a second. Each screenshot's centre shows
// the colour of the movie frame the frame clock has reached, worked out here
// from the frame times and the movie's frame times (a frame decoded after its
// time is dropped), converted by the integer YUV formulas.

#include <array>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"
#include "Tools/MovieWriter/MovieWriter.h"

namespace
{
using playedframe::Picture;

const int kWidth = 640, kHeight = 480;
const int kFrames = 25;
const int kShots[] = {2, 3, 5, 8, 13, 20}; // MovieShooter's

const char* const kShader = R"(Shader "Tests/MovieScreen" {
Properties {
    _MainTex ("Movie", 2D) = "white" {}
}
SubShader {
    Pass {
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
varying vec2 uv;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
varying vec2 uv;
void main() {
    gl_FragColor = vec4(texture2D(_MainTex, uv).rgb, 1.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "opengl " { "!!GLSL" }
        }
    }
}
Fallback Off
}
)";

const char* const kGame = R"(screen 640 480
assembly MovieGame.dll
script MovieShooter MovieGame.dll

scene mainData Assets/Scenes/Movie.scene shared sharedassets0.assets
asset MovieTexture Clip file numbered.ogv
asset Shader Screen file Screen.shader
asset Material ScreenMaterial shader Screen
  texture _MainTex Clip
asset Mesh Quad quad

object Shooter
  behaviour MovieShooter
object Camera
  component Camera
object Screen position 0 0 2
  component MeshFilter
  component MeshRenderer
  mesh Quad
  material ScreenMaterial
)";

std::array<uint8_t, 3> Colour(int n)
{
    return {uint8_t(40 + 7 * n), uint8_t(90 + 3 * n), uint8_t(170 - 3 * n)};
}

int Clamp255(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// The integer conversion of one flat YUV colour.
void ToRGB(const std::array<uint8_t, 3>& yuv, int rgb[3])
{
    const int y = yuv[0], u = yuv[1], v = yuv[2];
    const int luma = (298 * (y - 16)) >> 8;
    rgb[0] = Clamp255(luma + ((409 * (v - 128) + 128) >> 8));
    rgb[1] = Clamp255(luma - (((100 * (u - 128) + 128) >> 8) + ((208 * (v - 128) + 128) >> 8)));
    rgb[2] = Clamp255(luma + ((516 * (u - 128) + 128) >> 8));
}

// The movie frame on show after each game frame's video update: each update
// decodes frames until one is not yet late (its end time (k + 1) / 25 not
// before the clock), then shows the waiting frame once the clock reaches
// its time. -1 while none was shown.
std::vector<int> ShownFrames(const std::vector<double>& times)
{
    std::vector<int> shown;
    int next = 0, ready = -1, current = -1;
    for (double t : times)
    {
        while (ready < 0 && next < kFrames)
        {
            const int k = next++;
            if (t <= double(k + 1) / 25.0)
                ready = k;
        }
        if (ready >= 0 && t >= double(ready + 1) / 25.0)
        {
            current = ready;
            ready = -1;
        }
        shown.push_back(current);
    }
    return shown;
}

TEST(MovieGameTest, EachFrameShowsTheMovieFrameItsClockHasReached)
{
    playedframe::GameFolder game("player_movie_game");
    moviewriter::MoviePlan plan;
    plan.width = 64;
    plan.height = 48;
    plan.frameCount = kFrames;
    for (int n = 0; n < kFrames; ++n)
        plan.frameColors.push_back(Colour(n));
    ASSERT_TRUE(moviewriter::WriteMovieFile(plan, (game.Root() / "numbered.ogv").string()));
    {
        FILE* shader = std::fopen((game.Root() / "Screen.shader").string().c_str(), "w");
        ASSERT_NE(shader, nullptr);
        std::fputs(kShader, shader);
        std::fclose(shader);
    }
    ASSERT_NO_FATAL_FAILURE(game.WriteGame(kGame, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_MOVIE_SCRIPTS},
                                           KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER,
                                           [](DataFolderDescription& description)
                                           { description.assignMaterials = AssignRendererMaterials; }));
    ASSERT_EQ(game.Play({}), 0) << game.Logs();
    const std::string logs = game.Logs();
    ASSERT_NE(logs.find("MovieShooter: movie True duration -1"), std::string::npos) << logs;

    // The game's frame times: from the first frame's (the clock is set to
    // whole frames in that frame's Start), whole steps of 1/25 summed in
    // double precision as the time manager sums them.
    std::vector<double> times;
    double t = 0.0;
    for (int frame = 1; frame <= 23; ++frame)
    {
        const std::regex line("MovieShooter: frame " + std::to_string(frame) + " time ([0-9.E-]+) playing True");
        std::smatch match;
        ASSERT_TRUE(std::regex_search(logs, match, line)) << frame << "\n" << logs;
        const double logged = std::stod(match[1].str());
        if (frame == 1)
            t = logged;
        else
            t += 1.0 / 25.0;
        times.push_back(t);
        EXPECT_NEAR(logged, t, 1e-5) << frame;
    }
    const std::vector<int> shown = ShownFrames(times);

    for (int shot : kShots)
    {
        Picture picture;
        const auto path = game.Root() / ("Movie_" + std::to_string(shot) + ".png");
        ASSERT_TRUE(playedframe::DecodePng(path, picture)) << shot << "\n" << logs;
        ASSERT_EQ(picture.width, kWidth);
        const int frame = shown[size_t(shot - 1)];
        ASSERT_GE(frame, 0) << shot;
        int want[3];
        ToRGB(Colour(frame), want);
        // The quad covers the picture's centre; a block of pixels there.
        for (int y = kHeight / 2 - 10; y <= kHeight / 2 + 10; y += 5)
            for (int x = kWidth / 2 - 10; x <= kWidth / 2 + 10; x += 5)
            {
                const uint8_t* pixel = picture.At(x, y);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(int(pixel[c]), want[c], 1)
                        << "shot " << shot << " (movie frame " << frame << ") channel " << c << " at " << x << ", " << y;
            }
    }
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << logs;
}
} // namespace
