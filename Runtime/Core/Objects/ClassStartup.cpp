/*
 * Interleaves the caller's ClassStartup hooks with the fixed registration steps.
 */
#include "Runtime/Core/Objects/ClassStartup.h"

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ConstantString.h"

void RunClassStartup(ClassStartup& startup)
{
    InitializeConstantStringTable();
    startup.RegisterClassOwners();
    // Reads the owners' callbacks now; a class whose owner comes later keeps its placeholder
    // record.
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    startup.AfterClassRegistry();
    CallInitializeClassCallbacks();
    startup.AfterInitializeClasses();
}
