// The immediate-mode GUI as a shipped game uses it: a data folder made by
// the project's writer whose script (GUIPlayer/ClickCounter.cs) draws a
// laid-out window with a label and a 120 x 40 button, counts the button's
// clicks into a TextMesh and draws a LineRenderer, played by the player
// executable on llvmpipe in its own process. Once the script reports the
// button's rect, the test clicks it twice: the mouse messages go to the
// player's window through the windowing layer's session (a window of
// another process takes posted messages as its own). The script then takes
// a screenshot and quits; the log says what the text mesh shows, and the
// frame shows the button's background image over its whole rect.
//
// The button image of the built-in skin ("GameSkin/button.png") is 16 x 16:
// a one-texel frame of grey 0.325 around a fill of grey 0.65, drawn
// nine-sliced with borders 6, 6, 6, 4 by the GUI blend shader (texture times
// the vertex colour, white): at one texel per pixel in the corners and the
// fill across the middle, every pixel of the rect is the frame's 83 on its
// outer ring and the fill's 166 inside, but where the label's text lies.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Player/Tests/LitFrame/PlayedFrame.h"

namespace
{
using playedframe::Picture;

const int kWidth = 640, kHeight = 480;

const char* const kGame = R"(screen 640 480
assembly GUIGame.dll
script ClickCounter GUIGame.dll

scene mainData Assets/Scenes/Menu.scene
object Camera
  component Camera
object Counter position 0 1 10
  component MeshRenderer
  textmesh 0 anchor 4 charactersize 0.5
object Line
  component LineRenderer
object Game
  behaviour ClickCounter
    field counter object Counter TextMesh
    field line object Line LineRenderer
)";

BOOL CollectWindow(HWND window, LPARAM windows)
{
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

LPARAM Point(int x, int y)
{
    return LPARAM((unsigned(y) << 16) | (unsigned(x) & 0xFFFF));
}

// The mouse messages to every window of the player (the only other process
// on this test's desktop).
void PostToPlayer(std::initializer_list<std::pair<UINT, LPARAM>> messages)
{
    std::vector<HWND> windows;
    EnumWindows(&CollectWindow, LPARAM(&windows));
    for (HWND window : windows)
        for (const auto& [message, point] : messages)
            PostMessageW(window, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, point);
}

// A click at the point (client pixels). The player's input takes the
// mouse position from the cursor at each frame's start and from mouse moves
// in between, not from button messages: each button message follows a move.
void Click(int x, int y)
{
    PostToPlayer({{WM_MOUSEMOVE, Point(x, y)},
                  {WM_LBUTTONDOWN, Point(x, y)},
                  {WM_MOUSEMOVE, Point(x, y)},
                  {WM_LBUTTONUP, Point(x, y)}});
}
} // namespace

TEST(GUIPlayer, TwoClicksOnALaidOutButtonCountIntoTheTextMeshAndTheButtonShowsItsImage)
{
    playedframe::GameFolder game("gui_player");
    // A session and a desktop of this test's own, for the player and this
    // process alike: no other test's windows get the clicks, and no other
    // test's clean-up takes the player's window away.
    const std::string session = (game.Root() / "session").string();
    const std::string desktop = "gui_player_" + std::to_string(getpid());
    std::filesystem::create_directories(session);
    setenv("KAVIO_SESSION_DIR", session.c_str(), 1);
    setenv("KAVIO_DESKTOP", desktop.c_str(), 1);

    ASSERT_NO_FATAL_FAILURE(game.WriteGame(kGame, {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_GUI_GAME_SCRIPTS},
                                           KAVIO_TEST_RUNTIME_LIBRARY, KAVIO_TEST_PLAYER, [](DataFolderDescription&) {}));

    float bx = 0, by = 0, bw = 0, bh = 0;
    int clicksPosted = 0;
    bool clicked = false;
    PlayerChildProcess run;
    run.words = {(game.Root() / "KavioPlayer").string()};
    std::vector<std::string> variables = OwnFolderVariables(game.Root());
    variables.push_back("GALLIUM_DRIVER=llvmpipe");
    variables.push_back("KAVIO_DESKTOP=" + desktop);
    variables.push_back("KAVIO_SESSION_DIR=" + session);
    run.environment = EnvironmentWith(variables, {"KAVIO_WINDOW_BACKEND", "KAVIO_LOG_FILE"});
    run.folder = game.Root();
    run.output = game.Root() / "player_output.txt";
    run.timeoutSeconds = 240;
    int polls = 0, pollsSinceClick = 0;
    // The first click once the button was painted and reported, the second
    // once the first counted, then the mouse away from the button so that it
    // is painted in its normal state.
    run.whileWaiting = [&]()
    {
        if (clicked || ++polls % 20 != 0)
            return;
        ++pollsSinceClick;
        const std::string logs = game.Logs();
        if (clicksPosted == 0)
        {
            const size_t at = logs.find("BUTTON ");
            if (at == std::string::npos || logs.find('\n', at) == std::string::npos ||
                std::sscanf(logs.c_str() + at, "BUTTON %f %f %f %f", &bx, &by, &bw, &bh) != 4)
                return;
        }
        else if (logs.find("CLICKED " + std::to_string(clicksPosted)) == std::string::npos)
        {
            // A frame that began between a move and its button message saw
            // the button at the cursor, not at the click: the click again,
            // long after any frame would have taken it.
            if (pollsSinceClick > 150)
            {
                Click(int(bx + bw / 2), int(by + bh / 2) - 1);
                pollsSinceClick = 0;
            }
            return;
        }
        if (clicksPosted == 2)
        {
            PostToPlayer({{WM_MOUSEMOVE, Point(2, 2)}});
            clicked = true;
            return;
        }
        // A GUI event's y is the client row + 1.
        Click(int(bx + bw / 2), int(by + bh / 2) - 1);
        ++clicksPosted;
        pollsSinceClick = 0;
    };
    ASSERT_EQ(run.Run(), 0) << game.Logs();
    ASSERT_TRUE(clicked) << game.Logs();
    EXPECT_NE(game.Logs().find("TEXT 2 CLICKS 2"), std::string::npos) << game.Logs();
    EXPECT_EQ(bw, 120.0f);
    EXPECT_EQ(bh, 40.0f);

    Picture picture;
    ASSERT_TRUE(playedframe::DecodePng(game.Root() / "Counter.png", picture)) << game.Logs();
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    // The label "Add" is centred: a box of 60 x 30 around the centre holds it.
    const int left = int(bx), top = int(by), right = left + int(bw), bottom = top + int(bh);
    int mismatches = 0, checked = 0;
    for (int row = top; row < bottom; ++row)
        for (int column = left; column < right; ++column)
        {
            const bool ring = row == top || row == bottom - 1 || column == left || column == right - 1;
            const float cx = float(column) + 0.5f - (bx + bw / 2), cy = float(row) + 0.5f - (by + bh / 2);
            if (!ring && std::abs(cx) < 30 && std::abs(cy) < 15)
                continue;
            const int expected = ring ? 83 : 166;
            const uint8_t* pixel = picture.At(column, kHeight - 1 - row);
            ++checked;
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(pixel[c]) - expected) > 2 && ++mismatches <= 10)
                    ADD_FAILURE() << "button pixel " << column << ", " << row << " channel " << c << ": "
                                  << int(pixel[c]) << " against " << expected;
        }
    EXPECT_EQ(checked, 120 * 40 - 60 * 30);
    EXPECT_EQ(mismatches, 0);
    if (HasFailure())
        ADD_FAILURE() << "the player's output and log:\n" << game.Logs();
}
