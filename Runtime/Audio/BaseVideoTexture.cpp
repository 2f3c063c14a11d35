/*
 * Turns decoded YUV pictures into 32-bit pixels in a CPU buffer and uploads that buffer to a
 * device texture. InitVideoMemory fixes three sizes (picture, texture, buffer) and creates the
 * device texture; after that, YuvToRGB fills the buffer and UploadTextureData sends it as a
 * sub-image of the existing texture. The conversion and upload steps index by those sizes, so they
 * rely on InitVideoMemory having run for the current picture. The constructor and destructor keep
 * a shared registry up to date, and the static walks at the end update, pause or stop what it
 * holds.
 */
#include "Runtime/Audio/BaseVideoTexture.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Images/Image.h"

namespace
{
// Every live video texture in construction order. Reached through an
// accessor: textures destroyed at exit still leave it.
std::vector<BaseVideoTexture*>& Registry()
{
    static std::vector<BaseVideoTexture*> s_Registry;
    return s_Registry;
}

// The five int tables are indexed by a raw sample byte and hold that sample's contribution to a
// colour. Their sums run from -277 (luma 0, U 0) to 534 (luma 255, U 255), which stays inside the
// clamp table, so no pixel needs a range check.
struct YuvTables
{
    int luma[256];
    int vToRed[256];
    int vToGreen[256];
    int uToGreen[256];
    int uToBlue[256];
    uint8_t clamp[1024]; // indices -384..639
    bool built = false;
};

YuvTables& Tables()
{
    static YuvTables s_Tables;
    return s_Tables;
}

// The integer conversion of studio-range YUV, built once: every product is
// taken from a table so that a pixel costs additions and lookups only.
void InitYUVTables()
{
    YuvTables& t = Tables();
    if (t.built)
        return;
    for (int i = 0; i < 256; ++i)
    {
        // Rounds down, with no half added as in the chroma rows: sample 16 gives 0 and 235 gives
        // 65262 >> 8 = 254. Negative products rely on the arithmetic shift, so sample 0 gives -19.
        t.luma[i] = (298 * (i - 16)) >> 8;
        t.vToRed[i] = (409 * (i - 128) + 128) >> 8;
        t.vToGreen[i] = (208 * (i - 128) + 128) >> 8;
        t.uToGreen[i] = (100 * (i - 128) + 128) >> 8;
        t.uToBlue[i] = (516 * (i - 128) + 128) >> 8;
    }
    for (int i = 0; i < 1024; ++i)
    {
        const int index = i - 384;
        t.clamp[i] = uint8_t(index < 0 ? 0 : index > 255 ? 255 : index);
    }
    t.built = true;
}

// The smallest power of two not below the value.
int NextPowerOfTwo(int value)
{
    // Subtracting one first keeps exact powers: 512 becomes 511, fills to 511 and returns 512,
    // while 640 becomes 639, fills to 1023 and returns 1024. Zero wraps around and comes back as
    // 0.
    uint32_t v = uint32_t(value) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return int(v + 1);
}

bool DeviceTakesNPOT()
{
    const int npot = GetGraphicsCaps().npot;
    return npot == 1 || npot == 2;
}

// One converted pixel as the buffer holds it: bytes A (always opaque), R,
// G, B in memory. Whole 32-bit stores keep the tables in registers (byte
// stores could alias them).
inline uint32_t Pixel(const uint8_t* clamp, int luma, int red, int green, int blue)
{
    // The clamp pointer must already be shifted to the entry for index 0, because the sums can be
    // negative. Green is subtracted since its two chroma tables hold the amount to take away. Luma
    // 16 with U and V at 128 gives 0xFF, the same value as kClearedPixel.
    return 0xFFu | uint32_t(clamp[luma + red]) << 8 | uint32_t(clamp[luma - green]) << 16 |
           uint32_t(clamp[luma + blue]) << 24;
}
} // namespace

BaseVideoTexture::BaseVideoTexture(MemoryLabel label, ObjectCreationMode creationMode) : Texture(label, creationMode)
{
    InitYUVTables();
    Registry().push_back(this);
}

BaseVideoTexture::~BaseVideoTexture()
{
    // The buffer is freed here, and the registry entry goes too, so that later walks do not reach
    // a destroyed texture.
    ReleaseVideoMemory();
    std::vector<BaseVideoTexture*>& registry = Registry();
    std::vector<BaseVideoTexture*>::iterator found = std::find(registry.begin(), registry.end(), this);
    if (found != registry.end())
        registry.erase(found);
    DeleteDeviceTexture();
}

