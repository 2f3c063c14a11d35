// Shader objects: the built-in error and clear shaders, the default form,
// selection of the active sub-shader and the queue, lookup by name through
// the ScriptMapper and the dependency lists, "UsePass", fallbacks and shadow
// passes.

#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderObjectsTestSupport.h"

namespace
{
class ShaderObjectsTest : public ShaderObjectTest
{
protected:
    void SetUp() override
    {
        ShaderObjectTest::SetUp();
        MakeLoggingDevice(kGfxRendererOpenGL);
    }
};

// A shader of the name whose one pass has the light mode (empty: none).
std::string PassShader(const std::string& name, const std::string& passTags, const std::string& shaderTags = "")
{
    return "Shader \"" + name + "\" { SubShader { " + shaderTags + " Pass { " + passTags + " } } }";
}

bool LogHas(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST_F(ShaderObjectsTest, TheBuiltinShadersParseAndTheErrorShaderGivesTheDefaultForm)
{
    for (GfxDeviceRenderer kind : {kGfxRendererOpenGL, kGfxRendererD3D9, kGfxRendererOpenGLES20})
    {
        SCOPED_TRACE(int(kind));
        MakeLoggingDevice(kind);
        gGraphicsCaps.gl.hasGLSL = true;
        if (kind == kGfxRendererOpenGLES20)
            gGraphicsCaps.hasFixedFunction = false;
        Shader* error = Shader::GetErrorShader();
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(error->IsSupported() || Shader::GetDefaultParsedForm() == error->GetParsedForm());
        EXPECT_EQ(error->GetShaderName(), "Hidden/InternalErrorShader");
        EXPECT_EQ(Shader::GetDefaultParsedForm(), error->GetParsedForm());
        EXPECT_EQ(Shader::GetDefault(), error);
        // GLSL programs where the device runs them, fixed function on the
        // others.
        EXPECT_EQ(error->GetParsedForm()->GetActiveSubShader().GetPass(0)->GetProgram(kShaderVertex) != nullptr,
                  kind != kGfxRendererD3D9);
        // The clear shader is drawn only where the device cannot clear part
        // of a target, which every such device does with fixed function.
        if (kind != kGfxRendererOpenGLES20)
        {
            Shader* clear = Shader::GetClearShader();
            ASSERT_NE(clear, nullptr);
            EXPECT_EQ(clear->GetShaderName(), "Hidden/Internal-Clear");
            ASSERT_TRUE(clear->IsSupported());
            EXPECT_EQ(clear->GetParsedForm()->GetActiveSubShader().GetPassArraySize(), 8u);
            // Cached: no second look-up.
            const int finds = m_Builtins.finds;
            EXPECT_EQ(Shader::GetErrorShader(), error);
            EXPECT_EQ(Shader::GetClearShader(), clear);
            EXPECT_EQ(m_Builtins.finds, finds);
            Object::DestroyByInstanceID(clear->GetInstanceID());
        }
        Object::DestroyByInstanceID(error->GetInstanceID());
        // Destroyed: looked up again; the first default form stays.
        ParsedShader* firstDefault = Shader::GetDefaultParsedForm();
        const int errorID = m_Builtins.errorShaderID;
        Shader* again = Shader::GetErrorShader();
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again->GetInstanceID(), errorID);
        EXPECT_EQ(Shader::GetDefaultParsedForm(), firstDefault);
        Object::DestroyByInstanceID(again->GetInstanceID());
        // The next device's shaders start a new runtime.
        CleanupShaderRuntime();
    }
}

TEST_F(ShaderObjectsTest, AShaderThatCannotRunDrawsWithTheDefaultFormAndKeepsItsName)
{
    Shader* error = Shader::GetErrorShader();
    ASSERT_NE(error, nullptr);
    RestartLog();
    // A blend operation the device lacks, and no fallback.
    Shader* shader = MakeShader("Shader \"Tests/CannotRun\" { SubShader { Pass { BlendOp Max } } Fallback Off }");
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(shader->GetParsedForm(), error->GetParsedForm());
    EXPECT_STREQ(shader->GetName(), "Tests/CannotRun");
    EXPECT_NE(PlainLog().find("WARNING: Shader Unsupported: 'Tests/CannotRun' - Setting to default shader.\n"),
              std::string::npos);

    // Given a text that runs, it has a form of its own; given one that
    // fails before its name, it does not keep the name of the last parse.
    EXPECT_TRUE(shader->SetScript(PassShader("Tests/Runs", "")));
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ(shader->GetName(), "Tests/Runs");
    EXPECT_FALSE(shader->SetScript("Shader {"));
    EXPECT_STREQ(shader->GetName(), "");
}

TEST_F(ShaderObjectsTest, TheActiveSubShaderFitsUnderTheLevelOfDetailAndPathsGiveWay)
{
    Shader* shader = MakeShader("Shader \"Tests/LOD\" { SubShader { LOD 600 Pass { } } SubShader { LOD 300 Pass { } } "
                                "SubShader { LOD 100 Pass { } } }");
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
    shader->SetMaximumLOD(400);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 1);
    // The global maximum applies to shaders without their own.
    shader->SetMaximumLOD(-1);
    Shader::SetGlobalMaximumLOD(200);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 2);
    Shader::SetGlobalMaximumLOD(50);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
    for (int path = 0; path < ParsedShader::kRenderingPathCount; ++path)
        EXPECT_EQ(shader->GetParsedForm()->GetPathSubShader(path), -1);
    Shader::SetGlobalMaximumLOD(2147483647);

    struct
    {
        const char* first;
        const char* second;
        int path1, path2;
    } cases[] = {
        // Path 2 gives way to path 1's earlier sub-shader.
        {"Tags { \"LightMode\" = \"VertexLM\" }", "Tags { \"LightMode\" = \"VertexLM\" } } Pass { Tags { \"LightMode\" = \"ForwardBase\" }", 0, -1},
        // Path 1 never gives way.
        {"Tags { \"LightMode\" = \"ForwardBase\" }", "Tags { \"LightMode\" = \"VertexLM\" }", 1, 0},
    };
    for (const auto& c : cases)
    {
        Shader* paths = MakeShader(std::string("Shader \"Tests/Paths\" { SubShader { Pass { ") + c.first +
                                   " } } SubShader { Pass { " + c.second + " } } }");
        ASSERT_TRUE(paths->IsSupported());
        EXPECT_EQ(paths->GetParsedForm()->GetPathSubShader(1), c.path1) << c.first;
        EXPECT_EQ(paths->GetParsedForm()->GetPathSubShader(2), c.path2) << c.first;
    }
}

