// The internal calls of Gizmos.
//
// In the player gizmos draw nothing and keep no state: the getters answer
// white and the identity matrix whatever was set, every other call is the
// shared do-nothing body.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineGizmosBindings
{
void INTERNAL_get_color(ColorRGBA* value)
{
    *value = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
}

void INTERNAL_get_matrix(Matrix4x4f* value)
{
    *value = Matrix4x4f::identity;
}

const char* const kNames[] = {
    "KavioEngine.Gizmos::INTERNAL_CALL_DrawLine",
    "KavioEngine.Gizmos::INTERNAL_CALL_DrawWireSphere",
    "KavioEngine.Gizmos::INTERNAL_CALL_DrawSphere",
    "KavioEngine.Gizmos::INTERNAL_CALL_DrawWireCube",
    "KavioEngine.Gizmos::INTERNAL_CALL_DrawCube",
    "KavioEngine.Gizmos::INTERNAL_CALL_DrawIcon",
    "KavioEngine.Gizmos::INTERNAL_CALL_DrawGUITexture",
    "KavioEngine.Gizmos::INTERNAL_get_color",
    "KavioEngine.Gizmos::INTERNAL_set_color",
    "KavioEngine.Gizmos::INTERNAL_get_matrix",
    "KavioEngine.Gizmos::INTERNAL_set_matrix",
    "KavioEngine.Gizmos::INTERNAL_CALL_DrawFrustum",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&INTERNAL_get_color),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&INTERNAL_get_matrix),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineGizmosBindings

void RegisterBindingUnit_KavioEngineGizmos()
{
    RegisterBindingUnit(KavioEngineGizmosBindings::kNames, KavioEngineGizmosBindings::kFunctions);
}