int BaseVideoTexture::GetDimension() const
{
    return kTexDim2D;
}

int BaseVideoTexture::GetRuntimeMemorySize() const
{
    // The product is taken in 64 bits and capped: 32768 x 32768 x 4 does not fit an int and
    // reports INT_MAX.
    const int64_t bytes = int64_t(m_TextureWidth) * m_TextureHeight * 4;
    return bytes > INT_MAX ? INT_MAX : int(bytes);
}

bool BaseVideoTexture::ExtractImage(ImageReference* image, int) const
{
    if (!m_ImageBuffer || !image)
        return false;
    // The view is as wide as the picture but strides by the buffer's width, so the padding column
    // and row stay out of the copy.
    ImageReference view(m_VideoWidth, m_VideoHeight, m_BufferWidth * 4, TextureFormat(kBufferFormat), m_ImageBuffer);
    image->BlitImage(view);
    return true;
}

void BaseVideoTexture::DeleteDeviceTexture()
{
    // Textures can outlive the graphics device at exit, so the device is asked for only while it
    // exists.
    if (m_TexID.IsValid() && IsGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
}

// Nothing here frees an earlier block, so ReleaseVideoMemory has to run before the sizes are set
// again.
void BaseVideoTexture::InitVideoMemory(int width, int height)
{
    m_VideoWidth = width;
    m_VideoHeight = height;
    if (DeviceTakesNPOT())
    {
        m_TextureWidth = width;
        m_TextureHeight = height;
    }
    else
    {
        m_TextureWidth = NextPowerOfTwo(width);
        m_TextureHeight = NextPowerOfTwo(height);
    }
    // The extra column and row exist only where the texture has room. A 640 x 480 picture in a
    // 1024 x 512 texture gets a 641 x 481 buffer; in a 640 x 480 texture the buffer is 640 x 480.
    m_BufferWidth = std::min(width + 1, m_TextureWidth);
    m_BufferHeight = std::min(height + 1, m_TextureHeight);

    if (m_ImageBufferWanted)
    {
        // Tested first because the row count below adds one for the spare row, which would
        // overflow an int.
        if (m_BufferHeight == INT_MAX)
        {
            ErrorString("integer overflow in addition");
            return;
        }
        const uint64_t pixels = uint64_t(uint32_t(m_BufferHeight + 1)) * uint32_t(m_BufferWidth);
        // The pixel count is tested before it is multiplied by 4, since a very large count could
        // wrap even 64 bits and pass the second test.
        if (m_BufferWidth < 0 || m_BufferHeight < 0 || pixels > UINT32_MAX || pixels * 4 > UINT32_MAX)
        {
            ErrorString("integer overflow in multiplication");
            return;
        }
        m_ImageBlock = KAVIO_MALLOC_ALIGNED(GetMemoryLabel(), size_t(pixels) * 4, 4);
        // Row 0 starts one row into the block, so writes to row -1 stay inside the allocation.
        // Freeing must go through m_ImageBlock, not this pointer.
        m_ImageBuffer = static_cast<uint32_t*>(m_ImageBlock) + m_BufferWidth;
        std::fill(m_ImageBuffer, m_ImageBuffer + size_t(m_BufferWidth) * size_t(m_BufferHeight), kClearedPixel);
    }
    CreateGfxTextureAndUploadData(false);
}

void BaseVideoTexture::ReleaseVideoMemory()
{
    if (m_ImageBlock)
        KAVIO_FREE(GetMemoryLabel(), m_ImageBlock);
    m_ImageBlock = nullptr;
    m_ImageBuffer = nullptr;
}

void BaseVideoTexture::CreateGfxTextureAndUploadData(bool uploadImage)
{
    if (m_ImageBufferWanted)
    {
        // With equal sizes the buffer is the whole texture image, so it goes up directly and
        // uploadImage makes no difference.
        if (m_TextureWidth == m_BufferWidth && m_TextureHeight == m_BufferHeight)
            UploadGfxTextureBuffer(m_ImageBuffer);
        else
        {
            // The padded device texture starts cleared; a small one needs no
            // heap block.
            const size_t count = size_t(m_TextureWidth) * size_t(m_TextureHeight);
            // The stack array holds 499 pixels, or 1996 bytes, and the test below admits exactly
            // that much: 16 x 16 takes 1024 bytes on the stack, 32 x 16 needs 2048 and goes to the
            // heap.
            const size_t bytes = count * 4;
            uint32_t stackPixels[(2000 - 3) / 4];
            uint32_t* pixels = bytes + 3 < 2000 ? stackPixels
                                                : static_cast<uint32_t*>(KAVIO_MALLOC_ALIGNED(kMemTempAlloc, bytes, 4));
            std::fill(pixels, pixels + count, kClearedPixel);
            UploadGfxTextureBuffer(pixels);
            if (pixels != stackPixels)
                KAVIO_FREE(kMemTempAlloc, pixels);
            if (uploadImage)
                UploadTextureData();
        }
        m_DidUpdateThisFrame = true;
    }
    if (IsGfxDevice())
        GetGfxDevice().SetTextureParams(m_TexID, kTexDim2D, 1, 1, 1, false, GetActiveTextureColorSpace());
    // The picture fills only part of a padded texture: 640 x 480 in 1024 x 512 gives scales 0.625
    // and 0.9375. They are set before the notification so that whoever reacts to it reads the new
    // values.
    m_UVScaleX = float(m_VideoWidth) / float(m_TextureWidth);
    m_UVScaleY = float(m_VideoHeight) / float(m_TextureHeight);
    m_TexelSizeX = 1.0f / float(m_TextureWidth);
    m_TexelSizeY = 1.0f / float(m_TextureHeight);
    NotifyUVScaleChanged();
}

// The pixels must cover the full texture size, not the buffer size. The old device texture is
// deleted first because the same ID is used again for the new one.
void BaseVideoTexture::UploadGfxTextureBuffer(const uint32_t* pixels)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.DeleteTexture(m_TexID);
    device.UploadTexture2D(m_TexID, kTexDim2D, reinterpret_cast<const uint8_t*>(pixels),
                           m_TextureWidth * m_TextureHeight * 4, m_TextureWidth, m_TextureHeight,
                           GetBufferTextureFormat(), 1, 1, 0, 0, GetActiveTextureColorSpace());
    AddToTextureMap(m_TexID, this);
}