TEST_F(ShaderObjectsTest, QueueTagsNameQueuesWithOffsets)
{
    struct
    {
        const char* text;
        int queue;
    } cases[] = {{"AlphaTest+50", 2500}, {"Background -10", 990},  {"Background - 10", 2000}, {"Geometry5", 2005},
                 {"Geometry+1", 2001},   {"Transparent-100", 2900}, {"overlay", 4000},        {"Geometry+", 2000},
                 {"Opaque", 2000}};
    for (const auto& c : cases)
    {
        GfxLog::Lines().clear();
        Shader* shader = MakeShader(PassShader("Tests/Queue", "", std::string("Tags { \"Queue\" = \"") + c.text + "\" }"));
        EXPECT_EQ(shader->GetParsedForm()->GetRenderQueue(), c.queue) << c.text;
        const bool undefined = c.queue == 2000;
        EXPECT_EQ(LogHas(GfxLog::Lines(), std::string("Undefined Queue: '") + c.text + "'"), undefined) << c.text;
    }
}

TEST_F(ShaderObjectsTest, TheScriptMapperPrefersShadersNotHiddenAndKnowsLegacyNames)
{
    ScriptMapper& mapper = InstallScriptMapper();
    ASSERT_EQ(GetScriptMapper(), &mapper);
    Shader* hidden = MakeShader(PassShader("Tests/Named", ""));
    Shader* plain = MakeShader(PassShader("Tests/Named", ""));
    Shader* hiddenLast = MakeShader(PassShader("Tests/Named", ""));
    hidden->SetHideFlags(13);
    hiddenLast->SetHideFlags(13);
    mapper.AddShader(hidden, "Tests/Named");
    mapper.AddShader(plain, "Tests/Named");
    mapper.AddShader(hiddenLast, "Tests/Named");
    EXPECT_EQ(mapper.FindShader("Tests/Named"), plain);
    plain->SetHideFlags(13);
    // All hidden: the first in the map's order (by instance id).
    Shader* first = hidden;
    for (Shader* shader : {plain, hiddenLast})
        if (shader->GetInstanceID() < first->GetInstanceID())
            first = shader;
    EXPECT_EQ(mapper.FindShader("Tests/Named"), first);
    EXPECT_EQ(mapper.FindShader("tests/named"), nullptr);

    Shader* specular = AddMappedShader(mapper, PassShader("Specular", ""));
    EXPECT_EQ(mapper.FindShader(" Glossy"), specular);
    EXPECT_EQ(mapper.FindShader("Glossy"), nullptr);
    EXPECT_STREQ(FindLegacyShaderName(" Glossy"), "Specular");
    EXPECT_EQ(FindLegacyShaderName("Specular"), nullptr);
}

