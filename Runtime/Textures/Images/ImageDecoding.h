#pragma once

// Loading PNG and JPEG bytes from memory into a Texture2D (libpng and libjpeg
// reading from the memory block).
//
// The file's first row becomes the texture's last image row (row 0 is the
// bottom of the picture). Without compression a JPEG loads as RGB24 and a
// PNG as ARGB32 (every colour type: palettes, grey, 16-bit channels,
// transparency chunks and interlacing are expanded; a gamma chunk is
// corrected for a screen gamma of 2.0). With compression the decoder fills
// an RGBA32 buffer (bytes R, G, B, A, rows as the image's, levels after the
// first left for the caller) and the texture becomes DXT1 (JPEG) or DXT5
// (PNG).
//
// A decoder that fails leaves the texture re-initialised or untouched and
// frees what it allocated; LoadMemoryImageIntoTexture then gives the texture
// the 8 x 8 error image. A size the texture refuses (a side above 10,000)
// fails the decode before any pixel is written. A JPEG that ends early
// decodes as far as it goes; a PNG that ends early fails.
//
// Main thread (the texture).

#include <cstddef>
#include <cstdint>
#include <string>

class Texture2D;

// Compression modes of LoadMemoryImageIntoTexture.
enum ImageLoadCompression
{
    kImageLoadUncompressed = 0,
    kImageLoadDXT = 1,
    kImageLoadDXTDithered = 2
};

// JPEG, then PNG, then the error image; the texture is uploaded (its mips
// rebuilt when uncompressed). Compression falls to none on a device without
// DXT. With makeNonReadable the data goes after the upload. Always true.
bool LoadMemoryImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, int compression,
                                bool makeNonReadable);

// With compress, *outRGBA receives the RGBA32 buffer (the whole chain's room
// when the texture has mips), to be freed with FreeDecodedImageBuffer; it is
// null after a failure and without compress. `problem`, when given, receives
// the library's message of a failure, and for a JPEG that decoded the first
// warning about its data (such as one that ends early); empty otherwise.
bool DecodeJPEG(Texture2D& texture, const uint8_t* data, size_t size, bool compress, uint8_t** outRGBA,
                std::string* problem = nullptr);
bool DecodePNG(Texture2D& texture, const uint8_t* data, size_t size, bool compress, uint8_t** outRGBA,
               std::string* problem = nullptr);
void FreeDecodedImageBuffer(uint8_t* buffer);

// The built-in error image: 8 x 8 RGB24, a red question sign on white, row 0
// the bottom row.
const uint8_t* GetErrorImageRGB24();
