/*
 * Maps rectangles counted from the bottom of a target to Direct3D's top-down boxes and copies
 * mapped four-byte pixels into a bottom-up buffer or an image, swapping red and blue where the
 * source order needs it. A caller first gets the pixel order from the DXGI format and then hands
 * it to one of the two row writers, which do not test for kReadbackRefused themselves. The free
 * functions keep no state. The resolve-texture cache does: it holds the textures and views it
 * stores until it evicts them or is cleared.
 */
#include "Runtime/GfxDevice/D3D11/ReadbackD3D11.h"

#include <cstring>

#include "Runtime/Textures/Images/Image.h"

D3D11_BOX GetReadbackSourceBox(int x, int y, int width, int height, int targetHeight)
{
    // With a target height of 100, y = 10 and height = 20 the box runs from top 70 to bottom 90.
    // Nothing is clamped, and a negative edge would wrap to a huge unsigned value, so the
    // rectangle must already lie inside the target.
    return {uint32_t(x), uint32_t(targetHeight - y - height), 0, uint32_t(x + width), uint32_t(targetHeight - y), 1};
}

bool IsRectangleInside(int x, int y, int width, int height, int outerWidth, int outerHeight)
{
    // The size is subtracted from the outer extent instead of being added to x or y, so a very
    // large position cannot overflow the sum.
    return width > 0 && height > 0 && x >= 0 && y >= 0 && x <= outerWidth - width && y <= outerHeight - height;
}

ReadbackPixelOrder GetCapturePixelOrder(uint32_t dxgiFormat)
{
    if (dxgiFormat >= 27 && dxgiFormat <= 29)
        return kReadbackRGBA;
    return dxgiFormat == 87 ? kReadbackBGRA : kReadbackRefused;
}

ReadbackPixelOrder GetReadbackPixelOrder(uint32_t dxgiFormat)
{
    if (dxgiFormat >= 27 && dxgiFormat <= 29)
        return kReadbackRGBA;
    return dxgiFormat == 87 || dxgiFormat == 90 || dxgiFormat == 91 ? kReadbackBGRA : kReadbackRefused;
}

void WriteCapturedRows(const uint8_t* mapped, uint32_t rowPitch, int width, int height, ReadbackPixelOrder order,
                       uint8_t* output)
{
    const size_t rowBytes = size_t(4) * size_t(width);
    for (int r = 0; r < height; ++r)
    {
        // Mapped rows are stepped by rowPitch, which may be larger than the pixels of a row, while
        // the output is packed at exactly 4 * width bytes.
        const uint8_t* s = mapped + size_t(r) * rowPitch;
        uint8_t* d = output + size_t(height - 1 - r) * rowBytes;
        if (order == kReadbackBGRA)
        {
            // Whole pixels as little-endian words: B | G << 8 | R << 16 | A << 24
            // becomes R | G << 8 | B << 16 | A << 24.
            // The output need not be aligned: words go through memcpy.
            for (int x = 0; x < width; ++x)
            {
                uint32_t p;
                std::memcpy(&p, s + 4 * x, 4);
                p = (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
                std::memcpy(d + 4 * x, &p, 4);
            }
        }
        else
            std::memcpy(d, s, rowBytes);
    }
}

bool WriteReadbackRows(const uint8_t* mapped, uint32_t rowPitch, int width, int height, ReadbackPixelOrder order,
                       ImageReference& image, int destX, int destY)
{
    if (!IsRectangleInside(destX, destY, width, height, image.GetWidth(), image.GetHeight()))
        return false;
    const int format = image.GetFormat();
    // An image without pixel storage also counts as handled, so true does not prove that pixels
    // were written.
    if ((format != kTexFormatARGB32 && format != kTexFormatRGB24) || image.GetImageData() == nullptr)
        return true;
    const bool bgra = order == kReadbackBGRA;
    for (int r = 0; r < height; ++r)
    {
        const uint8_t* s = mapped + size_t(r) * rowPitch;
        // With destY = 5 and height = 3, mapped rows 0, 1 and 2 land in image rows 7, 6 and 5.
        uint8_t* d = image.GetRowPtr(destY + height - 1 - r);
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = s + 4 * x;
            const uint8_t red = bgra ? p[2] : p[0], green = p[1], blue = bgra ? p[0] : p[2], alpha = p[3];
            if (format == kTexFormatARGB32)
            {
                uint8_t* o = d + 4 * (destX + x);
                o[0] = alpha;
                o[1] = red;
                o[2] = green;
                o[3] = blue;
            }
            else
            {
                uint8_t* o = d + 3 * (destX + x);
                o[0] = red;
                o[1] = green;
                o[2] = blue;
            }
        }
    }
    return true;
}