bool BaseVideoTexture::UploadTextureData()
{
    if (!m_ImageBuffer)
    {
        m_DidUpdateThisFrame = !m_ImageBufferWanted;
        return m_DidUpdateThisFrame;
    }
    // The row is copied before the column. The column loop then also runs over the copied row, so
    // the corner pixel gets the picture's corner value.
    if (m_BufferHeight > m_VideoHeight && m_BufferHeight > 1)
        std::memcpy(m_ImageBuffer + size_t(m_VideoHeight) * m_BufferWidth,
                    m_ImageBuffer + size_t(m_VideoHeight - 1) * m_BufferWidth, size_t(m_BufferWidth) * 4);
    if (m_BufferWidth > m_VideoWidth && m_BufferWidth > 1)
    {
        for (int row = 0; row < m_BufferHeight; ++row)
        {
            uint32_t* line = m_ImageBuffer + size_t(row) * m_BufferWidth;
            line[m_VideoWidth] = line[m_VideoWidth - 1];
        }
    }
    if (IsGfxDevice())
        GetGfxDevice().UploadTextureSubData2D(m_TexID, reinterpret_cast<const uint8_t*>(m_ImageBuffer),
                                              m_BufferWidth * m_BufferHeight * 4, 0, 0, 0, m_BufferWidth,
                                              m_BufferHeight, GetBufferTextureFormat(), GetActiveTextureColorSpace());
    m_DidUpdateThisFrame = true;
    return true;
}

