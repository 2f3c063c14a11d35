// Shaders, materials and compute shaders of a written game, through the
// player's own start-up on the null device: the built-in error and clear
// shaders come from the built-in resources file, "mainData"'s ScriptMapper
// finds the first level's shaders by name and by legacy name, a baked
// shader borrows another's pass and appends its fallback, a shader the
// device cannot run draws with the error shader's form under its own name
// after the unsupported warning, and materials and compute shaders arrive
// with what was saved.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/EventManager.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// A batch-mode run's options: the device selection makes the null device.
bool BatchModeOnly(const char* name)
{
    return std::string(name) == "batchmode";
}

class ShadersEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeMemory();
        RecordMainThreadID();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/player_shaders_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        m_Log = m_Folder + "/player.log";
        ResetLoadedLevel();
    }
    void TearDown() override
    {
        CloseLogFile();
        SetLogFileName("");
        std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    void WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream(m_Folder + "/" + name) << text;
    }
    std::string PlayerLog()
    {
        CloseLogFile();
        std::ifstream in(m_Log, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    template <class T>
    static T* Loaded(const char* path, int localID)
    {
        PPtr<Object> asset(GetPersistentObjectManager()->GetInstanceIDFromPathAndLocalID(path, localID));
        return dynamic_cast<T*>(static_cast<Object*>(asset));
    }

    std::string m_Folder;
    std::string m_Log;
};
} // namespace

TEST_F(ShadersEndToEndTest, AWrittenGamesShadersResolveAndOneThatCannotRunDrawsWithTheErrorShader)
{
    WriteFile("base.shader", "Shader \"Tests/Base\" { SubShader { Pass { Name \"P\" } Pass { Name \"Q\" } } }");
    WriteFile("other.shader", "Shader \"Tests/Other\" { SubShader { Pass { } } }");
    WriteFile("specular.shader", "Shader \"Specular\" { SubShader { Pass { } } }");
    // A pass that copies the screen, which the null device cannot (it has
    // no render textures), and no fallback.
    WriteFile("cannot.shader", "Shader \"Tests/CannotRun\" { SubShader { GrabPass { } Pass { } } Fallback Off }");
    WriteFile("user.shader", "Shader \"Tests/User\" { Properties { _Glossiness (\"Gloss\", Float) = 0.5 } "
                             "SubShader { UsePass \"Tests/Base/P\" Pass { } } Fallback \"Tests/Other\" }");
    const std::string text = "scene mainData shared sharedassets0.assets\n"
                             "asset Shader Base file base.shader\n"
                             "asset Shader Other file other.shader\n"
                             "asset Shader Specular file specular.shader\n"
                             "asset Shader CannotRun file cannot.shader\n"
                             "asset Shader User file user.shader baked\n"
                             "  dependency Base\n"
                             "  dependency Other\n"
                             "asset Material Crate shader User queue 2100\n"
                             "  float _Glossiness 0.25\n"
                             "  keywords TESTS_A\n"
                             "asset Material Broken shader CannotRun\n"
                             "asset ComputeShader Blur\n"
                             "  kernel CSMain code 0a0b0c\n"
                             "  bind cbuffer Params 0\n"
                             "  cbuffer Params 32\n"
                             "  param _Radius float 16\n"
                             "object Holder\n";
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ReadGameDescription(text, m_Folder, description, error)) << error;
    ASSERT_TRUE(description.builtinResources);
    ASSERT_TRUE(WriteDataFolder(m_Folder, description));

    SetLogFileName(m_Log);
    SetPlayerLogSetting(kPlayerLogOn);
    ParseGfxDeviceOptions(BatchModeOnly);
    ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    LoadFirstScene();

    // The built-in shaders, from the built-in resources file.
    Shader* errorShader = Shader::GetErrorShader();
    ASSERT_NE(errorShader, nullptr);
    ASSERT_NE(errorShader->GetParsedForm(), nullptr);
    EXPECT_NE(Shader::GetClearShader(), nullptr);

    // By name and by legacy name, through mainData's ScriptMapper.
    ScriptMapper* mapper = GetScriptMapper();
    ASSERT_NE(mapper, nullptr);
    Shader* specular = mapper->FindShader("Specular");
    ASSERT_NE(specular, nullptr);
    EXPECT_EQ(mapper->FindShader(" Glossy"), specular);
    Shader* user = mapper->FindShader("Tests/User");
    Shader* base = mapper->FindShader("Tests/Base");
    ASSERT_NE(user, nullptr);
    ASSERT_NE(base, nullptr);

    // The borrowed pass is the other shader's own; the fallback's
    // sub-shader follows the user's.
    ASSERT_TRUE(user->IsSupported());
    const ParsedShader* parsed = user->GetParsedForm();
    ASSERT_EQ(parsed->GetSubShaderCount(), 2u);
    ASSERT_EQ(parsed->GetSubShader(0).GetPassCount(), 2);
    EXPECT_EQ(parsed->GetSubShader(0).GetPass(0), base->GetParsedForm()->GetSubShader(0).GetPass(0));

    // The shader the device cannot run keeps its name and draws with the
    // error shader's form, as does its material.
    Shader* cannot = mapper->FindShader("Tests/CannotRun");
    ASSERT_NE(cannot, nullptr);
    EXPECT_FALSE(cannot->IsSupported());
    EXPECT_STREQ(cannot->GetName(), "Tests/CannotRun");
    EXPECT_EQ(cannot->GetParsedForm(), errorShader->GetParsedForm());
    EXPECT_NE(PlayerLog().find("WARNING: Shader Unsupported: 'Tests/CannotRun' - Setting to default shader.\n"),
              std::string::npos);

    // Materials and the compute shader, after the PreloadData (local id 1),
    // in the description's order.
    Material* crate = Loaded<Material>("sharedassets0.assets", 7);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetShader(), user);
    EXPECT_EQ(crate->GetActualRenderQueue(), 2100);
    EXPECT_FLOAT_EQ(crate->GetFloat(ShaderPropertyName("_Glossiness")), 0.25f);
    EXPECT_EQ(crate->GetShaderKeywords(), (std::vector<std::string>{"TESTS_A"}));
    Material* broken = Loaded<Material>("sharedassets0.assets", 8);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->GetShader(), cannot);
    ComputeShader* blur = Loaded<ComputeShader>("sharedassets0.assets", 9);
    ASSERT_NE(blur, nullptr);
    EXPECT_TRUE(blur->IsAccepted());
    EXPECT_EQ(blur->FindKernel(ShaderPropertyName("CSMain")), 0);
    EXPECT_EQ(blur->GetConstantBuffers()[0].params[0].offset, 16);

    PlayerShutdownEngine();
    EventManager::StaticDestroy();
    ClearBasePath();
    Object::ResetForTests();
}
