#pragma once

// The class start-up of tests, benchmarks and fuzz targets that run scripts:
// the loading layer's classes and the scripting classes.

#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"

inline void RunScriptingClassStartupForTests()
{
    struct Startup : LoadingClassStartup
    {
        void RegisterClassOwners() override
        {
            LoadingClassStartup::RegisterClassOwners();
            RegisterScriptingClasses();
        }
    } startup;
    RunClassStartup(startup);
}
