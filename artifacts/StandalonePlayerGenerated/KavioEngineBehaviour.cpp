// The internal calls of Behaviour: the enabled flag.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Behaviour.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineBehaviourBindings
{
namespace
{
bool get_enabled(MonoObject* self)
{
    Behaviour* behaviour = Scripting::GetReceiver<Behaviour>(self);
    return behaviour && behaviour->GetEnabled();
}

// SetEnabled joins or leaves the behaviour's update lists.
void set_enabled(MonoObject* self, bool enabled)
{
    if (Behaviour* behaviour = Scripting::GetReceiver<Behaviour>(self))
        behaviour->SetEnabled(enabled);
}
} // namespace

const char* const kNames[] = {
    "KavioEngine.Behaviour::get_enabled",
    "KavioEngine.Behaviour::set_enabled",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&get_enabled),
    reinterpret_cast<const void*>(&set_enabled),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineBehaviourBindings

void RegisterBindingUnit_KavioEngineBehaviour()
{
    RegisterBindingUnit(KavioEngineBehaviourBindings::kNames, KavioEngineBehaviourBindings::kFunctions);
}
