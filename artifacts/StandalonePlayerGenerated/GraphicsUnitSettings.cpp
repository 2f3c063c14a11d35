// The rendering unit's RenderSettings, QualitySettings, Screen and Skybox
// calls.
//
// The settings calls have no receiver: each fetches its manager (a missing
// one answers the neutral value and changes nothing). QualitySettings works
// on the current level and clamps as its setters do; Screen goes through the
// screen manager, whose requests apply at the end of the frame. Skybox
// calls resolve their receiver (class Skybox). Main thread.

#include <algorithm>
#include <vector>

#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "artifacts/StandalonePlayerGenerated/GraphicsUnit.h"
#include "artifacts/StandalonePlayerGenerated/RenderBindingSupport.h"

namespace KavioEngineGraphicsBindings
{
namespace
{
// The limits and table positions this unit needs as plain ints. kMaxQueuedFramesLimit is the upper
// bound in QualitySettings_set_maxQueuedFrames.
enum : int
{
    // Position of the managed Resolution class in the table that Scripting::CommonClass reads. It
    // has to agree with that table, or Screen_get_resolutions would build an array of another
    // class.
    kSlotResolution = 11,
    kMaxQueuedFramesLimit = 10
};

// The screen manager's orientation bits of the four autorotation switches
// (the getters read bits 0-3, the setters write 1, 2, 4, 8).
constexpr int kAutorotationBits[4] = {1, 2, 4, 8};

// The two texture fields of a managed LightmapData, found by name on its
// class (the instance's fields hold wrapper references).
struct LightmapDataFields
{
    // Both handles start null and stay null when the class or the field is not found. The two
    // converters below use them only as a pair, when both are set.
    MonoClassField* lightmap = nullptr;
    MonoClassField* indirect = nullptr;
};

// Looks the fields up anew on each call and keeps no cache, so a converter running over an array
// repeats the lookup for each element.
LightmapDataFields FieldsOf(MonoClass* klass)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    LightmapDataFields fields;
    if (klass)
    {
        // These strings must match the field names in the managed class exactly. Mono gives null
        // for an unknown name, and then neither converter transfers any texture.
        fields.lightmap = api.mono_class_get_field_from_name(klass, "m_Lightmap");
        fields.indirect = api.mono_class_get_field_from_name(klass, "m_IndirectLightmap");
    }
    return fields;
}

// Fills one managed object from one native entry; LightmapSettings_get_lightmaps passes it as the
// per-element callback. The object already exists, so there is nothing to return.
void ToManagedLightmapData(const LightmapData& entry, MonoObject* instance)
{
    const LightmapDataFields fields = FieldsOf(KAVIO_RUNTIME.mono_object_get_class(instance));
    // All or nothing: if either field is missing the object keeps both of its initial values, and
    // no wrapper is asked for.
    if (!fields.lightmap || !fields.indirect)
        return;
    MonoObject* lightmap = Scripting::ScriptingWrapperFor(entry.m_Lightmap.Resolve());
    MonoObject* indirect = Scripting::ScriptingWrapperFor(entry.m_IndirectLightmap.Resolve());
    // For a reference field Mono takes the object pointer itself as the value, not the address of
    // a variable holding it. The reads in FromManagedLightmapData do pass an address, because
    // there Mono writes the reference out.
    KAVIO_RUNTIME.mono_field_set_value(instance, fields.lightmap, lightmap);
    KAVIO_RUNTIME.mono_field_set_value(instance, fields.indirect, indirect);
}

// Each reference resolved as a Texture2D; anything else (null, missing, of
// another class) stores none.
void FromManagedLightmapData(MonoObject* instance, LightmapData& entry)
{
    const LightmapDataFields fields = FieldsOf(KAVIO_RUNTIME.mono_object_get_class(instance));
    // Both start as null, so when the fields are missing the code below runs on null references
    // and stores no texture, without needing a branch of its own.
    MonoObject* lightmap = nullptr;
    MonoObject* indirect = nullptr;
    if (fields.lightmap && fields.indirect)
    {
        KAVIO_RUNTIME.mono_field_get_value(instance, fields.lightmap, &lightmap);
        KAVIO_RUNTIME.mono_field_get_value(instance, fields.indirect, &indirect);
    }
    Texture2D* first = Scripting::GetObjectArgument<Texture2D>(lightmap);
    Texture2D* second = Scripting::GetObjectArgument<Texture2D>(indirect);
    // The entry keeps an instance ID and not a pointer, and ID 0 means no texture. The two
    // textures are handled separately, so one can be set while the other is empty.
    entry.m_Lightmap = PPtr<Texture2D>(first ? first->GetInstanceID() : 0);
    entry.m_IndirectLightmap = PPtr<Texture2D>(second ? second->GetInstanceID() : 0);
}

// Gives the quality level that the getters read, or null when the manager is missing or has no
// levels. The pointer leads into the manager's own data, so callers read one field at once and do
// not keep it.
const QualitySetting* CurrentLevel()
{
    QualitySettings* settings = GetQualitySettings();
    // The list is tested for being empty before GetCurrent is called, because GetCurrent returns a
    // reference and with no levels there is nothing for it to refer to.
    return settings && !settings->GetLevels().empty() ? &settings->GetCurrent() : nullptr;
}
} // namespace

