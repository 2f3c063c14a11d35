#pragma once

// Encoding images to PNG and JPEG bytes (libpng and libjpeg with the
// program's own memory destinations). The image's row 0 is the bottom of
// the picture, so its last row is emitted first, as the files store it.
//
// PNG: 8 bits per channel at zlib level 1; RGB24 and RGB565 images are
// written as RGB (colour type 2), BGR24 as RGB with its bytes as stored,
// every other blittable format as RGB with alpha (colour type 6).
// JPEG: the image as R, G, B at quality 50 (no forced baseline tables).
//
// Failures answer false with the output empty; nothing is logged here (the
// texture's encoders report "Failed to encode to %s"). Any thread: the
// coders keep no state between calls.

#include <cstdint>
#include <string>

#include "Runtime/Core/Memory/dynamic_array.h"

class ImageReference;

// True when at least one byte was produced; false for an image without
// data or a library error.
bool ConvertImageToPNGBuffer(const ImageReference& image, dynamic_array<uint8_t>& out);
// True once compression ran; false for an image without data or a library
// error.
bool ConvertImageToJPGBuffer(const ImageReference& image, dynamic_array<uint8_t>& out);
// Encodes and writes the bytes to the path; true only when both succeed.
bool SaveImageToPNGFile(const ImageReference& image, const std::string& path);