TEST_F(ShaderObjectsTest, UnbakedShadersRecordWhatTheyFindAndBakedOnesLookOnlyInTheirList)
{
    ScriptMapper& mapper = InstallScriptMapper();
    Shader* base = AddMappedShader(mapper, "Shader \"Tests/Base\" { SubShader { Pass { Name \"Main\" } } }");
    Shader* other = AddMappedShader(mapper, PassShader("Tests/Other", ""));
    const std::string userText = "Shader \"Tests/User\" { SubShader { UsePass \"Tests/Base/MAIN\" } "
                                 "SubShader { UsePass \"Tests/Base/MAIN\" } Fallback \"Tests/Other\" "
                                 "Dependency \"Helper\" = \"Tests/Base\" }";
    Shader* user = MakeShader(userText);
    ASSERT_TRUE(user->IsSupported());
    // Once each, in the order of first use.
    ASSERT_EQ(user->GetDependencies().shaders.size(), 2u);
    EXPECT_EQ(user->GetDependencies().shaders[0].GetInstanceID(), base->GetInstanceID());
    EXPECT_EQ(user->GetDependencies().shaders[1].GetInstanceID(), other->GetInstanceID());
    // The borrowed pass is the other shader's own.
    EXPECT_EQ(user->GetParsedForm()->GetSubShader(0).GetPass(0), base->GetParsedForm()->GetSubShader(0).GetPass(0));
    EXPECT_EQ(user->GetParsedForm()->GetSubShaderCount(), 3u); // two, then the fallback's
    EXPECT_EQ(user->GetDependency("Helper"), base);
    EXPECT_EQ(user->GetDependency("Missing"), nullptr);

    // Baked with only the base in its list: the fallback the mapper knows is
    // not found, and the list stays as it was.
    Shader* baked = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
    baked->Reset();
    baked->SetBaked(true);
    baked->GetDependencies().shaders.push_back(PPtr<Shader>(base));
    RestartLog();
    baked->SetScript(userText);
    EXPECT_EQ(baked->GetParsedForm()->GetSubShaderCount(), 2u);
    ASSERT_EQ(baked->GetDependencies().shaders.size(), 1u);
    EXPECT_NE(PlainLog().find("Shader 'Tests/User': fallback shader 'Tests/Other' not found\n"), std::string::npos);

    // A baked list is searched by legacy name too.
    Shader* specular = MakeShader(PassShader("Specular", ""));
    Shader* legacy = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
    legacy->Reset();
    legacy->SetBaked(true);
    legacy->GetDependencies().shaders.push_back(PPtr<Shader>(specular));
    legacy->SetScript("Shader \"Tests/Legacy\" { SubShader { Pass { } } Fallback \" Glossy\" }");
    EXPECT_EQ(legacy->GetParsedForm()->GetSubShaderCount(), 2u);
}

TEST_F(ShaderObjectsTest, UsePassNamesResolveWholeAndMalformedOnesBorrowNothing)
{
    ScriptMapper& mapper = InstallScriptMapper();
    const std::string longName = "Tests/" + std::string(300, 'L');
    Shader* base = AddMappedShader(mapper, "Shader \"" + longName + "\" { SubShader { Pass { Name \"P\" } } }");
    ASSERT_EQ(base->GetShaderName(), longName);
    Shader* user = MakeShader("Shader \"Tests/LongUser\" { SubShader { UsePass \"" + longName + "/P\" Pass { } } }");
    ASSERT_TRUE(user->IsSupported());
    ASSERT_EQ(user->GetParsedForm()->GetSubShader(0).GetPassCount(), 2);
    EXPECT_EQ(user->GetParsedForm()->GetSubShader(0).GetPass(0), base->GetParsedForm()->GetSubShader(0).GetPass(0));

    // No slash: an error of the parse, which is not printed; the shader
    // draws with the default form.
    Shader* error = Shader::GetErrorShader();
    Shader* noSlash = MakeShader("Shader \"Tests/NoSlash\" { SubShader { UsePass \"NoSlash\" Pass { } } }");
    EXPECT_EQ(noSlash->GetParsedForm(), error->GetParsedForm());

    // A fallback to its own name is dropped: no look-up, nothing appended.
    RestartLog();
    Shader* self = AddMappedShader(mapper, PassShader("Tests/Self", ""));
    self->SetScript("Shader \"Tests/Self\" { SubShader { Pass { } } Fallback \"Tests/Self\" }");
    EXPECT_EQ(self->GetParsedForm()->GetFallbackName(), "");
    EXPECT_EQ(self->GetParsedForm()->GetSubShaderCount(), 1u);
    EXPECT_EQ(PlainLog().find("fallback shader"), std::string::npos);
}

