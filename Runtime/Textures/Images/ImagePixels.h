#pragma once

// Per-pixel and rectangle access to one image level held as raw texel data
// of width x height pixels in a format (rows of GetRowSize bytes, or 4 x 4
// blocks for DXT). Coordinates out of range wrap when `clamp` is false (a
// negative c becomes c + (1 - c / size) x size before the modulo) and clamp
// to the edge when it is true. Errors are logged with the engine's messages
// and answered as each function says. Main thread (the log).

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/TextureFormat.h"

// The coordinate after wrapping or clamping into 0 .. size - 1 (0 for size 0).
int WrapOrClampCoordinate(int c, int size, bool clamp);

// Bytes R, G, B, A of a pixel; DXT formats decode the block holding it.
// Other formats log "Unsupported texture format - needs to be ARGB32, RGBA32,
// BGRA32, RGB24, Alpha8 or DXT" and answer all-ones bytes.
ColorRGBA32 GetImagePixel32(const uint8_t* data, int width, int height, int format, int x, int y, bool clamp);
// Stores trunc(saturate(c) x 255 + 0.5) per channel (RGB565: 31, 63, 31
// steps) for Alpha8, RGB24, RGBA32, ARGB32 and RGB565; other formats log
// "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8".
void SetImagePixel(uint8_t* data, int width, int height, int format, int x, int y, bool clamp,
                   const ColorRGBA& color);

// Float colours of a width x height rectangle at (x, y), row by row. False
// (logged) for an empty, out-of-bounds or unsupported request.
bool GetImagePixels(const uint8_t* data, int imageWidth, int imageHeight, int format, int x, int y, int width,
                    int height, ColorRGBA* out);
// Stores width x height colours row by row; the same checks, and at least
// width x height colours must be given. Nothing is written on failure.
bool SetImagePixels(uint8_t* data, int imageWidth, int imageHeight, int format, int x, int y, int width, int height,
                    int colorCount, const ColorRGBA* colors);
// The bilinear sample at (u x width, v x height) over the four texels from
// the integer parts, wrapping or clamping each; (1, 1, 1, 1) for an
// unsupported format (logged).
ColorRGBA GetImagePixelBilinear(const uint8_t* data, int width, int height, int format, bool clamp, float u,
                                float v);

extern const char* const kUnsupportedGetPixelFormatMessage;
extern const char* const kUnsupportedSetPixelFormatMessage;