// ---- RenderSettings ----------------------------------------------------------------

#define RENDER_SETTINGS_GETTER(name, type, expression)                                                                 \
    type RenderSettings_##name()                                                                                       \
    {                                                                                                                  \
        RenderSettings* settings = GetRenderSettingsPtr();                                                             \
        return settings ? type(expression) : type();                                                                   \
    }
// The last parameter is any statement, not just a setter call. The colour getters use this too:
// for INTERNAL_get_fogColor the type is ColorRGBA* and the statement writes *value. Without the
// manager the statement is skipped, so the caller's colour stays as it was.
#define RENDER_SETTINGS_SETTER(name, type, statement)                                                                  \
    void RenderSettings_##name(type value)                                                                             \
    {                                                                                                                  \
        if (RenderSettings* settings = GetRenderSettingsPtr())                                                         \
            statement;                                                                                                 \
    }

// The first line becomes bool RenderSettings_get_fog(), which returns settings->GetUseFog(), or
// false without the manager. The names settings and value in these arguments belong to the macro
// bodies, so renaming them there breaks each line that uses them. The neutral value is type():
// false, 0 or 0.0f.
RENDER_SETTINGS_GETTER(get_fog, bool, settings->GetUseFog())
RENDER_SETTINGS_SETTER(set_fog, bool, settings->SetUseFog(value))
RENDER_SETTINGS_GETTER(get_fogMode, int, settings->GetFogMode())
RENDER_SETTINGS_SETTER(set_fogMode, int, settings->SetFogMode(value))
RENDER_SETTINGS_SETTER(INTERNAL_get_fogColor, ColorRGBA*, *value = settings->GetFogColor())
RENDER_SETTINGS_SETTER(INTERNAL_set_fogColor, const ColorRGBA*, settings->SetFogColor(*value))
RENDER_SETTINGS_GETTER(get_fogDensity, float, settings->GetFogDensity())
RENDER_SETTINGS_SETTER(set_fogDensity, float, settings->SetFogDensity(value))
RENDER_SETTINGS_GETTER(get_fogStartDistance, float, settings->GetLinearFogStart())
RENDER_SETTINGS_SETTER(set_fogStartDistance, float, settings->SetLinearFogStart(value))
RENDER_SETTINGS_GETTER(get_fogEndDistance, float, settings->GetLinearFogEnd())
RENDER_SETTINGS_SETTER(set_fogEndDistance, float, settings->SetLinearFogEnd(value))
RENDER_SETTINGS_SETTER(INTERNAL_get_ambientLight, ColorRGBA*, *value = settings->GetAmbientLight())
RENDER_SETTINGS_SETTER(INTERNAL_set_ambientLight, const ColorRGBA*, settings->SetAmbientLight(*value))
RENDER_SETTINGS_GETTER(get_haloStrength, float, settings->GetHaloStrength())
RENDER_SETTINGS_SETTER(set_haloStrength, float, settings->SetHaloStrength(value))
RENDER_SETTINGS_GETTER(get_flareStrength, float, settings->GetFlareStrength())
RENDER_SETTINGS_SETTER(set_flareStrength, float, settings->SetFlareStrength(value))
RENDER_SETTINGS_GETTER(get_flareFadeSpeed, float, settings->GetFlareFadeSpeed())
RENDER_SETTINGS_SETTER(set_flareFadeSpeed, float, settings->SetFlareFadeSpeed(value))

