// The calls of the text, GUI, style, event, line, effect, probe, sprite and
// procedural families, typed from their lists: for each class, exactly these
// are declared in "KavioEngine.dll" and each is registered by exactly one
// unit, and nothing else of the class is declared or registered.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Runtime/Mono/InternalCalls.h"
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
    {"LensFlare",
     "INTERNAL_get_color INTERNAL_set_color get_brightness get_fadeSpeed get_flare set_brightness set_fadeSpeed "
     "set_flare"},
    {"Projector",
     "get_aspectRatio get_farClipPlane get_fieldOfView get_ignoreLayers get_material get_nearClipPlane "
     "get_orthographic get_orthographicSize set_aspectRatio set_farClipPlane set_fieldOfView set_ignoreLayers "
     "set_material set_nearClipPlane set_orthographic set_orthographicSize"},
    {"OcclusionArea", "INTERNAL_get_center INTERNAL_get_size INTERNAL_set_center INTERNAL_set_size"},
    {"OcclusionPortal", "get_open set_open"},
    {"GUIElement", "GetScreenRect INTERNAL_CALL_HitTest"},
    {"GUILayer", "INTERNAL_CALL_HitTest"},
    {"GUITexture",
     "INTERNAL_get_color INTERNAL_get_pixelInset INTERNAL_set_color INTERNAL_set_pixelInset get_border get_texture "
     "set_border set_texture"},
    {"GUIText",
     "INTERNAL_CALL_Internal_SetPixelOffset INTERNAL_get_color INTERNAL_set_color Internal_GetPixelOffset "
     "get_alignment get_anchor get_font get_fontSize get_fontStyle get_lineSpacing get_material get_richText "
     "get_tabSize get_text set_alignment set_anchor set_font set_fontSize set_fontStyle set_lineSpacing "
     "set_material set_richText set_tabSize set_text"},
    {"GUI",
     "BringWindowToBack BringWindowToFront FocusControl FocusWindow GetNameOfFocusedControl "
     "INTERNAL_CALL_DoButton INTERNAL_CALL_DoLabel INTERNAL_CALL_DoModalWindow INTERNAL_CALL_DoToggle "
     "INTERNAL_CALL_DoWindow INTERNAL_CALL_DragWindow INTERNAL_get_backgroundColor INTERNAL_get_color "
     "INTERNAL_get_contentColor INTERNAL_set_backgroundColor INTERNAL_set_color INTERNAL_set_contentColor "
     "InitializeGUIClipTexture InternalRepaintEditorWindow Internal_BeginWindows Internal_EndWindows "
     "Internal_GetMouseTooltip Internal_GetTooltip Internal_SetTooltip SetNextControlName UnfocusWindow "
     "get_blendMaterial get_blitMaterial get_changed get_depth get_enabled get_usePageScrollbars set_changed "
     "set_depth set_enabled"},
    {"GUILayoutUtility", "GetWindowsBounds INTERNAL_CALL_Internal_MoveWindow Internal_GetWindowRect"},
    {"GUIUtility",
     "GetControlID GetPermanentControlID INTERNAL_CALL_Internal_GetNextControlID2 Internal_ExitGUI "
     "Internal_GetBuiltinSkin Internal_GetDefaultSkin Internal_GetGUIDepth Internal_GetHotControl "
     "Internal_SetHotControl SetDidGUIWindowsEatLastEvent UpdateUndoName get_hasModalWindow get_keyboardControl "
     "get_mouseUsed get_systemCopyBuffer get_textFieldInput set_keyboardControl set_mouseUsed "
     "set_systemCopyBuffer set_textFieldInput"},
    {"GUIClip",
     "GetMatrix GetTopRect INTERNAL_CALL_Clip_Vector2 INTERNAL_CALL_Internal_Clip_Rect INTERNAL_CALL_Push "
     "INTERNAL_CALL_SetMatrix INTERNAL_CALL_Unclip_Rect INTERNAL_CALL_Unclip_Vector2 "
     "Internal_GetAbsoluteMousePosition Pop Reapply get_enabled get_topmostRect get_visibleRect"},
    {"GUISettings", "Internal_GetCursorFlashSpeed"},
    {"GUIStyleState",
     "Cleanup GetBackgroundInternal INTERNAL_get_textColor INTERNAL_set_textColor Init SetBackgroundInternal"},
    {"RectOffset",
     "Cleanup INTERNAL_CALL_Add INTERNAL_CALL_Remove Init get_bottom get_horizontal get_left get_right get_top "
     "get_vertical set_bottom set_left set_right set_top"},
    {"GUIStyle",
     "AssignRectOffset AssignStyleState Cleanup GetFontInternal GetRectOffsetPtr GetStyleStatePtr "
     "INTERNAL_CALL_Internal_Draw2 INTERNAL_CALL_Internal_DrawCursor INTERNAL_CALL_Internal_DrawPrefixLabel "
     "INTERNAL_CALL_Internal_GetCursorPixelPosition INTERNAL_CALL_Internal_GetCursorStringIndex "
     "INTERNAL_get_Internal_clipOffset INTERNAL_get_contentOffset INTERNAL_set_Internal_clipOffset "
     "INTERNAL_set_contentOffset Init InitCopy Internal_CalcHeight Internal_CalcMinMaxWidth Internal_CalcSize "
     "Internal_Draw Internal_DrawWithTextSelection Internal_GetCursorFlashOffset Internal_GetLineHeight "
     "Internal_GetNumCharactersThatFitWithinWidth SetDefaultFont SetFontInternal get_alignment get_clipping "
     "get_fixedHeight get_fixedWidth get_fontSize get_fontStyle get_imagePosition get_name get_richText "
     "get_stretchHeight get_stretchWidth get_wordWrap set_alignment set_clipping set_fixedHeight set_fixedWidth "
     "set_fontSize set_fontStyle set_imagePosition set_name set_richText set_stretchHeight set_stretchWidth "
     "set_wordWrap"},
    {"Event",
     "Cleanup GetTypeForControl INTERNAL_CALL_Internal_SetMouseDelta INTERNAL_CALL_Internal_SetMousePosition Init "
     "InitCopy InitPtr Internal_GetMouseDelta Internal_GetMousePosition Internal_SetNativeEvent PopEvent Use "
     "get_button get_character get_clickCount get_commandName get_keyCode get_modifiers get_pressure get_rawType "
     "get_type set_button set_character set_clickCount set_commandName set_keyCode set_modifiers set_pressure "
     "set_type"},
};
// Text, lines, probes, gizmos, sprites, procedural; then the screen GUI, the
// GUI statics (units 7, 9, 10, 11), the styles (unit 12's 71), Event (29)
// and the effect components.
constexpr int kCallCount = 24 + 11 + 10 + 8 + 6 + 6 + 2 + 12 + 10 + 4 + 4 + 38 + 6 + (2 + 1 + 8 + 24) +
                           (35 + 3 + 20 + 14 + 1) + (6 + 14 + 51) + 29 + (8 + 16 + 4 + 2);