void BaseVideoTexture::YuvToRGB(const YuvPicture& picture)
{
    if (!picture.u || !m_ImageBuffer)
        return;
    const YuvTables& t = Tables();
    const size_t rowPixels = size_t(m_BufferWidth);
    const uint8_t* lumaOrigin = picture.y + ptrdiff_t(picture.offsetY) * picture.lumaStride + picture.offsetX;
    // Chroma planes have half the resolution, so the offsets are halved, rounding down: a picture
    // offset of 5 starts at chroma sample 2.
    const ptrdiff_t chromaOffset = ptrdiff_t(picture.offsetY / 2) * picture.chromaStride + picture.offsetX / 2;
    const uint8_t* uOrigin = picture.u + chromaOffset;
    const uint8_t* vOrigin = picture.v + chromaOffset;
    const uint8_t* clamp = t.clamp + 384;
    // Source row r lands in buffer row (height - 1 - r); an odd height's last
    // block writes its second row into the spare row before row 0.
    uint32_t* rowA = m_ImageBuffer + size_t(picture.height - 1) * rowPixels;
    const int* const luma = t.luma;
    const int* const vToRed = t.vToRed;
    const int* const vToGreen = t.vToGreen;
    const int* const uToGreen = t.uToGreen;
    const int* const uToBlue = t.uToBlue;
    const int step = picture.chromaStep;
    // With an odd width on a buffer exactly as wide as the picture, the last
    // block's second column would be the next row's first pixel (past the
    // buffer's end on the top row): it is left out.
    const int pairs = std::min(picture.width, m_BufferWidth) / 2;
    // Width 5 gives two pairs and a single column 4; width 4 gives two pairs and no single.
    const bool lastSingle = picture.width > 2 * pairs;
    for (int i = 0; i < picture.height; i += 2)
    {
        uint32_t* rowB = rowA - rowPixels;
        const uint8_t* y0 = lumaOrigin + ptrdiff_t(i) * picture.lumaStride;
        const uint8_t* y1 = y0 + picture.lumaStride;
        // The row counter is even, so the halved product is exact: rows 2 and 3 both use chroma
        // row 1.
        const ptrdiff_t chromaRow = (ptrdiff_t(picture.chromaStride) * i) >> 1;
        const uint8_t* u = uOrigin + chromaRow;
        const uint8_t* v = vOrigin + chromaRow;
        uint32_t* a = rowA;
        uint32_t* b = rowB;
        for (int pair = 0; pair < pairs; ++pair)
        {
            // One U and one V sample serve all four pixels of the block, so the chroma terms are
            // looked up once and only luma varies.
            const int red = vToRed[*v];
            const int green = uToGreen[*u] + vToGreen[*v];
            const int blue = uToBlue[*u];
            a[0] = Pixel(clamp, luma[y0[0]], red, green, blue);
            a[1] = Pixel(clamp, luma[y0[1]], red, green, blue);
            b[0] = Pixel(clamp, luma[y1[0]], red, green, blue);
            b[1] = Pixel(clamp, luma[y1[1]], red, green, blue);
            a += 2;
            b += 2;
            y0 += 2;
            y1 += 2;
            u += step;
            v += step;
        }
        if (lastSingle)
        {
            const int red = vToRed[*v];
            const int green = uToGreen[*u] + vToGreen[*v];
            const int blue = uToBlue[*u];
            a[0] = Pixel(clamp, luma[y0[0]], red, green, blue);
            b[0] = Pixel(clamp, luma[y1[0]], red, green, blue);
            // Column 5 of a picture 5 wide is written only if the buffer has a sixth column. That
            // is the padding column, which UploadTextureData later overwrites with a copy of
            // column 4.
            if (2 * pairs + 1 < m_BufferWidth)
            {
                a[1] = Pixel(clamp, luma[y0[1]], red, green, blue);
                b[1] = Pixel(clamp, luma[y1[1]], red, green, blue);
            }
        }
        rowA -= rowPixels * 2;
    }
}

void BaseVideoTexture::UpdateVideoTextures()
{
    // A copy: an update may make or destroy video textures.
    const std::vector<BaseVideoTexture*> textures = Registry();
    for (BaseVideoTexture* texture : textures)
    {
        // Cleared even for textures that are not playing, so the flag never carries over from an
        // earlier frame. It comes before Update, which may set it again by uploading.
        texture->m_DidUpdateThisFrame = false;
        if (texture->IsPlaying())
            texture->Update();
    }
}

void BaseVideoTexture::PauseVideoTextures()
{
    const std::vector<BaseVideoTexture*> textures = Registry();
    for (BaseVideoTexture* texture : textures)
        texture->Pause();
}

void BaseVideoTexture::StopVideoTextures()
{
    const std::vector<BaseVideoTexture*> textures = Registry();
    for (BaseVideoTexture* texture : textures)
    {
        // Playback stops before the device side is unloaded and made again.
        texture->Stop();
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
}

size_t BaseVideoTexture::GetVideoTextureCount()
{
    return Registry().size();
}

const int* BaseVideoTexture::GetYuvTable(int which)
{
    // Builds the tables if needed, so this works before a video texture exists. A number outside 0
    // to 4 returns null.
    InitYUVTables();
    const YuvTables& t = Tables();
    const int* tables[] = {t.luma, t.vToRed, t.vToGreen, t.uToGreen, t.uToBlue};
    return which >= 0 && which < 5 ? tables[which] : nullptr;
}

const uint8_t* BaseVideoTexture::GetClampTable()
{
    InitYUVTables();
    // The pointer is to the start of the table, not shifted as in YuvToRGB: the entry for index x
    // is at x + 384.
    return Tables().clamp;
}
