#pragma once

// Image files made by the tests with the libraries directly (libpng for the
// PNG colour types, depths, chunks and interlacing; libjpeg for a grey
// JPEG; stb_image_write for colour JPEGs) and decoded by stb_image, the
// independent reader the loaders are checked against. Rows are given and
// returned top row first, as the files hold them.

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace ImageFileFixtures
{
struct PngSpec
{
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    double gamma = 0;                   // written as a gAMA chunk when not 0
    std::vector<png_color> palette;     // PLTE entries
    std::vector<uint8_t> transparency;  // tRNS alphas of the palette entries
    int transparentGrey = -1;           // tRNS grey value
    std::vector<std::vector<uint8_t>> rows; // packed as the file's rows
};

inline void AppendToVector(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<uint8_t>& out = *static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + length);
}
inline void NoFlush(png_structp) {}

inline std::vector<uint8_t> WritePng(const PngSpec& spec)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToVector, NoFlush);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.transparency.empty())
        png_set_tRNS(png, info, spec.transparency.data(), int(spec.transparency.size()), nullptr);
    if (spec.transparentGrey >= 0)
    {
        png_color_16 grey = {};
        grey.gray = png_uint_16(spec.transparentGrey);
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    if (spec.gamma != 0)
        png_set_gAMA(png, info, spec.gamma);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const std::vector<uint8_t>& row : spec.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct JpegErrorJump
{
    jpeg_error_mgr base;
    jmp_buf jump;
};
inline void JumpOnError(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->jump, 1);
}

// A one-component (grey) baseline JPEG at quality 95; rows top first.
inline std::vector<uint8_t> WriteGreyJpeg(int width, int height, const std::vector<uint8_t>& pixels)
{
    jpeg_compress_struct info;
    JpegErrorJump error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = JumpOnError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump))
    {
        jpeg_destroy_compress(&info);
        free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < height; ++y)
    {
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[size_t(y) * size_t(width)]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    return out;
}

// A colour JPEG by stb_image_write (R, G, B rows, top first).
std::vector<uint8_t> WriteColorJpeg(int width, int height, const std::vector<uint8_t>& rgb, int quality);

// stb_image's decode of a file into `components` bytes per pixel, rows top
// first; empty when it cannot read it.
struct Decoded
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};
Decoded DecodeWithStb(const std::vector<uint8_t>& file, int components);
Decoded DecodeWithStb(const uint8_t* data, size_t size, int components);
} // namespace ImageFileFixtures
