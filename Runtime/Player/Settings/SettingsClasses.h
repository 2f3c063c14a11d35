#pragma once

// The player's three settings managers as the owners of their classes:
// PlayerSettings (129), BuildSettings (141) and QualitySettings (47) replace
// the class table's placeholders. Call before the class start-up
// (RunClassStartup, which InitializeEngine and the data-folder writer run),
// like every other ClassStartup::RegisterClassOwners step.
void RegisterSettingsClassOwners();
