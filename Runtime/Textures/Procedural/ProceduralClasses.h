#pragma once

// Registers SubstanceArchive (184, whose class start-up creates the
// procedural-material system and whose clean-up destroys it),
// ProceduralMaterial (185) and ProceduralTexture (186). Start-up, main thread.
void RegisterProceduralClasses();
