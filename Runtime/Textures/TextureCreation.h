#pragma once

// Textures made by code at run time (the built-in textures, downloaded
// images, the GUI's and the terrain's textures): new objects with an
// instance id, reset and awakened, and fills that call a routine for every
// texel of the first level. Main thread only.

#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Objects/EngineNumbers.h"

class Cubemap;
class Texture2D;
class Texture3D;
struct Vector3f;

// A new texture with an instance id, reset, then awakened with the mode
// (no data yet, so nothing is uploaded).
Texture2D* NewTexture2D(AwakeFromLoadMode mode, MemoryLabel label);
Cubemap* NewCubemap(AwakeFromLoadMode mode, MemoryLabel label);
Texture3D* NewTexture3D(AwakeFromLoadMode mode, MemoryLabel label);

// The routine gets every texel of the first level (of the first image), row
// by row from the bottom: (texture, texel address, x, y, width, height). The
// address steps by the format's bytes per pixel; the 16-bit variant suits
// formats of two-byte texels.
using TexelFillRoutine = void (*)(Texture2D* texture, uint8_t* texel, int x, int y, int width, int height);
using TexelFillRoutine16 = void (*)(Texture2D* texture, uint16_t* texel, int x, int y, int width, int height);
void FillTexturePixels(Texture2D& texture, TexelFillRoutine routine);
void FillTexturePixels(Texture2D& texture, TexelFillRoutine16 routine);

// Slice by slice, row by row: (texture, texel, x, y, z, width, height, depth).
using VolumeTexelFillRoutine = void (*)(Texture3D* texture, uint8_t* texel, int x, int y, int z, int width,
                                        int height, int depth);
void FillTexturePixels(Texture3D& texture, VolumeTexelFillRoutine routine);

// Face by face (+X, -X, +Y, -Y, +Z, -Z), row by row, with the unit direction
// through the texel's centre: (texture, texel, direction).
using CubemapTexelFillRoutine = void (*)(Cubemap* texture, uint8_t* texel, const Vector3f& direction);
void FillTexturePixels(Cubemap& texture, CubemapTexelFillRoutine routine);