#undef RENDER_SETTINGS_GETTER
#undef RENDER_SETTINGS_SETTER

MonoObject* RenderSettings_get_skybox()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings ? Scripting::ScriptingWrapperFor(settings->GetSkyboxMaterial()) : nullptr;
}

void RenderSettings_set_skybox(MonoObject* material)
{
    // An argument that gives no Material still reaches the setter as null, so a script can assign
    // null and the call is not skipped.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetSkyboxMaterial(Scripting::GetObjectArgument<Material>(material));
}

// ---- QualitySettings -----------------------------------------------------------------

int QualitySettings_GetQualityLevel()
{
    QualitySettings* settings = GetQualitySettings();
    // The fallback 0 is also the index of the first level, so a script cannot tell a missing
    // manager from the first level by this number.
    return settings ? settings->GetCurrentIndex() : 0;
}

void QualitySettings_SetQualityLevel(int index, bool applyExpensiveChanges)
{
    if (QualitySettings* settings = GetQualitySettings())
        settings->SetCurrentIndex(index, applyExpensiveChanges);
}

void QualitySettings_set_currentLevel(int index)
{
    // Assigning the property is the same as the method call with expensive changes allowed: a
    // value of 2 acts as QualitySettings_SetQualityLevel(2, true).
    QualitySettings_SetQualityLevel(index, true);
}

void QualitySettings_IncreaseLevel(bool applyExpensiveChanges)
{
    if (QualitySettings* settings = GetQualitySettings())
        settings->IncreaseLevel(applyExpensiveChanges);
}

void QualitySettings_DecreaseLevel(bool applyExpensiveChanges)
{
    if (QualitySettings* settings = GetQualitySettings())
        settings->DecreaseLevel(applyExpensiveChanges);
}

MonoArray* QualitySettings_get_names()
{
    QualitySettings* settings = GetQualitySettings();
    // Without the manager an empty list is converted, so that case takes the same path as a
    // manager that has no level names.
    return Scripting::StringVectorToArray(settings ? settings->GetNames() : std::vector<std::string>());
}

// Reads the field straight from the current level, so the answer changes as soon as another level
// becomes current. No level gives the type's neutral value. The conversion to type turns the
// stored field into what the managed side expects.
#define QUALITY_GETTER(name, type, field)                                                                              \
    type QualitySettings_##name()                                                                                      \
    {                                                                                                                  \
        const QualitySetting* level = CurrentLevel();                                                                  \
        return level ? type(level->field) : type();                                                                    \
    }
// Goes through the manager's setter and not the level's field, because the clamping happens in the
// setter. A script may therefore read back a different value from the one it wrote.
#define QUALITY_SETTER(name, type, setter)                                                                             \
    void QualitySettings_##name(type value)                                                                            \
    {                                                                                                                  \
        if (QualitySettings* settings = GetQualitySettings())                                                          \
            settings->setter(value);                                                                                   \
    }

