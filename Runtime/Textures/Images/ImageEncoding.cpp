/*
 * Turns an image into PNG or JPEG bytes in an array, and optionally into a PNG file. Each
 * converter empties the output, checks that there are pixels, reformats the image when the library
 * can't take its layout, and hands the result to WritePNG or WriteJPG. The writer drives the
 * library from header to end, while the library passes its output to hooks that append to the
 * caller's array: directly for PNG, through a fixed staging buffer for JPEG. A library error lands
 * in the writer's setjmp branch, which frees the library's structures and returns false, and the
 * converter then drops the partial output.
 */
#include "Runtime/Textures/Images/ImageEncoding.h"

// Both libraries report errors by a long jump back to the encoding
// function's setjmp. So that no destructor is skipped, the jump target is a
// function whose own locals are plain data (the converted image and the
// output array live in the caller), and the library calls only into the
// destination hooks below, which never jump.
//
// libpng 1.6 refuses the 1.2-series version string the format's writer once
// passed; the structures are made with the installed header's version.

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Textures/Images/Image.h"

namespace
{
// Appends with doubling growth (the array's own insert grows to the exact
// size, which would copy the output once per block).
void AppendBytes(dynamic_array<uint8_t>& out, const uint8_t* data, size_t length)
{
    // The old size is kept because it is the offset at which the new bytes go after the resize.
    const size_t size = out.size();
    // Doubling alone isn't always enough: an empty array's capacity of 0 stays 0, and one append
    // can exceed twice the capacity. From 4096, an overflow of a few bytes reserves 8192.
    if (size + length > out.capacity())
        out.reserve(std::max(out.capacity() * 2, size + length));
    out.resize_uninitialized(size + length);
    std::memcpy(out.data() + size, data, length);
}

// ---- PNG -------------------------------------------------------------------------

void PngWriteToArray(png_structp png, png_bytep data, png_size_t length)
{
    AppendBytes(*static_cast<dynamic_array<uint8_t>*>(png_get_io_ptr(png)), data, length);
}
// An empty hook is passed instead of null because libpng would then fall back to its default
// flush, which treats the io pointer as a C file.
void PngFlush(png_structp) {}
void PngIgnoreWarning(png_structp, png_const_charp) {}

// The image is RGB24, BGR24 or RGBA32 with data.
bool WritePNG(const ImageReference& image, dynamic_array<uint8_t>* out)
{
    // The null error handler keeps libpng's own, which jumps to the png_jmpbuf target set below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngIgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Has to come before the first call that can fail. `png` and `info` aren't changed between
    // here and a jump, so their values are still defined in the branch.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, PngWriteToArray, PngFlush);
    png_set_compression_level(png, 1);
    const int colorType = image.GetFormat() == kTexFormatRGBA32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, png_uint_32(image.GetWidth()), png_uint_32(image.GetHeight()), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = image.GetHeight() - 1; row >= 0; --row)
        png_write_row(png, image.GetRowPtr(row));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- JPEG ------------------------------------------------------------------------

const size_t kJpegBufferSize = 65535;

// `base` must stay the first member: libjpeg hands back a pointer to it, and JpegErrorExit casts
// that to the whole structure.
struct JpegErrorManager
{
    jpeg_error_mgr base;
    jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process.
void JpegErrorExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}
void JpegNoOutput(j_common_ptr) {}

// `base` comes first for the same cast as in the error manager. The array and the buffer belong to
// ConvertImageToJPGBuffer.
struct JpegDestination
{
    jpeg_destination_mgr base;
    dynamic_array<uint8_t>* out;
    JOCTET* buffer; // kJpegBufferSize bytes
};

void JpegInitDestination(j_compress_ptr info)
{
    JpegDestination* destination = reinterpret_cast<JpegDestination*>(info->dest);
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = kJpegBufferSize;
}
boolean JpegEmptyBuffer(j_compress_ptr info)
{
    JpegDestination* destination = reinterpret_cast<JpegDestination*>(info->dest);
    // libjpeg calls this with the buffer full and doesn't keep free_in_buffer up to date for it,
    // so the whole buffer is appended without looking at that count.
    AppendBytes(*destination->out, destination->buffer, kJpegBufferSize);
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = kJpegBufferSize;
    // TRUE reports the buffer as emptied; FALSE would suspend compression.
    return TRUE;
}
void JpegTermDestination(j_compress_ptr info)
{
    JpegDestination* destination = reinterpret_cast<JpegDestination*>(info->dest);
    // The last, partly filled buffer: with 65000 bytes free, 535 are appended.
    // jpeg_finish_compress makes this call, so without it the file's end would be lost.
    AppendBytes(*destination->out, destination->buffer, kJpegBufferSize - destination->base.free_in_buffer);
}

// The image is RGB24 with data; the destination lives in the caller.
bool WriteJPG(const ImageReference& image, JpegDestination* destination)
{
    jpeg_compress_struct info;
    JpegErrorManager error;
    // jpeg_std_error fills in every handler, so the two replacements must follow it. All of this
    // precedes jpeg_create_compress, which can itself report an error.
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = JpegErrorExit;
    error.base.output_message = JpegNoOutput;
    if (setjmp(error.jump))
    {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    destination->base.init_destination = JpegInitDestination;
    destination->base.empty_output_buffer = JpegEmptyBuffer;
    destination->base.term_destination = JpegTermDestination;
    info.dest = &destination->base;
    info.image_width = JDIMENSION(image.GetWidth());
    info.image_height = JDIMENSION(image.GetHeight());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, which must be set before; they also reset the
    // quality, so jpeg_set_quality comes after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 50, FALSE);
    jpeg_start_compress(&info, TRUE);
    for (int row = image.GetHeight() - 1; row >= 0; --row)
    {
        JSAMPROW line = image.GetRowPtr(row);
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool HasPixels(const ImageReference& image)
{
    return image.GetImageData() && image.GetWidth() > 0 && image.GetHeight() > 0;
}
} // namespace

bool ConvertImageToPNGBuffer(const ImageReference& image, dynamic_array<uint8_t>& out)
{
    out.clear();
    if (!HasPixels(image))
        return false;
    const TextureFormat source = image.GetFormat();
    // WritePNG derives the colour type from this choice. Formats outside the three named here
    // become RGBA32, even those without alpha.
    const TextureFormat target = (source == kTexFormatRGB24 || source == kTexFormatRGB565) ? kTexFormatRGB24
                                 : source == kTexFormatBGR24                              ? kTexFormatBGR24
                                                                                          : kTexFormatRGBA32;
    Image converted;
    // Without a conversion the caller's pixels are read directly and nothing is copied.
    const ImageReference* rows = &image;
    if (target != source)
    {
        converted.ReformatImage(image, image.GetWidth(), image.GetHeight(), target);
        rows = &converted;
    }
    out.reserve(4096);
    if (!WritePNG(*rows, &out) || out.empty())
    {
        out.clear();
        return false;
    }
    return true;
}

bool ConvertImageToJPGBuffer(const ImageReference& image, dynamic_array<uint8_t>& out)
{
    out.clear();
    if (!HasPixels(image))
        return false;
    Image converted;
    const ImageReference* rows = &image;
    if (image.GetFormat() != kTexFormatRGB24)
    {
        converted.ReformatImage(image, image.GetWidth(), image.GetHeight(), kTexFormatRGB24);
        rows = &converted;
    }
    // Owned here and not in WriteJPG, so that it is released normally even after a library error.
    dynamic_array<uint8_t> buffer(kMemTexture);
    buffer.resize_uninitialized(kJpegBufferSize);
    JpegDestination destination = {};
    destination.out = &out;
    destination.buffer = buffer.data();
    const bool written = WriteJPG(*rows, &destination);
    if (!written)
        out.clear();
    return written;
}

bool SaveImageToPNGFile(const ImageReference& image, const std::string& path)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // A failed encoding stops before the write, so the path isn't touched.
    return ConvertImageToPNGBuffer(image, bytes) && WriteBytesToFile(bytes.data(), int(bytes.size()), path);
}
