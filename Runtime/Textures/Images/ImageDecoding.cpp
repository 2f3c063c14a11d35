/*
 * Turns JPEG or PNG bytes in memory into the pixels of a Texture2D. LoadMemoryImageIntoTexture
 * tries the JPEG decoder, then the PNG decoder, and puts an 8 x 8 error picture in the texture
 * when both fail. An uncompressed decode writes straight into level 0 of the texture. A
 * compressing decode sets the texture up as DXT and hands back a separate RGBA32 buffer, which
 * CompressIntoTexture then encodes level by level. That buffer passes to the caller on success and
 * is released with FreeDecodedImageBuffer. Both decoders receive rows from the top and store them
 * bottom-up.
 */
#include "Runtime/Textures/Images/ImageDecoding.h"

// Both libraries report errors by a long jump back to the decoder's setjmp.
// The decoders keep everything they allocate in a plain record of the
// caller (freed on both paths), and between the setjmp and the end of the
// decode no object with a destructor is made, so the jump skips none.
//
// libpng 1.6 refuses the 1.2-series version string the format's reader once
// passed; the structures are made with the installed header's version.
//
// Reading past the data: the PNG read hook fails the decode when libpng asks
// for more bytes than remain (copying only what remains would leave the
// rest of libpng's buffer unwritten and decode it); the JPEG source answers
// the end of the data with the library's end-of-file warning and an
// end-of-image marker, so a truncated JPEG decodes as far as it goes.

#include <png.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Images/ImageCompression.h"
#include "Runtime/Textures/Images/ImageOperations.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The error image's rows, bottom (row 0) first: W white, R red.
constexpr const char* kErrorImageRows[8] = {"WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW",
                                            "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW"};
// Expands the letter rows at compile time into tightly packed RGB24. For example, row 0, column 3
// is 'R', so bytes 9 to 11 become 255, 0, 0.
constexpr std::array<uint8_t, 8 * 8 * 3> MakeErrorImage()
{
    std::array<uint8_t, 8 * 8 * 3> pixels {};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool red = kErrorImageRows[y][x] == 'R';
            uint8_t* pixel = &pixels[size_t((y * 8 + x) * 3)];
            pixel[0] = 255;
            pixel[1] = red ? 0 : 255;
            pixel[2] = red ? 0 : 255;
        }
    return pixels;
}
constexpr std::array<uint8_t, 8 * 8 * 3> kErrorImage = MakeErrorImage();

// The RGBA32 buffer a compressing decode fills: the whole chain's room when
// the texture has mips. Null when w x h reaches 2^28 or the chain's bytes
// pass an int.
uint8_t* AllocateRGBABuffer(int width, int height, bool mipMaps)
{
    // The product is taken in 64 bits because two large ints would overflow. 16384 x 16384 is
    // exactly 2^28 and is refused.
    if (width <= 0 || height <= 0 || int64_t(width) * int64_t(height) >= (int64_t(1) << 28))
        return nullptr;
    // The offset of the level after the last one is the size of the whole chain: 4 x 4 with mips
    // has 3 levels, and offset 3 is 64 + 16 + 4 = 84 bytes. Without mips, the offset of level 1 is
    // just the size of level 0.
    const int levels = mipMaps ? CalculateMipMapCount3D(width, height, 1) : 1;
    const int64_t bytes = CalculateMipMapOffset64(width, height, kTexFormatRGBA32, levels);
    if (bytes > INT_MAX)
        return nullptr;
    return static_cast<uint8_t*>(KAVIO_MALLOC_ALIGNED(kMemTexture, size_t(bytes), 32));
}