int GetDXGIBitsPerPixel(uint32_t f)
{
    if (f >= 1 && f <= 4)
        return 128;
    if (f >= 5 && f <= 8)
        return 96;
    if (f >= 9 && f <= 22)
        return 64;
    if ((f >= 23 && f <= 47) || (f >= 67 && f <= 69) || (f >= 87 && f <= 93))
        return 32;
    if ((f >= 48 && f <= 59) || f == 85 || f == 86 || f == 115)
        return 16;
    if (f >= 60 && f <= 65)
        return 8;
    if (f == 66)
        return 1;
    // Compressed formats store blocks of 4x4 texels: 8 bytes per block come to 4 bits a texel, 16
    // bytes to 8.
    if ((f >= 70 && f <= 72) || (f >= 79 && f <= 81))
        return 4; // BC1, BC4
    if ((f >= 73 && f <= 78) || (f >= 82 && f <= 84) || (f >= 94 && f <= 99))
        return 8; // BC2, BC3, BC5, BC6H, BC7
    return 0;
}

GrabTexCoordsD3D11 GetGrabTexCoords(int x, int y, int width, int height, int sourceWidth, int sourceHeight)
{
    const float w = float(sourceWidth), h = float(sourceHeight);
    // For y = 0 and height = 50 in a source 200 high, top is 1.0 and bottom 0.75. The source size
    // must not be zero.
    return {float(x) / w, float(x + width) / w, float(sourceHeight - y) / h, float(sourceHeight - y - height) / h};
}

const ResolveTextureCacheD3D11::Entry* ResolveTextureCacheD3D11::GetResolveTexture(ResolveTextureMakerD3D11& maker,
                                                                                   int width, int height,
                                                                                   int renderTextureFormat, bool sRGB)
{
    ++m_Counter;
    for (Entry& e : m_Entries)
        if (e.texture != nullptr && e.width == width && e.height == height && e.format == renderTextureFormat &&
            e.sRGB == uint8_t(sRGB))
        {
            e.stamp = m_Counter;
            return &e;
        }
    Entry* slot = nullptr;
    for (Entry& e : m_Entries)
        if (e.texture == nullptr)
        {
            slot = &e;
            break;
        }
    if (slot == nullptr)
    {
        slot = &m_Entries[0];
        // Age is an unsigned difference, so it survives a wrap of the counter: counter 2 and stamp
        // 0xFFFFFFFE give age 4.
        for (Entry& e : m_Entries)
            if (m_Counter - e.stamp > m_Counter - slot->stamp)
                slot = &e;
        // The old objects go before the maker runs, so a failed creation leaves this slot empty.
        // An entry pointer from an earlier call may now show other contents and should not be
        // kept.
        slot->texture->Release();
        if (slot->view != nullptr)
            slot->view->Release();
        *slot = Entry();
    }
    ID3D11DeviceChild* texture = nullptr;
    ID3D11DeviceChild* view = nullptr;
    if (!maker.MakeResolveTexture(width, height, renderTextureFormat, sRGB, texture, view) || texture == nullptr)
        return nullptr;
    *slot = {width, height, renderTextureFormat, uint8_t(sRGB), texture, view, m_Counter};
    return slot;
}

void ResolveTextureCacheD3D11::Clear()
{
    for (Entry& e : m_Entries)
    {
        if (e.texture != nullptr)
            e.texture->Release();
        if (e.view != nullptr)
            e.view->Release();
        // Resetting the entry lets Clear run again without a second release, as happens when the
        // destructor follows an explicit call.
        e = Entry();
    }
}
