#pragma once

// The per-draw values of a texture combiner's stages, shared by the OpenGL
// family's devices: each stage's texture binding record (its texture
// environment looked up in the sheet with any dimension) and its constant
// colour, evaluated on the main side and handed to the device's
// render-thread form (SetTextureCombinersOnRenderThread) in one call.
//
// The records live on the stack when they need less than 2000 bytes, on
// the heap otherwise. Main thread (the device's thread when direct).

class GfxThreadableDevice;
class PropertySheet;
struct ShaderLabTexEnv;

// Bindings of the first bindingCount stages (at most stageCount), colours of
// all stageCount stages.
void SetTextureCombinersFromStages(GfxThreadableDevice& device, void* apiCombiner, const ShaderLabTexEnv* stages,
                                   int stageCount, int bindingCount, const PropertySheet* props);
