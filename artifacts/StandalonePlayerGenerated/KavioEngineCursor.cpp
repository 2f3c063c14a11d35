// The internal calls of Cursor.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Platform/Windows/Cursor.h"
#include "Runtime/Textures/Texture2D.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineCursorBindings
{
namespace
{
void INTERNAL_CALL_SetCursor(MonoObject* texture, const Vector2f* hotspot, int mode)
{
    const Texture2D* cursorTexture = Scripting::GetObjectArgument<Texture2D>(texture);
    SetCursorFromTexture(cursorTexture, hotspot ? hotspot->x : 0.0f, hotspot ? hotspot->y : 0.0f,
                         CursorMode(mode));
}
} // namespace

const char* const kNames[] = {
    "KavioEngine.Cursor::INTERNAL_CALL_SetCursor",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&INTERNAL_CALL_SetCursor),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineCursorBindings

void RegisterBindingUnit_KavioEngineCursor()
{
    RegisterBindingUnit(KavioEngineCursorBindings::kNames, KavioEngineCursorBindings::kFunctions);
}
