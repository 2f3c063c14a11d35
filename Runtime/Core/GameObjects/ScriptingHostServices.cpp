#include "Runtime/Core/GameObjects/ScriptingHostServices.h"

namespace
{
ScriptingHostServices s_NoScriptClasses;
ScriptingHostServices* s_Host = nullptr;
} // namespace

ScriptingHostServices& GetScriptingHostServices()
{
    return s_Host ? *s_Host : s_NoScriptClasses;
}

void SetScriptingHostServices(ScriptingHostServices* host)
{
    s_Host = host;
}
