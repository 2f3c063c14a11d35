// A script sets the passes of a material whose first pass requires soft
// vegetation ("RequireOptions" = "SoftVegetation") and whose second requires
// nothing, at the game's quality levels 0 ("Fastest": soft vegetation off)
// and 3 ("Good": on), then at level 0 again: the first pass is refused
// (false) while the level has soft vegetation off and accepted once a level
// with it on is chosen; the second is accepted at every level. Played by the
// player executable in batch mode (the null device) and on the desktop
// OpenGL device.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Player/Tests/RenderGuards/RenderGuardGame.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace pass_options_tests
{

namespace
{
using namespace renderguard;

const char* const kShader = "Shader \"Tests/Vegetation\" { SubShader {\n"
                            "    Pass { Tags { \"RequireOptions\" = \"SoftVegetation\" } Color (0,1,0,1) }\n"
                            "    Pass { Color (1,1,1,1) }\n"
                            "} Fallback Off }";

struct DeviceCase
{
    const char* name;
    std::vector<std::string> arguments;
};

class RequiredPassOptions : public ::testing::TestWithParam<DeviceCase>
{
};

TEST_P(RequiredPassOptions, SetPassRefusesAPassWhoseOptionsTheQualityLevelDoesNotOffer)
{
    GameFolder folder("player_required_pass_options");
    std::ofstream(folder.Root() / "Vegetation.shader") << kShader;
    const std::string game = "screen 320 240\n" + ScriptLines() +
                             "scene mainData Assets/Scenes/Options.scene shared sharedassets0.assets\n"
                             "asset Shader Vegetation file Vegetation.shader\n"
                             "asset Material Grass shader Vegetation\n"
                             "object Quitter\n"
                             "  behaviour GuardQuitter\n"
                             "  behaviour PassOptionsProbe\n"
                             "    field material asset Grass\n"
                             "object Camera\n"
                             "  component Camera\n";
    std::string logs;
    EXPECT_EQ(PlayGuardGame(folder, game, GetParam().arguments, logs), 0);
    EXPECT_EQ(Count(logs, "PassOptionsProbe: level Fastest, soft vegetation False: pass 0 False, pass 1 True\n"), 2u);
    EXPECT_EQ(Count(logs, "PassOptionsProbe: level Good, soft vegetation True: pass 0 True, pass 1 True\n"), 1u);
    EXPECT_EQ(Count(logs, "GuardQuitter: quitting at frame 8"), 1u);
    if (HasFailure())
        ADD_FAILURE() << FromGameStart(logs);
}

INSTANTIATE_TEST_SUITE_P(Devices, RequiredPassOptions,
                         ::testing::Values(DeviceCase{"BatchMode", {"-batchmode"}}, DeviceCase{"OpenGL", {}}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });
} // namespace

} // namespace pass_options_tests