// Each pair joins a script property to a level field and its setter, and the names do not always
// agree: masterTextureLimit reads textureQuality, and anisotropicFiltering reads
// anisotropicTextures. When adding a pair, check that the getter's field is the one the setter
// changes.
QUALITY_GETTER(get_pixelLightCount, int, pixelLightCount)
QUALITY_SETTER(set_pixelLightCount, int, SetPixelLightCount)
QUALITY_GETTER(get_shadowProjection, int, shadowProjection)
QUALITY_SETTER(set_shadowProjection, int, SetShadowProjection)
QUALITY_GETTER(get_shadowCascades, int, shadowCascades)
QUALITY_SETTER(set_shadowCascades, int, SetShadowCascades)
QUALITY_GETTER(get_shadowDistance, float, shadowDistance)
QUALITY_SETTER(set_shadowDistance, float, SetShadowDistance)
QUALITY_GETTER(get_masterTextureLimit, int, textureQuality)
QUALITY_SETTER(set_masterTextureLimit, int, SetTextureQuality)
QUALITY_GETTER(get_anisotropicFiltering, int, anisotropicTextures)
QUALITY_SETTER(set_anisotropicFiltering, int, SetAnisotropicTextures)
QUALITY_GETTER(get_lodBias, float, lodBias)
QUALITY_SETTER(set_lodBias, float, SetLODBias)
QUALITY_GETTER(get_maximumLODLevel, int, maximumLODLevel)
QUALITY_SETTER(set_maximumLODLevel, int, SetMaximumLODLevel)
QUALITY_GETTER(get_particleRaycastBudget, int, particleRaycastBudget)
QUALITY_SETTER(set_particleRaycastBudget, int, SetParticleRaycastBudget)
QUALITY_GETTER(get_softVegetation, bool, softVegetation)
QUALITY_SETTER(set_softVegetation, bool, SetSoftVegetation)
QUALITY_GETTER(get_vSyncCount, int, vSyncCount)
QUALITY_SETTER(set_vSyncCount, int, SetVSyncCount)
QUALITY_GETTER(get_antiAliasing, int, antiAliasing)
QUALITY_SETTER(set_antiAliasing, int, SetAntiAliasing)
QUALITY_GETTER(get_blendWeights, int, blendWeights)
QUALITY_SETTER(set_blendWeights, int, SetBlendWeights)

#undef QUALITY_GETTER
#undef QUALITY_SETTER

int QualitySettings_get_maxQueuedFrames()
{
    // This value belongs to the graphics device and not to a quality level, so neither
    // CurrentLevel nor the settings manager is involved.
    return GetGfxDevice().GetMaxQueuedFrames();
}

void QualitySettings_set_maxQueuedFrames(int frames)
{
    // Keeps the request between -1 and 10: -5 becomes -1, 3 stays 3 and 25 becomes 10. The int
    // cast is needed because std::clamp takes its three arguments as one type, and the bare
    // enumerator would not match the other two.
    GetGfxDevice().SetMaxQueuedFrames(std::clamp(frames, -1, int(kMaxQueuedFramesLimit)));
}

int QualitySettings_get_desiredColorSpace()
{
    PlayerSettings* settings = GetPlayerSettings();
    return settings ? settings->GetDesiredColorSpace() : 0;
}

int QualitySettings_get_activeColorSpace()
{
    PlayerSettings* settings = GetPlayerSettings();
    // The active colour space depends on whether the graphics hardware can read and write sRGB, so
    // it can differ from the desired one, which is returned straight from the player settings.
    return settings ? settings->GetActiveColorSpace(GetGraphicsCaps().hasSRGBReadWrite) : 0;
}

// ---- LightmapSettings ----------------------------------------------------------------

MonoArray* LightmapSettings_get_lightmaps()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    // Works on a copy of the list, so the managed objects made during the conversion come from
    // entries that cannot change meanwhile. Without the manager the copy is empty.
    const std::vector<LightmapData> entries = settings ? settings->GetLightmaps() : std::vector<LightmapData>();
    // Each entry is written into a managed LightmapData object of its own. Changing the returned
    // array or its objects does not alter the settings until the script assigns the array back.
    return Scripting::ClassArrayFromVector(entries, Scripting::GetEngineClass("LightmapData"), &ToManagedLightmapData);
}

