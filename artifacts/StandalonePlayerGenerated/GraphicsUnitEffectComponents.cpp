// The rendering unit's LensFlare, Projector, OcclusionArea and
// OcclusionPortal calls.
//
// Each call resolves its receiver with its own class (a missing one raises
// NullReferenceException). A lens flare's setters hand the change to the
// flare manager; a projector's fields are stored as they come (it reads them
// when it renders); an occlusion area's are stored directly; a portal's open
// state goes through the portal, which sends the scene's occlusion data the
// state in effect (open while its game object is inactive). Main thread.

#include "Runtime/Lighting/Effects/Flare.h"
#include "Runtime/Lighting/Effects/OcclusionPortal.h"
#include "Runtime/Lighting/Effects/Projector.h"
#include "Runtime/Shaders/Material.h"
#include "artifacts/StandalonePlayerGenerated/GraphicsUnit.h"

namespace KavioEngineGraphicsBindings
{
using Scripting::GetReceiver;

// ---- LensFlare --------------------------------------------------------------------

MonoObject* LensFlare_get_flare(MonoObject* self)
{
    // The result is checked even though a missing receiver raises, so the getter returns a plain
    // default (null here, 0 for the floats) and does not dereference null. The other getters
    // follow the same pattern.
    LensFlare* flare = GetReceiver<LensFlare>(self);
    return flare ? Scripting::ScriptingWrapperFor(flare->GetFlare()) : nullptr;
}

void LensFlare_set_flare(MonoObject* self, MonoObject* value)
{
    // The asset is resolved before the receiver. Only the receiver is required: an asset that
    // resolves to null is passed on to SetFlare as null.
    Flare* asset = Scripting::GetObjectArgument<Flare>(value);
    if (LensFlare* flare = GetReceiver<LensFlare>(self))
        flare->SetFlare(asset);
}

float LensFlare_get_brightness(MonoObject* self)
{
    LensFlare* flare = GetReceiver<LensFlare>(self);
    return flare ? flare->GetBrightness() : 0.0f;
}

void LensFlare_set_brightness(MonoObject* self, float value)
{
    // The value is passed on as given; no range is enforced at this level.
    if (LensFlare* flare = GetReceiver<LensFlare>(self))
        flare->SetBrightness(value);
}

float LensFlare_get_fadeSpeed(MonoObject* self)
{
    LensFlare* flare = GetReceiver<LensFlare>(self);
    return flare ? flare->GetFadeSpeed() : 0.0f;
}

void LensFlare_set_fadeSpeed(MonoObject* self, float value)
{
    if (LensFlare* flare = GetReceiver<LensFlare>(self))
        flare->SetFadeSpeed(value);
}

void LensFlare_INTERNAL_get_color(MonoObject* self, ColorRGBA* value)
{
    // The colour comes back through the pointer, so with a missing receiver nothing is written and
    // the caller's storage keeps what it held.
    if (LensFlare* flare = GetReceiver<LensFlare>(self))
        *value = flare->GetColor();
}

void LensFlare_INTERNAL_set_color(MonoObject* self, const ColorRGBA* value)
{
    if (LensFlare* flare = GetReceiver<LensFlare>(self))
        flare->SetColor(*value);
}

// ---- Projector ----------------------------------------------------------------------

#define PROJECTOR_FIELD(getter, setter, type, get, set)                                                                \
    type Projector_##getter(MonoObject* self)                                                                          \
    {                                                                                                                  \
        Projector* projector = GetReceiver<Projector>(self);                                                           \
        return projector ? type(projector->get()) : type();                                                            \
    }                                                                                                                  \
    void Projector_##setter(MonoObject* self, type value)                                                              \
    {                                                                                                                  \
        if (Projector* projector = GetReceiver<Projector>(self))                                                       \
            projector->set(value);                                                                                     \
    }

// Each use defines one getter and one setter; this one yields Projector_get_nearClipPlane and
// Projector_set_nearClipPlane. With a missing receiver the getter returns type(), which is 0 for
// float and false for bool, and the setter stores nothing. The type named here is both the return
// type and the setter's parameter, so it must match the managed signature.
PROJECTOR_FIELD(get_nearClipPlane, set_nearClipPlane, float, GetNearClipPlane, SetNearClipPlane)
PROJECTOR_FIELD(get_farClipPlane, set_farClipPlane, float, GetFarClipPlane, SetFarClipPlane)
PROJECTOR_FIELD(get_fieldOfView, set_fieldOfView, float, GetFieldOfView, SetFieldOfView)
PROJECTOR_FIELD(get_aspectRatio, set_aspectRatio, float, GetAspectRatio, SetAspectRatio)
PROJECTOR_FIELD(get_orthographic, set_orthographic, bool, GetOrthographic, SetOrthographic)
PROJECTOR_FIELD(get_orthographicSize, set_orthographicSize, float, GetOrthographicSize, SetOrthographicSize)

#undef PROJECTOR_FIELD

int Projector_get_ignoreLayers(MonoObject* self)
{
    Projector* projector = GetReceiver<Projector>(self);
    // The mask is unsigned in the projector and signed in the managed call. The casts keep the bit
    // pattern, so a script's -1 is stored as 0xFFFFFFFF, all 32 layers, and reads back as -1.
    return projector ? int(projector->GetIgnoreLayers()) : 0;
}

void Projector_set_ignoreLayers(MonoObject* self, int value)
{
    if (Projector* projector = GetReceiver<Projector>(self))
        projector->SetIgnoreLayers(uint32_t(value));
}

MonoObject* Projector_get_material(MonoObject* self)
{
    Projector* projector = GetReceiver<Projector>(self);
    // Returns the wrapper of the projector's own material, with no copy made here.
    return projector ? Scripting::ScriptingWrapperFor(projector->GetMaterial()) : nullptr;
}

void Projector_set_material(MonoObject* self, MonoObject* value)
{
    // The lookup by instance ID gives a plain Object of whatever class, so the class has to be
    // tested before the cast to Material. A reference that finds nothing, or finds an object of
    // another class, sets the material to null and raises nothing by itself.
    Object* material = ResolveInstanceID(Scripting::GetReferenceArgument(value));
    if (Projector* projector = GetReceiver<Projector>(self))
        projector->SetMaterial(material && material->IsDerivedFrom(int(ClassID::Material)) ? static_cast<Material*>(material)
                                                                                          : nullptr);
}

// ---- OcclusionArea, OcclusionPortal ---------------------------------------------------

void OcclusionArea_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    // As with the flare's colour, the output vector is left unwritten when the receiver is
    // missing.
    if (OcclusionArea* area = GetReceiver<OcclusionArea>(self))
        *value = area->GetCenter();
}

