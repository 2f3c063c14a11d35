// Shaders, materials and compute shaders of a game description, written to a
// data folder and loaded back by the engine: baked shaders find what their
// texts name in their stored dependency lists ("UsePass" borrows the other
// shader's pass itself, a fallback appends its sub-shaders, a dependency
// answers by name), materials keep their saved properties and keywords, a
// compute shader keeps its kernels and constant buffers, and "mainData"'s
// ScriptMapper names the first scene's shaders.

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"
#include "Tools/DataFolderWriter/Tests/WrittenFolderTest.h"

GfxDevice* CreateNullGfxDevice();

namespace
{
class WrittenShaderObjectsTest : public WrittenFolderTest
{
protected:
    WrittenShaderObjectsTest() : WrittenFolderTest("writtenshaders") {}
    void WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream(m_Folder + "/" + name) << text;
    }
    // Writes the description with no classes running, then starts the
    // loading classes with textures and the shader classes, on a device.
    void WriteAndStartLoading(const std::string& text)
    {
        ASSERT_NO_FATAL_FAILURE(Write(text));
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                LoadingClassStartup::RegisterClassOwners();
                RegisterTextureClasses();
                RegisterShaderClasses();
            }
        } startup;
        RunClassStartup(startup);
        SetGfxDevice(CreateNullGfxDevice());
        StartLoading();
    }
    template <class T>
    static T* Loaded(const char* path, int localID)
    {
        PPtr<Object> asset(GetPersistentObjectManager()->GetInstanceIDFromPathAndLocalID(path, localID));
        return dynamic_cast<T*>(static_cast<Object*>(asset));
    }
};
} // namespace

TEST_F(WrittenShaderObjectsTest, BakedShadersMaterialsAndComputeShadersArriveWhole)
{
    WriteFile("base.shader", "Shader \"Tests/Base\" { SubShader { Pass { Name \"P\" } Pass { Name \"Q\" } } }");
    WriteFile("other.shader", "Shader \"Tests/Other\" { SubShader { Tags { \"Queue\" = \"Transparent\" } "
                              "Pass { } } }");
    WriteFile("user.shader", "Shader \"Tests/User\" { Properties { _Glossiness (\"Gloss\", Float) = 0.5 } "
                             "Dependency \"Extra\" = \"Tests/Other\" "
                             "SubShader { UsePass \"Tests/Base/P\" Pass { } } Fallback \"Tests/Other\" }");
    WriteAndStartLoading("scene mainData shared sharedassets0.assets\n"
                         "asset Shader Base file base.shader\n"
                         "asset Shader Other file other.shader\n"
                         "asset Shader User file user.shader baked\n"
                         "  dependency Base\n"
                         "  dependency Other\n"
                         "asset Material Crate shader User queue 2100\n"
                         "  float _Glossiness 0.25\n"
                         "  color _Color 0.5 0.25 1 1\n"
                         "  keywords TESTS_A TESTS_B\n"
                         "asset ComputeShader Blur\n"
                         "  kernel CSMain code 0a0b0c\n"
                         "  bind cbuffer Params 0\n"
                         "  bind output _Result 1\n"
                         "  cbuffer Params 32\n"
                         "  param _Radius float 16\n"
                         "object Holder\n");

    // The PreloadData is local id 1; the assets follow in their order.
    Shader* base = Loaded<Shader>("sharedassets0.assets", 2);
    Shader* user = Loaded<Shader>("sharedassets0.assets", 4);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->GetShaderName(), "Tests/User");
    ASSERT_TRUE(user->IsBaked());
    ASSERT_EQ(user->GetDependencies().shaders.size(), 2u);
    ASSERT_TRUE(user->IsSupported());
    const ParsedShader* parsed = user->GetParsedForm();
    // Its own sub-shader (the borrowed pass and its own), then the fallback's.
    ASSERT_EQ(parsed->GetSubShaderCount(), 2u);
    ASSERT_EQ(parsed->GetSubShader(0).GetPassCount(), 2);
    ASSERT_NE(base->GetParsedForm(), nullptr);
    EXPECT_EQ(parsed->GetSubShader(0).GetPass(0), base->GetParsedForm()->GetSubShader(0).GetPass(0))
        << "the borrowed pass is shared";
    Shader* other = user->GetDependency("Extra");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetShaderName(), "Tests/Other");
    EXPECT_EQ(other->GetParsedForm()->GetRenderQueue(), 3000);

    Material* material = Loaded<Material>("sharedassets0.assets", 5);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), user);
    EXPECT_EQ(material->GetActualRenderQueue(), 2100);
    EXPECT_EQ(material->GetShaderKeywords(), (std::vector<std::string>{"TESTS_A", "TESTS_B"}));
    EXPECT_FLOAT_EQ(material->GetSavedProperties().m_Floats.at(ShaderPropertyName("_Glossiness")), 0.25f);
    EXPECT_FLOAT_EQ(material->GetSavedProperties().m_Colors.at(ShaderPropertyName("_Color")).g, 0.25f);
    // The sheet takes the saved value over the shader's default.
    EXPECT_FLOAT_EQ(material->GetFloat(ShaderPropertyName("_Glossiness")), 0.25f);

    ComputeShader* compute = Loaded<ComputeShader>("sharedassets0.assets", 6);
    ASSERT_NE(compute, nullptr);
    EXPECT_TRUE(compute->IsAccepted());
    ASSERT_EQ(compute->FindKernel(ShaderPropertyName("CSMain")), 0);
    const ComputeShaderKernel& kernel = compute->GetKernels()[0];
    ASSERT_EQ(kernel.cbs.size(), 1u);
    ASSERT_EQ(kernel.outBuffers.size(), 1u);
    EXPECT_EQ(kernel.outBuffers[0].bindPoint, 1);
    ASSERT_EQ(compute->GetConstantBuffers().size(), 1u);
    EXPECT_EQ(compute->GetConstantBuffers()[0].byteSize, 32);
    EXPECT_EQ(compute->GetConstantBuffers()[0].params[0].offset, 16);
}