void LightmapSettings_set_lightmaps(MonoArray* lightmaps)
{
    std::vector<LightmapData> entries;
    // The whole array is converted before the settings are touched. If the conversion fails the
    // call ends here, and the lightmaps in use stay complete instead of being partly replaced.
    if (!Scripting::ArrayToVectorConverted(lightmaps, entries, &FromManagedLightmapData))
        return;
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        settings->SetLightmaps(entries);
}

int LightmapSettings_get_lightmapsMode()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings ? settings->GetLightmapsMode() : 0;
}

// The bound is compared unsigned, so negative modes raise too.
void LightmapSettings_set_lightmapsMode(int mode)
{
    // Accepts 0 up to and including kLightmapsModeRNM; -1 becomes 4294967295 and is refused. The
    // test precedes the manager lookup, so a bad mode raises even when there are no settings to
    // change.
    if (unsigned(mode) > unsigned(kLightmapsModeRNM))
    {
        Scripting::RaiseArgumentException("Invalid value for lightmapsmode");
        return;
    }
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        settings->SetLightmapsMode(mode);
}

int LightmapSettings_get_bakedColorSpace()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings ? settings->GetBakedColorSpace() : 0;
}

MonoObject* LightmapSettings_get_lightProbes()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings ? Scripting::ScriptingWrapperFor(settings->GetLightProbes()) : nullptr;
}

void LightmapSettings_set_lightProbes(MonoObject* probes)
{
    // An argument that gives no LightProbes goes on as null, so assigning null is passed to the
    // settings like any other value.
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        settings->SetLightProbes(Scripting::GetObjectArgument<LightProbes>(probes));
}

// ---- Screen --------------------------------------------------------------------------

MonoArray* Screen_get_resolutions()
{
    // Stays empty when there is no screen manager, so the script is given an array of length 0 and
    // not null.
    std::vector<Resolution> resolutions;
    if (ScreenManager* screen = RenderBindings::GetScreenManagerIfAny())
        screen->GetResolutions(resolutions);
    // The managed elements are plain records stored inside the array, so each is written at its
    // address, sizeof(Resolution) bytes apart, and no wrapper is made. The native Resolution must
    // keep the same layout as the managed one, or the copied fields would land in the wrong
    // places.
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotResolution), int(resolutions.size()));
    for (size_t i = 0; array && i < resolutions.size(); ++i)
        *static_cast<Resolution*>(Scripting::GetArrayElementAddress(array, int(sizeof(Resolution)), int(i))) =
            resolutions[i];
    return array;
}

// Returned by value: this machine's calling convention gives a 12-byte
// record back in registers.
Resolution Screen_get_currentResolution()
{
    ScreenManager* screen = RenderBindings::GetScreenManagerIfAny();
    return screen ? screen->GetCurrentResolution() : Resolution();
}

void Screen_SetResolution(int width, int height, bool fullscreen, int preferredRefreshRate)
{
    // Only files a request: all four values go to the screen manager as given, and the change
    // comes at the end of the frame. Code that reads the size right after this call should not
    // expect the new one.
    if (ScreenManager* screen = RenderBindings::GetScreenManagerIfAny())
        screen->RequestResolution(width, height, fullscreen, preferredRefreshRate);
}

// The expression has to use the name screen, which exists only inside the macro body. Without a
// screen manager it is not evaluated and the result is false or 0.
#define SCREEN_GETTER(name, type, expression)                                                                          \
    type Screen_##name()                                                                                               \
    {                                                                                                                  \
        ScreenManager* screen = RenderBindings::GetScreenManagerIfAny();                                               \
        return screen ? type(expression) : type();                                                                     \
    }
// The statement may itself be an if, as in set_fullScreen, and then sits inside the manager test.
// An else added to this macro would attach to that inner if and not to the manager test.
#define SCREEN_SETTER(name, type, statement)                                                                           \
    void Screen_##name(type value)                                                                                     \
    {                                                                                                                  \
        if (ScreenManager* screen = RenderBindings::GetScreenManagerIfAny())                                           \
            statement;                                                                                                 \
    }

