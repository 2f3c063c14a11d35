#pragma once

// The registry's persistent-object steps over the persistent manager's
// owner interface (Runtime/Interfaces/PersistentObjectLoader.h): with the
// null loader, positive ids that are not in memory resolve to null and the
// persistence steps of destruction do nothing.

#include "Runtime/Interfaces/PersistentObjectLoader.h"

// For a positive id: the loader's LoadObject (null when it cannot be
// loaded). Null for 0 and negative ids.
Object* LoadPersistentObject(int instanceID);
