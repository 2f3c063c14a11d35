#pragma once

// The terrain module: TerrainData (class 156), whose class start-up makes
// the terrain manager and installs it as the terrain interface, and whose
// clean-up removes it with the shared patch strips and the node renderers'
// pool. Call from a ClassStartup's RegisterClassOwners.
void RegisterTerrainModule();