// The four autorotation getters each pick one bit of a shared flag word. With flags 5, which is 1
// + 4, portrait (5 & 1) and landscape left (5 & 4) answer true, while upside down (5 & 2) and
// landscape right (5 & 8) answer false. The setters name the same table entry, so each getter and
// its setter must keep the same index.
SCREEN_GETTER(get_width, int, screen->GetWidth())
SCREEN_GETTER(get_height, int, screen->GetHeight())
SCREEN_GETTER(get_fullScreen, bool, screen->IsFullScreen())
// The current state asked for again leaves any pending request alone.
SCREEN_SETTER(set_fullScreen, bool, if (screen->IsFullScreen() != value) screen->RequestFullscreen(value))
SCREEN_GETTER(get_showCursor, bool, screen->GetShowCursor())
SCREEN_SETTER(set_showCursor, bool, screen->SetShowCursor(value))
SCREEN_GETTER(get_lockCursor, bool, screen->GetLockCursor())
SCREEN_SETTER(set_lockCursor, bool, screen->SetLockCursor(value))
SCREEN_GETTER(get_autorotateToPortrait, bool, (screen->GetAutorotationFlags() & kAutorotationBits[0]) != 0)
SCREEN_GETTER(get_autorotateToPortraitUpsideDown, bool, (screen->GetAutorotationFlags() & kAutorotationBits[1]) != 0)
SCREEN_GETTER(get_autorotateToLandscapeLeft, bool, (screen->GetAutorotationFlags() & kAutorotationBits[2]) != 0)
SCREEN_GETTER(get_autorotateToLandscapeRight, bool, (screen->GetAutorotationFlags() & kAutorotationBits[3]) != 0)
SCREEN_SETTER(set_autorotateToPortrait, bool, screen->SetAutorotationFlag(kAutorotationBits[0], value))
SCREEN_SETTER(set_autorotateToPortraitUpsideDown, bool, screen->SetAutorotationFlag(kAutorotationBits[1], value))
SCREEN_SETTER(set_autorotateToLandscapeLeft, bool, screen->SetAutorotationFlag(kAutorotationBits[2], value))
SCREEN_SETTER(set_autorotateToLandscapeRight, bool, screen->SetAutorotationFlag(kAutorotationBits[3], value))
SCREEN_GETTER(get_orientation, int, screen->GetOrientation())
SCREEN_SETTER(set_orientation, int, screen->SetRequestedOrientation(value))

#undef SCREEN_GETTER
#undef SCREEN_SETTER

float Screen_get_dpi()
{
    // A fixed answer that asks neither the screen manager nor the device. A script that divides by
    // the density has to handle 0 first.
    return 0.0f;
}

int Screen_get_sleepTimeout()
{
    // Also fixed: no stored setting stands behind it, so the answer is the same at any time.
    return -1;
}

// ---- Skybox ------------------------------------------------------------------------

MonoObject* Skybox_get_material(MonoObject* self)
{
    // Here the receiver is a Skybox component, so a missing one raises an exception.
    // RenderSettings_get_skybox has no receiver and quietly answers null when its manager is
    // missing.
    Skybox* skybox = Scripting::GetReceiver<Skybox>(self);
    return skybox ? Scripting::ScriptingWrapperFor(skybox->GetMaterial()) : nullptr;
}

void Skybox_set_material(MonoObject* self, MonoObject* material)
{
    // The material is resolved before the component is looked up. One that cannot be resolved is
    // passed to SetMaterial as null, so assigning null is an ordinary call and not an error.
    Material* value = Scripting::GetObjectArgument<Material>(material);
    if (Skybox* skybox = Scripting::GetReceiver<Skybox>(self))
        skybox->SetMaterial(value);
}
} // namespace KavioEngineGraphicsBindings