void OcclusionArea_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    if (OcclusionArea* area = GetReceiver<OcclusionArea>(self))
        area->SetCenter(*value);
}

void OcclusionArea_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    if (OcclusionArea* area = GetReceiver<OcclusionArea>(self))
        *value = area->GetSize();
}

void OcclusionArea_INTERNAL_set_size(MonoObject* self, const Vector3f* value)
{
    // The size goes to the area as it comes, with no clamping or sign check in this function.
    if (OcclusionArea* area = GetReceiver<OcclusionArea>(self))
        area->SetSize(*value);
}

bool OcclusionPortal_get_open(MonoObject* self)
{
    OcclusionPortal* portal = GetReceiver<OcclusionPortal>(self);
    // Reports the stored state, not the one in effect. A portal stored as closed on an inactive
    // game object reads false here, although the occlusion data is told it is open. A missing
    // receiver also gives false.
    return portal && portal->GetStoredOpen();
}

void OcclusionPortal_set_open(MonoObject* self, bool value)
{
    // Going through SetOpen, and not writing a field, is what lets the portal work out the state
    // in effect and pass it to the occlusion data.
    if (OcclusionPortal* portal = GetReceiver<OcclusionPortal>(self))
        portal->SetOpen(value);
}
} // namespace KavioEngineGraphicsBindings
