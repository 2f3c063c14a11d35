#pragma once

// The CPU side of reading rendered pixels back on the Direct3D 11 device:
// the source box of a rectangle counted from the bottom, which target
// formats a capture or a read-back takes, the rows of a mapped staging
// texture written bottom row first (BGRA swapped to RGBA), the pixels a
// read-back writes into an image, the bits per pixel that decide whether a
// grab copies or draws, and the cache of resolve textures (eight entries,
// the least recently used evicted). Device thread only.
//
// The device creates the resolve textures and their views; the cache asks
// for them through ResolveTextureMakerD3D11.

#include <cstddef>
#include <cstdint>

#include "PlatformLayers/Direct3D11/D3D11.h"

class ImageReference;

// (x, y, width, height) with y from the bottom of a target of the height:
// left x, right x + width, top H - y - height, bottom H - y, depth 0..1.
D3D11_BOX GetReadbackSourceBox(int x, int y, int width, int height, int targetHeight);
// A rectangle not empty and wholly inside width x height.
bool IsRectangleInside(int x, int y, int width, int height, int outerWidth, int outerHeight);

enum ReadbackPixelOrder
{
    kReadbackRefused = 0,
    kReadbackRGBA,
    kReadbackBGRA
};
// CaptureScreenshot takes 27-29 as RGBA and 87 as BGRA; ReadbackImage also
// takes 90 and 91 as BGRA.
ReadbackPixelOrder GetCapturePixelOrder(uint32_t dxgiFormat);
ReadbackPixelOrder GetReadbackPixelOrder(uint32_t dxgiFormat);

// Mapped row r goes to output row height - 1 - r, RGBA rows copied, BGRA
// pixels with their first and third bytes swapped.
void WriteCapturedRows(const uint8_t* mapped, uint32_t rowPitch, int width, int height, ReadbackPixelOrder order,
                       uint8_t* output);
// Mapped row r goes to image row destY + height - 1 - r from pixel destX:
// ARGB32 images get A, R, G, B, RGB24 images R, G, B; other formats are left
// unwritten (true). False, writing nothing, for a destination rectangle not
// inside the image.
bool WriteReadbackRows(const uint8_t* mapped, uint32_t rowPitch, int width, int height, ReadbackPixelOrder order,
                       ImageReference& image, int destX, int destY);

// The standard bits per pixel of a DXGI format (128, 96, 64, 32, 16, 8, 4
// or 1), 0 for formats without one.
int GetDXGIBitsPerPixel(uint32_t dxgiFormat);

// The textured quad's coordinates for grabbing (x, y, width, height) of a
// W x H source: left u, right u, top v, bottom v.
struct GrabTexCoordsD3D11
{
    float left, right, top, bottom;
};
GrabTexCoordsD3D11 GetGrabTexCoords(int x, int y, int width, int height, int sourceWidth, int sourceHeight);

class ResolveTextureMakerD3D11
{
public:
    virtual ~ResolveTextureMakerD3D11() = default;
    // A texture and its shader-resource view for the size and format, named
    // "ResolveTexture2D-%dx%d" and "ResolveTexture2D-SRV-%dx%d"; false on
    // failure (nothing kept).
    virtual bool MakeResolveTexture(int width, int height, int renderTextureFormat, bool sRGB,
                                    ID3D11DeviceChild*& texture, ID3D11DeviceChild*& view) = 0;
};

class ResolveTextureCacheD3D11
{
public:
    struct Entry
    {
        int width = 0, height = 0, format = 0;
        uint8_t sRGB = 0;
        ID3D11DeviceChild* texture = nullptr;
        ID3D11DeviceChild* view = nullptr;
        uint32_t stamp = 0;
    };
    static constexpr int kEntries = 8;

    ResolveTextureCacheD3D11() = default;
    ~ResolveTextureCacheD3D11() { Clear(); }
    ResolveTextureCacheD3D11(const ResolveTextureCacheD3D11&) = delete;
    ResolveTextureCacheD3D11& operator=(const ResolveTextureCacheD3D11&) = delete;

    // The entry for the key, made on a miss (in the first empty entry, else
    // in place of the least recently used one); null when creation fails.
    const Entry* GetResolveTexture(ResolveTextureMakerD3D11& maker, int width, int height, int renderTextureFormat,
                                   bool sRGB);
    // Releases every texture and view (device destruction).
    void Clear();
    const Entry& GetEntry(int i) const { return m_Entries[i]; }

private:
    Entry m_Entries[kEntries];
    uint32_t m_Counter = 0;
};
