#pragma once

// Makes the programs look property names and values up in the property
// sheets (GpuProgramPropertyAccess over PropertySheet and its lookups).
void InstallSheetPropertyAccess();
