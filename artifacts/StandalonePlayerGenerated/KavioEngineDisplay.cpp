// The internal calls of Display: this player has one display, the screen.
//
// Static calls; the managed side's native display handle is not looked at.
// Main thread.

#include "Runtime/GfxDevice/ScreenManager.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/RenderBindingSupport.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineDisplayBindings
{
using RenderBindings::ManagedRenderBuffer;

void GetExtImpl(void*, int* width, int* height)
{
    ScreenManager* screen = RenderBindings::GetScreenManagerIfAny();
    *width = screen ? screen->GetWidth() : 0;
    *height = screen ? screen->GetHeight() : 0;
}

void GetRenderingBuffersImpl(void*, ManagedRenderBuffer* color, ManagedRenderBuffer* depth)
{
    *color = ManagedRenderBuffer{0, nullptr};
    *depth = ManagedRenderBuffer{0, nullptr};
}

void SetRenderingResolutionImpl(void*, int width, int height)
{
    if (ScreenManager* screen = RenderBindings::GetScreenManagerIfAny())
        screen->RequestResolution(width, height, screen->IsFullScreen(), 0);
}

const char* const kNames[] = {
    "KavioEngine.Display::GetSystemExtImpl",
    "KavioEngine.Display::GetRenderingExtImpl",
    "KavioEngine.Display::GetRenderingBuffersImpl",
    "KavioEngine.Display::SetRenderingResolutionImpl",
    "KavioEngine.Display::ActivateDisplayImpl",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&GetExtImpl),
    reinterpret_cast<const void*>(&GetExtImpl),
    reinterpret_cast<const void*>(&GetRenderingBuffersImpl),
    reinterpret_cast<const void*>(&SetRenderingResolutionImpl),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineDisplayBindings

void RegisterBindingUnit_KavioEngineDisplay()
{
    RegisterBindingUnit(KavioEngineDisplayBindings::kNames, KavioEngineDisplayBindings::kFunctions);
}
