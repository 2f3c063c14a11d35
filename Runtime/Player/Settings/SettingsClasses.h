#pragma once

// The player's three settings managers as the owners of their classes:
// PlayerSettings (129), BuildSettings (141) and QualitySettings (47) replace
// the class table's placeholders. Call before the class start-up
// (RunClassStartup, which InitializeEngine and the data-folder writer run),
// like every other ClassStartup::RegisterClassOwners step.
void RegisterSettingsClassOwners();

#include "Runtime/Core/GameObjects/GameManager.h"

// The manager in the slot when it is of class T, else null.
template <class T>
T* GetSettingsManager(int slot)
{
    Object* manager = GetGameManagerSlot(slot);
    return manager && manager->IsDerivedFrom(T::kClassID) ? static_cast<T*>(manager) : nullptr;
}
