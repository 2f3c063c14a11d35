// The internal calls of WindZone: its six fields, read and written as given
// (no clamping, no validation, no re-registration).
//
// Instance calls resolve their receiver (class WindZone; a missing one
// raises NullReferenceException and the call returns at once). Main thread.

#include "Runtime/Camera/WindZone.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineWindZoneBindings
{
using Scripting::GetReceiver;

int get_mode(MonoObject* self)
{
    WindZone* zone = GetReceiver<WindZone>(self);
    return zone ? zone->GetMode() : 0;
}

void set_mode(MonoObject* self, int mode)
{
    if (WindZone* zone = GetReceiver<WindZone>(self))
        zone->SetMode(mode);
}

// The five float fields, each a getter and a setter of its own.
template <float (WindZone::*Get)() const>
float GetField(MonoObject* self)
{
    WindZone* zone = GetReceiver<WindZone>(self);
    return zone ? (zone->*Get)() : 0.0f;
}

template <void (WindZone::*Set)(float)>
void SetField(MonoObject* self, float value)
{
    if (WindZone* zone = GetReceiver<WindZone>(self))
        (zone->*Set)(value);
}

const char* const kNames[] = {
    "KavioEngine.WindZone::get_mode",
    "KavioEngine.WindZone::set_mode",
    "KavioEngine.WindZone::get_radius",
    "KavioEngine.WindZone::set_radius",
    "KavioEngine.WindZone::get_windMain",
    "KavioEngine.WindZone::set_windMain",
    "KavioEngine.WindZone::get_windTurbulence",
    "KavioEngine.WindZone::set_windTurbulence",
    "KavioEngine.WindZone::get_windPulseMagnitude",
    "KavioEngine.WindZone::set_windPulseMagnitude",
    "KavioEngine.WindZone::get_windPulseFrequency",
    "KavioEngine.WindZone::set_windPulseFrequency",
    nullptr,
};
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&get_mode),
    reinterpret_cast<const void*>(&set_mode),
    reinterpret_cast<const void*>(&GetField<&WindZone::GetRadius>),
    reinterpret_cast<const void*>(&SetField<&WindZone::SetRadius>),
    reinterpret_cast<const void*>(&GetField<&WindZone::GetWindMain>),
    reinterpret_cast<const void*>(&SetField<&WindZone::SetWindMain>),
    reinterpret_cast<const void*>(&GetField<&WindZone::GetWindTurbulence>),
    reinterpret_cast<const void*>(&SetField<&WindZone::SetWindTurbulence>),
    reinterpret_cast<const void*>(&GetField<&WindZone::GetWindPulseMagnitude>),
    reinterpret_cast<const void*>(&SetField<&WindZone::SetWindPulseMagnitude>),
    reinterpret_cast<const void*>(&GetField<&WindZone::GetWindPulseFrequency>),
    reinterpret_cast<const void*>(&SetField<&WindZone::SetWindPulseFrequency>),
    nullptr,
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineWindZoneBindings

void RegisterBindingUnit_KavioEngineWindZone()
{
    RegisterBindingUnit(KavioEngineWindZoneBindings::kNames, KavioEngineWindZoneBindings::kFunctions);
}
