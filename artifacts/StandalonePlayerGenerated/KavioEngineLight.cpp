// The internal calls of Light.
//
// Instance calls resolve their receiver (class Light; a missing one raises
// NullReferenceException and the call returns at once). Setters that change
// the lighting go through the light's own operations, which clamp, check and
// recompute its derived values; the shadow values and the culling mask are
// stored as they come. The pixel light count belongs to the current quality
// level and is the same value QualitySettings reads. Main thread.

#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Textures/Texture.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineLightBindings
{
using Scripting::GetReceiver;

#define LIGHT_GETTER(name, type, expression)                                                                           \
    type name(MonoObject* self)                                                                                        \
    {                                                                                                                  \
        Light* light = GetReceiver<Light>(self);                                                                       \
        return light ? type(expression) : type();                                                                      \
    }
#define LIGHT_SETTER(name, type, statement)                                                                            \
    void name(MonoObject* self, type value)                                                                            \
    {                                                                                                                  \
        if (Light* light = GetReceiver<Light>(self))                                                                   \
            statement;                                                                                                 \
    }

LIGHT_GETTER(get_type, int, light->GetType())
LIGHT_SETTER(set_type, int, light->SetType(value))
LIGHT_SETTER(INTERNAL_get_color, ColorRGBA*, *value = light->GetColor())
LIGHT_SETTER(INTERNAL_set_color, const ColorRGBA*, light->SetColor(*value))
LIGHT_GETTER(get_intensity, float, light->GetIntensity())
LIGHT_SETTER(set_intensity, float, light->SetIntensity(value))
LIGHT_GETTER(get_shadows, int, light->GetShadowType())
LIGHT_SETTER(set_shadows, int, light->SetShadowType(value))
LIGHT_GETTER(get_shadowStrength, float, light->GetShadowSettings().m_Strength)
LIGHT_SETTER(set_shadowStrength, float, light->SetShadowStrength(value))
LIGHT_GETTER(get_shadowBias, float, light->GetShadowSettings().m_Bias)
LIGHT_SETTER(set_shadowBias, float, light->SetShadowBias(value))
LIGHT_GETTER(get_shadowSoftness, float, light->GetShadowSettings().m_Softness)
LIGHT_SETTER(set_shadowSoftness, float, light->SetShadowSoftness(value))
LIGHT_GETTER(get_shadowSoftnessFade, float, light->GetShadowSettings().m_SoftnessFade)
LIGHT_SETTER(set_shadowSoftnessFade, float, light->SetShadowSoftnessFade(value))
LIGHT_GETTER(get_range, float, light->GetRange())
LIGHT_SETTER(set_range, float, light->SetRange(value > 0.0f ? value : 0.0f))
LIGHT_GETTER(get_spotAngle, float, light->GetSpotAngle())
LIGHT_SETTER(set_spotAngle, float, light->SetSpotAngle(value))
LIGHT_GETTER(get_cookieSize, float, light->GetCookieSize())
LIGHT_SETTER(set_cookieSize, float, light->SetCookieSize(value))
LIGHT_GETTER(get_renderMode, int, light->GetRenderMode())
LIGHT_GETTER(get_alreadyLightmapped, bool, light->GetActuallyLightmapped())
LIGHT_SETTER(set_alreadyLightmapped, bool, light->SetActuallyLightmapped(value))
LIGHT_GETTER(get_cullingMask, int, light->GetCullingMask())
LIGHT_SETTER(set_cullingMask, int, light->SetCullingMask(uint32_t(value)))

#undef LIGHT_GETTER
#undef LIGHT_SETTER

// Checked before the receiver is looked up: a bad mode raises even for a
// missing light.
void set_renderMode(MonoObject* self, int mode)
{
    if (mode < 0 || mode > 2)
    {
        Scripting::RaiseArgumentException("Invalid value for renderMode");
        return;
    }
    if (Light* light = GetReceiver<Light>(self))
        light->SetRenderMode(mode);
}

MonoObject* get_cookie(MonoObject* self)
{
    Light* light = GetReceiver<Light>(self);
    return light ? Scripting::ScriptingWrapperFor(light->GetCookie()) : nullptr;
}

void set_cookie(MonoObject* self, MonoObject* cookie)
{
    Texture* texture = static_cast<Texture*>(GetTextureFromInstanceID(Scripting::GetReferenceArgument(cookie)));
    if (Light* light = GetReceiver<Light>(self))
        light->SetCookie(texture);
}

MonoObject* get_flare(MonoObject* self)
{
    Light* light = GetReceiver<Light>(self);
    return light ? Scripting::ScriptingWrapperFor(ResolveInstanceID(light->GetFlareInstanceID())) : nullptr;
}

void set_flare(MonoObject* self, MonoObject* flare)
{
    Object* object = InstanceIDToObjectOfClass(Scripting::GetReferenceArgument(flare), ClassID::Flare);
    if (Light* light = GetReceiver<Light>(self))
        light->SetFlare(object ? object->GetInstanceID() : 0);
}

MonoArray* GetLights(int type, int layer)
{
    std::vector<Light*> lights;
    if (LightRegistry* registry = GetLightRegistryPtr())
        lights = registry->GetLights(type, layer);
    std::vector<Object*> objects(lights.begin(), lights.end());
    return Scripting::WrapperArrayFromObjects(objects, int(ClassID::Light));
}

// Shared with QualitySettings: the current level's value.
int get_pixelLightCount()
{
    QualitySettings* settings = GetQualitySettings();
    return settings ? settings->GetCurrent().pixelLightCount : 0;
}

void set_pixelLightCount(int count)
{
    if (QualitySettings* settings = GetQualitySettings())
        settings->SetPixelLightCount(count);
}

const char* const kNames[] = {
    "KavioEngine.Light::get_type",
    "KavioEngine.Light::set_type",
    "KavioEngine.Light::INTERNAL_get_color",
    "KavioEngine.Light::INTERNAL_set_color",
    "KavioEngine.Light::get_intensity",
    "KavioEngine.Light::set_intensity",
    "KavioEngine.Light::get_shadows",
    "KavioEngine.Light::set_shadows",
    "KavioEngine.Light::get_shadowStrength",
    "KavioEngine.Light::set_shadowStrength",
    "KavioEngine.Light::get_shadowBias",
    "KavioEngine.Light::set_shadowBias",
    "KavioEngine.Light::get_shadowSoftness",
    "KavioEngine.Light::set_shadowSoftness",
    "KavioEngine.Light::get_shadowSoftnessFade",
    "KavioEngine.Light::set_shadowSoftnessFade",
    "KavioEngine.Light::get_range",
    "KavioEngine.Light::set_range",
    "KavioEngine.Light::get_spotAngle",
    "KavioEngine.Light::set_spotAngle",
    "KavioEngine.Light::get_cookieSize",
    "KavioEngine.Light::set_cookieSize",
    "KavioEngine.Light::get_cookie",
    "KavioEngine.Light::set_cookie",
    "KavioEngine.Light::get_flare",
    "KavioEngine.Light::set_flare",
    "KavioEngine.Light::get_renderMode",
    "KavioEngine.Light::set_renderMode",
    "KavioEngine.Light::get_alreadyLightmapped",
    "KavioEngine.Light::set_alreadyLightmapped",
    "KavioEngine.Light::get_cullingMask",
    "KavioEngine.Light::set_cullingMask",
    "KavioEngine.Light::GetLights",
    "KavioEngine.Light::get_pixelLightCount",
    "KavioEngine.Light::set_pixelLightCount",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&get_type),
    reinterpret_cast<const void*>(&set_type),
    reinterpret_cast<const void*>(&INTERNAL_get_color),
    reinterpret_cast<const void*>(&INTERNAL_set_color),
    reinterpret_cast<const void*>(&get_intensity),
    reinterpret_cast<const void*>(&set_intensity),
    reinterpret_cast<const void*>(&get_shadows),
    reinterpret_cast<const void*>(&set_shadows),
    reinterpret_cast<const void*>(&get_shadowStrength),
    reinterpret_cast<const void*>(&set_shadowStrength),
    reinterpret_cast<const void*>(&get_shadowBias),
    reinterpret_cast<const void*>(&set_shadowBias),
    reinterpret_cast<const void*>(&get_shadowSoftness),
    reinterpret_cast<const void*>(&set_shadowSoftness),
    reinterpret_cast<const void*>(&get_shadowSoftnessFade),
    reinterpret_cast<const void*>(&set_shadowSoftnessFade),
    reinterpret_cast<const void*>(&get_range),
    reinterpret_cast<const void*>(&set_range),
    reinterpret_cast<const void*>(&get_spotAngle),
    reinterpret_cast<const void*>(&set_spotAngle),
    reinterpret_cast<const void*>(&get_cookieSize),
    reinterpret_cast<const void*>(&set_cookieSize),
    reinterpret_cast<const void*>(&get_cookie),
    reinterpret_cast<const void*>(&set_cookie),
    reinterpret_cast<const void*>(&get_flare),
    reinterpret_cast<const void*>(&set_flare),
    reinterpret_cast<const void*>(&get_renderMode),
    reinterpret_cast<const void*>(&set_renderMode),
    reinterpret_cast<const void*>(&get_alreadyLightmapped),
    reinterpret_cast<const void*>(&set_alreadyLightmapped),
    reinterpret_cast<const void*>(&get_cullingMask),
    reinterpret_cast<const void*>(&set_cullingMask),
    reinterpret_cast<const void*>(&GetLights),
    reinterpret_cast<const void*>(&get_pixelLightCount),
    reinterpret_cast<const void*>(&set_pixelLightCount),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineLightBindings

void RegisterBindingUnit_KavioEngineLight()
{
    RegisterBindingUnit(KavioEngineLightBindings::kNames, KavioEngineLightBindings::kFunctions);
}