// Re-initialises the texture unless it already has the size and format;
// false when the texture refuses the size (nothing may be written then: the
// old, smaller image would be overrun).
bool PrepareTexture(Texture2D& texture, int width, int height, TextureFormat format, bool always)
{
    // Existing storage is reused only when size and format match and the pixel data is still
    // there; `always` skips this shortcut.
    if (!always && texture.GetDataWidth() == width && texture.GetDataHeight() == height &&
        texture.GetTextureFormat() == format && texture.GetRawImageData())
        return true;
    // The mip setting is read from the texture before InitTexture, so a re-initialised texture
    // keeps the choice its creator made.
    const int flags = texture.HasMipMap() ? Texture2D::kMipmapMask : 0;
    return texture.InitTexture(width, height, format, flags, 1) && texture.GetRawImageData();
}

// ---- JPEG ------------------------------------------------------------------------

struct JpegErrorManager
{
    // Must stay the first member: libjpeg only knows a jpeg_error_mgr pointer, and the callbacks
    // cast it back to JpegErrorManager.
    jpeg_error_mgr base;
    jmp_buf jump;
    // The library's first message (its error, or a warning about damaged
    // data), for a caller that asks why.
    char first[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return, hence the jump to RunJPEGDecode's setjmp. The
// message is stored only if none is held yet, so an earlier warning is kept in preference to the
// final error.
void JpegErrorExit(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    PrintToLog("%s\n", message);
    JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    if (!manager->first[0])
        std::memcpy(manager->first, message, sizeof(message));
    longjmp(manager->jump, 1);
}
// Warnings are not printed; the first one is kept.
void JpegNoOutput(j_common_ptr info)
{
    JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    if (!manager->first[0])
        (*info->err->format_message)(info, manager->first);
}

const JOCTET kJpegEndOfImage[2] = {0xFF, JPEG_EOI};

// Nothing to do: RunJPEGDecode sets the data pointer and size before the library starts reading.
void JpegInitSource(j_decompress_ptr) {}
// Called when the input has run out. It supplies the same two marker bytes on each call, and TRUE
// tells the library to continue rather than suspend.
boolean JpegFillInputBuffer(j_decompress_ptr info)
{
    WARNMS(info, JWRN_JPEG_EOF);
    info->src->next_input_byte = kJpegEndOfImage;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}
// A skip may run past the real data and then consumes refills. Skipping 10 with 4 bytes left
// leaves 6, then 4, then 2 to skip; the last 2 come out of the third refill, leaving the buffer
// empty.
void JpegSkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    while (size_t(count) > source->bytes_in_buffer)
    {
        count -= long(source->bytes_in_buffer);
        JpegFillInputBuffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}
void JpegTermSource(j_decompress_ptr) {}

// Lives in DecodeJPEG's frame because locals of the setjmp function that change after setjmp have
// indeterminate values after a jump. The caller can therefore still read `rgba` and the message.
struct JpegDecodeState
{
    jpeg_decompress_struct info;
    JpegErrorManager error;
    jpeg_source_mgr source;
    uint8_t* rgba;
};

bool RunJPEGDecode(Texture2D& texture, const uint8_t* data, size_t size, bool compress, JpegDecodeState* state)
{
    jpeg_decompress_struct& info = state->info;
    // The error manager has to be in place before jpeg_create_decompress, which can itself report
    // an error. jpeg_std_error fills in every default first, so the two overrides must follow it.
    info.err = jpeg_std_error(&state->error.base);
    state->error.base.error_exit = JpegErrorExit;
    state->error.base.output_message = JpegNoOutput;
    // Library errors after this point return here with a nonzero value. Destroying works even if
    // creation failed early, since the caller zeroed the record and libjpeg skips a null memory
    // manager.
    if (setjmp(state->error.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    state->source.init_source = JpegInitSource;
    state->source.fill_input_buffer = JpegFillInputBuffer;
    state->source.skip_input_data = JpegSkipInputData;
    state->source.resync_to_restart = jpeg_resync_to_restart;
    state->source.term_source = JpegTermSource;
    state->source.next_input_byte = data;
    state->source.bytes_in_buffer = size;
    // Set only after creation, because jpeg_create_decompress clears the structure except for a
    // few fields such as `err`.
    info.src = &state->source;

    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // The output fields are final only once jpeg_start_decompress has run.
    const int components = info.output_components;
    const int width = int(info.output_width), height = int(info.output_height);
    // Grey gives 1 component and colour normally 3; a CMYK file gives 4 and is refused here.
    if (components != 3 && components != 1)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }

    uint8_t* rows = nullptr; // row 0 of the destination
    int rowBytes = 0, pixelBytes = 0;
    if (compress)
    {
        // The texture is prepared first because its mip setting decides how much room the buffer
        // needs. The buffer goes directly into the record, so a later jump cannot lose it.
        if (!PrepareTexture(texture, width, height, kTexFormatDXT1, false) ||
            !(state->rgba = AllocateRGBABuffer(width, height, texture.HasMipMap())))
        {
            jpeg_destroy_decompress(&info);
            return false;
        }
        rows = state->rgba;
        pixelBytes = 4;
        rowBytes = width * 4;
    }
    else
    {
        ImageReference image;
        if (!PrepareTexture(texture, width, height, kTexFormatRGB24, false) ||
            !texture.GetWriteImageReference(&image, 0, 0))
        {
            jpeg_destroy_decompress(&info);
            return false;
        }
        rows = image.GetImageData();
        pixelBytes = 3;
        // The stride comes from the image and is not assumed to be width x 3.
        rowBytes = image.GetRowBytes();
    }

    // RGB samples into RGB24 rows go straight to the texture; grey and the
    // RGBA buffer are widened from one decoded line.
    const bool direct = components == 3 && pixelBytes == 3;
    // The line belongs to the library's image pool and goes away with the decompressor, so no exit
    // path has to free it.
    JSAMPARRAY line = direct ? nullptr
                             : (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                         JDIMENSION(width * components), 1);
    // jpeg_read_scanlines advances output_scanline, which is what ends this loop. With height 4,
    // scanline 0 lands in row 3 and scanline 3 in row 0.
    while (info.output_scanline < info.output_height)
    {
        const int y = height - 1 - int(info.output_scanline);
        uint8_t* out = rows + ptrdiff_t(y) * rowBytes;
        if (direct)
        {
            JSAMPROW row = out;
            jpeg_read_scanlines(&info, &row, 1);
            continue;
        }
        jpeg_read_scanlines(&info, line, 1);
        const uint8_t* in = line[0];
        if (components == 3)
            for (int x = 0; x < width; ++x, out += 4, in += 3)
            {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
            }
        else
            for (int x = 0; x < width; ++x, out += pixelBytes, ++in)
            {
                out[0] = out[1] = out[2] = *in;
                if (pixelBytes == 4)
                    out[3] = 255;
            }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// ---- PNG -------------------------------------------------------------------------

struct PngSource
{
    const uint8_t* data;
    size_t remaining;
};

void PngReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->remaining)
        png_error(png, "Read Error");
    std::memcpy(out, source->data, length);
    source->data += length;
    source->remaining -= length;
}
// Holds a std::string, so it is value-initialised and must not be cleared with memset as the JPEG
// record is. The string is built in DecodePNG, outside the range a jump crosses.
struct PngDecodeState
{
    PngSource source;
    png_structp png;
    png_infop info;
    png_bytep* rowPointers;
    uint8_t* rgba;
    std::string error; // the library's message, for a caller that asks why
};

void PngIgnoreWarning(png_structp, png_const_charp) {}
// Must not return to libpng. The text is stored before the jump so that DecodePNG can report it.
void PngErrorExit(png_structp png, png_const_charp message)
{
    if (PngDecodeState* state = static_cast<PngDecodeState*>(png_get_error_ptr(png)))
        state->error = message ? message : "";
    png_longjmp(png, 1);
}

bool RunPNGDecode(Texture2D& texture, bool compress, PngDecodeState* state)
{
    state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, PngErrorExit, PngIgnoreWarning);
    if (!state->png)
        return false;
    state->info = png_create_info_struct(state->png);
    // Failure returns from here on leave the libpng structures in the record for FinishPNGDecode
    // to destroy.
    if (!state->info)
        return false;
    png_structp png = state->png;
    png_infop info = state->info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &state->source, PngReadFromMemory);
    png_read_info(png, info);

    const int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // The transforms from here on bring each colour type to four 8-bit channels. A 2-bit grey file
    // without tRNS, for example, is unpacked, scaled to 8 bits, widened to RGB and given a filler
    // byte.
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (hasTransparency)
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // ARGB32 textures need alpha first, while the DXT encoder reads R, G, B, A. The filler for
    // opaque files goes on the matching side with value 255.
    if (!compress)
        png_set_swap_alpha(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTransparency)
        png_set_filler(png, 0xFF, compress ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    double fileGamma = 0;
    // Samples are adjusted only if the file states its gamma. A stored 0.5 gives 2.0 x 0.5 = 1,
    // which leaves them unchanged.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    // Has to precede png_read_update_info. It returns 7 for an interlaced file and 1 otherwise.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int width = int(png_get_image_width(png, info)), height = int(png_get_image_height(png, info));
    // The rows below have room for four bytes per pixel, so any other transformed row size ends
    // the decode before a write.
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row size");
    uint8_t* rows = nullptr;
    int rowBytes = 0;
    if (compress)
    {
        if (!PrepareTexture(texture, width, height, kTexFormatDXT5, true) ||
            !(state->rgba = AllocateRGBABuffer(width, height, texture.HasMipMap())))
            png_error(png, "image too large");
        rows = state->rgba;
        rowBytes = width * 4;
    }
    else
    {
        ImageReference image;
        if (!PrepareTexture(texture, width, height, kTexFormatARGB32, false) ||
            !texture.GetWriteImageReference(&image, 0, 0))
            png_error(png, "image too large");
        rows = image.GetImageData();
        rowBytes = image.GetRowBytes();
    }
    state->rowPointers = static_cast<png_bytep*>(KAVIO_MALLOC(kMemTexture, sizeof(png_bytep) * size_t(height)));
    // Reversed pointers do the vertical flip: with height 4, file row 0 is written to image row 3.
    for (int i = 0; i < height; ++i)
        state->rowPointers[i] = rows + ptrdiff_t(height - 1 - i) * rowBytes;
    // Each interlace pass adds pixels to the rows left by earlier passes, so all passes must use
    // the same row pointers.
    for (int pass = 0; pass < passes; ++pass)
        for (int i = 0; i < height; ++i)
            png_read_row(png, state->rowPointers[i], nullptr);
    png_read_end(png, nullptr);
    return true;
}

// Runs after success and failure alike, with whatever part of the record was filled. The `rgba`
// buffer is not touched here; DecodePNG hands it over or frees it.
void FinishPNGDecode(PngDecodeState& state)
{
    if (state.png)
        png_destroy_read_struct(&state.png, state.info ? &state.info : nullptr, nullptr);
    if (state.rowPointers)
        KAVIO_FREE(kMemTexture, state.rowPointers);
}

bool IsDXTFormat(TextureFormat format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// Level 0 and (with mips) every further level of the RGBA32 chain into the
// texture's DXT levels.
void CompressIntoTexture(Texture2D& texture, uint8_t* rgba, bool dither)
{
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    const TextureFormat format = texture.GetTextureFormat();
    const bool dxt5 = format == kTexFormatDXT5;
    uint8_t* destination = texture.GetRawImageData();
    CompressImageDXT(width, height, rgba, destination, dxt5, dither);
    if (!texture.HasMipMap())
        return;
    // Fills the smaller levels behind level 0 in the same buffer, which therefore must have been
    // allocated with room for the whole chain.
    CreateMipMap(rgba, width, height, 1, kTexFormatRGBA32);
    const int levels = texture.CountDataMipmaps();
    for (int level = 1; level < levels; ++level)
    {
        // Each side halves but stops at 1, so 8 x 2 continues as 4 x 1, 2 x 1 and 1 x 1. Source
        // and destination offsets differ by format: level 1 of an 8 x 8 image starts at byte 256
        // in RGBA32 and at byte 64 in DXT5.
        const int w = std::max(1, width >> level), h = std::max(1, height >> level);
        CompressImageDXT(w, h, rgba + CalculateMipMapOffset(width, height, kTexFormatRGBA32, level),
                         destination + CalculateMipMapOffset(width, height, format, level), dxt5, dither);
    }
}
} // namespace

// Points to static data of 192 bytes that callers must not free or modify.
const uint8_t* GetErrorImageRGB24()
{
    return kErrorImage.data();
}

// Counterpart of AllocateRGBABuffer, using the same memory label; null is accepted, as
// uncompressed decodes produce no buffer.
void FreeDecodedImageBuffer(uint8_t* buffer)
{
    if (buffer)
        KAVIO_FREE(kMemTexture, buffer);
}

bool DecodeJPEG(Texture2D& texture, const uint8_t* data, size_t size, bool compress, uint8_t** outRGBA,
                std::string* problem)
{
    *outRGBA = nullptr;
    if (!data || size == 0)
        return false;
    JpegDecodeState state;
    std::memset(static_cast<void*>(&state), 0, sizeof(JpegDecodeState));
    const bool decoded = RunJPEGDecode(texture, data, size, compress, &state);
    // May be non-empty after a successful decode too, since it then carries the first warning
    // about damaged data.
    if (problem)
        *problem = state.error.first;
    if (decoded)
        *outRGBA = state.rgba;
    else
        FreeDecodedImageBuffer(state.rgba);
    return decoded;
}

bool DecodePNG(Texture2D& texture, const uint8_t* data, size_t size, bool compress, uint8_t** outRGBA,
               std::string* problem)
{
    *outRGBA = nullptr;
    // The size test comes first so that the signature check reads only bytes that exist.
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0)
    {
        if (problem)
            *problem = "Not a PNG file";
        return false;
    }
    PngDecodeState state = {};
    state.source = PngSource {data, size};
    const bool decoded = RunPNGDecode(texture, compress, &state);
    FinishPNGDecode(state);
    if (problem)
        *problem = decoded ? std::string() : state.error.empty() ? std::string("the decoder failed") : state.error;
    if (decoded)
        *outRGBA = state.rgba;
    else
        FreeDecodedImageBuffer(state.rgba);
    return decoded;
}

bool LoadMemoryImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, int compression,
                                bool makeNonReadable)
{
    // Without S3TC support the request falls back to an uncompressed decode, before any texture
    // format is chosen.
    if (!GetGraphicsCaps().hasS3TCCompression)
        compression = kImageLoadUncompressed;
    const bool compress = compression != kImageLoadUncompressed;
    uint8_t* rgba = nullptr;
    // The second decoder can reuse `rgba`: each one resets it to null on entry and frees its own
    // buffer when it fails.
    if (!DecodeJPEG(texture, data, size, compress, &rgba) && !DecodePNG(texture, data, size, compress, &rgba))
    {
        ImageReference image;
        if (texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1) && texture.GetWriteImageReference(&image, 0, 0))
            image.BlitImage(ImageReference(8, 8, 8 * 3, kTexFormatRGB24, const_cast<uint8_t*>(GetErrorImageRGB24())));
    }
    // Judged by the format the texture really has, because the error picture is RGB24 even when
    // compression was requested.
    const bool dxt = IsDXTFormat(texture.GetTextureFormat());
    if (dxt && rgba && texture.GetRawImageData())
        CompressIntoTexture(texture, rgba, compression == kImageLoadDXTDithered);
    FreeDecodedImageBuffer(rgba);
    if (makeNonReadable)
        texture.MakeNoLongerReadable();
    // The DXT levels were already built by CompressIntoTexture and only need uploading. Other
    // formats have just level 0 written so far, so their mips are rebuilt first.
    if (dxt)
        texture.UploadTextureOnly();
    else
        texture.RebuildMipMapsAndUpload();
    // True is returned for undecodable data as well, so the result does not tell callers whether a
    // decoder succeeded.
    return true;
}