TEST_F(ShaderObjectsTest, ShadowPassesComeFromTheSubShaderOrTheFallback)
{
    ScriptMapper& mapper = InstallScriptMapper();
    Shader* caster = AddMappedShader(mapper, PassShader("Tests/Caster", "Name \"Caster\" Tags { \"LightMode\" = \"ShadowCaster\" }"));
    ASSERT_NE(caster->GetShadowCasterPass(0), nullptr);
    EXPECT_EQ(caster->GetShadowCollectorPass(0), nullptr);

    // The fallback's caster serves the shader's own sub-shader too.
    Shader* user = MakeShader("Shader \"Tests/UsesCaster\" { SubShader { Pass { } } Fallback \"Tests/Caster\" }");
    ShaderPass* pass = user->GetShadowCasterPass(0);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass, caster->GetParsedForm()->GetSubShader(0).GetPass(0));

    // A sub-shader that must not cast shadows has no caster, whatever the
    // case of its tag's value.
    for (const char* value : {"true", "TRUE"})
    {
        Shader* none = MakeShader(std::string("Shader \"Tests/NoShadows\" { SubShader { Tags { \"ForceNoShadowCasting\" "
                                              "= \"") +
                                  value + "\" } Pass { } } Fallback \"Tests/Caster\" }");
        EXPECT_EQ(none->GetShadowCasterPass(0), nullptr) << value;
        EXPECT_NE(none->GetShadowCasterPass(1), nullptr) << value;
    }
}

TEST_F(ShaderObjectsTest, TagQueriesAnswerValueIDs)
{
    Shader* shader = MakeShader("Shader \"Tests/Tags\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } "
                                "SubShader { Tags { \"RenderType\" = \"Transparent\" \"Extra\" = \"Yes\" } Pass { } } }");
    const int renderType = GetShaderTagID("RenderType");
    EXPECT_EQ(shader->FindSubShaderWithTagValue(renderType, GetShaderTagID("Transparent")), 1);
    EXPECT_EQ(shader->FindSubShaderWithTagValue(renderType, GetShaderTagID("Cutout")), -1);
    const ParsedShader& parsed = *shader->GetParsedForm();
    EXPECT_EQ(parsed.GetTag(GetShaderTagID("Extra"), true), -1);
    EXPECT_EQ(parsed.GetTag(GetShaderTagID("Extra"), false), GetShaderTagID("Yes"));
}

TEST_F(ShaderObjectsTest, PendingReleasesSendSupportedShadersToTheDefaultForm)
{
    Shader* error = Shader::GetErrorShader();
    Shader* shader = MakeShader(PassShader("Tests/Released", ""));
    ASSERT_TRUE(shader->IsSupported());
    Shader::ScheduleParsedShaderRelease(shader);
    Shader::ScheduleParsedShaderRelease(shader);
    Shader::ReleasePendingParsedShaders();
    EXPECT_EQ(shader->GetParsedForm(), error->GetParsedForm());

    // Unloaded forms are parsed again on first use by another shader.
    Shader* again = MakeShader(PassShader("Tests/Deferred", ""));
    std::vector<Shader*> all;
    Shader::UnloadAllParsedShaders(all);
    EXPECT_TRUE(again->IsParseDeferred());
    EXPECT_EQ(again->GetParsedForm(), nullptr);
    again->EnsureParsed();
    EXPECT_TRUE(again->IsSupported());
    Shader::ReloadAllShaders();
    EXPECT_TRUE(again->IsSupported());
    EXPECT_EQ(error->GetParsedForm(), Shader::GetDefaultParsedForm());
}