// Callback for both registration walks in the test below. It ignores the function pointer, since
// only names matter there, and the untyped last argument must be the address of a
// std::map<std::string, int>, because it is cast back without a check.
void CountRegistered(const char* name, const void*, void* counts)
{
    // operator[] starts an unseen name at 0, so the first visit gives 1 and a second visit of the
    // same name gives 2. Duplicates therefore stay visible, which a plain set of names would hide.
    ++(*static_cast<std::map<std::string, int>*>(counts))[name];
}

// "KavioEngine.Class::method" -> "Class".
std::string ClassOf(const std::string& name)
{
    // Only the text up to the first dot is cut, so a class name with a dot of its own stays whole:
    // "KavioEngine.Sprites.DataUtility::GetInnerUV" gives "Sprites.DataUtility", the spelling used
    // in kCalls. In a name without a dot, find gives npos, adding 1 wraps to 0, and the name is
    // read from its start.
    const size_t start = name.find('.') + 1;
    // The second argument of substr is a length, hence the subtraction of start. Without "::" the
    // length becomes huge and substr stops at the end of the name, so such a name comes back whole
    // from start on and does not throw.
    return name.substr(start, name.find("::") - start);
}
} // namespace

// Compares three sets of full names: the expected ones built from kCalls, those declared by the
// managed assembly and those registered natively. Looking up the expected names in the other two
// finds missing calls; looking up the other two in the expected names finds surplus ones. Both
// directions are needed, as either alone would let one kind of mismatch pass.
TEST(SceneRegistration, EveryCallOfTheFamiliesIsDeclaredAndRegisteredOnceAndNothingElseOfTheirClasses)
{
    // An assertion that ends the test, because the walk below runs managed code and needs the
    // started player.
    ASSERT_TRUE(IsStarted()) << StartError();
    const CallResult walk = CallStatic("FrameTests.RegistrationWalk", "DeclaredInternalCalls");
    // Has to come before the result is used: after an exception there is no array to read from
    // walk.object. The managed message is printed as the reason.
    ASSERT_FALSE(walk.Threw()) << walk.exceptionMessage;
    // A managed array is itself an object, so the returned object pointer is viewed as an array.
    // The loop below relies on its elements being strings.
    MonoArray* array = reinterpret_cast<MonoArray*>(walk.object);
    // A set is enough here, since a declaration is only tested for presence. How often a name
    // occurs matters for registrations, which are counted in a map instead.
    std::set<std::string> declared;
    // Each managed string is turned into a std::string at once, so the comparisons further down
    // work on native copies and hold no references to managed strings.
    for (int i = 0; i < Scripting::GetArrayLength(array); ++i)
        declared.insert(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(array, i))));
    // The units' calls and those their subsystems add one by one (the
    // scripting host's value wrappers' constructors and finalizers).
    std::map<std::string, int> registered;
    // Both walks add into the same map. A call that is bound by a unit and also added singly would
    // reach 2 and fail the check for exactly 1, which two separate maps would not show.
    ForEachScriptingBinding(&CountRegistered, &registered);
    ForEachAddedInternalCall(&CountRegistered, &registered);

    // Full names in the form the two other sources use, for example
    // "KavioEngine.TextMesh::get_text". A difference in spelling would show up twice, as a missing
    // call and as a surplus one.
    std::set<std::string> expected;
    // Limits the two reverse checks to the classes listed in kCalls. Declared or registered calls
    // of other classes are ignored, so a class is covered only once it has a row in the table.
    std::set<std::string> classes;
    for (const auto& [className, methods] : kCalls)
    {
        classes.insert(className);
        // Extraction splits at blanks. The long rows are adjacent literals that the compiler joins
        // without a separator, so every piece but the last of a row must end with a blank;
        // otherwise the last name of one piece and the first of the next would melt into one
        // unknown name.
        std::istringstream list(methods);
        // The loop ends when extraction fails at the end of the list. insert reports false in its
        // second member when the name is already there, so a method typed twice in a row of the
        // table is reported by name.
        for (std::string method; list >> method;)
            EXPECT_TRUE(expected.insert(std::string("KavioEngine.") + className + "::" + method).second) << method;
    }
    // Checks the table against a sum kept by hand, 379 in all. A row dropped by mistake, or two
    // names joined by a lost blank, makes the set smaller than the sum. When calls are added or
    // removed, the table and the matching term of kCallCount must change together.
    EXPECT_EQ(int(expected.size()), kCallCount);
    // The checks inside these loops do not stop the test, so one run lists every name that is
    // wrong.
    for (const std::string& name : expected)
    {
        EXPECT_TRUE(declared.count(name)) << name << " is not declared";
        // Looking up a name that was never registered inserts it with 0, so the failure reads 0
        // instead of 1. A result of 2 or more means the call was registered repeatedly.
        EXPECT_EQ(registered[name], 1) << name;
    }
    // The class is compared as a whole and not as a prefix: "KavioEngine.GUIStyle::Init" is looked
    // up as "GUIStyle" and does not count as a call of "GUI".
    for (const std::string& name : declared)
        if (classes.count(ClassOf(name)))
            EXPECT_TRUE(expected.count(name)) << name << " is declared but not a call of its family";
    // The test for a count above 0 passes over entries that exist only because the lookup in the
    // loop over the expected names created them.
    for (const auto& [name, count] : registered)
        if (count > 0 && classes.count(ClassOf(name)))
            EXPECT_TRUE(expected.count(name)) << name << " is registered but not a call of its family";
}
