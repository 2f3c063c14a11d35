#pragma once

// The built-in textures shaders expect to exist (white, black, grey, a flat
// normal map, ramps, the neutral texture of each dimension). This is so far
// only the neutral-texture lookup the property lookups fall back to; the
// textures themselves, their creation and their binding to the device's
// built-in environments come with the rest of the built-in textures, and
// until then every dimension answers no texture.
//
// Main thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The neutral texture of a texture dimension: 2 the neutral 2D texture, 3
// the neutral volume, 4 the neutral cube map, 5 (any) the neutral 2D texture
// again; no texture (id 0) for the others and while none is made.
TextureID GetBuiltinTextureIDForDimension(int dimension);
