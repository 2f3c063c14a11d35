// The internal calls of WWW, Caching, KavioLogWriter.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

#include "Runtime/Core/Utilities/LogAssert.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineWWWBindings
{
namespace
{
// Script text (the managed console's writer) goes to the log as it is: it is
// printed, never used as a format.
void WriteStringToKavioLog(MonoString* text)
{
    if (text)
        PrintToLog("%s", Scripting::ToStdString(text).c_str());
}
} // namespace

const char* const kNames[] = {
    "KavioEngine.KavioLogWriter::WriteStringToKavioLog",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&WriteStringToKavioLog),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineWWWBindings

void RegisterBindingUnit_KavioEngineWWW()
{
    RegisterBindingUnit(KavioEngineWWWBindings::kNames, KavioEngineWWWBindings::kFunctions);
}
