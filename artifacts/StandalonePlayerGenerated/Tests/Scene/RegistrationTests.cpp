// The calls of the text, GUI, event, line, effect, probe, sprite and
// procedural families, typed from their lists: for each class, exactly these
// are declared in "KavioEngine.dll" and each is registered by exactly one
// unit, and nothing else of the class is declared or registered.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
// Class, then its calls separated by blanks.
const std::pair<const char*, const char*> kCalls[] = {
    {"TextMesh",
     "INTERNAL_get_color INTERNAL_set_color get_alignment get_anchor get_characterSize get_font get_fontSize "
     "get_fontStyle get_lineSpacing get_offsetZ get_richText get_tabSize get_text set_alignment set_anchor "
     "set_characterSize set_font set_fontSize set_fontStyle set_lineSpacing set_offsetZ set_richText set_tabSize "
     "set_text"},
    {"Font",
     "GetCharacterInfo HasCharacter Internal_CreateFont RequestCharactersInTexture get_characterInfo get_dynamic "
     "get_fontNames get_material set_characterInfo set_fontNames set_material"},
    {"TextGenerator",
     "Dispose GetCharacters GetLines GetVerts INTERNAL_CALL_Populate_Internal Init get_characterCount "
     "get_lineCount get_rectExtents get_vertexCount"},
    {"TrailRenderer",
     "get_autodestruct get_endWidth get_startWidth get_time set_autodestruct set_endWidth set_startWidth set_time"},
    {"LineRenderer",
     "INTERNAL_CALL_SetColors INTERNAL_CALL_SetPosition INTERNAL_CALL_SetVertexCount INTERNAL_CALL_SetWidth "
     "get_useWorldSpace set_useWorldSpace"},
    {"LightProbes",
     "INTERNAL_CALL_GetInterpolatedLightProbe get_cellCount get_coefficients get_count get_positions "
     "set_coefficients"},
    {"LightProbeGroup", "get_probePositions set_probePositions"},
    {"Gizmos",
     "INTERNAL_CALL_DrawCube INTERNAL_CALL_DrawFrustum INTERNAL_CALL_DrawGUITexture INTERNAL_CALL_DrawIcon "
     "INTERNAL_CALL_DrawLine INTERNAL_CALL_DrawSphere INTERNAL_CALL_DrawWireCube INTERNAL_CALL_DrawWireSphere "
     "INTERNAL_get_color INTERNAL_get_matrix INTERNAL_set_color INTERNAL_set_matrix"},
    {"Sprite",
     "INTERNAL_CALL_Create Internal_GetTextureRectOffset get_border get_bounds get_packed get_packingMode "
     "get_packingRotation get_rect get_texture get_textureRect"},
    {"SpriteRenderer", "GetSprite_INTERNAL INTERNAL_get_color INTERNAL_set_color SetSprite_INTERNAL"},
    {"Sprites.DataUtility", "GetInnerUV GetOuterUV GetPadding Internal_GetMinSize"},
    {"ProceduralMaterial",
     "CacheProceduralProperty ClearCache GetGeneratedTexture GetGeneratedTextures GetProceduralBoolean "
     "GetProceduralColor GetProceduralEnum GetProceduralFloat GetProceduralPropertyDescriptions "
     "GetProceduralTexture GetProceduralVector HasProceduralProperty INTERNAL_CALL_SetProceduralColor "
     "INTERNAL_CALL_SetProceduralVector IsProceduralPropertyCached RebuildTextures RebuildTexturesImmediately "
     "SetProceduralBoolean SetProceduralEnum SetProceduralFloat SetProceduralTexture StopRebuilds "
     "get_animationUpdateRate get_cacheSize get_isCachedDataAvailable get_isLoadTimeGenerated get_isProcessing "
     "get_isReadable get_isSupported get_loadingBehavior get_preset get_substanceProcessorUsage "
     "set_animationUpdateRate set_cacheSize set_isLoadTimeGenerated set_isReadable set_preset "
     "set_substanceProcessorUsage"},
    {"ProceduralTexture", "GetPixels32 GetProceduralMaterial GetProceduralOutputType HasBeenGenerated get_format get_hasAlpha"},
};
constexpr int kCallCount = 24 + 11 + 10 + 8 + 6 + 6 + 2 + 12 + 10 + 4 + 4 + 38 + 6;

void CountRegistered(const char* name, const void*, void* counts)
{
    ++(*static_cast<std::map<std::string, int>*>(counts))[name];
}

// "KavioEngine.Class::method" -> "Class".
std::string ClassOf(const std::string& name)
{
    const size_t start = name.find('.') + 1;
    return name.substr(start, name.find("::") - start);
}
} // namespace

TEST(SceneRegistration, EveryCallOfTheFamiliesIsDeclaredAndRegisteredOnceAndNothingElseOfTheirClasses)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const CallResult walk = CallStatic("FrameTests.RegistrationWalk", "DeclaredInternalCalls");
    ASSERT_FALSE(walk.Threw()) << walk.exceptionMessage;
    MonoArray* array = reinterpret_cast<MonoArray*>(walk.object);
    std::set<std::string> declared;
    for (int i = 0; i < Scripting::GetArrayLength(array); ++i)
        declared.insert(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(array, i))));
    std::map<std::string, int> registered;
    ForEachScriptingBinding(&CountRegistered, &registered);

    std::set<std::string> expected;
    std::set<std::string> classes;
    for (const auto& [className, methods] : kCalls)
    {
        classes.insert(className);
        std::istringstream list(methods);
        for (std::string method; list >> method;)
            EXPECT_TRUE(expected.insert(std::string("KavioEngine.") + className + "::" + method).second) << method;
    }
    EXPECT_EQ(int(expected.size()), kCallCount);
    for (const std::string& name : expected)
    {
        EXPECT_TRUE(declared.count(name)) << name << " is not declared";
        EXPECT_EQ(registered[name], 1) << name;
    }
    for (const std::string& name : declared)
        if (classes.count(ClassOf(name)))
            EXPECT_TRUE(expected.count(name)) << name << " is declared but not a call of its family";
    for (const auto& [name, count] : registered)
        if (count > 0 && classes.count(ClassOf(name)))
            EXPECT_TRUE(expected.count(name)) << name << " is registered but not a call of its family";
}
